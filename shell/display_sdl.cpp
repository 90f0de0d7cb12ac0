// SDL back end of the display check: a display counts only when SDL's video
// subsystem really starts on it; the reference taken for the check is given
// back at once.
#include "shell/display.h"

#include <SDL.h>

#include <cstdlib>

#include "foundation/debug_sink.h"

namespace zx {

bool display_named()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

bool display_available()
{
    if (!display_named())
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        debug_printf("No display: %s\n", SDL_GetError());
        return false;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

} // namespace zx
