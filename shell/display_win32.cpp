// Whether a display is named, on Windows, which has no display variable: a
// process can show windows when its window station is the interactive one
// (not a service's).
#include "shell/display.h"

#include <windows.h>

namespace zx {

bool display_named()
{
    HWINSTA station = GetProcessWindowStation();
    USEROBJECTFLAGS flags{};
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), nullptr))
        return true; // cannot tell: let the windows try
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

} // namespace zx
