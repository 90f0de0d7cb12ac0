// The loading window: the setup dialog's picture and controls, all disabled,
// "loading..." and a progress bar, captioned with the production's title,
// shown while the document loads.
//
// SDL windows belong to the main thread, so the main thread keeps the window
// and a worker thread runs the load: run_with_loading_window() starts the
// worker, redraws the window as progress comes in (at most about 30 times a
// second, sleeping in between), joins the worker and closes the window before
// it returns, so the loading window and the playback window never coexist.
// The Windows back end keeps the same roles: dialog 101 of the program lives
// on the main thread, which pumps its messages until the worker is done.
//
// The load function runs on the worker thread. It may report progress from
// that thread at any rate and may show messages: those are held back and
// presented on the main thread after the join (see DeferredMessagesC). It
// must not end the process; it returns a code and the caller reports
// failures after the call. Anything it throws is thrown again on the main
// thread after the join. Without a display there is no window: the load
// runs all the same, with a progress line on standard error when that is a
// terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "resources/dialog_picture.h"

namespace zx {

// Dialog 101's size in dialog units.
constexpr int32_t LOADING_WINDOW_WIDTH = 219;
constexpr int32_t LOADING_WINDOW_HEIGHT = 146;

// Progress from 0 (start) to 1 (done); values outside are clamped, NaN is 0.
// Thread-safe.
using ProgressF = std::function<void(float)>;
using LoadFunctionF = std::function<int32_t(const ProgressF& progress)>;

// Runs load on a worker thread behind the loading window and returns its
// result. Main thread only.
int32_t run_with_loading_window(const std::string& title, const DialogPictureC& picture,
                                const LoadFunctionF& load);

} // namespace zx
