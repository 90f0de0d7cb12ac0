// Video output through ffmpeg: see video_encoder.h.
#include "toolkit/render/video_encoder.h"

#include "toolkit/session/tool_session.h"

namespace zx::tools {

std::vector<std::string> video_encoder_command(const VideoSettingsC& s)
{
    std::vector<std::string> args = {
        s.m_sProgram, "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgba",
        "-video_size", std::to_string(s.m_i32Width) + "x" + std::to_string(s.m_i32Height),
        "-framerate", std::to_string(s.m_rRate.m_i64Num) + "/" + std::to_string(s.m_rRate.m_i64Den),
        "-i", "pipe:0",
    };
    if (!s.m_sSoundtrackWav.empty())
        args.insert(args.end(), {"-i", s.m_sSoundtrackWav, "-map", "0:v:0", "-map", "1:a:0"});
    args.insert(args.end(), {"-vf", "vflip", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                             "-pix_fmt", "yuv420p"});
    if (!s.m_sSoundtrackWav.empty())
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
    args.insert(args.end(), {"-movflags", "+faststart", s.m_sOutput});
    return args;
}

void VideoEncoderC::start(const VideoSettingsC& settings)
{
    m_sProgram = settings.m_sProgram;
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
