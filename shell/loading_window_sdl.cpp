// Loading window: the main thread's side of a load run on a worker thread
// (shell/load_worker.h), which wakes the window when it is done.
#include "shell/loading_window.h"

#include <chrono>

#include "foundation/debug_sink.h"
#include "shell/deferred_messages.h"
#include "shell/dialog_window_sdl.h"
#include "shell/display.h"
#include "shell/load_worker.h"

namespace zx {

namespace {

// Shortest time between two frames, and the longest: a window uncovered by
// another is drawn again within the latter even when nothing moved.
constexpr std::chrono::milliseconds FRAME_INTERVAL(33);
constexpr std::chrono::milliseconds REFRESH_INTERVAL(250);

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

    LoadWorkerC worker(load, [&window, shown] {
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
        while (!worker.done()) {
            const float value = worker.progress();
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
        worker.wait_until_done();
    }

    worker.join();
    window.close();
    deferred.flush();
    return worker.result();
}

} // namespace zx
