// Whether the player can open windows here. The player asks before its setup
// dialog and, without a display, says so and points to `zorbanex render`.
// Main thread only.
#pragma once

namespace zx {

// True when DISPLAY or WAYLAND_DISPLAY names a display (cheap, no connection);
// on Windows, when the process's window station is the interactive one.
bool display_named();

// True when a display is named and SDL's video subsystem starts on it.
bool display_available();

// Keeps SDL's video subsystem, and with it the connection to the display,
// for the life of the process: the player's windows follow one another
// (setup dialog, loading window, playback), and a display server whose
// last client leaves may reset and turn the next window away.
bool hold_display();

} // namespace zx
