// The viewer's document time: see playback_clock.h.
#include "viewer/playback_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "foundation/frame_time.h"

namespace zx::viewer {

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
    m_rMusic.seek_ticks(t, m_dTicksPerSecond);
    m_rMusic.play();
    m_dBaseMs = timer_ms();
}

int32_t PlaybackClockC::now()
{
    if (m_bPaused)
        return m_i32Held;
    if (m_rMusic.has_music()) {
        // The stream's millisecond may still read the tick before the one it
        // was put at; the time never goes back past a seek.
        return std::max(m_i32Held, FrameTimeC::ms_to_ticks(m_rMusic.position_ms(), m_dTicksPerSecond));
    }
    const double ticks = m_i32Held + (timer_ms() - m_dBaseMs) * m_dTicksPerSecond * 0.001;
    return static_cast<int32_t>(std::min<double>(ticks, INT32_MAX));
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
    m_dBaseMs = timer_ms();
    m_rMusic.seek_ticks(t, m_dTicksPerSecond);
}

} // namespace zx::viewer
