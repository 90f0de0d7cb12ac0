// The document time of a playback: see playback_clock.h.
#include "player/playback_clock.h"

#include <algorithm>
#include <cmath>

#include "foundation/frame_time.h"

PlaybackClockC::PlaybackClockC(ClockSourceC& source, double ticksPerSecond)
    : m_rSource(source), m_f64TicksPerSecond(ticksPerSecond)
{
}

int64_t PlaybackClockC::tick_ms(int32_t t) const
{
    if (m_f64TicksPerSecond <= 0.0)
        return 0;
    // The division's rounding is settled with the conversion itself, so that
    // the timer shows t at once and t + 1 no later than it should.
    int64_t ms = static_cast<int64_t>(std::floor(static_cast<double>(t) * 1000.0 / m_f64TicksPerSecond));
    // A step or two at most; a few bound it where the ticks saturate.
    for (int i = 0; i < 4 && ms > 0 && FrameTimeC::ms_to_ticks(ms, m_f64TicksPerSecond) > t; ++i)
        --ms;
    for (int i = 0; i < 4 && FrameTimeC::ms_to_ticks(ms + 1, m_f64TicksPerSecond) <= t; ++i)
        ++ms;
    return ms;
}

void PlaybackClockC::restart_at(int32_t t)
{
    m_i32Held = t;
    m_i32LastAnswer = t;
    m_i64OriginMs = tick_ms(t);
    m_i64MusicMs = -1;
    m_i64MusicMovedMs = 0;
    m_bMusicEnded = false;
    m_i64BaseMs = m_rSource.timer_ms();
}

void PlaybackClockC::start(int32_t t)
{
    m_bPaused = false;
    if (m_rSource.has_music()) {
        m_rSource.seek_music(t, m_f64TicksPerSecond);
        m_rSource.play_music();
        m_i64LengthMs = std::max<int64_t>(0, m_rSource.music_length_ms());
    }
    // The timer is taken once the music plays.
    restart_at(t);
}

int64_t PlaybackClockC::position_ms()
{
    if (m_bPaused)
        return m_i64OriginMs;
    const int64_t timer = m_rSource.timer_ms();
    if (!m_rSource.has_music())
        return m_i64OriginMs + (timer - m_i64BaseMs);
    if (!m_bMusicEnded) {
        const int64_t ms = m_rSource.music_position_ms();
        if (ms != m_i64MusicMs) {
            m_i64MusicMs = ms;
            m_i64MusicMovedMs = timer;
        }
        m_bMusicEnded = m_i64LengthMs > 0 ? ms >= m_i64LengthMs : timer - m_i64MusicMovedMs >= MUSIC_STALL_MS;
        if (!m_bMusicEnded)
            return ms;
    }
    // As if the music had played on since it last moved; a stream put past
    // its end runs on from where it was put.
    return std::max(m_i64MusicMs, m_i64OriginMs) + (timer - m_i64MusicMovedMs);
}

int32_t PlaybackClockC::now()
{
    if (m_bPaused)
        return m_i32Held;
    // A stream put at a tick may still read the millisecond before it.
    const int32_t t = std::max(m_i32Held, FrameTimeC::ms_to_ticks(position_ms(), m_f64TicksPerSecond));
    m_i32LastAnswer = std::max(m_i32LastAnswer, t);
    return m_i32LastAnswer;
}

void PlaybackClockC::set_paused(bool paused)
{
    if (paused == m_bPaused)
        return;
    if (!paused) {
        start(m_i32Held);
        return;
    }
    const int32_t t = now();
    m_bPaused = true;
    m_i32Held = t;
    m_i64OriginMs = tick_ms(t);
    if (m_rSource.has_music()) {
        m_rSource.pause_music();
        // Where the picture stopped, not where the stream happened to be.
        m_rSource.seek_music(t, m_f64TicksPerSecond);
    }
}

void PlaybackClockC::seek(int32_t t)
{
    if (m_rSource.has_music())
        m_rSource.seek_music(t, m_f64TicksPerSecond);
    restart_at(t);
}

void PlaybackClockC::set_ticks_per_second(double ticksPerSecond)
{
    const int32_t t = now();
    m_f64TicksPerSecond = ticksPerSecond;
    seek(t);
}
