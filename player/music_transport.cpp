// The music as the clock's source: see music_transport.h.
#include "player/music_transport.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "player/music.h"

// Turns the playback clock's requests into sound-library calls on the stream that the music state
// holds. The stream is fetched anew in each method rather than stored, so without one playing,
// pausing and seeking do nothing and the position reads 0. The constructor looks up the two
// optional seek calls; if either is missing, seek_music goes by milliseconds.
MusicTransportC::MusicTransportC(const zx::SoundSymbolLookupF& lookup)
{
    if (!lookup)
        return;
    m_pSeekFrame = reinterpret_cast<FSOUND_Stream_SeekFrame_F>(lookup("FSOUND_Stream_SeekFrame"));
    m_pGetRate = reinterpret_cast<FSOUND_Stream_GetRate_F>(lookup("FSOUND_Stream_GetRate"));
}

bool MusicTransportC::has_music() { return zx::get_music_stream() != nullptr; }

void MusicTransportC::play_music()
{
    FSOUND_STREAM* stream = zx::get_music_stream();
    if (!stream)
        return;
    m_iChannel = zx::sound_stream_play(-1, stream);
    zx::sound_set_pan(m_iChannel, -1);
}

void MusicTransportC::pause_music()
{
    // Only stopped, not closed, so the same stream can be moved and played again.
    if (FSOUND_STREAM* stream = zx::get_music_stream())
        zx::sound_stream_stop(stream);
}

void MusicTransportC::seek_music(int32_t t, double ticksPerSecond)
{
    FSOUND_STREAM* stream = zx::get_music_stream();
    if (!stream || ticksPerSecond <= 0.0)
        return;
    // Ticks before 0 are taken as the start of the music.
    const double seconds = std::max(0, t) / ticksPerSecond;
    if (m_pSeekFrame && m_pGetRate) {
        zx::trace_write("Called: FSOUND_Stream_GetRate(%" PRIdPTR ")", reinterpret_cast<intptr_t>(stream));
        const int rate = m_pGetRate(stream);
        zx::trace_write(" = %d\n", rate);
        // An unusable rate or a refused seek falls through to the millisecond call below.
        if (rate > 0) {
            // The first sample at or after the tick's instant, so that the
            // clock reads tick t, not t - 1, once the sample is heard.
            const auto frame = static_cast<unsigned int>(std::ceil(seconds * rate - 1e-6));
            zx::trace_write("Called: FSOUND_Stream_SeekFrame(%" PRIdPTR ", %u)", reinterpret_cast<intptr_t>(stream),
                            frame);
            const signed char ok = m_pSeekFrame(stream, frame);
            zx::trace_write(" = %d\n", ok);
            if (ok)
                return;
        }
    }
    // Rounded up like the frame above: tick 1 at 3 ticks per second lies at 333.33 ms, so 334 is
    // asked for, as 333 would still be in tick 0. Taking off 1e-6 keeps an exact 500 that
    // arithmetic made slightly larger from becoming 501.
    zx::sound_stream_set_time(stream, static_cast<int>(std::ceil(seconds * 1000.0 - 1e-6)));
}

int64_t MusicTransportC::music_position_ms()
{
    FSOUND_STREAM* stream = zx::get_music_stream();
    return stream ? zx::sound_stream_get_time(stream) : 0;
}

int64_t MusicTransportC::music_length_ms()
{
    // Without a stream the 0 is returned but not kept, so asking before the music is open does not
    // fix the length at 0.
    if (m_i64LengthMs < 0) {
        FSOUND_STREAM* stream = zx::get_music_stream();
        if (!stream)
            return 0;
        // A negative answer is stored as 0, since a negative value here means the length has not
        // been asked.
        m_i64LengthMs = std::max(0, zx::sound_stream_get_length_ms(stream));
    }
    return m_i64LengthMs;
}

int64_t MusicTransportC::timer_ms() { return zx::read_timer_ms(); }
