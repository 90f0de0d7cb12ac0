// The viewer's hold on the music: see music_transport.h.
#include "viewer/music_transport.h"

#include <algorithm>

#include <cinttypes>
#include <cmath>

#include "player/music.h"

namespace zx::viewer {

// Plays, stops and seeks the music stream that the player owns. The stream is fetched anew in each
// method and never kept, so every method copes with there being none. The two functions looked up
// here stay null when the lookup is empty, and seek_ticks then falls back to milliseconds.
// PlaybackClockC seeks before it plays, and stops the stream before putting it back at the held
// tick.
MusicTransportC::MusicTransportC(const SoundSymbolLookupF& lookup)
{
    if (!lookup)
        return;
    m_pSeekFrame = reinterpret_cast<FSOUND_Stream_SeekFrame_F>(lookup("FSOUND_Stream_SeekFrame"));
    m_pGetRate = reinterpret_cast<FSOUND_Stream_GetRate_F>(lookup("FSOUND_Stream_GetRate"));
}

bool MusicTransportC::has_music() const { return get_music_stream() != nullptr; }

void MusicTransportC::play()
{
    FSOUND_STREAM* stream = get_music_stream();
    if (!stream)
        return;
    // The pan is set on the channel, not on the stream, so the stream has to be started first.
    m_iChannel = sound_stream_play(-1, stream);
    sound_set_pan(m_iChannel, -1);
}

void MusicTransportC::pause()
{
    if (FSOUND_STREAM* stream = get_music_stream())
        sound_stream_stop(stream);
}

void MusicTransportC::seek_ticks(int32_t t, double ticksPerSecond)
{
    FSOUND_STREAM* stream = get_music_stream();
    // A tempo of zero or less cannot turn ticks into seconds; the stream then stays where it is.
    if (!stream || ticksPerSecond <= 0.0)
        return;
    const double seconds = std::max(0, t) / ticksPerSecond;
    // Both functions are needed: the sample number can only be worked out from the stream's rate.
    if (m_pSeekFrame && m_pGetRate) {
        trace_write("Called: FSOUND_Stream_GetRate(%" PRIdPTR ")", reinterpret_cast<intptr_t>(stream));
        // At 768 ticks per second and a rate of 44100, tick 100 starts at sample 5742.19, so the
        // seek goes to 5743.
        const int rate = m_pGetRate(stream);
        trace_write(" = %d\n", rate);
        if (rate > 0) {
            // The first sample at or after the tick's instant, so that the
            // clock reads tick t, not t - 1, once the sample is heard.
            const auto frame = static_cast<unsigned int>(std::ceil(seconds * rate - 1e-6));
            trace_write("Called: FSOUND_Stream_SeekFrame(%" PRIdPTR ", %u)", reinterpret_cast<intptr_t>(stream), frame);
            const signed char ok = m_pSeekFrame(stream, frame);
            trace_write(" = %d\n", ok);
            if (ok)
                return;
        }
    }
    // Reached when a function is missing, the rate is not positive or the sample seek reports
    // failure. The tiny subtraction keeps a product that rounding left just above a whole number
    // from moving up one more millisecond.
    sound_stream_set_time(stream, static_cast<int>(std::ceil(seconds * 1000.0 - 1e-6)));
}

int64_t MusicTransportC::position_ms() const
{
    FSOUND_STREAM* stream = get_music_stream();
    return stream ? sound_stream_get_time(stream) : 0;
}

int64_t MusicTransportC::length_ms()
{
    // Negative means not asked yet. The stored answer is at least 0, so the question is put once;
    // the 0 for a missing stream is kept as well, so the first call belongs after the stream is
    // open.
    if (m_i64LengthMs < 0) {
        FSOUND_STREAM* stream = get_music_stream();
        m_i64LengthMs = stream ? std::max(0, sound_stream_get_length_ms(stream)) : 0;
    }
    return m_i64LengthMs;
}

} // namespace zx::viewer
