// The document time of a playback, in ticks, for the shipped player and the
// author's viewer alike. While music plays the time is the stream's playing
// position in whole milliseconds; without music it is a steady timer's whole
// milliseconds since the start. Either way ticks are
// FrameTimeC::ms_to_ticks(ms, playback ticks per second), so both programs
// show the same tick at the same moment.
//
// Past the end of the music the timer carries on from where the music last
// moved (or from the tick the clock was put at, when that lies past the
// music's end), and the stream is not asked again: a scene longer than its
// music plays on to its own end. The music has ended once its position reaches the
// length the sound library tells; a library that does not tell it (length
// 0) has ended once the position has stood still for MUSIC_STALL_MS, longer
// than any gap between the positions of a playing stream.
//
// Pause and seek are the viewer's: while paused the time holds; a seek puts
// the time (and the music) at a tick, and the time never reads below that
// tick afterwards, nor goes back between seeks. The shipped player starts at
// tick 0 and never pauses or seeks.
//
// What the clock reads and moves comes through ClockSourceC: the music
// stream through the sound library (player/music_transport.h) in the
// programs, a table in tests. Main thread.
#pragma once

#include <cstdint>

// The music stream and the timer the clock reads.
class ClockSourceC {
public:
    virtual ~ClockSourceC() = default;
    virtual bool has_music() = 0;
    // Puts the music at the first sample of tick t, playing or not.
    virtual void seek_music(int32_t t, double ticksPerSecond) = 0;
    // Starts or resumes the music where it stands.
    virtual void play_music() = 0;
    // Stops the music; its position stays.
    virtual void pause_music() = 0;
    // The heard position in milliseconds.
    virtual int64_t music_position_ms() = 0;
    // Where the music ends in milliseconds; 0 when the library does not tell.
    virtual int64_t music_length_ms() = 0;
    // Whole milliseconds of a steady timer; only differences mean anything.
    virtual int64_t timer_ms() = 0;
};

class PlaybackClockC {
public:
    // A music position standing still this long has ended, where the
    // library does not tell the stream's length.
    static constexpr int64_t MUSIC_STALL_MS = 250;

    PlaybackClockC(ClockSourceC& source, double ticksPerSecond);

    // Plays from tick t: the music is put there and started (the player:
    // position 0, play, then the length asked once), the timer taken.
    void start(int32_t t);
    // The music's or the timer's position in whole milliseconds (the timer
    // carrying on past the music's end). While paused, the position of the
    // tick held.
    int64_t position_ms();
    // The tick to draw now.
    int32_t now();

    bool is_paused() const { return m_bPaused; }
    // Pausing stops the music and puts it at the tick shown; resuming plays
    // from there.
    void set_paused(bool paused);
    // Moves to tick t, playing or paused as before.
    void seek(int32_t t);
    // After a reload: the new tempo, keeping the current tick.
    void set_ticks_per_second(double ticksPerSecond);
    double get_ticks_per_second() const { return m_f64TicksPerSecond; }
    // True once the music has ended (until the next start or seek).
    bool is_music_ended() const { return m_bMusicEnded; }

private:
    // Where the timer stands at tick t: the last whole millisecond that
    // still shows t (or, for t between two milliseconds, the one before).
    int64_t tick_ms(int32_t t) const;
    // Forgets what was read of the music and takes the timer anew.
    void restart_at(int32_t t);

    ClockSourceC& m_rSource;
    double m_f64TicksPerSecond;
    bool m_bPaused = false;
    int32_t m_i32Held = 0;       // the tick while paused; the tick of the last start or seek otherwise
    int64_t m_i64OriginMs = 0;   // the timer's position at m_i32Held
    int64_t m_i64BaseMs = 0;     // the timer's reading then
    int64_t m_i64LengthMs = 0;   // the music's length, asked at start; 0 unknown
    int64_t m_i64MusicMs = -1;   // the music's last position, and the timer when it last changed
    int64_t m_i64MusicMovedMs = 0;
    bool m_bMusicEnded = false;
    int32_t m_i32LastAnswer = 0; // never goes back between seeks
};
