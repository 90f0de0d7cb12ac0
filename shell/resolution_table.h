// The setup dialog's list of screen resolutions and the full-screen size each
// entry stands for. Platform-free: both dialog back ends fill their list from
// it, and the entry point turns the dialog's answer into a size with it.
#pragma once

#include <array>
#include <cstdint>

namespace zx {

struct ResolutionC {
    const char* m_pText;
    int32_t m_i32Width;
    int32_t m_i32Height;
};

// The list's entries in order; the index is the resolution index.
constexpr std::array<ResolutionC, 9> RESOLUTIONS{{
    {"400 x 300", 400, 300},
    {"512 x 384", 512, 384},
    {"640 x 480", 640, 480},
    {"800 x 600", 800, 600},
    {"1024 x 768", 1024, 768},
    {"1152 x 864", 1152, 864},
    {"1280 x 960", 1280, 960},
    {"1280 x 1024", 1280, 1024},
    {"1600 x 1200", 1600, 1200},
}};
constexpr int32_t DEFAULT_RESOLUTION = 3;

// The full-screen size of a resolution index: the list's entry, or 640 x 480
// for any index outside the list (no selection).
ResolutionC resolution_for_index(int32_t index);

// The entry a list starts on: the index when it names one, -1 (none) otherwise.
int32_t initial_selection(int32_t index);

} // namespace zx
