// Windows back end of the display check. Windows has no display variable: a
// process can show windows when its window station is the interactive one
// (not a service's), and SDL's video subsystem, which the playback window
// needs, must start on it.
#include "shell/display.h"

#include <windows.h>

#include <SDL.h>

#include <string>

#include "foundation/debug_sink.h"
#include "gldevice/sdl_video.h"

namespace zx {

bool display_named()
{
    HWINSTA station = GetProcessWindowStation();
    USEROBJECTFLAGS flags{};
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), nullptr))
        return true; // cannot tell: let the windows try
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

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
