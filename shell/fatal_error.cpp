/*
 * Shows the text, flushes all open output streams and ends the process with exitCode.
 */
#include "shell/fatal_error.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/message_sink.h"

namespace zx {

void fatal_error(const std::string& text, int exitCode)
{
    show_message("Fatal Error", text, MessageIconE::WARNING);
    std::fflush(nullptr);
    std::exit(exitCode);
}

} // namespace zx
