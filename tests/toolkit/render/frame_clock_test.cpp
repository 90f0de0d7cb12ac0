// The virtual clock of offline rendering: frame n -> its exact time -> ticks,
// the audio sample it starts with, where a scene and --from/--to end, and the
// texts rates and seconds are given in.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/frame_time.h"
#include "toolkit/render/frame_clock.h"

using namespace zx::tools;

namespace {

struct FrameRowC {
    FrameRateC m_rRate;
    int32_t m_i32Bpm;
    int64_t m_i64Frame;
    double m_f64Ms;
    int32_t m_i32Ticks;
};

// Expected values: ms = n * 1000 * den / num exactly, ticks = the integer part
// of ms * bpm * factor * 4.266666666666667 * 0.001 in doubles, factor 4.
const FrameRowC FRAME_ROWS[] = {
    // 30 fps at 120 bpm (2048 ticks a second)
    {{30, 1}, 120, 0, 0.0, 0},
    {{30, 1}, 120, 1, 1000.0 / 30, 68},
    {{30, 1}, 120, 2, 2000.0 / 30, 136},
    {{30, 1}, 120, 15, 500.0, 1024},
    {{30, 1}, 120, 29, 29000.0 / 30, 1979},
    {{30, 1}, 120, 30, 1000.0, 2048},
    {{30, 1}, 120, 31, 31000.0 / 30, 2116},
    {{30, 1}, 120, 300, 10000.0, 20480},
    {{30, 1}, 120, 1800, 60000.0, 122880},
    // 25 fps
    {{25, 1}, 120, 1, 40.0, 81},
    {{25, 1}, 120, 2, 80.0, 163},
    {{25, 1}, 120, 15, 600.0, 1228},
    {{25, 1}, 120, 25, 1000.0, 2048},
    {{25, 1}, 120, 31, 1240.0, 2539},
    {{25, 1}, 120, 1800, 72000.0, 147456},
    // 30000/1001 fps: the frame's milliseconds are not whole
    {{30000, 1001}, 120, 1, 1001.0 / 30, 68},
    {{30000, 1001}, 120, 15, 500.5, 1025},
    {{30000, 1001}, 120, 29, 29029.0 / 30, 1981},
    {{30000, 1001}, 120, 30, 1001.0, 2050},
    {{30000, 1001}, 120, 31, 31031.0 / 30, 2118},
    {{30000, 1001}, 120, 300, 10010.0, 20500},
    {{30000, 1001}, 120, 1800, 60060.0, 123002},
    // 136 bpm: ticks per second 2321.0666...
    {{30, 1}, 136, 1, 1000.0 / 30, 77},
    {{30, 1}, 136, 3, 100.0, 232},
    {{30, 1}, 136, 30, 1000.0, 2321},
    {{30, 1}, 136, 45, 1500.0, 3481},
    {{30, 1}, 136, 1001, 1001000.0 / 30, 77446},
    {{30000, 1001}, 136, 30, 1001.0, 2323},
    {{30000, 1001}, 136, 45, 1501.5, 3485},
    {{30000, 1001}, 136, 1001, 1002001.0 / 30, 77523},
    // 23 bpm at 9375 ms: playback's 3679, a tick below the exact 3680
    {{16, 1}, 23, 150, 9375.0, 3679},
    {{16, 1}, 23, 151, 9437.5, 3704},
};

} // namespace

TEST(FrameClockTest, FrameTimesAndTicks)
{
    for (const FrameRowC& row : FRAME_ROWS) {
        const FrameClockC clock(row.m_rRate, row.m_i32Bpm, 4);
        SCOPED_TRACE(frame_rate_text(row.m_rRate) + " fps, " + std::to_string(row.m_i32Bpm) + " bpm, frame " +
                     std::to_string(row.m_i64Frame));
        EXPECT_DOUBLE_EQ(clock.ms_at(row.m_i64Frame), row.m_f64Ms);
        EXPECT_EQ(clock.ticks_at(row.m_i64Frame), row.m_i32Ticks);
    }
}

