// The playback clock of the player and the viewer, against a scripted music
// stream and timer: one table of steps per situation, each step setting the
// timer and the stream's position, maybe pausing, resuming or seeking, then
// reading the tick and what the clock asked of the stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/frame_time.h"
#include "player/playback_clock.h"

namespace {

class ScriptedSourceC : public ClockSourceC {
public:
    bool has_music() override { return m_bMusic; }
    void seek_music(int32_t t, double) override { m_rCalls.push_back("seek " + std::to_string(t)); }
    void play_music() override { m_rCalls.push_back("play"); }
    void pause_music() override { m_rCalls.push_back("pause"); }
    int64_t music_position_ms() override
    {
        m_rCalls.push_back("position");
        return m_i64MusicMs;
    }
    int64_t music_length_ms() override
    {
        m_rCalls.push_back("length");
        return m_i64LengthMs;
    }
    int64_t timer_ms() override { return m_i64TimerMs; }

    std::string take_calls()
    {
        std::string text;
        for (const std::string& c : m_rCalls)
            text += (text.empty() ? "" : ", ") + c;
        m_rCalls.clear();
        return text;
    }

    bool m_bMusic = false;
    int64_t m_i64LengthMs = 0;
    int64_t m_i64MusicMs = 0;
    int64_t m_i64TimerMs = 0;
    std::vector<std::string> m_rCalls;
};

enum class ActE { READ, START, PAUSE, RESUME, SEEK, TEMPO };

struct StepC {
    ActE m_eAct;
    double m_dArg;       // START and SEEK: the tick; TEMPO: ticks per second
    int64_t m_i64Timer;  // the timer's milliseconds (from an origin of 7000)
    int64_t m_i64Music;  // the stream's position
    int32_t m_i32Ticks;  // now() after the act
    const char* m_pCalls; // what the act and now() asked of the stream
};

struct RowC {
    const char* m_pWhat;
    bool m_bMusic;
    int64_t m_i64LengthMs; // 0: the library does not tell
    std::vector<StepC> m_rSteps;
};

} // namespace

