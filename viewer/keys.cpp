// The author's keys: see keys.h.
#include "viewer/keys.h"

#include "gldevice/gl_surface.h"

namespace zx::viewer {

// Maps one key press from the device window to one viewer action, and holds the help text for the
// same keys. The mapping keeps no state: ViewerC::on_key passes in each press and carries out the
// action that comes back. Text and switch are not tied together, so a key changed in one has to be
// changed in the other by hand.
const char* const VIEWER_KEY_HELP = "Keys:\n"
                                    "  Space             pause / resume (picture and music)\n"
                                    "  Left / Right      one beat back / forward\n"
                                    "  Shift+Left/Right  one bar (4 beats) back / forward\n"
                                    "  Page Up / Down    previous / next marker\n"
                                    "  Home              back to the start\n"
                                    "  End               the last second (of the --from / --to range when given)\n"
                                    "  L                 loop the section between the markers around now (again: stop)\n"
                                    "  Tab               show / hide the overlay\n"
                                    "  F                 full screen / window\n"
                                    "  Q, Escape         quit\n";

ViewerActionE action_for_key(int32_t key, int32_t modifiers)
{
    // Only the Shift bit is tested, so other modifiers held with it make no difference. Shift
    // matters to the two arrow keys alone; Shift+Home is still START.
    const bool shift = (modifiers & SURFACE_MOD_SHIFT) != 0;
    switch (key) {
    case ' ': return ViewerActionE::PAUSE;
    case SURFACE_KEY_LEFT: return shift ? ViewerActionE::BAR_BACK : ViewerActionE::BEAT_BACK;
    case SURFACE_KEY_RIGHT: return shift ? ViewerActionE::BAR_FORWARD : ViewerActionE::BEAT_FORWARD;
    case SURFACE_KEY_PAGE_UP: return ViewerActionE::PREVIOUS_MARKER;
    case SURFACE_KEY_PAGE_DOWN: return ViewerActionE::NEXT_MARKER;
    case SURFACE_KEY_HOME: return ViewerActionE::START;
    case SURFACE_KEY_END: return ViewerActionE::LAST_SECOND;
    // Letters arrive as character codes, so both cases are listed and the key works with Shift or
    // Caps Lock.
    case 'l':
    case 'L': return ViewerActionE::LOOP_SECTION;
    case '\t': return ViewerActionE::OVERLAY;
    case 'f':
    case 'F': return ViewerActionE::FULL_SCREEN;
    case 'q':
    case 'Q': return ViewerActionE::QUIT;
    // Escape lands here too. NONE makes on_key leave the time alone and print no position.
    default: return ViewerActionE::NONE;
    }
}

} // namespace zx::viewer
