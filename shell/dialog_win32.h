// What the Windows back ends of the setup dialog and the loading window share:
// the module their templates come from, UTF-8 window texts, control
// rectangles in pixels, and the picture on the left. Windows only.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "resources/dialog_picture.h"
#include "shell/dialog_layout.h"

namespace zx {

// The program file: the templates and bitmap 196 are its resources.
HINSTANCE dialog_module();

void set_window_text_utf8(HWND window, std::string_view text);
std::string window_text_utf8(HWND window);

// A layout rectangle of the dialog, in pixels of its client area.
RECT dialog_rect_pixels(HWND dialog, const DialogRectC& rect);

// "what: the system's reason" for the calling thread's last error.
std::string last_error_text(const char* what);

// The picture control's image: a usable picture given by the caller, else
// the template's bitmap 196 when the program carries it, else a plain dark
// square. The bitmap this object made (if any) lives as long as it does;
// destroy the dialog first.
class DialogPictureBitmapC {
public:
    DialogPictureBitmapC() = default;
    ~DialogPictureBitmapC();
    DialogPictureBitmapC(const DialogPictureBitmapC&) = delete;
    DialogPictureBitmapC& operator=(const DialogPictureBitmapC&) = delete;

    void show(HWND dialog, const DialogPictureC& picture);
    // True when the control shows what the template named.
    bool from_template() const { return m_bFromTemplate; }

private:
    HBITMAP m_hBitmap = nullptr;
    bool m_bFromTemplate = false;
};

} // namespace zx
