/*
 * Orders display modes, picks one for full screen and computes the centred frame inside it. The
 * search takes the first match, so the list must be sorted before a mode is picked from it.
 */
#include "gldevice/display_mode.h"

#include <algorithm>
#include <tuple>

void sort_display_modes(std::vector<DisplayModeC>& modes, int32_t defaultRefreshRate)
{
    // The default flags and rates are swapped between the two tuples, which turns their order
    // round: true and higher values come first. With a default of 60, the 60 Hz mode precedes 144
    // Hz, and 144 precedes 75.
    std::stable_sort(modes.begin(), modes.end(), [defaultRefreshRate](const DisplayModeC& a, const DisplayModeC& b) {
        const bool aDefault = defaultRefreshRate > 0 && a.m_i32RefreshRate == defaultRefreshRate;
        const bool bDefault = defaultRefreshRate > 0 && b.m_i32RefreshRate == defaultRefreshRate;
        return std::tie(a.m_i32Width, a.m_i32Height, a.m_i32BitsPerPixel, bDefault, b.m_i32RefreshRate) <
               std::tie(b.m_i32Width, b.m_i32Height, b.m_i32BitsPerPixel, aDefault, a.m_i32RefreshRate);
    });
}

int32_t find_display_mode(const std::vector<DisplayModeC>& modes, int32_t width, int32_t height,
                          int32_t bitsPerPixel)
{
    for (size_t i = 0; i < modes.size(); ++i) {
        const DisplayModeC& m = modes[i];
        if (m.m_i32BitsPerPixel == bitsPerPixel &&
            static_cast<uint32_t>(m.m_i32Width) >= static_cast<uint32_t>(width) &&
            static_cast<uint32_t>(m.m_i32Height) >= static_cast<uint32_t>(height))
            return static_cast<int32_t>(i);
    }
    return -1;
}

DisplayModeC pick_fullscreen_mode(const std::vector<DisplayModeC>& sortedModes, const DisplayModeC& desktop,
                                  int32_t width, int32_t height, int32_t bitsPerPixel)
{
    const int32_t index = find_display_mode(sortedModes, width, height, bitsPerPixel);
    if (index >= 0 && sortedModes[index].m_i32Width == width && sortedModes[index].m_i32Height == height)
        return sortedModes[index];
    // A larger mode would only add a mode switch to the same letterboxed frame.
    return desktop;
}

FrameRectC letterbox(int32_t drawableWidth, int32_t drawableHeight, int32_t width, int32_t height)
{
    FrameRectC r{0, 0, drawableWidth, drawableHeight};
    if (drawableWidth <= 0 || drawableHeight <= 0 || width <= 0 || height <= 0)
        return r;
    const int64_t dw = drawableWidth;
    const int64_t dh = drawableHeight;
    // Cross products compare the aspects without rounding, in 64 bits against overflow. For 800 x
    // 600 in 1920 x 1080, 1152000 > 864000, so the drawable is too wide: the frame becomes 1440 x
    // 1080 at x = 240. Adding half the divisor rounds to nearest.
    if (dw * height > dh * width) {
        r.m_i32Width = static_cast<int32_t>((dh * width + height / 2) / height);
        r.m_i32X = (drawableWidth - r.m_i32Width) / 2;
    } else {
        r.m_i32Height = static_cast<int32_t>((dw * height + width / 2) / width);
        r.m_i32Y = (drawableHeight - r.m_i32Height) / 2;
    }
    return r;
}
