// SDL back end of the cursor state. SDL resets the cursor to shown whenever
// its video subsystem starts, which is why hide_cursor() keeps it running.
#include "shell/cursor.h"

#include <SDL.h>

#include "foundation/debug_sink.h"
#include "gldevice/sdl_video.h"
#include "shell/display.h"

namespace zx {

namespace {
bool g_bHolding = false;
} // namespace

bool hide_cursor()
{
    if (!g_bHolding) {
        if (!display_named() || !start_sdl_video(nullptr)) {
            debug_printf("Cursor not hidden: no display.\n");
            return false;
        }
        g_bHolding = true;
    }
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void show_cursor()
{
    SDL_ShowCursor(SDL_ENABLE);
    if (g_bHolding) {
        g_bHolding = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool cursor_shown()
{
    // Without SDL's video running nothing of ours hides the system cursor.
    return SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

} // namespace zx
