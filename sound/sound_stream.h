// One open stream of the sound library: its decoder, how far it has been
// handed to the output, and the clock of what the listener hears.
//
// Threads: the API thread seeks, stops and reads the position; the output
// thread mixes. The decoder and the handed position sit behind one lock, the
// clock behind another (taken after the first when both are needed), so
// reading the position never waits for decoding.
#pragma once

#include "sound/mp3_decoder.h"
#include "sound/play_clock.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zx::sound {

class SoundStreamC {
public:
    using TimeT = PlayClockC::TimeT;

    // Playing at the decoder's rate; ui32LatencyFrames as the output reports.
    SoundStreamC(std::unique_ptr<Mp3DecoderC> pDecoder, uint32_t ui32LatencyFrames);

    uint32_t rate() const { return m_ui32Rate; }
    uint64_t length_frames() const { return m_ui64Length; }
    // The length as position_ms gives it once the stream has ended.
    int32_t length_ms() const;

    // Moves both the decoder and the heard position (clamped to the length).
    // False when the decoder could not get there.
    bool set_position(uint64_t ui64Frame);
    // Playback stops: the position stays where the listener is, and playing
    // again resumes there.
    void hold(TimeT tNow);
    int32_t position_ms(TimeT tNow);

    // Output thread: adds uFrames frames of the stream, from where it was
    // left, into pMix (interleaved stereo sums) with the channel's gains
    // (256 = unity). Past the end the stream plays silence.
    void mix_into(int32_t* pMix, uint32_t ui32Frames, TimeT tAsked, int32_t i32LeftGain, int32_t i32RightGain);

private:
    std::mutex m_rDecodeMutex; // decoder, handed position, scratch
    std::unique_ptr<Mp3DecoderC> m_pDecoder;
    uint64_t m_ui64Handed = 0; // stream frame the next buffer starts at
    std::vector<int16_t> m_rScratch;

    std::mutex m_rClockMutex;
    PlayClockC m_rClock;

    uint32_t m_ui32Rate;
    uint64_t m_ui64Length;
};

} // namespace zx::sound
