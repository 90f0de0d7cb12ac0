// Display modes for full screen and the rules that pick one. The back ends
// list their modes; the driver sorts them into ascending size order (the
// order a Windows display enumerates in) and searches from the first entry.
// A display that does not offer the chosen size (one fixed mode, as under
// Xvfb, in many virtual machines and on Wayland, or a size larger than the
// screen) stays in its own mode, and the frame is letterboxed in it at the
// chosen aspect. Pure values, no platform code, any thread.
#pragma once

#include <cstdint>
#include <vector>

struct DisplayModeC {
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    // Size of one pixel in bits, as a Windows display reports it: 32 for
    // 8-bit RGB kept in 32-bit pixels, even where the visual's depth is 24.
    int32_t m_i32BitsPerPixel = 0;
    int32_t m_i32RefreshRate = 0; // Hz, 0 when unknown

    bool operator==(const DisplayModeC& o) const
    {
        return m_i32Width == o.m_i32Width && m_i32Height == o.m_i32Height &&
               m_i32BitsPerPixel == o.m_i32BitsPerPixel && m_i32RefreshRate == o.m_i32RefreshRate;
    }
};

// Ascending by width, then height, then bits per pixel. Among the modes of
// one size and depth the display's default rate comes first - the desktop's
// own `defaultRefreshRate` where the size offers it - then the others from
// the highest down, so full screen never drops to the lowest rate a size
// offers. A default rate of 0 (unknown) puts the highest first.
void sort_display_modes(std::vector<DisplayModeC>& modes, int32_t defaultRefreshRate = 0);

// Index of the first mode whose bits per pixel equal `bitsPerPixel` and whose
// width and height are at least the requested ones (compared as unsigned, so
// a negative request matches nothing); -1 when none does. The first large
// enough mode wins, not the closest one.
int32_t find_display_mode(const std::vector<DisplayModeC>& modes, int32_t width, int32_t height,
                          int32_t bitsPerPixel);

// The mode full screen takes for a chosen size: the first large enough mode
// of the depth when it is exactly that size, else the display's own mode
// `desktop`, in which the frame is then letterboxed.
DisplayModeC pick_fullscreen_mode(const std::vector<DisplayModeC>& sortedModes, const DisplayModeC& desktop,
                                  int32_t width, int32_t height, int32_t bitsPerPixel);

// A drawing area inside a drawable, in OpenGL window coordinates (origin at
// the bottom left).
struct FrameRectC {
    int32_t m_i32X = 0;
    int32_t m_i32Y = 0;
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;

    bool operator==(const FrameRectC&) const = default;
};

// The largest area of the aspect width : height that fits, centred, in a
// drawable of drawableWidth x drawableHeight, with black bars on two sides
// (left over pixels of an odd split go to the right or top bar). The whole
// drawable when either size is not positive.
FrameRectC letterbox(int32_t drawableWidth, int32_t drawableHeight, int32_t width, int32_t height);
