// Whether a display is named, on systems with X11 or Wayland: the variables
// their clients connect through.
#include "shell/display.h"

#include <cstdlib>
#include <initializer_list>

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

} // namespace zx
