// The picture both shell dialogs show on their left (bitmap 196 of the
// program, 256 x 256). The caller decodes it from the embedded resources and
// keeps the pixels alive while a dialog is open; the dialogs only read them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zx {

// Top-down rows of tightly packed RGB, 3 bytes per pixel. A picture with no
// pixels, a size outside 1..4096 or fewer than width x height x 3 bytes
// counts as absent, and the dialog shows a plain dark square instead; on
// Windows, where the dialog templates name bitmap 196 of the program, that
// bitmap first when the program carries it.
struct DialogPictureC {
    const uint8_t* m_pRgb = nullptr;
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    size_t m_uiSize = 0;

    bool usable() const
    {
        return m_pRgb && m_i32Width > 0 && m_i32Height > 0 && m_i32Width <= 4096 &&
               m_i32Height <= 4096 &&
               m_uiSize >= static_cast<size_t>(m_i32Width) * static_cast<size_t>(m_i32Height) * 3;
    }
};

} // namespace zx
