// `zorbanex`: the toolbox for Zorbanex documents. One subcommand per file
// (commands.h); this file only puts them together. Messages the engine shows
// go to standard error as "caption: text".
#include <CLI/CLI.hpp>

#include "tools/commands/commands.h"
#include "toolkit/session/tool_platform.h"
#include "toolkit/session/tool_session.h"
#include "zorbanex_version.h"

int main(int argc, char** argv)
{
    zx::tools::print_messages_to_stderr();
    CLI::App app{"zorbanex " ZX_VERSION_TEXT ": inspect, evaluate and build Zorbanex documents", "zorbanex"};
    app.set_version_flag("--version", "zorbanex " ZX_VERSION_TEXT);
    app.require_subcommand(1);
    zx::tools::ToolContextC context;
    context.m_sProgramFolder = zx::tools::program_folder();
    context.m_bBuildTree = zx::tools::is_build_tree(context.m_sProgramFolder);
    app.add_option_function<std::string>(
        "--plugins",
        [&context](const std::string& folder) {
            context.m_sPluginFolder = folder;
            context.m_bPluginFolderGiven = true;
        },
        "Folder of plug-in libraries (*.so) to register instead of the search below (\"\" for none)");
    // The man page takes "Exit status:" as its EXIT STATUS section.
    app.footer("Without --plugins, plug-in libraries are looked for in (first found wins):\n" +
               zx::tools::describe_search_path(context.plugin_folders()) +
               "\nExit status:\n"
               "  0     done\n"
               "  1     the command failed (standard error says why)\n"
               "  100+  the command line was wrong (standard error says how)\n");
    zx::tools::add_dump_command(app, context);
    zx::tools::add_build_command(app, context);
    zx::tools::add_eval_command(app, context);
    zx::tools::add_classes_command(app, context);
    zx::tools::add_render_command(app, context);
    zx::tools::add_play_command(app, context);
    zx::tools::add_pack_command(app, context);
    CLI11_PARSE(app, argc, argv);
    return context.m_iExitCode;
}
