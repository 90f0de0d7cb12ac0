// The work of `zorbanex render`: see render_job.h.
#include "toolkit/render/render_job.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "document/scene.h"
#include "foundation/file_path.h"
#include "player/player.h"
#include "sound/mp3_decoder.h"
#include "toolkit/common/tool_platform.h"
#include "toolkit/render/frame_clock.h"
#include "toolkit/render/offline_renderer.h"
#include "toolkit/render/partial_output.h"
#include "toolkit/render/png_sequence.h"
#include "toolkit/render/png_writer.h"
#include "toolkit/render/progress_line.h"
#include "toolkit/render/soundtrack.h"
#include "toolkit/render/video_encoder.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

namespace {

namespace fs = std::filesystem;

// Longer gifs are drawn all the same, with a warning.
constexpr int MAX_GIF_SECONDS = 30;

void say(const RenderOptionsC& o, const std::string& text)
{
    if (!o.m_bQuiet)
        std::fprintf(stderr, "zorbanex render: %s\n", text.c_str());
}

std::string seconds(double s)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f s", s);
    return buffer;
}

// The surface size a render asks for: the option, else the layout's.
void frame_size(const RenderOptionsC& o, SceneC* scene, int32_t* w, int32_t* h)
{
    *w = o.m_i32Width > 0 ? o.m_i32Width : scene->get_width();
    *h = o.m_i32Height > 0 ? o.m_i32Height : scene->get_height();
}

// Draws and writes a single tick. A tick outside the scene gets only a note and is still drawn.
// The picture goes to the partial file's path, and commit() follows only after write_png_frame has
// returned, so an exception on the way leaves the output uncommitted.
int render_one_frame(PlayerC& player, const RenderOptionsC& o)
{
    const int32_t length = player.get_scene()->get_length();
    // An --at text made only of digits was read as seconds, so the note adds how to write the same
    // number as ticks: for "50" it suggests "50T".
    if (o.m_i32At < 0 || o.m_i32At >= length)
        say(o, "note: tick " + std::to_string(o.m_i32At) + " lies outside the scene (0 to " +
                   std::to_string(length) + "), which playback never draws" +
                   (o.m_sAt.find_first_not_of("0123456789") == std::string::npos && !o.m_sAt.empty()
                        ? " (\"" + o.m_sAt + "\" is a time in seconds; ticks are written " + o.m_sAt + "T)"
                        : std::string()));
    PartialFileC file(o.m_sOutput);
    OfflineRendererC renderer(player);
    renderer.start(o.m_i32Width, o.m_i32Height);
    std::vector<uint8_t> rgba;
    renderer.draw(o.m_i32At);
    renderer.read(&rgba);
    // The final true says the rows come bottom row first, as OpenGL reads them; without it the
    // picture would be upside down.
    write_png_frame(file.path(), rgba.data(), renderer.width(), renderer.height(), true);
    file.commit();
    say(o, "frame at tick " + std::to_string(o.m_i32At) + " (" + std::to_string(renderer.width()) + "x" +
               std::to_string(renderer.height()) + ") written to \"" + o.m_sOutput + "\"");
    renderer.finish();
    return 0;
}

// The music a video carries: the option's file, else the document's own;
// "" for a silent video (after saying why).
std::string soundtrack_music(PlayerC& player, const RenderOptionsC& o)
{
    // A file named by the option must exist, or the run fails. Music that only the document names
    // may be missing: that costs the sound and a message, not the render.
    if (!o.m_sMusic.empty()) {
        std::error_code ec;
        if (!fs::is_regular_file(file_path(o.m_sMusic), ec))
            throw ToolErrorC("no music file \"" + o.m_sMusic + "\"");
        return o.m_sMusic;
    }
    const std::string& stored = player.get_music_file_name();
    if (stored.empty()) {
        say(o, "the document names no music; the video is silent");
        return std::string();
    }
    // The search goes by the document's path as well as the stored name. When it fails, the
    // message lists the same candidates, in the order they were tried.
    const std::string found = find_music_file(o.m_sDocument, stored);
    if (found.empty()) {
        std::string places;
        for (const std::string& c : music_candidates(o.m_sDocument, stored))
            places += (places.empty() ? "\"" : ", \"") + c + "\"";
        say(o, "the document's music \"" + stored + "\" was not found (looked for " + places +
                   "); the video is silent (give --music FILE)");
    }
    return found;
}

