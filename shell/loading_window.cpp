// Loading window: the main thread's side of a load run on a worker thread.
// The two threads share only the atomic progress and done flags, the load's
// result (written before done, read after the join) and the window's wake().
#include "shell/loading_window.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "foundation/debug_sink.h"
#include "shell/deferred_messages.h"
#include "shell/dialog_window.h"
#include "shell/display.h"

namespace zx {

namespace {

// Shortest time between two frames, and the longest: a window uncovered by
// another is drawn again within the latter even when nothing moved.
constexpr std::chrono::milliseconds FRAME_INTERVAL(33);
constexpr std::chrono::milliseconds REFRESH_INTERVAL(250);

float clamp_progress(float value)
{
    if (std::isnan(value) || value < 0.0f)
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

} // namespace

int32_t run_with_loading_window(const std::string& title, const DialogPictureC& picture,
                                const LoadFunctionF& load)
{
    using clock = std::chrono::steady_clock;

    DeferredMessagesC deferred;
    DialogWindowC window;
    const bool shown =
        display_named() && window.open(title, LOADING_WINDOW_WIDTH, LOADING_WINDOW_HEIGHT, picture);
    if (!shown && !window.error().empty())
        debug_printf("Loading window not shown: %.200s\n", window.error().c_str());

    std::atomic<float> progress{0.0f};
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable finished;
    int32_t result = 0;
    std::exception_ptr failure;

    std::thread worker([&] {
        const ProgressF report = [&progress](float value) { progress.store(clamp_progress(value)); };
        try {
            result = load(report);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            done.store(true);
        }
        finished.notify_all();
        if (shown)
            window.wake();
    });

    if (shown) {
        DialogControlsC controls;
        controls.m_bEnabled = false;
        controls.m_bListEntries = false;
        controls.m_bFullscreen = false;
        float drawn = -1.0f;
        clock::time_point last = clock::now() - REFRESH_INTERVAL;
        while (!done.load()) {
            const float value = progress.load();
            const clock::time_point now = clock::now();
            const auto since = now - last;
            if ((value != drawn && since >= FRAME_INTERVAL) || since >= REFRESH_INTERVAL) {
                // Clicks and close requests are ignored: the load cannot be
                // cancelled, and the window goes away by itself.
                window.begin_frame();
                draw_dialog_controls(controls);
                draw_loading_status(value);
                window.end_frame();
                drawn = value;
                last = now;
            }
            window.pump(static_cast<int32_t>(FRAME_INTERVAL.count()));
        }
    } else {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&done] { return done.load(); });
    }

    worker.join();
    window.close();
    deferred.flush();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

} // namespace zx
