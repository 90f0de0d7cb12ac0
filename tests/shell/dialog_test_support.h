// Helpers of the Windows dialog tests: running the setup dialog through a
// list of steps, finding it, and reading its picture area back.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "shell/setup_dialog.h"
#include "tests/support/setup_dialog_steps.h"

namespace zx {

using RgbT = std::array<uint8_t, 3>;

// The dialog this thread shows: the driver runs on the dialog's thread.
inline HWND thread_dialog()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM out) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (std::wstring(name) != L"#32770")
                return TRUE;
            *reinterpret_cast<HWND*>(out) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A rectangle in dialog units, in pixels of the dialog's client area.
inline RECT units(HWND dialog, int x, int y, int width, int height)
{
    RECT r{x, y, x + width, y + height};
    MapDialogRect(dialog, &r);
    return r;
}

// The colours at the centres of the picture area's quadrants (TL, TR, BL,
// BR) in a frame of the setup dialog with `picture`.
inline std::array<RgbT, 4> picture_quadrants(const DialogPictureC& picture)
{
    SetupDialogOptionsC options;
    options.m_rPicture = picture;
    DialogCaptureC frame;
    RECT area{};
    run_dialog(options, {
        [](SetupDialogProbeC& p) { p.request_capture(); },
        [&](SetupDialogProbeC& p) {
            if (p.capture())
                frame = *p.capture();
            area = units(thread_dialog(), 0, 0, 171, 146);
            p.press_escape();
        },
    });
    std::array<RgbT, 4> seen{};
    EXPECT_GT(frame.m_i32Width, area.right);
    EXPECT_GE(frame.m_i32Height, area.bottom);
    if (frame.m_i32Width <= area.right || frame.m_i32Height < area.bottom)
        return seen;
    const int32_t xs[] = {area.right / 4, area.right * 3 / 4}, ys[] = {area.bottom / 4, area.bottom * 3 / 4};
    for (size_t q = 0; q < 4; ++q) {
        const size_t at = static_cast<size_t>((ys[q / 2] * frame.m_i32Width + xs[q % 2]) * 3);
        seen[q] = RgbT{frame.m_rRgb[at], frame.m_rRgb[at + 1], frame.m_rRgb[at + 2]};
    }
    return seen;
}

// A 256 x 256 picture in four plain quadrants: red, green, blue, white.
inline const std::array<RgbT, 4> QUADRANT_PICTURE_COLOURS{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}};
inline std::vector<uint8_t> quadrant_picture()
{
    constexpr int32_t SIDE = 256;
    std::vector<uint8_t> rgb(SIDE * SIDE * 3);
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x) {
            uint8_t* px = &rgb[static_cast<size_t>((y * SIDE + x) * 3)];
            const bool right = x >= SIDE / 2, bottom = y >= SIDE / 2;
            px[0] = (!right && !bottom) || (right && bottom) ? 255 : 0;
            px[1] = right ? 255 : 0;
            px[2] = bottom ? 255 : 0;
        }
    return rgb;
}

} // namespace zx
