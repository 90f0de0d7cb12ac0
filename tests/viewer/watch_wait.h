// Waiting for a file watcher the same way on every system: a change must
// show within two seconds (Windows tells a moment after it happens), and
// "nothing" means nothing for 300 ms.
#pragma once

#include <chrono>
#include <thread>

#include "viewer/file_watcher.h"

namespace watchtest {

inline bool changed_within(zx::viewer::FileWatcherC& watcher, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        if (watcher.poll_changed())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

inline bool seen(zx::viewer::FileWatcherC& watcher) { return changed_within(watcher, std::chrono::milliseconds(2000)); }
inline bool quiet(zx::viewer::FileWatcherC& watcher) { return !changed_within(watcher, std::chrono::milliseconds(300)); }

} // namespace watchtest
