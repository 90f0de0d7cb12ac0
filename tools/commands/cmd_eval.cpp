// `zorbanex eval DOC --at T`: what a frame at tick T evaluates, as JSON.
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "tools/commands/commands.h"
#include "toolkit/json/document_eval.h"
#include "toolkit/json/json_writer.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

namespace {
struct EvalOptionsC {
    std::string m_sDocument;
    int32_t m_i32Time = 0;
};
} // namespace

void add_eval_command(CLI::App& app, ToolContextC& context)
{
    auto options = std::make_shared<EvalOptionsC>();
    CLI::App* sub = app.add_subcommand("eval", "Print what a frame at tick T evaluates, as JSON");
    sub->add_option("DOC", options->m_sDocument, "Document to read")->type_name("FILE")->required();
    sub->add_option("--at", options->m_i32Time, "Frame time in ticks")->required();
    sub->callback([options, &context]() {
        context.m_iExitCode = run_command("eval", [&]() {
            const std::vector<uint8_t> bytes = read_file(options->m_sDocument);
            ToolSessionC session(context.plugin_folders());
            session.load(bytes, options->m_sDocument);
            const std::string text = write_json(eval_document(session.player(), options->m_i32Time));
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
            return 0;
        });
    });
}

} // namespace zx::tools