// Wherever a frame falls on a whole millisecond, its ticks are what the run
// loop computes from that playing position, including the positions where
// playback's rounded constant lands a tick below the exact value (tempo 23
// at 9375 ms: 3679, where 256 / 60 would give 3680).
TEST(FrameClockTest, WholeMillisecondsAgreeWithThePlaybackConversion)
{
    const int32_t tempos[][2] = {{120, 4}, {136, 4}, {125, 4}, {140, 2}, {97, 3}, {174, 8}, {23, 4}};
    int64_t belowExact = 0;
    for (const auto& tempo : tempos) {
        const FrameClockC clock({1000, 1}, tempo[0], tempo[1]);
        const double tps = FrameTimeC::playback_ticks_per_second(tempo[0], tempo[1]);
        for (int64_t ms = 0; ms < 200000; ++ms) {
            const int32_t playback = FrameTimeC::ms_to_ticks(ms, tps);
            ASSERT_EQ(clock.ticks_at(ms), playback) << tempo[0] << " bpm x " << tempo[1] << " at " << ms << " ms";
            if (ms * tempo[0] * tempo[1] * 256 % 60000 == 0 && playback != ms * tempo[0] * tempo[1] * 256 / 60000)
                ++belowExact;
        }
    }
    EXPECT_EQ(FrameClockC({1000, 1}, 23, 4).ticks_at(9375), 3679);
    EXPECT_EQ(FrameClockC({16, 1}, 23, 4).ticks_at(150), 3679); // 9375 ms at 16 fps
    EXPECT_EQ(FrameClockC({16, 1}, 23, 4).frames_in_length(3680), 151);
    EXPECT_GT(belowExact, 0);
}

TEST(FrameClockTest, AudioSampleOfAFrame)
{
    struct {
        FrameRateC rate;
        int64_t sampleRate;
        int64_t frame;
        int64_t sample;
    } rows[] = {
        {{30, 1}, 44100, 0, 0},
        {{30, 1}, 44100, 1, 1470},
        {{30, 1}, 44100, 899, 1321530},
        {{25, 1}, 44100, 7, 12348},
        {{30000, 1001}, 44100, 1, 1471},  // 1471.47
        {{30000, 1001}, 44100, 2, 2943},  // 2942.94
        {{30000, 1001}, 44100, 50, 73574}, // 73573.5: halves round up
        {{30000, 1001}, 44100, 30000, 44144100},
        {{30000, 1001}, 48000, 1, 1602},  // 1601.6
        {{30000, 1001}, 48000, 5, 8008},
    };
    for (const auto& row : rows) {
        const FrameClockC clock(row.rate, 120, 4);
        EXPECT_EQ(clock.sample_at(row.frame, row.sampleRate), row.sample)
            << frame_rate_text(row.rate) << " frame " << row.frame;
    }
}

// A scene ends at the first frame whose ticks reach its length, as the run
// loop stops at T >= L.
TEST(FrameClockTest, FramesInALength)
{
    struct {
        FrameRateC rate;
        int32_t length;
        int64_t frames;
    } rows[] = {
        {{30, 1}, 0, 0},         {{30, 1}, -5, 0},        {{30, 1}, 1, 1},   {{30, 1}, 68, 1},
        {{30, 1}, 69, 2},        {{30, 1}, 2048, 30},     {{30, 1}, 2049, 31},
        {{30000, 1001}, 20480, 300}, {{30000, 1001}, 20500, 300}, {{30000, 1001}, 20501, 301},
        {{25, 1}, 20480, 250},
    };
    for (const auto& row : rows) {
        const FrameClockC clock(row.rate, 120, 4);
        const int64_t n = clock.frames_in_length(row.length);
        EXPECT_EQ(n, row.frames) << frame_rate_text(row.rate) << " length " << row.length;
        if (n > 0) {
            EXPECT_LT(clock.ticks_at(n - 1), row.length);
            EXPECT_GE(clock.ticks_at(n), row.length);
        }
    }
}

