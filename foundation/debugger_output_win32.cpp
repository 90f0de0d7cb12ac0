// Windows back end of debugger_output: OutputDebugStringW, which costs next
// to nothing when no debugger listens.
#include "foundation/debugger_output.h"

#include <windows.h>

#include "foundation/utf16.h"

namespace zx {

void debugger_output(const std::string& utf8Text) { OutputDebugStringW(utf8_to_wide(utf8Text).c_str()); }

} // namespace zx
