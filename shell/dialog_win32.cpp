// Shared pieces of the Windows dialogs. The picture control (SS_BITMAP with
// SS_REALSIZECONTROL) keeps the template's size and would stretch whatever
// it shows in the DC's default mode, which ANDs dropped rows into dark lines
// when it shrinks; so every picture is scaled here once, smoothly, to the
// control's own size, and the control paints it one to one.
#include "shell/dialog_win32.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/utf16.h"
#include "shell/dialog_resources.h"

namespace zx {

namespace {

// The colour the dialogs show where no picture is, on every platform.
constexpr uint8_t DARK_RGB[3] = {24, 24, 28};

HBITMAP make_dib(int32_t width, int32_t height, const uint8_t* rgb)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down, as the picture's rows are
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits)
        return bitmap;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    auto* out = static_cast<uint8_t*>(bits);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = out + stride * static_cast<size_t>(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = rgb ? rgb + (static_cast<size_t>(y) * static_cast<size_t>(width) +
                                            static_cast<size_t>(x)) * 3
                                   : DARK_RGB;
            row[x * 3 + 0] = p[2];
            row[x * 3 + 1] = p[1];
            row[x * 3 + 2] = p[0];
        }
    }
    GdiFlush();
    return bitmap;
}

// A copy of source at width x height, or null when it cannot be made.
HBITMAP scaled_copy(HBITMAP source, int32_t width, int32_t height)
{
    BITMAP info{};
    if (!GetObjectW(source, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight == 0)
        return nullptr;
    HBITMAP scaled = make_dib(width, height, nullptr);
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    if (scaled && from && to) {
        HGDIOBJ old_from = SelectObject(from, source);
        HGDIOBJ old_to = SelectObject(to, scaled);
        SetStretchBltMode(to, HALFTONE);
        SetBrushOrgEx(to, 0, 0, nullptr);
        StretchBlt(to, 0, 0, width, height, from, 0, 0, info.bmWidth, std::abs(info.bmHeight), SRCCOPY);
        GdiFlush();
        SelectObject(from, old_from);
        SelectObject(to, old_to);
    }
    if (from)
        DeleteDC(from);
    if (to)
        DeleteDC(to);
    return scaled;
}

} // namespace

HINSTANCE dialog_module() { return GetModuleHandleW(nullptr); }

void set_window_text_utf8(HWND window, std::string_view text)
{
    SetWindowTextW(window, utf8_to_wide(text).c_str());
}

std::string window_text_utf8(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return wide_to_utf8(text);
}

RECT dialog_rect_pixels(HWND dialog, const DialogRectC& r)
{
    RECT rect{r.m_i32X, r.m_i32Y, r.m_i32X + r.m_i32Width, r.m_i32Y + r.m_i32Height};
    MapDialogRect(dialog, &rect);
    return rect;
}

std::string last_error_text(const char* what)
{
    const DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string reason = length && buffer ? wide_to_utf8(std::wstring_view(buffer, length)) : std::string();
    if (buffer)
        LocalFree(buffer);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                               reason.back() == '.'))
        reason.pop_back();
    if (reason.empty())
        reason = "error " + std::to_string(code);
    return std::string(what) + ": " + reason;
}

DialogPictureBitmapC::~DialogPictureBitmapC()
{
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
}

void DialogPictureBitmapC::show(HWND dialog, const DialogPictureC& picture)
{
    HWND control = GetDlgItem(dialog, ZX_CONTROL_PICTURE);
    if (!control)
        return;
    RECT area{};
    GetClientRect(control, &area);
    if (area.right <= 0 || area.bottom <= 0)
        return;
    const auto shown = reinterpret_cast<HBITMAP>(SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
    HBITMAP made = nullptr;
    m_bFromTemplate = false;
    if (picture.usable()) {
        if (HBITMAP full = make_dib(picture.m_i32Width, picture.m_i32Height, picture.m_pRgb)) {
            made = scaled_copy(full, area.right, area.bottom);
            DeleteObject(full);
        }
    } else if (shown) {
        made = scaled_copy(shown, area.right, area.bottom);
        m_bFromTemplate = true;
    }
    if (!made && m_bFromTemplate)
        return; // the control still stretches it, if less smoothly
    if (!made)
        made = make_dib(1, 1, nullptr);
    if (!made)
        return;
    // The control hands back the image it showed before and frees none: a
    // template's bitmap it loaded itself is ours to free once replaced.
    const auto previous = reinterpret_cast<HBITMAP>(
        SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(made)));
    if (previous && previous != m_hBitmap)
        DeleteObject(previous);
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
    m_hBitmap = made;
}

} // namespace zx
