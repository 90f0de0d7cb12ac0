// What `zorbanex render` is asked to do: see render_options.h.
#include "toolkit/render/render_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

#include "foundation/file_path.h"
#include "gldevice/gl_surface.h"
#include "document/scene.h"
#include "toolkit/render/time_text.h"
#include "toolkit/render/video_encoder.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

namespace {

std::string lower(std::string s)
{
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which the bytes of a non-ASCII name can be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Accepts a text only when all of it is one number in range. "", "12a", " 12", "+12" and values
// beyond 32 bits give none. A minus sign does pass, so the caller has to check the range.
std::optional<int32_t> parse_i32(const std::string& text)
{
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    if (r.ec != std::errc() || r.ptr != end)
        return std::nullopt;
    return value;
}

// Works on whole numbers, so no rounding creeps in. 1050000000 ns leaves a fraction of 50000000,
// which is padded to nine digits as "050000000" and trimmed to give "1.05 s"; without the padding
// it would read "1.5 s".
std::string seconds_text(int64_t ns)
{
    std::string s = std::to_string(ns / NANOSECONDS_PER_SECOND);
    int64_t fraction = ns % NANOSECONDS_PER_SECOND;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        digits.insert(0, 9 - digits.size(), '0');
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        s += "." + digits;
    }
    return s + " s";
}

// Seconds and clock times into *ns; ticks and marker names into *later, for
// after the load.
void time_option(const std::string& name, const std::string& text, std::optional<int64_t>* ns, std::string* later)
{
    const auto time = read_time_text(text);
    if (!time)
        throw ToolErrorC(time_text_complaint(name, text));
    if (time->m_eKind == TimeTextKindE::SECONDS)
        *ns = time->m_i64Value;
    else
        *later = text;
}

std::string output_kinds()
{
    return "a video (" + video_extension_list() +
           "), a folder of PNG frames (a name without extension, or ending in /) or, with --at, one .png picture";
}

// Shows a bound as the user typed it next to the time it came to, such as "intro, 2.5 s". Bounds
// given in seconds have no kept text and show the time alone.
std::string span_bound_text(int64_t ns, const std::string& typed)
{
    return typed.empty() ? seconds_text(ns) : typed + ", " + seconds_text(ns);
}

} // namespace

bool is_video_output(const std::string& output) { return video_container(output) != nullptr; }

std::optional<std::pair<int32_t, int32_t>> parse_size(const std::string& text)
{
    // Splits at the first x only, so in "10x20x30" the height would be "20x30", which parse_i32
    // refuses.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return std::nullopt;
    const auto w = parse_i32(text.substr(0, x));
    const auto h = parse_i32(text.substr(x + 1));
    if (!w || !h || !is_surface_size_allowed(*w, *h))
        return std::nullopt;
    return std::make_pair(*w, *h);
}

