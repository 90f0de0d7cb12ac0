// Where the two shell dialogs put things, in dialog units: the picture on the
// left, a column of controls 45 units wide at x 173. Platform-free; the
// Windows dialog templates (dialogs.rc) carry the same numbers.
#pragma once

#include <cstdint>

namespace zx {

struct DialogRectC {
    int32_t m_i32X = 0;
    int32_t m_i32Y = 0;
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
};

// Layout shared by both dialogs.
constexpr DialogRectC DIALOG_PICTURE_RECT{0, 0, 171, 146};
constexpr DialogRectC DIALOG_PLAY_RECT{173, 4, 45, 14};
constexpr DialogRectC DIALOG_EXIT_RECT{173, 20, 45, 14};
constexpr DialogRectC DIALOG_FULLSCREEN_RECT{173, 38, 45, 10};
constexpr DialogRectC DIALOG_LIST_RECT{173, 50, 45, 12};
// The loading window's: its right-aligned text, and the progress bar we add.
constexpr DialogRectC DIALOG_LOADING_TEXT_RECT{176, 135, 40, 8};
constexpr DialogRectC DIALOG_PROGRESS_RECT{173, 121, 45, 9};

} // namespace zx
