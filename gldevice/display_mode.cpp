#include "gldevice/display_mode.h"

#include <algorithm>
#include <tuple>

void sort_display_modes(std::vector<DisplayModeC>& modes, int32_t defaultRefreshRate)
{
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
