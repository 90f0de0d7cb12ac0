// What `zorbanex render` is asked to do, checked before any document is
// read: the command line's texts (RenderArgsC) become RenderOptionsC, or a
// ToolErrorC whose text names the option and says what it takes.
//
// The output's name decides the kind of work: with --at, one PNG picture
// (the name must end in .png); a name ending in a video extension
// (video_encoder.h), a video with the soundtrack; a name without extension,
// ending in '/', or an existing folder, a folder of numbered PNG frames; any
// other name is refused with the list. Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/render/frame_clock.h"

class SceneC;

namespace zx::tools {

// The options as typed; an empty text was not given.
struct RenderArgsC {
    std::string m_sDocument;
    std::string m_sOutput;
    std::string m_sMusic;
    std::string m_sAt;
    std::string m_sFps;
    std::string m_sSize;
    std::string m_sFrom;
    std::string m_sTo;
    bool m_bQuiet = false;
};

enum class RenderOutputE { PNG_FRAME, PNG_FOLDER, VIDEO };

struct RenderOptionsC {
    std::string m_sDocument;
    std::string m_sOutput;
    // "" takes the document's own music.
    std::string m_sMusic;
    RenderOutputE m_eOutput = RenderOutputE::PNG_FOLDER;
    // The tick of the one frame (PNG_FRAME only), from m_sAt once the
    // document is loaded (resolve_render_times).
    int32_t m_i32At = 0;
    std::string m_sAt;
    FrameRateC m_rRate;
    // 0 x 0: the document's layout size.
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    std::optional<int64_t> m_oFromNs;
    std::optional<int64_t> m_oToNs;
    // --from / --to given as ticks or a marker: turned into m_oFromNs and
    // m_oToNs by resolve_render_times once the document is loaded.
    std::string m_sFromLater;
    std::string m_sToLater;
    bool m_bQuiet = false;
};

// True when the output name ends in a video extension (any case).
bool is_video_output(const std::string& output);

// "WxH" with both sides allowed for a drawing surface; none otherwise.
std::optional<std::pair<int32_t, int32_t>> parse_size(const std::string& text);

RenderOptionsC parse_render_args(const RenderArgsC& args);

// --at, and ticks and marker names of --from / --to, against the loaded
// scene; a ToolErrorC for an unknown marker, a start past the scene's end or
// a start not before the end.
void resolve_render_times(RenderOptionsC& options, const SceneC& scene);

} // namespace zx::tools
