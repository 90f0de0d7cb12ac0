// The time base: ticks per second, conversions, the playing-position rule.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "foundation/frame_time.h"

namespace {

TEST(FrameTimeTest, RateFromTempoAndFactor)
{
    // 120 beats a minute x 4 x 256 / 60 gives 2048 ticks a second. The third argument, 8, is kept
    // for get_label_factor and does not enter the rate.
    FrameTimeC t(120, 4, 8);
    EXPECT_EQ(t.get_ticks_per_second(), 2048.0);
    EXPECT_EQ(t.get_seconds_per_tick(), 1.0 / 2048.0);
    EXPECT_EQ(t.get_beats_per_min(), 120);
    EXPECT_EQ(t.get_tick_rate_factor(), 4);
    EXPECT_EQ(t.get_label_factor(), 8);

    FrameTimeC typical(136, 4, 1);
    EXPECT_NEAR(typical.get_ticks_per_second(), 2321.07, 0.005);
    // Compared exactly: the product 139264 is a whole number, so the division is the one step that
    // rounds.
    EXPECT_EQ(typical.get_ticks_per_second(), 136.0 * 4 * 256 / 60);
}

TEST(FrameTimeTest, ConversionsAtAFrameRate)
{
    FrameTimeC t(120, 4, 0);
    // 25 frames at 25 frames a second are one second, hence 2048 ticks. The results stay
    // fractional: one frame at 50 a second is 2048 / 50 = 40.96.
    EXPECT_EQ(t.convert_to_ticks(25, 25), 2048.0);
    EXPECT_EQ(t.convert_from_ticks(2048, 25), 25.0);
    EXPECT_EQ(t.convert_to_ticks(1, 50), 40.96);
    EXPECT_EQ(t.convert_from_ticks(1024, 30), 15.0);
}

TEST(FrameTimeTest, FrameTagStartsAtZero)
{
    FrameTimeC t(120, 4, 0);
    EXPECT_EQ(t.get_frame_tag(), 0);
    t.set_frame_tag(1);
    EXPECT_EQ(t.get_frame_tag(), 1);
}

TEST(FrameTimeTest, MillisecondsToTicksTruncatesTowardZero)
{
    const double typical = FrameTimeC::ticks_per_second(136, 4); // 2321.0666...
    const struct {
        int64_t ms;
        double tps;
        // The expected count is ms x tps / 1000 with the fraction dropped. For -1 ms that is
        // -2.32, which gives -2, where rounding down would give -3. 2^40 ms would be over two
        // million million ticks, far past an int32_t, so the result is held at the nearest limit.
        int32_t ticks;
    } cases[] = {
        {1000, 2048.0, 2048},
        {1, typical, 2},       // 2.32
        {999, typical, 2318},  // 2318.745
        {-1, typical, -2},     // toward zero, not down
        {-999, typical, -2318},
        {0, typical, 0},
        {500, 2048.0, 1024},
        {int64_t{1} << 40, 2048.0, std::numeric_limits<int32_t>::max()}, // saturates
        {-(int64_t{1} << 40), 2048.0, std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameTimeC::ms_to_ticks(c.ms, c.tps), c.ticks) << c.ms << " ms at " << c.tps;
}

// Playback's clock: bpm x factor x 4.266666666666667. Where a position is a
// whole number of ticks exactly, the rounded constant can land one tick
// lower than 256 / 60 does; documents are timed to the playback value.
TEST(FrameTimeTest, PlaybackTickTable)
{
    // Exactly, 23 x 4 x 256 / 60 x 9.375 is 3680, but the rounded playback constant lands just
    // below it and truncation then yields 3679. One millisecond to either side the position is no
    // longer a whole tick, and both rates agree.
    const struct {
        int32_t bpm;
        int32_t factor;
        int64_t ms;
        int32_t ticks;      // playback
        // Holds a tick count like the field above, despite its name.
        int32_t effectRate; // with the effects' 256 / 60
    } rows[] = {
        {23, 4, 9375, 3679, 3680},
        {23, 4, 16875, 6623, 6624},
        {23, 4, 9374, 3679, 3679},
        {23, 4, 9376, 3680, 3680},
        {97, 3, 3125, 3879, 3879}, // both roundings land below the exact 3880
        {120, 4, 500, 1024, 1024},
        {120, 4, 1000, 2048, 2048},
        {136, 4, 1000, 2321, 2321},
        {136, 4, 0, 0, 0},
    };
    for (const auto& r : rows) {
        const double tps = FrameTimeC::playback_ticks_per_second(r.bpm, r.factor);
        EXPECT_EQ(FrameTimeC::ms_to_ticks(r.ms, tps), r.ticks) << r.bpm << " x " << r.factor << " at " << r.ms;
        // For a whole number of milliseconds the floating-point entry must give the same tick as
        // the integer one.
        EXPECT_EQ(FrameTimeC::position_to_ticks(static_cast<double>(r.ms), tps), r.ticks);
        EXPECT_EQ(FrameTimeC::ms_to_ticks(r.ms, FrameTimeC::ticks_per_second(r.bpm, r.factor)), r.effectRate)
            << r.bpm << " x " << r.factor << " at " << r.ms;
    }
    // Exact comparison pins the constant to its last digit; 256.0 / 60 in its place would move the
    // first two rows by a tick.
    EXPECT_EQ(FrameTimeC::playback_ticks_per_second(23, 4), 23.0 * 4.0 * 4.266666666666667);
    EXPECT_EQ(FrameTimeC::playback_ticks_per_second(120, 4), 2048.0);
}

TEST(FrameTimeTest, ZeroTempoGivesRateZeroWithoutTrapping)
{
    // A zero in either the tempo or the factor makes the rate zero.
    for (const FrameTimeC& probe : {FrameTimeC(0, 4, 1), FrameTimeC(120, 0, 1)}) {
        FrameTimeC t = probe;
        EXPECT_EQ(t.get_ticks_per_second(), 0.0);
        EXPECT_EQ(t.convert_to_ticks(25, 25), 0.0);
        // Going from ticks to frames divides by the rate, so a zero rate gives infinity; a caller
        // must expect that before turning the result into an integer.
        EXPECT_TRUE(std::isinf(t.convert_from_ticks(100, 25)));
        EXPECT_EQ(FrameTimeC::ms_to_ticks(5000, t.get_ticks_per_second()), 0);
    }
    // A rate that is not a number saturates instead of converting undefinedly.
    EXPECT_EQ(FrameTimeC::ms_to_ticks(10, std::numeric_limits<double>::infinity()),
              std::numeric_limits<int32_t>::max());
    EXPECT_EQ(FrameTimeC::ms_to_ticks(10, std::numeric_limits<double>::quiet_NaN()),
              std::numeric_limits<int32_t>::max());
}

} // namespace
