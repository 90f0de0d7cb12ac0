// SDL falls back quietly to video drivers that show nothing ("offscreen",
// "dummy") when the display refuses a connection, and a program would then
// play to nobody. An X server that resets once its last client has gone
// (Xvfb does by default) refuses connections for a moment, so a few tries
// are made before giving up.
#include "gldevice/sdl_video.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "foundation/debug_sink.h"

namespace zx {

namespace {

constexpr int START_ATTEMPTS = 10;
constexpr std::chrono::milliseconds RETRY_DELAY(100);

bool shows_windows(const char* driver)
{
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

} // namespace

bool start_sdl_video(std::string* error)
{
    // SDL's own handlers would turn SIGINT and SIGTERM into a quit event that
    // no window of ours reads; the OpenGL device installs its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::string why;
    for (int attempt = 0; attempt < START_ATTEMPTS; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(RETRY_DELAY);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("SDL video initialisation failed: ") + SDL_GetError();
            continue;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (shows_windows(driver))
            return true;
        why = std::string("SDL's ") + (driver ? driver : "unknown") + " video driver shows no window";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    debug_printf("%.200s\n", why.c_str());
    if (error)
        *error = why;
    return false;
}

} // namespace zx
