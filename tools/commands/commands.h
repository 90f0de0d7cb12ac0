// The `zorbanex` command's subcommands. Each lives in its own file
// (cmd_<name>.cpp) with one function that adds it to the command line; main
// calls them all. A subcommand's callback stores its exit code in the
// context. Options that every document subcommand shares live here too.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/common/tool_error.h"
#include "toolkit/session/plugin_search.h"

namespace CLI {
class App;
}

namespace zx::tools {

class ToolSessionC;

struct ToolContextC {
    // --plugins: folder of plug-in libraries to register, empty for none.
    std::string m_sPluginFolder;
    bool m_bPluginFolderGiven = false;
    // Where the program lies, for the installed and build-tree plug-ins.
    std::string m_sProgramFolder;
    bool m_bBuildTree = false;
    int m_iExitCode = 0;

    // The folders the plug-in search looks in (toolkit/session/plugin_search.h).
    std::vector<PluginFolderC> plugin_folders() const;
};

// Runs a subcommand's body: prints "zorbanex <name>: <message>" for any
// failure and gives the exit code: the body's, a ToolErrorC's own
// (toolkit/common/tool_error.h), or EXIT_FAILED for anything else.
int run_command(const char* name, const std::function<int()>& body);

// Runs a check of the command line's texts: what it refuses is a mistake on
// the command line (UsageErrorC), whatever error class the check uses.
template <typename CheckT>
auto as_usage_error(CheckT&& check) -> decltype(check())
{
    try {
        return check();
    } catch (const UsageErrorC&) {
        throw;
    } catch (const InputErrorC&) {
        throw;
    } catch (const ToolErrorC& e) {
        throw UsageErrorC(e.what());
    }
}

void add_dump_command(CLI::App& app, ToolContextC& context);
void add_build_command(CLI::App& app, ToolContextC& context);
void add_eval_command(CLI::App& app, ToolContextC& context);
void add_classes_command(CLI::App& app, ToolContextC& context);
void add_render_command(CLI::App& app, ToolContextC& context);
void add_play_command(CLI::App& app, ToolContextC& context);
void add_pack_command(CLI::App& app, ToolContextC& context);

} // namespace zx::tools
