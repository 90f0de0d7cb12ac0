// The author's keys in `zorbanex play`: what each key of the device window
// does. Escape and closing the window end the viewer through the device
// itself, as in the player; Q ends it the same way. Pure; any thread.
#pragma once

#include <cstdint>

namespace zx::viewer {

enum class ViewerActionE {
    NONE,
    PAUSE,           // Space: pause or resume, picture and music together
    BEAT_BACK,       // Left
    BEAT_FORWARD,    // Right
    BAR_BACK,        // Shift+Left
    BAR_FORWARD,     // Shift+Right
    PREVIOUS_MARKER, // Page Up
    NEXT_MARKER,     // Page Down
    START,           // Home
    LAST_SECOND,     // End: one second before the end of what plays
    LOOP_SECTION,    // L: loop between the markers around the time, again to stop
    OVERLAY,         // Tab: show or hide the overlay
    FULL_SCREEN,     // F: full screen or back to the window
    QUIT,            // Q
};

// `key` and `modifiers` as the device window reports a key press
// (SURFACE_KEY_*, character codes, SURFACE_MOD_* bits).
ViewerActionE action_for_key(int32_t key, int32_t modifiers);

// One line per key, for --help.
extern const char* const VIEWER_KEY_HELP;

} // namespace zx::viewer
