// Unattended start: ZORBANEX_SETUP answers the setup dialog for kiosks,
// automated captures and tests. "window" plays in a window; "fullscreen"
// plays full screen at "800 x 600"; "fullscreen:N" at resolution index N.
// ZORBANEX_MESSAGES=stderr keeps every message out of message boxes.
#pragma once

#include "shell/setup_dialog.h"

namespace zx {

// True, with the result filled in, when ZORBANEX_SETUP holds a valid answer.
bool setup_from_environment(SetupResultC* result);
// True when ZORBANEX_MESSAGES asks for messages on standard error only.
bool messages_to_stderr_only();

} // namespace zx
