// Whether the player can open windows here. The player asks before its setup
// dialog and, without a display, says so and points to `zorbanex render`.
// Main thread only.
#pragma once

namespace zx {

// True when DISPLAY or WAYLAND_DISPLAY names a display (cheap, no connection).
bool display_named();

// True when a display is named and SDL's video subsystem starts on it.
bool display_available();

} // namespace zx