// Checks the texts in a fixed order: document and output, the kind of output, then rate, size and
// span. The first problem ends it with an exception. The disk is touched only to ask whether the
// output is an existing folder. Times that need the scene's tempo or markers stay as text for
// resolve_render_times.
RenderOptionsC parse_render_args(const RenderArgsC& args)
{
    RenderOptionsC o;
    o.m_sDocument = args.m_sDocument;
    o.m_sOutput = args.m_sOutput;
    o.m_sMusic = args.m_sMusic;
    o.m_bQuiet = args.m_bQuiet;
    if (o.m_sDocument.empty())
        throw ToolErrorC("no document given");
    if (o.m_sOutput.empty())
        throw ToolErrorC("no output given (-o FILE.mp4, -o FOLDER/ or, with --at, -o frame.png)");

    const std::filesystem::path outputPath = file_path(o.m_sOutput);
    const std::string ext = lower(path_text(outputPath.extension()));
    std::error_code ec;
    // A trailing slash leaves no extension; an existing folder is one whatever its name.
    const bool folder = ext.empty() || std::filesystem::is_directory(outputPath, ec);
    // An existing folder wins over its name: a folder called "clips.mp4" receives PNG frames and
    // is not taken for a video.
    const bool video = !folder && is_video_output(o.m_sOutput);
    // --at is looked at before the other kinds, so its conflicts with the output name or with
    // --fps, --from and --to get their own messages.
    if (!args.m_sAt.empty()) {
        // Only the form of the time is checked here; the text is kept, because turning it into a
        // tick takes the loaded scene.
        if (!read_time_text(args.m_sAt))
            throw ToolErrorC(time_text_complaint("--at", args.m_sAt));
        if (ext != ".png" || folder)
            throw ToolErrorC("--at draws one frame as a PNG picture: give -o NAME.png (\"" + o.m_sOutput +
                             "\" is " + (video ? "a video" : folder ? "a folder" : "no PNG name") + ")");
        if (!args.m_sFps.empty() || !args.m_sFrom.empty() || !args.m_sTo.empty())
            throw ToolErrorC("--at draws one frame; --fps, --from and --to are for a sequence of frames");
        o.m_eOutput = RenderOutputE::PNG_FRAME;
        o.m_sAt = args.m_sAt;
    } else if (video) {
        o.m_eOutput = RenderOutputE::VIDEO;
    } else if (folder) {
        o.m_eOutput = RenderOutputE::PNG_FOLDER;
    } else if (ext == ".png") {
        throw ToolErrorC("\"" + o.m_sOutput +
                         "\" names one picture: give --at TIME for the frame at that time, or a folder for every "
                         "frame");
    } else {
        throw ToolErrorC("\"" + o.m_sOutput + "\": render writes " + output_kinds() + "; \"" + ext +
                         "\" is none of these");
    }

    if (!args.m_sFps.empty()) {
        const auto rate = parse_frame_rate(args.m_sFps);
        if (!rate)
            throw ToolErrorC("--fps \"" + args.m_sFps +
                             "\": give frames per second as N, N/D (30000/1001) or a decimal, from 1/1000 to 1000");
        o.m_rRate = *rate;
    }
    if (!args.m_sSize.empty()) {
        const auto size = parse_size(args.m_sSize);
        if (!size)
            throw ToolErrorC("--size \"" + args.m_sSize + "\": give WIDTHxHEIGHT, each side from 1 to " +
                             std::to_string(MAX_SURFACE_SIDE) + " and at most " +
                             std::to_string(MAX_SURFACE_PIXELS) + " pixels in all");
        o.m_i32Width = size->first;
        o.m_i32Height = size->second;
    }
    if (!args.m_sFrom.empty())
        time_option("--from", args.m_sFrom, &o.m_oFromNs, &o.m_sFromLater);
    if (!args.m_sTo.empty())
        time_option("--to", args.m_sTo, &o.m_oToNs, &o.m_sToLater);
    // Catches a reversed span before the document is loaded, which is possible only when both
    // bounds were given in seconds. resolve_render_times repeats the test for the other forms.
    if (o.m_oFromNs && o.m_oToNs && *o.m_oFromNs >= *o.m_oToNs)
        throw ToolErrorC("--from (" + seconds_text(*o.m_oFromNs) + ") must come before --to (" +
                         seconds_text(*o.m_oToNs) + ")");
    return o;
}

// The second half of the parsing: call it after the document is loaded and before render_document.
// It fills m_i32At and the nanosecond bounds in place. Bounds already given in seconds have no
// text kept for later and stay as they are.
void resolve_render_times(RenderOptionsC& o, const SceneC& scene)
{
    const TimeScaleC scale = TimeScaleC::of(scene);
    const auto resolve = [&](const char* name, const std::string& text, std::optional<int64_t>* ns) {
        if (text.empty())
            return;
        std::string why;
        const auto time = read_time_text(text);
        // When the text cannot be read at all, why stays empty; when it reads well but does not
        // fit the scene, resolve_time_text can give the reason for the message.
        const auto ticks = time ? resolve_time_text(*time, scale, &why) : std::nullopt;
        if (!ticks)
            throw ToolErrorC(time_text_complaint(name, text, why));
        *ns = tick_start_ns(*ticks, scale);
    };
    if (!o.m_sAt.empty()) {
        std::string why;
        const auto time = read_time_text(o.m_sAt);
        // --at ends as a tick, since one picture is drawn at one tick. --from and --to become the
        // start time of their tick, which frame_span compares with frame times.
        const auto tick = time ? resolve_frame_tick(*time, scale, &why) : std::nullopt;
        if (!tick)
            throw ToolErrorC(time_text_complaint("--at", o.m_sAt, why));
        o.m_i32At = *tick;
    }
    resolve("--from", o.m_sFromLater, &o.m_oFromNs);
    resolve("--to", o.m_sToLater, &o.m_oToNs);
    // A start exactly at the end is refused too, as the end is not part of the scene. An end past
    // the scene is let through here.
    if (o.m_oFromNs && scene.get_length() > 0 &&
        *o.m_oFromNs >= tick_start_ns(scene.get_length(), scale))
        throw ToolErrorC("--from (" + span_bound_text(*o.m_oFromNs, o.m_sFromLater) +
                         ") lies past the end of the document (" + std::to_string(scene.get_length()) + " ticks, " +
                         seconds_text(tick_start_ns(scene.get_length(), scale)) + ")");
    // Needed again because a tick or marker bound has a time only now. Equal bounds are refused as
    // well, since they enclose no time.
    if (o.m_oFromNs && o.m_oToNs && *o.m_oFromNs >= *o.m_oToNs)
        throw ToolErrorC("--from (" + span_bound_text(*o.m_oFromNs, o.m_sFromLater) + ") must come before --to (" +
                         span_bound_text(*o.m_oToNs, o.m_sToLater) + ")");
}

} // namespace zx::tools
