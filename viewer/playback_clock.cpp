// The viewer's document time: see playback_clock.h.
#include "viewer/playback_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "foundation/frame_time.h"

namespace zx::viewer {

namespace {
// Where the library does not tell the stream's length: a playing stream's
// position moves every millisecond, so standing still this long it has ended.
constexpr double MUSIC_ENDED_MS = 250.0;
} // namespace

PlaybackClockC::PlaybackClockC(MusicTransportC& music, double ticksPerSecond)
    : m_rMusic(music), m_dTicksPerSecond(ticksPerSecond)
{
}

double PlaybackClockC::timer_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void PlaybackClockC::set_ticks_per_second(double ticksPerSecond)
{
    const int32_t t = now();
    m_dTicksPerSecond = ticksPerSecond;
    seek(t);
}

void PlaybackClockC::start(int32_t t)
{
    m_bPaused = false;
    m_i32Held = t;
    m_i32LastAnswer = t;
    m_i64MusicMs = -1;
    m_rMusic.seek_ticks(t, m_dTicksPerSecond);
    m_rMusic.play();
    m_dBaseMs = timer_ms();
}

int32_t PlaybackClockC::now()
{
    if (m_bPaused)
        return m_i32Held;
    int32_t t = 0;
    const double wall = timer_ms();
    if (m_rMusic.has_music()) {
        const int64_t ms = m_rMusic.position_ms();
        if (ms != m_i64MusicMs) {
            m_i64MusicMs = ms;
            m_dMusicMovedMs = wall;
        }
        // Once the stream has ended the timer carries on from its end.
        const double still = wall - m_dMusicMovedMs;
        const int64_t length = m_rMusic.length_ms();
        const bool ended = length > 0 ? ms >= length : still > MUSIC_ENDED_MS;
        const double playing = static_cast<double>(ms) + (ended ? still : 0.0);
        // The stream's millisecond may still read the tick before the one it
        // was put at; the time never goes back past a seek.
        t = std::max(m_i32Held, FrameTimeC::ms_to_ticks(static_cast<int64_t>(playing), m_dTicksPerSecond));
    } else {
        const double ticks = m_i32Held + (wall - m_dBaseMs) * m_dTicksPerSecond * 0.001;
        t = static_cast<int32_t>(std::min<double>(ticks, INT32_MAX));
    }
    m_i32LastAnswer = std::max(m_i32LastAnswer, t);
    return m_i32LastAnswer;
}

void PlaybackClockC::set_paused(bool paused)
{
    if (paused == m_bPaused)
        return;
    if (paused) {
        m_i32Held = now();
        m_bPaused = true;
        m_rMusic.pause();
        // Where the picture stopped, not where the stream happened to be.
        m_rMusic.seek_ticks(m_i32Held, m_dTicksPerSecond);
    } else {
        start(m_i32Held);
    }
}

void PlaybackClockC::seek(int32_t t)
{
    m_i32Held = t;
    m_i32LastAnswer = t;
    m_i64MusicMs = -1;
    m_dBaseMs = timer_ms();
    m_rMusic.seek_ticks(t, m_dTicksPerSecond);
}

} // namespace zx::viewer
