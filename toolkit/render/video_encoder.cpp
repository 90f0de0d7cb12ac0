// Video output through ffmpeg: see video_encoder.h.
#include "toolkit/render/video_encoder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "foundation/file_path.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

namespace {

// Picks a container by file extension, builds the matching ffmpeg command line and pipes raw
// frames into that process. video_container returns a row of this table, which the caller passes
// on in VideoSettingsC; start() then launches the command, add_frame() writes one picture per
// call, and finish() closes the input and checks the exit status. The calls must come in that
// order, because start() sets the frame size that add_frame() writes. Failures surface as
// ToolErrorC.
const VideoContainerC CONTAINERS[] = {
    {".mp4", "mp4", true, true},  {".mkv", "matroska", true, true}, {".mov", "mov", true, true},
    {".webm", "webm", true, true}, {".avi", "avi", true, true},      {".gif", "gif", false, false},
};

} // namespace

const VideoContainerC* video_container(const std::string& output)
{
    std::string ext = path_text(file_path(output).extension());
    // Lowercases the extension so "Clip.MP4" matches; the table's extensions must therefore be
    // lowercase and keep their dot. The unsigned char parameter matters, as tolower is undefined
    // for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const VideoContainerC& c : CONTAINERS)
        if (ext == c.m_pExtension)
            return &c;
    return nullptr;
}

std::string video_extension_list()
{
    std::string list;
    for (const VideoContainerC& c : CONTAINERS)
        list += (list.empty() ? "" : ", ") + std::string(c.m_pExtension + 1);
    return list;
}

std::vector<std::string> video_encoder_command(const VideoSettingsC& s)
{
    // The first table row is the fallback, so .mp4 has to stay first.
    const VideoContainerC& container = s.m_pContainer ? *s.m_pContainer : CONTAINERS[0];
    const std::string muxer = container.m_pMuxer;
    // A container without sound drops the soundtrack even when one is set.
    const bool sound = container.m_bSound && !s.m_sSoundtrackWav.empty();
    // ffmpeg applies options to the next file named, so these must stand before "-i pipe:0": raw
    // video has no header to give its size, pixel format or rate.
    std::vector<std::string> args = {
        s.m_sProgram, "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgba",
        "-video_size", std::to_string(s.m_i32Width) + "x" + std::to_string(s.m_i32Height),
        "-framerate", std::to_string(s.m_rRate.m_i64Num) + "/" + std::to_string(s.m_rRate.m_i64Den),
        "-i", "pipe:0",
    };
    // The WAV is input 1 and must be named before the output options that follow. The maps take
    // the picture from the pipe and the sound from the WAV.
    if (sound)
        args.insert(args.end(), {"-i", s.m_sSoundtrackWav, "-map", "0:v:0", "-map", "1:a:0"});
    if (muxer == "gif") {
        args.insert(args.end(), {"-vf", "vflip,split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1"});
    } else if (muxer == "webm") {
        // For VP9, "-b:v 0" makes -crf a pure quality target instead of one capped by a bitrate.
        args.insert(args.end(), {"-vf", "vflip", "-c:v", "libvpx-vp9", "-crf", "32", "-b:v", "0", "-deadline",
                                 "realtime", "-cpu-used", "8", "-row-mt", "1", "-pix_fmt", "yuv420p"});
        if (sound)
            args.insert(args.end(), {"-c:a", "libopus", "-b:a", "160k"});
    } else if (muxer == "avi") {
        args.insert(args.end(), {"-vf", "vflip", "-c:v", "mpeg4", "-q:v", "2", "-pix_fmt", "yuv420p"});
        if (sound)
            args.insert(args.end(), {"-c:a", "libmp3lame", "-b:a", "192k"});
    } else {
        args.insert(args.end(), {"-vf", "vflip", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                                 "-pix_fmt", "yuv420p"});
        if (sound)
            args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
        // faststart moves the index to the front of the file so playback can begin before all of
        // it has arrived; it is an option of the mp4 and mov muxers, so mkv goes without.
        if (muxer == "mp4" || muxer == "mov")
            args.insert(args.end(), {"-movflags", "+faststart"});
    }
    args.insert(args.end(), {"-f", muxer, s.m_sOutput});
    return args;
}

void VideoEncoderC::start(const VideoSettingsC& settings)
{
    m_sProgram = settings.m_sProgram;
    // Widened before multiplying, so the product is not limited to 32 bits; 1920 x 1080 gives
    // 8,294,400 bytes.
    m_uFrameBytes = static_cast<size_t>(settings.m_i32Width) * static_cast<size_t>(settings.m_i32Height) * 4;
    if (!m_rProcess.start(video_encoder_command(settings))) {
        if (m_rProcess.not_found())
            throw ToolErrorC(m_sProgram +
                             " is not installed; video output pipes the frames to it (install the ffmpeg "
                             "package, or render PNG frames to a folder)");
        throw ToolErrorC(m_rProcess.error());
    }
}

void VideoEncoderC::add_frame(const uint8_t* rgbaBottomUp)
{
    if (!m_rProcess.write(rgbaBottomUp, m_uFrameBytes))
        fail_stopped();
}

void VideoEncoderC::fail_stopped()
{
    // Waits for the process first to learn its status. Unlike finish(), this throws even for
    // status 0, since a frame was not taken.
    const int status = m_rProcess.finish();
    throw ToolErrorC(m_sProgram + " stopped (status " + std::to_string(status) + "); its messages are above");
}

void VideoEncoderC::finish()
{
    const int status = m_rProcess.finish();
    if (status != 0)
        throw ToolErrorC(m_sProgram + " failed (status " + std::to_string(status) + "); its messages are above");
}

} // namespace zx::tools
