// The common frame of every subcommand: see commands.h.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "toolkit/common/tool_error.h"
#include "tools/commands/commands.h"

namespace zx::tools {

std::vector<PluginFolderC> ToolContextC::plugin_folders() const
{
    // A null folder means --plugins was not given; a pointer to an empty text means it was given
    // as "".
    return plugin_search_path(m_bPluginFolderGiven ? &m_sPluginFolder : nullptr, m_sProgramFolder, m_bBuildTree,
                              std::getenv(PLUGINS_ENVIRONMENT));
}

int run_command(const char* name, const std::function<int()>& body)
{
    // A ToolErrorC is caught first because it brings its own exit code. The other handlers print
    // and go on to the common EXIT_FAILED below.
    try {
        return body();
    } catch (const ToolErrorC& e) {
        std::fprintf(stderr, "zorbanex %s: %s\n", name, e.what());
        return e.exit_code();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zorbanex %s: %s\n", name, e.what());
    } catch (...) {
        std::fprintf(stderr, "zorbanex %s: unexpected failure\n", name);
    }
    return EXIT_FAILED;
}

} // namespace zx::tools
