// Video output of rendered frames: the `ffmpeg` program fed raw RGBA frames
// through a pipe, encoding H.264 (4:2:0, so both sides must be even) and,
// when a soundtrack WAV is given, AAC muxed beside it. Frames go in bottom
// row first, as OpenGL reads them; ffmpeg turns them upright (vflip, which
// costs it nothing), so no row is copied here. ffmpeg prints only its errors,
// on the toolbox's standard error. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/render/child_process.h"
#include "toolkit/render/frame_clock.h"

namespace zx::tools {

struct VideoSettingsC {
    std::string m_sOutput;
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    FrameRateC m_rRate;
    // "" for a silent video.
    std::string m_sSoundtrackWav;
    std::string m_sProgram = "ffmpeg";
};

// The command line start() runs.
std::vector<std::string> video_encoder_command(const VideoSettingsC& settings);

class VideoEncoderC {
public:
    // Throws ToolErrorC when ffmpeg is not installed or does not start.
    void start(const VideoSettingsC& settings);
    // One frame of width * height * 4 bytes. Throws ToolErrorC when ffmpeg
    // stopped reading (its own message is on standard error).
    void add_frame(const uint8_t* rgbaBottomUp);
    // Ends the input and waits; throws ToolErrorC when ffmpeg failed.
    void finish();

private:
    [[noreturn]] void fail_stopped();

    ChildProcessC m_rProcess;
    size_t m_uFrameBytes = 0;
    std::string m_sProgram;
};

} // namespace zx::tools
