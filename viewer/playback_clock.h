// The viewer's document time: taken from the music's position while the
// music plays, from a steady timer when there is none or once the music has
// ended (its position at the stream's length), and held still while paused. Seeks move the music with the picture (sample-exact, through the
// transport). Main thread.
#pragma once

#include <cstdint>

#include "viewer/music_transport.h"

namespace zx::viewer {

class PlaybackClockC {
public:
    PlaybackClockC(MusicTransportC& music, double ticksPerSecond);

    // After a reload: the new tempo, keeping the current tick.
    void set_ticks_per_second(double ticksPerSecond);
    // Starts playing at tick t.
    void start(int32_t t);
    int32_t now();
    bool is_paused() const { return m_bPaused; }
    void set_paused(bool paused);
    // Moves to tick t, playing or paused as before.
    void seek(int32_t t);

private:
    static double timer_ms();

    MusicTransportC& m_rMusic;
    double m_dTicksPerSecond;
    bool m_bPaused = false;
    int32_t m_i32Held = 0;   // the tick while paused; where the timer or music restarted otherwise
    double m_dBaseMs = 0.0;  // timer reading at m_i32Held
    int64_t m_i64MusicMs = -1;   // the music's last position, and when it last moved
    double m_dMusicMovedMs = 0.0;
    int32_t m_i32LastAnswer = 0; // never goes back between seeks
};

} // namespace zx::viewer
