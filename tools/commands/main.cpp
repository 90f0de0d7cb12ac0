// `zorbanex`: the toolbox for Zorbanex documents. One subcommand per file
// (commands.h); this file only puts them together. Messages the engine shows
// go to standard error as "caption: text"; the exit status says what kind of
// failure ended the program (toolkit/common/tool_error.h).
#include <CLI/CLI.hpp>

#include "foundation/library_names.h"
#include "foundation/program_arguments.h"
#include "toolkit/common/tool_platform.h"
#include "toolkit/session/tool_session.h"
#include "tools/commands/command_line.h"
#include "tools/commands/commands.h"
#include "zorbanex_version.h"

int main(int argc, char** argv)
{
    zx::ProgramArgumentsC arguments(argc, argv);
    argc = arguments.count();
    argv = arguments.values();
    zx::tools::print_messages_to_stderr();
    CLI::App app{"zorbanex " ZX_VERSION_TEXT ": inspect, evaluate and build Zorbanex documents", "zorbanex"};
    // Options are spelt the same everywhere; "/x" is a path, not an option.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", "zorbanex " ZX_VERSION_TEXT);
    app.require_subcommand(1);
    // The program's own options may follow the subcommand.
    app.fallthrough();
    zx::tools::ToolContextC context;
    context.m_sProgramFolder = zx::tools::program_folder();
    context.m_bBuildTree = zx::tools::is_build_tree(context.m_sProgramFolder);
    app.add_option_function<std::string>(
        "--plugins",
        [&context](const std::string& folder) {
            context.m_sPluginFolder = folder;
            context.m_bPluginFolderGiven = true;
        },
        "Folder of plug-in libraries (*" ZX_LIBRARY_SUFFIX ") to register instead of the search below (\"\" for none)")
        ->type_name("DIR");
    app.footer("Without --plugins, plug-in libraries are looked for in (first found wins):\n" +
               zx::tools::describe_search_path(context.plugin_folders()));
    zx::tools::add_dump_command(app, context);
    zx::tools::add_build_command(app, context);
    zx::tools::add_eval_command(app, context);
    zx::tools::add_classes_command(app, context);
    zx::tools::add_render_command(app, context);
    zx::tools::add_play_command(app, context);
    zx::tools::add_pack_command(app, context);
    zx::tools::add_exit_status_help(app);
    const int parsed = zx::tools::parse_command_line(app, argc, argv);
    return parsed != 0 ? parsed : context.m_iExitCode;
}
