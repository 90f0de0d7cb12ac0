// The common frame of every subcommand: see commands.h.
#include <cstdio>
#include <exception>

#include "tools/commands.h"

namespace zx::tools {

int run_command(const char* name, const std::function<int()>& body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorbanex %s: %s\n", name, e.what());
    } catch (...) {
        std::fprintf(stderr, "zorbanex %s: unexpected failure\n", name);
    }
    return 1;
}

} // namespace zx::tools
