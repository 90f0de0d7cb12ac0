// `zorbanex render DOC [--music FILE] --at TIME -o frame.png` and
// `zorbanex render DOC [--music FILE] -o FOLDER/|FILE.mp4 [--fps N] [--size WxH]
// [--from TIME] [--to TIME] [--quiet]`: frames of a document (.dmo, .json or
// "-") drawn headless, as playback draws them (toolkit/render/render_job.h).
#include <memory>

#include <CLI/CLI.hpp>

#include "tools/commands/commands.h"
#include "toolkit/render/render_job.h"
#include "toolkit/render/render_options.h"
#include "toolkit/render/time_text.h"
#include "toolkit/session/document_source.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

// Declares the options of `render` and ties them to a callback, which does no work until the
// command line is parsed. The parser fills a shared argument record with plain text; the callback
// then turns that text into render options, loads the document into a new session, settles the
// times against its scene and draws. The context is captured by reference, so it must outlive the
// parse.
void add_render_command(CLI::App& app, ToolContextC& context)
{
    // The options below bind to fields of this record and are filled after this function has
    // returned; the callback's copy of the pointer keeps it alive until then.
    auto args = std::make_shared<RenderArgsC>();
    CLI::App* sub = app.add_subcommand(
        "render", "Draw a document's frames headless: one PNG (--at), a folder of PNGs, or a video with its music");
    sub->add_option("DOC", args->m_sDocument, "Document to draw: .dmo, .json (built in memory) or - for standard input")
        ->type_name("FILE")
        ->required();
    sub->add_option("-o,--output", args->m_sOutput,
                    "FILE.mp4 (.mkv, .mov, .webm, .avi, .gif) for a video; FOLDER or FOLDER/ for frame_NNNNNN.png "
                    "numbered from 0; frame.png with --at")
        ->type_name("FILE|DIR")
        ->required();
    sub->add_option("--at", args->m_sAt, "Draw the one frame at this time")->type_name(TIME_TEXT_VALUE);
    sub->add_option("--music", args->m_sMusic,
                    "MP3 for the video's sound (default: the document's music, next to it, then by its bare name)")
        ->type_name("FILE");
    sub->add_option("--fps", args->m_sFps, "Frames per second: N, N/D or a decimal (default 30)")->type_name("N/D");
    sub->add_option("--size", args->m_sSize, "Frame size WIDTHxHEIGHT (default: the document's layout size)")
        ->type_name("WxH");
    sub->add_option("--from", args->m_sFrom,
                    "Start here: seconds (1.5), a clock time (1:30.5), ticks (4096T) or a marker name")
        ->type_name(TIME_TEXT_VALUE);
    sub->add_option("--to", args->m_sTo, "End before this, in the same forms as --from")->type_name(TIME_TEXT_VALUE);
    sub->add_flag("-q,--quiet", args->m_bQuiet, "No progress and no closing line");
    sub->callback([args, &context]() {
        context.m_iExitCode = run_command("render", [&]() {
            // Parsed before the document is read, so arguments refused here cost no loading.
            RenderOptionsC options = as_usage_error([&]() { return parse_render_args(*args); });
            const DocumentSourceC source(options.m_sDocument, DocumentFormE::BY_NAME, true);
            ToolSessionC session(context.plugin_folders());
            // The session has to exist first, because the source is read with that session's
            // registry.
            session.load(source.read(session.registry()), source.name());
            // A time may be a marker name, which only the loaded scene can settle; without a scene
            // the options go on as parsed.
            if (session.player().get_scene())
                as_usage_error([&]() {
                    resolve_render_times(options, *session.player().get_scene());
                    // Nothing uses this value.
                    return 0;
                });
            return render_document(session.player(), options);
        });
    });
}

} // namespace zx::tools
