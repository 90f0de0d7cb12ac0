// `zorbanex dump DOC [-o FILE]`: the whole document as JSON. DOC may be
// JSON itself (built first) or "-" for standard input; -o - is standard
// output, as is no -o.
#include <memory>

#include <CLI/CLI.hpp>

#include "tools/commands/commands.h"
#include "toolkit/json/document_dump.h"
#include "toolkit/json/json_writer.h"
#include "toolkit/session/document_source.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

namespace {
struct DumpOptionsC {
    std::string m_sDocument;
    std::string m_sOutput;
};
} // namespace

void add_dump_command(CLI::App& app, ToolContextC& context)
{
    auto options = std::make_shared<DumpOptionsC>();
    CLI::App* sub = app.add_subcommand("dump", "Write a document as JSON, every stored field by name");
    sub->add_option("DOC", options->m_sDocument,
                    "Document to read: .dmo, .json (built in memory) or - for standard input")
        ->type_name("FILE")
        ->required();
    sub->add_option("-o,--output", options->m_sOutput, "Write the JSON to this file instead of standard output (-)")
        ->type_name("FILE");
    sub->callback([options, &context]() {
        context.m_iExitCode = run_command("dump", [&]() {
            const DocumentSourceC source(options->m_sDocument, DocumentFormE::BY_NAME, true);
            ToolSessionC session(context.plugin_folders());
            const std::vector<uint8_t> bytes = source.read(session.registry());
            session.stand_in_for_missing(bytes);
            session.load(bytes, source.name());
            const std::string text = write_json(dump_document(session.player(), bytes));
            write_file(options->m_sOutput.empty() ? "-" : options->m_sOutput, text.data(), text.size());
            return 0;
        });
    });
}

} // namespace zx::tools
