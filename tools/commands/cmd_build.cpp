// `zorbanex build JSON -o DOC`: a document from JSON ("-": standard input,
// picture paths relative to the current folder) to a file or, with -o -,
// standard output. The new document is loaded by the engine before it is
// written (unless --no-check), so a document the player would refuse is
// never written.
#include <memory>

#include <CLI/CLI.hpp>

#include "tools/commands/commands.h"
#include "toolkit/session/document_source.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

namespace {
struct BuildCommandOptionsC {
    std::string m_sJson;
    std::string m_sOutput;
    bool m_bNoCheck = false;
};
} // namespace

void add_build_command(CLI::App& app, ToolContextC& context)
{
    auto options = std::make_shared<BuildCommandOptionsC>();
    CLI::App* sub = app.add_subcommand("build", "Make a document from JSON (as dump writes it, or sparse)");
    sub->add_option("JSON", options->m_sJson,
                    "JSON description (- for standard input); picture \"source\" paths are relative to it")
        ->type_name("FILE")
        ->required();
    sub->add_option("-o,--output", options->m_sOutput, "Document to write (- for standard output)")
        ->type_name("FILE")
        ->required();
    sub->add_flag("--no-check", options->m_bNoCheck, "Write the document without loading it first");
    sub->callback([options, &context]() {
        context.m_iExitCode = run_command("build", [&]() {
            const DocumentSourceC source(options->m_sJson, DocumentFormE::JSON, true);
            ToolSessionC session(context.plugin_folders());
            const std::vector<uint8_t> document = source.read(session.registry());
            if (!options->m_bNoCheck) {
                // Objects of classes that are not available are checked as
                // far as their stored chunks go.
                session.stand_in_for_missing(document);
                session.load(document,
                             is_standard_stream(options->m_sOutput) ? "standard output" : options->m_sOutput);
            }
            write_file(options->m_sOutput, document.data(), document.size());
            return 0;
        });
    });
}

} // namespace zx::tools
