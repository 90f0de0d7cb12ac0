// Windows back end of the loading window: dialog 101 from the program's
// resources, modeless and without a procedure of its own (its controls stay
// as the template leaves them, all disabled), plus a progress bar under
// them. The main thread keeps the window and pumps its messages while a
// worker loads; the worker wakes the pump with an empty thread message when
// it is done, and the pump looks at the progress at least every frame
// interval (shell/load_worker.h).
#include "shell/loading_window.h"

#include <windows.h>

#include <commctrl.h>

#include "foundation/debug_sink.h"
#include "shell/deferred_messages.h"
#include "shell/dialog_resources.h"
#include "shell/dialog_win32.h"
#include "shell/load_worker.h"

namespace zx {

namespace {

constexpr DWORD FRAME_INTERVAL_MS = 33;
constexpr int PROGRESS_STEPS = 1000;

HWND open_window(const std::string& title, const DialogPictureC& picture, DialogPictureBitmapC& bitmap,
                 HWND* progress_bar)
{
    HWND dialog =
        CreateDialogParamW(dialog_module(), MAKEINTRESOURCEW(ZX_DIALOG_LOADING), nullptr, nullptr, 0);
    if (!dialog) {
        debug_printf("Loading window not shown: %.200s\n",
                     last_error_text("dialog 101 could not be created").c_str());
        return nullptr;
    }
    set_window_text_utf8(dialog, title);
    bitmap.show(dialog, picture);

    // Without the bar the window still says "loading...".
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
    const RECT r = dialog_rect_pixels(dialog, DIALOG_PROGRESS_RECT);
    *progress_bar = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, r.left, r.top,
                                    r.right - r.left, r.bottom - r.top, dialog,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(ZX_CONTROL_PROGRESS)),
                                    dialog_module(), nullptr);
    if (*progress_bar)
        SendMessageW(*progress_bar, PBM_SETRANGE32, 0, PROGRESS_STEPS);
    else
        debug_printf("%.200s\n", last_error_text("Loading window without a progress bar").c_str());

    ShowWindow(dialog, SW_SHOWNORMAL);
    UpdateWindow(dialog);
    return dialog;
}

} // namespace

int32_t run_with_loading_window(const std::string& title, const DialogPictureC& picture,
                                const LoadFunctionF& load)
{
    DeferredMessagesC deferred;
    DialogPictureBitmapC bitmap;
    HWND progress_bar = nullptr;
    HWND dialog = open_window(title, picture, bitmap, &progress_bar);

    const DWORD main_thread = GetCurrentThreadId();
    LoadWorkerC worker(load, [main_thread] { PostThreadMessageW(main_thread, WM_NULL, 0, 0); });

    if (dialog) {
        int shown = -1;
        bool quit = false;
        WPARAM quit_code = 0;
        while (!worker.done()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, FRAME_INTERVAL_MS, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    // Not ours: handed on once the window is gone.
                    quit = true;
                    quit_code = msg.wParam;
                    continue;
                }
                if (!IsDialogMessageW(dialog, &msg)) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
            const int steps = static_cast<int>(worker.progress() * PROGRESS_STEPS);
            if (progress_bar && steps != shown) {
                SendMessageW(progress_bar, PBM_SETPOS, static_cast<WPARAM>(steps), 0);
                shown = steps;
            }
        }
        if (quit)
            PostQuitMessage(static_cast<int>(quit_code));
    } else {
        worker.wait_until_done();
    }

    worker.join();
    if (dialog)
        DestroyWindow(dialog);
    deferred.flush();
    return worker.result();
}

} // namespace zx
