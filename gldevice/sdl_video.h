// Starting SDL's video subsystem on a real window system. Every SDL window
// of the program (the OpenGL device's, the shell's dialogs, the cursor's
// hold on the display) starts video through here. Main thread only.
#pragma once

#include <string>

namespace zx {

// Takes one reference on SDL's video subsystem, on a driver that shows
// windows. False, with the reason in *error, when none can be had; no
// reference is kept then. Give a reference back with SDL_QuitSubSystem.
bool start_sdl_video(std::string* error);

} // namespace zx
