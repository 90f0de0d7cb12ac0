// `zorbanex eval DOC --at TIME`: what a frame at that time evaluates, as
// JSON. DOC: .dmo, .json or "-"; TIME: any time text (time_text.h), seconds
// giving the tick a rendered frame at that instant shows.
#include <memory>

#include <CLI/CLI.hpp>

#include "document/scene.h"
#include "tools/commands/commands.h"
#include "toolkit/json/document_eval.h"
#include "toolkit/json/json_writer.h"
#include "toolkit/render/time_text.h"
#include "toolkit/session/document_source.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

namespace {
struct EvalOptionsC {
    std::string m_sDocument;
    std::string m_sAt;
};
} // namespace

void add_eval_command(CLI::App& app, ToolContextC& context)
{
    // Shared, because the parser fills these strings after this function has returned; the
    // callback's copy of the pointer keeps them alive. The context is captured by reference and
    // must itself outlive the parse.
    auto options = std::make_shared<EvalOptionsC>();
    CLI::App* sub = app.add_subcommand("eval", "Print what a frame at a time evaluates, as JSON");
    sub->add_option("DOC", options->m_sDocument,
                    "Document to read: .dmo, .json (built in memory) or - for standard input")
        ->type_name("FILE")
        ->required();
    sub->add_option("--at", options->m_sAt,
                    "Frame time: seconds (1.5), a clock time (1:30.5), ticks (4096T) or a marker name")
        ->type_name(TIME_TEXT_VALUE)
        ->required();
    sub->callback([options, &context]() {
        context.m_iExitCode = run_command("eval", [&]() {
            // The text is parsed before the document is opened, so a malformed time fails without
            // reading standard input or loading plug-ins.
            const auto time = read_time_text(options->m_sAt);
            if (!time)
                throw UsageErrorC(time_text_complaint("--at", options->m_sAt));
            const DocumentSourceC source(options->m_sDocument, DocumentFormE::BY_NAME, true);
            // The session has to exist before the read, since a JSON document is built against its
            // registry.
            ToolSessionC session(context.plugin_folders());
            session.load(source.read(session.registry()), source.name());
            // Stays 0 when the player has no scene; the time given then has no effect on the
            // result.
            int32_t tick = 0;
            if (const SceneC* scene = session.player().get_scene()) {
                std::string why;
                // The second half of the time check, which needs the loaded scene's time scale. A
                // text that parsed above can still fail here, and `why` carries the reason into
                // the usage message.
                const auto resolved = resolve_frame_tick(*time, TimeScaleC::of(*scene), &why);
                if (!resolved)
                    throw UsageErrorC(time_text_complaint("--at", options->m_sAt, why));
                tick = *resolved;
            }
            // The whole text is made before any is written, so a failure while evaluating leaves
            // standard output empty.
            const std::string text = write_json(eval_document(session.player(), tick));
            write_file("-", text.data(), text.size());
            return 0;
        });
    });
}

} // namespace zx::tools
