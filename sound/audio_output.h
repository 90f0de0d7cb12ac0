// The device the sound library plays through: one back end per platform
// (output_sdl.cpp here). The rate and buffer size asked for are hints; spec()
// tells what was really obtained, and the mixer works at that rate. When the
// platform has no usable device the back end falls back to a silent output
// that still consumes samples in real time, so the playing position keeps
// its clock. The fill function runs on the output's own thread; it is given
// the instant the buffer was asked for, which feeds the play clocks.
// Destroying the output stops the thread; no fill call runs afterwards.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zx::sound {

using OutputFillF = std::function<void(int16_t* pFrames, uint32_t ui32Frames,
                                       std::chrono::steady_clock::time_point tAsked)>;

enum class OutputKindE {
    DEVICE, // the platform's default device, silent fallback when there is none
    SILENT, // silent from the start
};

struct OutputSpecC {
    uint32_t m_ui32Rate = 0;          // frames per second, interleaved s16 stereo
    uint32_t m_ui32BufferFrames = 0;  // frames per fill call
    uint32_t m_ui32LatencyFrames = 0; // frames queued ahead of the buffer being filled
    bool m_bSilent = false;
    std::string m_sDriver;
};

class AudioOutputC {
public:
    virtual ~AudioOutputC() = default;
    virtual const OutputSpecC& spec() const = 0;
};

// Opens and starts an output; fill is called from then on. Null with
// rError set when not even the silent output can run.
std::unique_ptr<AudioOutputC> open_audio_output(OutputKindE eKind, uint32_t ui32Rate, uint32_t ui32BufferFrames,
                                                OutputFillF fFill, std::string& rError);

} // namespace zx::sound
