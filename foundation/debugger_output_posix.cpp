// POSIX has no debugger output channel: the debug sink's standard error
// (ZORBANEX_DEBUG=1) stands in for it.
#include "foundation/debugger_output.h"

namespace zx {

void debugger_output(const std::string&) {}

} // namespace zx
