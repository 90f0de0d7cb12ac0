// The display check through SDL, on every system: a display counts only
// when SDL's video subsystem really starts on it; the reference taken for the
// check is given back at once. Whether one is named at all is the system's
// own question (display_posix.cpp, display_win32.cpp).
#include "shell/display.h"

#include <SDL.h>

#include <string>

#include "foundation/debug_sink.h"
#include "gldevice/sdl_video.h"

namespace zx {

bool display_available()
{
    if (!display_named())
        return false;
    std::string error;
    if (!start_sdl_video(&error)) {
        debug_printf("No display: %.200s\n", error.c_str());
        return false;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

bool hold_display()
{
    static bool s_bHeld = false;
    if (!s_bHeld && display_named())
        s_bHeld = start_sdl_video(nullptr);
    return s_bHeld;
}

} // namespace zx
