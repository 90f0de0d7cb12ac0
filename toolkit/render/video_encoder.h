// Video output of rendered frames: the `ffmpeg` program fed raw RGBA frames
// through a pipe. The container comes from the output's extension and picks
// the codecs: H.264 (4:2:0, so both sides must be even) with AAC in .mp4,
// .mov and .mkv; VP9 with Opus in .webm; MPEG-4 Part 2 with MP3 in .avi; and
// a silent animated .gif, each frame with its own palette so that frames
// stream through ffmpeg instead of piling up for one shared palette. Frames
// go in bottom row first, as OpenGL reads them; ffmpeg turns them upright
// (vflip, which costs it nothing), so no row is copied here. ffmpeg prints
// only its errors, on the toolbox's standard error. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/render/child_process.h"
#include "toolkit/render/frame_clock.h"

namespace zx::tools {

struct VideoContainerC {
    const char* m_pExtension; // ".mp4"
    const char* m_pMuxer;     // ffmpeg's name for it
    bool m_bSound;
    bool m_bEvenSides; // 4:2:0 pictures
};

// The container an output name's extension (any case) asks for; none when
// it is not a video name.
const VideoContainerC* video_container(const std::string& output);
// "mp4, mkv, mov, webm, avi, gif".
std::string video_extension_list();

struct VideoSettingsC {
    // Written as m_pContainer's format whatever its name ends in.
    std::string m_sOutput;
    const VideoContainerC* m_pContainer = nullptr; // none: mp4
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
