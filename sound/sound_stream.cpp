// Decoding, mixing and positions of one stream; see sound_stream.h.
#include "sound/sound_stream.h"

#include <algorithm>
#include <cmath>

namespace zx::sound {

namespace {
// Decodes one stream into the output's sums and keeps its clock informed of what was handed over.
// mix_into reads the decoder in pieces of at most this many frames, advances m_ui64Handed and
// reports the buffer's first frame to the clock, while set_position moves decoder, handed frame
// and clock together.
constexpr uint32_t SCRATCH_FRAMES = 4096;
}

// The later initialisers read m_pDecoder, not the moved-from parameter, so the member has to stay
// declared before them.
SoundStreamC::SoundStreamC(std::unique_ptr<Mp3DecoderC> pDecoder, uint32_t ui32LatencyFrames)
    : m_pDecoder(std::move(pDecoder)),
      m_rScratch(SCRATCH_FRAMES * MP3_OUTPUT_CHANNELS),
      m_rClock(m_pDecoder->rate()),
      m_ui32Rate(m_pDecoder->rate()),
      m_ui64Length(m_pDecoder->length_frames())
{
    m_rClock.set_length_frames(m_ui64Length);
    m_rClock.set_latency_frames(ui32LatencyFrames);
}

bool SoundStreamC::set_position(uint64_t ui64Frame)
{
    ui64Frame = std::min(ui64Frame, m_ui64Length);
    std::lock_guard<std::mutex> rDecodeLock(m_rDecodeMutex);
    const bool bOk = m_pDecoder->seek(ui64Frame);
    // The handed frame and the clock move even when the seek fails.
    m_ui64Handed = ui64Frame;
    std::lock_guard<std::mutex> rClockLock(m_rClockMutex);
    m_rClock.restart(ui64Frame);
    return bOk;
}

void SoundStreamC::hold(TimeT tNow)
{
    // The clock lock ends with this block because set_position takes it again, after the decode
    // lock.
    uint64_t ui64Heard = 0;
    {
        std::lock_guard<std::mutex> rClockLock(m_rClockMutex);
        ui64Heard = static_cast<uint64_t>(std::floor(m_rClock.position_frames(tNow)));
    }
    set_position(ui64Heard);
}

int32_t SoundStreamC::length_ms() const
{
    return PlayClockC::frames_to_ms(static_cast<double>(m_ui64Length), m_ui32Rate);
}

int32_t SoundStreamC::position_ms(TimeT tNow)
{
    std::lock_guard<std::mutex> rClockLock(m_rClockMutex);
    return m_rClock.position_ms(tNow);
}

void SoundStreamC::mix_into(int32_t* pMix, uint32_t ui32Frames, TimeT tAsked, int32_t i32LeftGain,
                            int32_t i32RightGain)
{
    std::lock_guard<std::mutex> rDecodeLock(m_rDecodeMutex);
    const uint64_t ui64First = m_ui64Handed;
    uint32_t ui32Done = 0;
    while (ui32Done < ui32Frames) {
        const size_t uWant = std::min<size_t>(ui32Frames - ui32Done, SCRATCH_FRAMES);
        const size_t uGot = m_pDecoder->read(m_rScratch.data(), uWant);
        int32_t* pOut = pMix + size_t(ui32Done) * MP3_OUTPUT_CHANNELS;
        for (size_t i = 0; i < uGot; ++i) {
            // A gain of 128 halves the sample: 1000 * 128 >> 8 is 500.
            pOut[2 * i] += (m_rScratch[2 * i] * i32LeftGain) >> 8;
            pOut[2 * i + 1] += (m_rScratch[2 * i + 1] * i32RightGain) >> 8;
        }
        if (uGot < uWant)
            break; // the end, or damaged data: silence from here
        ui32Done += static_cast<uint32_t>(uGot);
    }
    // Counts the whole buffer, including silence after a short read.
    m_ui64Handed = ui64First + ui32Frames;
    std::lock_guard<std::mutex> rClockLock(m_rClockMutex);
    m_rClock.on_callback(tAsked, ui64First);
}

} // namespace zx::sound