TEST(FrameClockTest, SpanOfFromAndTo)
{
    const FrameClockC clock({30, 1}, 120, 4);
    struct {
        std::optional<int64_t> from;
        std::optional<int64_t> to;
        int64_t first;
        int64_t end;
    } rows[] = {
        {std::nullopt, std::nullopt, 0, 300},
        {500000000, 800000000, 15, 24},      // 0.5 s to 0.8 s: frame 24 is at 0.8 s exactly, left out
        {510000000, std::nullopt, 16, 300},  // 0.51 s: the first frame at or after it is 16 (0.5333 s)
        {std::nullopt, 20000000000, 0, 300}, // past the scene's end
        {11000000000, std::nullopt, 330, 300},
    };
    for (const auto& row : rows) {
        const FrameSpanC span = frame_span(clock, 20480, row.from, row.to);
        EXPECT_EQ(span.m_i64First, row.first);
        EXPECT_EQ(span.m_i64End, row.end);
        EXPECT_EQ(span.count(), std::max<int64_t>(0, row.end - row.first));
    }
}

// Absurd tempos from a document saturate instead of wrapping.
TEST(FrameClockTest, ExtremeTemposSaturate)
{
    const FrameClockC fast({1000, 1}, INT32_MAX, INT32_MAX);
    EXPECT_TRUE(fast.valid());
    EXPECT_EQ(fast.ticks_at(1), INT32_MAX);
    EXPECT_EQ(fast.frames_in_length(INT32_MAX), 1);
    const FrameClockC slow({1, 1000}, 1, 1);
    EXPECT_EQ(slow.ticks_at(INT64_MAX / 2), INT32_MAX);
    const FrameClockC stopped({30, 1}, 0, 4);
    EXPECT_FALSE(stopped.valid());
    EXPECT_EQ(stopped.frames_in_length(2048), 0);
}

TEST(FrameClockTest, FrameRateTexts)
{
    struct {
        const char* text;
        int64_t num;
        int64_t den;
    } good[] = {
        {"30", 30, 1},           {"25", 25, 1},        {"30000/1001", 30000, 1001}, {"24000/1001", 24000, 1001},
        {"60/2", 30, 1},         {"29.97", 2997, 100}, {"12.5", 25, 2},             {"1000", 1000, 1},
        {"1/1000", 1, 1000},     {"0.001", 1, 1000},
    };
    for (const auto& row : good) {
        const auto rate = parse_frame_rate(row.text);
        ASSERT_TRUE(rate.has_value()) << row.text;
        EXPECT_EQ(rate->m_i64Num, row.num) << row.text;
        EXPECT_EQ(rate->m_i64Den, row.den) << row.text;
    }
    for (const char* bad : {"", "0", "0/1", "30/0", "-30", "+30", "abc", "30.", ".5", "30/1/1", " 30", "1e3",
                            "1001", "1/1001", "2000000/1", "30000/", "/1001", "99999999/3"})
        EXPECT_FALSE(parse_frame_rate(bad).has_value()) << '"' << bad << '"';
    EXPECT_EQ(frame_rate_text({30000, 1001}), "30000/1001");
    EXPECT_EQ(frame_rate_text({25, 1}), "25");
}

TEST(FrameClockTest, SecondsTexts)
{
    struct {
        const char* text;
        int64_t ns;
    } good[] = {{"0", 0}, {"12", 12000000000}, {"1.5", 1500000000}, {"0.000000001", 1}, {"007.25", 7250000000}};
    for (const auto& row : good)
        EXPECT_EQ(parse_seconds(row.text), std::optional<int64_t>(row.ns)) << row.text;
    for (const char* bad : {"", "-1", "1.0000000001", "1.", ".5", "1e3", "1,5", "2000000000", "12s"})
        EXPECT_FALSE(parse_seconds(bad).has_value()) << '"' << bad << '"';
}
