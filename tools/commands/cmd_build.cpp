// `zorbanex build JSON -o DOC`: a document from JSON. The new document is
// loaded by the engine before it is written (unless --no-check), so a
// document the player would refuse is never written.
#include <filesystem>
#include <memory>

#include <CLI/CLI.hpp>

#include "tools/commands/commands.h"
#include "toolkit/json/document_build.h"
#include "toolkit/json/json_reader.h"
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
    sub->add_option("JSON", options->m_sJson, "JSON description; picture \"source\" paths are relative to it")
        ->type_name("FILE")
        ->required();
    sub->add_option("-o,--output", options->m_sOutput, "Document to write")->type_name("FILE")->required();
    sub->add_flag("--no-check", options->m_bNoCheck, "Write the document without loading it first");
    sub->callback([options, &context]() {
        context.m_iExitCode = run_command("build", [&]() {
            const std::vector<uint8_t> text = read_file(options->m_sJson);
            ToolSessionC session(context.plugin_folders());
            BuildOptionsC buildOptions;
            buildOptions.m_sBaseFolder = std::filesystem::path(options->m_sJson).parent_path().string();
            if (buildOptions.m_sBaseFolder.empty())
                buildOptions.m_sBaseFolder = ".";
            std::vector<uint8_t> document;
            try {
                document = build_document(session.registry(), std::string(text.begin(), text.end()), buildOptions);
            } catch (const JsonErrorC& e) {
                throw InputErrorC("\"" + options->m_sJson + "\": " + e.what());
            }
            if (!options->m_bNoCheck) {
                // Objects of classes that are not available are checked as
                // far as their stored chunks go.
                session.stand_in_for_missing(document);
                session.load(document, options->m_sOutput);
            }
            write_file(options->m_sOutput, document.data(), document.size());
            return 0;
        });
    });
}

} // namespace zx::tools