// Renders a video or a folder of pictures. Everything that can be refused from the scene and the
// options is checked first, before an output, an encoder or a renderer exists. Then come the
// soundtrack, the frames one by one, the finish of the writer and last the commit.
int render_sequence(PlayerC& player, const RenderOptionsC& o)
{
    // Ctrl-C stops between frames, so that temporary files go and ffmpeg
    // (which sees the interrupt too) closes its file.
    const InterruptGuardC interrupt;
    SceneC* scene = player.get_scene();
    const FrameClockC clock(o.m_rRate, scene->get_beats_per_min(), scene->get_tick_rate_factor());
    // Comes before the span is worked out, because the span, the sound positions and the drawn
    // ticks all come from this clock.
    if (!clock.valid())
        throw ToolErrorC("the scene's tempo (" + std::to_string(scene->get_beats_per_min()) + " bpm, factor " +
                         std::to_string(scene->get_tick_rate_factor()) + ") gives its frames no times");
    // The span is half open: m_i64End is the first frame not drawn. Its numbers count from the
    // start of the scene, not from --from.
    const FrameSpanC span = frame_span(clock, scene->get_length(), o.m_oFromNs, o.m_oToNs);
    if (span.count() == 0)
        throw ToolErrorC("no frame to draw: the scene is " + std::to_string(scene->get_length()) +
                         " ticks long (" + seconds(static_cast<double>(scene->get_length()) /
                                                   scene->get_ticks_per_second()) +
                         ")" + (o.m_oFromNs || o.m_oToNs ? " and --from/--to leave no frame of it" : ""));

    const bool video = o.m_eOutput == RenderOutputE::VIDEO;
    // Null for a folder of pictures, which is why the checks below test it first. For a video it
    // is set, since parse_render_args chooses VIDEO only for names that video_container knows.
    const VideoContainerC* container = video ? video_container(o.m_sOutput) : nullptr;
    int32_t width = 0;
    int32_t height = 0;
    frame_size(o, scene, &width, &height);
    // Uses the size worked out from the options and the layout, because the renderer has not
    // started yet. Pictures in a folder may have odd sides.
    if (container && container->m_bEvenSides && (width % 2 != 0 || height % 2 != 0))
        throw ToolErrorC("a video needs an even width and height (4:2:0 pictures); " + std::to_string(width) + "x" +
                         std::to_string(height) + " is not: give --size");
    if (container && !container->m_bSound)
        say(o, std::string("a ") + (container->m_pExtension + 1) + " carries no sound");
    // Measured to the start of the frame after the last, so the last frame's own showing time
    // counts: 60 frames at 30 fps make 2 s, not 59/30 s.
    const double spanSeconds = (clock.ms_at(span.m_i64End) - clock.ms_at(span.m_i64First)) / 1000.0;
    if (container && std::string(container->m_pMuxer) == "gif" && spanSeconds > MAX_GIF_SECONDS)
        say(o, "warning: a gif of " + seconds(spanSeconds) +
                   " is large and slow to open; a video (.mp4, .webm) suits clips longer than " +
                   std::to_string(MAX_GIF_SECONDS) + " s");

    // Declared before the encoder and the frame writer, so that those stop
    // writing before a failed run's output is removed.
    std::unique_ptr<PartialFileC> file;
    std::unique_ptr<PartialFolderC> folder;
    if (video)
        file = std::make_unique<PartialFileC>(o.m_sOutput);
    else
        folder = std::make_unique<PartialFolderC>(o.m_sOutput);
    VideoEncoderC encoder;
    std::unique_ptr<TempFileC> wav;

    OfflineRendererC renderer(player);
    // Passes the sizes as given, where 0 means the layout's size. From here on the code asks the
    // renderer for the real width and height, so that the encoder and the PNG writer match the
    // pixels read back.
    renderer.start(o.m_i32Width, o.m_i32Height);
    if (video) {
        VideoSettingsC settings;
        settings.m_sOutput = file->path();
        settings.m_pContainer = container;
        settings.m_i32Width = renderer.width();
        settings.m_i32Height = renderer.height();
        settings.m_rRate = o.m_rRate;
        const std::string music = container->m_bSound ? soundtrack_music(player, o) : std::string();
        if (!music.empty()) {
            wav = std::make_unique<TempFileC>(".wav");
            // Both ends are rounded from the clock and then subtracted, so that the sound stays
            // tied to the frame times instead of to a rounded length. At 30 fps, frames 30 to 90
            // give samples 44100 to 132300, that is 88200 sample frames.
            const int64_t a0 = clock.sample_at(span.m_i64First, sound::MP3_OUTPUT_RATE);
            const int64_t a1 = clock.sample_at(span.m_i64End, sound::MP3_OUTPUT_RATE);
            // The WAV file is written in full before the encoder starts, because the encoder is
            // given its path as an input.
            write_soundtrack_wav(music, a0, a1 - a0, wav->path());
            settings.m_sSoundtrackWav = wav->path();
        }
        encoder.start(settings);
    }

    // The progress clock starts here, after the soundtrack is decoded, so the time and rate in the
    // summary leave that work out.
    ProgressLineC progress(span.count(), !o.m_bQuiet && stderr_is_terminal());
    std::vector<uint8_t> rgba;
    std::unique_ptr<PngSequenceC> pictures;
    if (!video)
        pictures = std::make_unique<PngSequenceC>(o.m_sOutput, renderer.width(), renderer.height());
    for (int64_t n = span.m_i64First; n < span.m_i64End; ++n) {
        // Asked once before each frame. The exception skips the commits below, so an interrupted
        // run does not deliver a shortened output as if it were whole.
        if (InterruptGuardC::requested())
            throw ToolErrorC("interrupted after " + std::to_string(n - span.m_i64First) + " of " +
                             std::to_string(span.count()) + " frames");
        // Uses the frame's number in the whole scene, so a clip cut with --from shows the same
        // pictures as the same stretch of a full render.
        renderer.draw(clock.ticks_at(n));
        if (video) {
            renderer.read(&rgba);
            encoder.add_frame(rgba.data());
        } else {
            // Numbered from 0 whatever the span, which ffmpeg's image
            // reader finds without being told where to start.
            const int64_t number = n - span.m_i64First;
            // Reads the pixels straight into a buffer of the picture writer, which submit() then
            // hands over with its number. The folder is told the name before that, so no file can
            // appear that it does not know of.
            renderer.read(&pictures->take_buffer());
            folder->note_written(frame_file_name(number));
            pictures->submit(number);
        }
        // Counts finished frames of the span: with a first frame of 30, frame 30 reports 1.
        progress.update(n + 1 - span.m_i64First);
    }
    // In both branches the writer finishes before the commit. The other way round, an incomplete
    // file or folder could be put in place, and a late write error would come after the output had
    // appeared.
    if (video) {
        encoder.finish();
        file->commit();
    } else {
        pictures->finish();
        folder->commit();
    }
    // Ends the progress line first, or the summary would be printed on the same line.
    progress.finish();
    const double elapsed = progress.elapsed_seconds();
    char summary[160];
    std::snprintf(summary, sizeof summary, "%" PRId64 " frames of %dx%d at %s fps (%s to %s) in %.1f s, %.1f fps",
                  span.count(), renderer.width(), renderer.height(), frame_rate_text(o.m_rRate).c_str(),
                  seconds(clock.ms_at(span.m_i64First) / 1000.0).c_str(),
                  seconds(clock.ms_at(span.m_i64End) / 1000.0).c_str(), elapsed, progress.rate(span.count()));
    say(o, std::string(summary) + " written to \"" + o.m_sOutput + "\"");
    renderer.finish();
    return 0;
}

} // namespace

// Expects options that have been through resolve_render_times: it reads the tick of --at and the
// nanosecond bounds, and never looks at the texts kept for later. A --from still waiting as a
// marker name would be ignored without a word.
int render_document(PlayerC& player, const RenderOptionsC& options)
{
    if (!player.get_scene())
        throw ToolErrorC("no document to draw");
    if (options.m_eOutput == RenderOutputE::PNG_FRAME)
        return render_one_frame(player, options);
    return render_sequence(player, options);
}

} // namespace zx::tools
