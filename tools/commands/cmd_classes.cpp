// `zorbanex classes`: the registered classes with their library names, one
// line each, in registration order; a plug-in class ends with the file it
// came from:
//   <library>  (0xAAAAAAAA, 0xBBBBBBBB)  family 0xFFFFFFFF  "<name>"  [<file>]
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "classes/class_registry.h"
#include "tools/commands/commands.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

void add_classes_command(CLI::App& app, ToolContextC& context)
{
    CLI::App* sub = app.add_subcommand(
        "classes", "List the registered classes with their library names and the files they came from");
    sub->callback([&context]() {
        context.m_iExitCode = run_command("classes", [&]() {
            ToolSessionC session(context.plugin_folders());
            ClassRegistryC* registry = session.registry();
            for (int32_t i = 0; i < registry->get_class_count(); ++i) {
                PluginClass::ClassDescC* desc = registry->get_classdesc_by_index(uint32_t(i));
                if (!desc)
                    continue;
                const ClassIdentC id = desc->get_class_id();
                const char* library = registry->get_library_name(uint32_t(i));
                const char* name = desc->get_name();
                const std::string origin = session.class_origin(uint32_t(i));
                std::printf("%-12s (0x%08x, 0x%08x)  family 0x%08x  \"%s\"%s%s\n", library ? library : "", id.get_a(),
                            id.get_b(), desc->get_super_class_id().get(), name ? name : "", origin.empty() ? "" : "  ",
                            origin.c_str());
            }
            return 0;
        });
    });
}

} // namespace zx::tools
