// A dialog's frame as read back for tests: top-down rows of RGB.
#pragma once

#include <cstdint>
#include <vector>

namespace zx {

struct DialogCaptureC {
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    std::vector<uint8_t> m_rRgb;
};

} // namespace zx
