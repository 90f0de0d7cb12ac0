// The platform's channel to a debugger watching the process, where the
// debug sink's texts also go. Any thread.
#pragma once

#include <string>

namespace zx {

void debugger_output(const std::string& utf8Text);

} // namespace zx