// 120 bpm, factor 4: 2048 ticks a second, 2.048 a millisecond.
TEST(PlaybackClock, Table)
{
    const double tps = FrameTimeC::playback_ticks_per_second(120, 4);
    using A = ActE;
    const RowC rows[] = {
        // The stream's whole milliseconds, truncated to ticks: 1000 ms is
        // 2048, 1001 ms 2050.048.
        {"music playing",
         true,
         60000,
         {{A::START, 0, 0, 0, 0, "seek 0, play, length, position"},
          {A::READ, 0, 480, 500, 1024, "position"},
          {A::READ, 0, 990, 1000, 2048, "position"},
          {A::READ, 0, 991, 1001, 2050, "position"},
          // A position that goes back is not shown: the time never does.
          {A::READ, 0, 992, 999, 2050, "position"}}},
        {"no music: the timer from the start",
         false,
         0,
         {{A::START, 0, 0, 0, 0, ""},
          {A::READ, 0, 500, 0, 1024, ""},
          {A::READ, 0, 1000, 0, 2048, ""},
          {A::READ, 0, 1001, 0, 2050, ""}}},
        // Past the length the timer runs on from where the stream reached
        // it, and the stream is not asked again.
        {"music ended, its length known",
         true,
         2000,
         {{A::START, 0, 0, 0, 0, "seek 0, play, length, position"},
          {A::READ, 0, 1990, 1999, 4093, "position"},
          {A::READ, 0, 1995, 2000, 4096, "position"},
          {A::READ, 0, 2095, 2000, 4300, ""},
          {A::READ, 0, 2495, 0, 5120, ""},
          // Seeking back gives the stream the clock again.
          {A::SEEK, 1024, 2500, 500, 1024, "seek 1024, position"},
          {A::READ, 0, 3000, 1000, 2048, "position"},
          // Put past its end, the stream stays there: the timer runs on
          // from the tick sought.
          {A::SEEK, 8192, 3100, 2000, 8192, "seek 8192, position"},
          {A::READ, 0, 3200, 2000, 8396, ""}}},
        // Without a length, a position standing still for 250 ms has ended:
        // the timer then runs on from where the stream last moved.
        {"music stalled, its length unknown",
         true,
         0,
         {{A::START, 0, 0, 0, 0, "seek 0, play, length, position"},
          {A::READ, 0, 1000, 1000, 2048, "position"},
          {A::READ, 0, 1249, 1000, 2048, "position"},
          {A::READ, 0, 1300, 1050, 2150, "position"},
          {A::READ, 0, 1549, 1050, 2150, "position"},
          {A::READ, 0, 1550, 1050, 2662, "position"},
          {A::READ, 0, 1800, 1050, 3174, ""}}},
        // Paused, the tick holds and the stream is put where the picture
        // stopped; resumed, it plays from there, and a stream reading the
        // millisecond before the tick shows the tick itself.
        {"paused and resumed with music",
         true,
         60000,
         {{A::START, 0, 0, 0, 0, "seek 0, play, length, position"},
          {A::READ, 0, 500, 500, 1024, "position"},
          {A::PAUSE, 0, 600, 600, 1228, "position, pause, seek 1228"},
          {A::READ, 0, 5000, 600, 1228, ""},
          {A::RESUME, 0, 6000, 599, 1228, "seek 1228, play, length, position"},
          {A::READ, 0, 6100, 700, 1433, "position"}}},
        {"paused and resumed without music",
         false,
         0,
         {{A::START, 0, 0, 0, 0, ""},
          {A::PAUSE, 0, 500, 0, 1024, ""},
          {A::READ, 0, 3000, 0, 1024, ""},
          {A::RESUME, 0, 4000, 0, 1024, ""},
          {A::READ, 0, 4500, 0, 2048, ""}}},
        // A seek shows its tick at once, whatever the stream still reads,
        // and the time runs on from there.
        {"seeks with music",
         true,
         60000,
         {{A::START, 512, 0, 249, 512, "seek 512, play, length, position"},
          {A::READ, 0, 250, 500, 1024, "position"},
          {A::SEEK, 4096, 300, 1999, 4096, "seek 4096, position"},
          {A::READ, 0, 400, 2100, 4300, "position"},
          {A::PAUSE, 0, 450, 2150, 4403, "position, pause, seek 4403"},
          {A::SEEK, 100, 500, 48, 100, "seek 100"},
          {A::READ, 0, 900, 48, 100, ""}}},
        {"seeks and a new tempo without music",
         false,
         0,
         {{A::START, 0, 0, 0, 0, ""},
          {A::SEEK, 1024, 100, 0, 1024, ""},
          {A::READ, 0, 600, 0, 2048, ""},
          // Half the tempo keeps the tick and runs at half the pace.
          {A::TEMPO, 1024, 600, 0, 2048, ""},
          {A::READ, 0, 1600, 0, 3072, ""}}},
    };
    for (const RowC& row : rows) {
        SCOPED_TRACE(row.m_pWhat);
        ScriptedSourceC source;
        source.m_bMusic = row.m_bMusic;
        source.m_i64LengthMs = row.m_i64LengthMs;
        PlaybackClockC clock(source, tps);
        for (size_t i = 0; i < row.m_rSteps.size(); ++i) {
            const StepC& step = row.m_rSteps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            source.m_i64TimerMs = 7000 + step.m_i64Timer;
            source.m_i64MusicMs = step.m_i64Music;
            switch (step.m_eAct) {
            case A::READ: break;
            case A::START: clock.start(static_cast<int32_t>(step.m_dArg)); break;
            case A::PAUSE: clock.set_paused(true); break;
            case A::RESUME: clock.set_paused(false); break;
            case A::SEEK: clock.seek(static_cast<int32_t>(step.m_dArg)); break;
            case A::TEMPO: clock.set_ticks_per_second(step.m_dArg); break;
            }
            EXPECT_EQ(clock.now(), step.m_i32Ticks);
            EXPECT_EQ(source.take_calls(), step.m_pCalls);
        }
    }
}

// The paused clock's position is the last millisecond that shows the tick
// held, at tempos whose milliseconds and ticks do not line up.
TEST(PlaybackClock, PausedPositionShowsTheTickHeld)
{
    for (const auto& [bpm, factor] : {std::pair{128, 4}, {23, 4}, {175, 16}, {60, 1}}) {
        const double tps = FrameTimeC::playback_ticks_per_second(bpm, factor);
        ScriptedSourceC source;
        PlaybackClockC clock(source, tps);
        clock.start(0);
        for (int32_t t : {0, 1, 2, 3, 999, 3679, 4096, 123457}) {
            clock.seek(t);
            clock.set_paused(true);
            const int64_t ms = clock.position_ms();
            EXPECT_TRUE(FrameTimeC::ms_to_ticks(ms, tps) <= t && FrameTimeC::ms_to_ticks(ms + 1, tps) > t)
                << bpm << " bpm x" << factor << ", tick " << t << ": " << ms << " ms";
            clock.set_paused(false);
        }
    }
}
