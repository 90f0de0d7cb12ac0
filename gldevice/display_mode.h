// Display modes for full screen and the rule that picks one. The back ends
// list their modes; the driver sorts them into ascending size order (the
// order a Windows display enumerates in) and searches from the first entry,
// so a display offering a single mode can still go full screen. Pure values,
// no platform code, any thread.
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
