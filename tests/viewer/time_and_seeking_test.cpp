// Times as authors type them (seconds, T-suffixed ticks, marker names), the
// viewer's steps, marker jumps and sections, its time texts, and its keys:
// tables of cases, no window.
#include <gtest/gtest.h>

#include "foundation/frame_time.h"
#include "gldevice/gl_surface.h"
#include "toolkit/render/time_text.h"
#include "viewer/keys.h"
#include "viewer/seeking.h"

using namespace zx::tools;
using namespace zx::viewer;

namespace {

// 120 bpm, factor 4: 2048 ticks a second, a beat of 1024 ticks.
TimeScaleC scale_with_markers()
{
    TimeScaleC s;
    s.m_i32BeatsPerMin = 120;
    s.m_i32TickRateFactor = 4;
    s.m_rMarkers = {{0, "intro"}, {8192, "drop"}, {20480, "outro"}};
    return s;
}

} // namespace

// Rule: seconds and clock times give the tick playing at that instant
// (truncated), "NT" gives N ticks, anything else not starting like a number
// is a marker name; malformed times, unknown markers and ticks past 32 bits
// are refused with a reason.
TEST(TimeText, ReadAndResolve)
{
    const TimeScaleC scale = scale_with_markers();
    TimeScaleC odd; // 128 bpm, factor 4: 2184.533... ticks a second
    odd.m_i32BeatsPerMin = 128;
    odd.m_i32TickRateFactor = 4;
    struct {
        const char* text;
        const TimeScaleC* scale;
        std::optional<int32_t> ticks;
        const char* error; // "" when none; nullptr when the text does not even read
    } rows[] = {
        {"0", &scale, 0, ""},
        {"1", &scale, 2048, ""},
        {"1.5", &scale, 3072, ""},
        {"0.000488281", &scale, 0, ""}, // just under one tick
        {"0.00048828125", &scale, std::nullopt, nullptr}, // ten decimals
        {"15", &odd, 32768, ""},
        {"7.5", &odd, 16384, ""},
        {"1", &odd, 2184, ""},
        {"4096T", &scale, 4096, ""},
        {"0T", &scale, 0, ""},
        {"2147483647T", &scale, 2147483647, ""},
        {"2147483648T", &scale, std::nullopt, "ticks past 2147483647, the last a document has"},
        {"99999999999999999999T", &scale, std::nullopt, "ticks past 2147483647, the last a document has"},
        {"drop", &scale, 8192, ""},
        {"outro", &scale, 20480, ""},
        {"Drop", &scale, std::nullopt, "no marker \"Drop\" (the document's markers: intro, drop, outro)"},
        {"T", &scale, std::nullopt, "no marker \"T\" (the document's markers: intro, drop, outro)"},
        {"drop", &odd, std::nullopt, "no marker \"drop\": the document has no markers"},
        {"", &scale, std::nullopt, nullptr},
        {"-1", &scale, std::nullopt, nullptr},
        {"-5T", &scale, std::nullopt, nullptr},
        // Clock times: [[h:]mm:]ss[.fraction]; the leading field may run past its unit.
        {"0:01", &scale, 2048, ""},
        {"1:30", &scale, 184320, ""},
        {"01:30.5", &scale, 185344, ""},
        {"00:00.500", &scale, 1024, ""},
        {"100:00.000", &scale, 12288000, ""},
        {"0:00:01", &scale, 2048, ""},
        {"01:02:03.5", &scale, 7625728, ""},
        {"90:00", &scale, 11059200, ""},
        {"1:5", &scale, std::nullopt, nullptr},     // a field after a colon has two digits
        {"1:60", &scale, std::nullopt, nullptr},    // seconds below 60
        {"1:60:00", &scale, std::nullopt, nullptr}, // minutes below 60 after hours
        {"1:2:03", &scale, std::nullopt, nullptr},
        {"1:02:03:04", &scale, std::nullopt, nullptr},
        {"1:30.", &scale, std::nullopt, nullptr},
        {":30", &scale, std::nullopt, nullptr},
        {"1:", &scale, std::nullopt, nullptr},
        {"-1:30", &scale, std::nullopt, nullptr},
        {"1:30T", &scale, std::nullopt, nullptr},
        {"1:30.0000000001", &scale, std::nullopt, nullptr},
        {"999999999:00:00", &scale, std::nullopt, nullptr}, // past the longest time
        {"1.5T", &scale, std::nullopt, nullptr},
        {".5", &scale, std::nullopt, nullptr},
        {"+3", &scale, std::nullopt, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto time = read_time_text(row.text);
        if (!row.error) {
            EXPECT_FALSE(time.has_value());
            continue;
        }
        ASSERT_TRUE(time.has_value());
        std::string why;
        EXPECT_EQ(resolve_time_text(*time, *row.scale, &why), row.ticks);
        EXPECT_EQ(why, row.error);
    }
}

// Rule: the viewer's clock runs at the playback rate, whose rounded constant
// puts tempo 23 (factor 4) at 9375 ms on tick 3679, as the player shows it.
TEST(TimeText, ClockRateIsThePlayers)
{
    TimeScaleC slow;
    slow.m_i32BeatsPerMin = 23;
    slow.m_i32TickRateFactor = 4;
    EXPECT_EQ(slow.ticks_per_second(), FrameTimeC::playback_ticks_per_second(23, 4));
    EXPECT_EQ(FrameTimeC::ms_to_ticks(9375, slow.ticks_per_second()), 3679);
}

// Rule: the instant a tick starts is rounded up to the nanosecond, so the
// first frame at or after it shows that tick.
TEST(TimeText, TickStart)
{
    const TimeScaleC scale = scale_with_markers();
    TimeScaleC odd;
    odd.m_i32BeatsPerMin = 128;
    odd.m_i32TickRateFactor = 4;
    EXPECT_EQ(tick_start_ns(0, scale), 0);
    EXPECT_EQ(tick_start_ns(2048, scale), 1000000000);
    EXPECT_EQ(tick_start_ns(1, scale), 488282); // 488281.25 up
    EXPECT_EQ(tick_start_ns(32768, odd), 15000000000);
    EXPECT_EQ(tick_start_ns(1, odd), 457764); // 457763.67 up
}

// Rule: steps move by whole beats of 256 x factor ticks and stay inside the
// scene; marker jumps pass over the marker the time stands on; a section
// runs from the marker at or before the time to the next one or the end.
TEST(Seeking, StepsMarkersAndSections)
{
    const TimeScaleC scale = scale_with_markers();
    const int32_t length = 24576;
    EXPECT_EQ(beat_ticks(scale), 1024);
    struct {
        int32_t t;
        int32_t beats;
        int32_t expected;
    } steps[] = {{5000, 1, 6024}, {5000, -1, 3976}, {5000, 4, 9096}, {5000, -4, 904},
                 {500, -1, 0},    {24000, 1, 24575}, {0, 0, 0}};
    for (const auto& s : steps)
        EXPECT_EQ(step_beats(s.t, s.beats, scale, length), s.expected) << s.t << " " << s.beats;

    struct {
        int32_t t;
        int32_t previous;
        std::optional<int32_t> next;
        int32_t from;
        int32_t to;
        const char* marker;
    } rows[] = {
        {0, 0, 8192, 0, 8192, "intro"},
        {100, 0, 8192, 0, 8192, "intro"},
        {8192, 0, 20480, 8192, 20480, "drop"},
        {8193, 8192, 20480, 8192, 20480, "drop"},
        {20480, 8192, std::nullopt, 20480, 24576, "outro"},
        {24575, 20480, std::nullopt, 20480, 24576, "outro"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.t);
        EXPECT_EQ(previous_marker(r.t, scale), r.previous);
        EXPECT_EQ(next_marker(r.t, scale, length), r.next);
        const TickRangeC section = section_around(r.t, scale, length);
        EXPECT_EQ(section.m_i32From, r.from);
        EXPECT_EQ(section.m_i32To, r.to);
        EXPECT_EQ(marker_name_at(r.t, scale), r.marker);
    }
    // A marker past the scene's end is no place to jump to.
    EXPECT_EQ(next_marker(9000, scale, 16384), std::nullopt);

    // End: one second (2048 ticks here; 2184.53 rounds to 2185) before the
    // range's end, never before its start.
    TimeScaleC odd;
    odd.m_i32BeatsPerMin = 128;
    odd.m_i32TickRateFactor = 4;
    struct {
        TickRangeC range;
        const TimeScaleC* scale;
        int32_t expected;
    } ends[] = {
        {{0, length}, &scale, 22528},
        {{8192, 20480}, &scale, 18432},
        {{8192, 9000}, &scale, 8192},
        {{0, 1}, &scale, 0},
        {{0, 10000}, &odd, 7815},
    };
    for (const auto& e : ends)
        EXPECT_EQ(last_second(e.range, *e.scale), e.expected) << e.range.m_i32From << "-" << e.range.m_i32To;
}

TEST(Seeking, TimeTexts)
{
    const TimeScaleC scale = scale_with_markers();
    struct {
        int32_t t;
        const char* clock;
        const char* barBeat;
    } rows[] = {
        {0, "00:00.000", "1.1"},        {1023, "00:00.500", "1.1"},   {1024, "00:00.500", "1.2"},
        {4096, "00:02.000", "2.1"},     {6145, "00:03.001", "2.3"},   {122880, "01:00.000", "31.1"},
        {12288000, "100:00.000", "3001.1"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(clock_text(r.t, scale), r.clock) << r.t;
        EXPECT_EQ(bar_beat_text(r.t, scale), r.barBeat) << r.t;
    }
}

// Rule: what the viewer and overlay print is read back as a time that
// prints the same: the tick itself where ticks last a millisecond or more,
// else a tick less than a millisecond later. Each tempo, every tick of a
// stretch and some far ones.
TEST(TimeText, PrintedTimesReadBack)
{
    struct {
        int32_t bpm;
        int32_t factor;
    } tempos[] = {{120, 4}, {128, 4}, {23, 4}, {60, 1}, {175, 16}, {90, 2}};
    for (const auto& tempo : tempos) {
        TimeScaleC scale;
        scale.m_i32BeatsPerMin = tempo.bpm;
        scale.m_i32TickRateFactor = tempo.factor;
        const bool ticksOfAMillisecond = 256.0 * tempo.bpm * tempo.factor / 60.0 <= 1000.0;
        std::vector<int32_t> ticks;
        for (int32_t t = 0; t < 5000; ++t)
            ticks.push_back(t);
        for (int32_t t : {123456, 9999999, 65536000, 2000000000})
            ticks.push_back(t);
        for (const int32_t t : ticks) {
            const std::string printed = clock_text(t, scale);
            const auto time = read_time_text(printed);
            ASSERT_TRUE(time.has_value()) << printed;
            std::string why;
            const auto back = resolve_time_text(*time, scale, &why);
            ASSERT_TRUE(back.has_value()) << printed << ": " << why;
            ASSERT_EQ(clock_text(*back, scale), printed) << tempo.bpm << " bpm, tick " << t;
            ASSERT_GE(*back, t) << printed;
            ASSERT_LT(tick_start_ns(*back, scale) - tick_start_ns(t, scale), 1000000) << printed;
            if (ticksOfAMillisecond) {
                ASSERT_EQ(*back, t) << printed;
            }
        }
    }
}

TEST(Keys, Table)
{
    struct {
        int32_t key;
        int32_t modifiers;
        ViewerActionE action;
    } rows[] = {
        {' ', 0, ViewerActionE::PAUSE},
        {SURFACE_KEY_LEFT, 0, ViewerActionE::BEAT_BACK},
        {SURFACE_KEY_RIGHT, 0, ViewerActionE::BEAT_FORWARD},
        {SURFACE_KEY_LEFT, SURFACE_MOD_SHIFT, ViewerActionE::BAR_BACK},
        {SURFACE_KEY_RIGHT, SURFACE_MOD_SHIFT | SURFACE_MOD_CTRL, ViewerActionE::BAR_FORWARD},
        {SURFACE_KEY_PAGE_UP, 0, ViewerActionE::PREVIOUS_MARKER},
        {SURFACE_KEY_PAGE_DOWN, 0, ViewerActionE::NEXT_MARKER},
        {SURFACE_KEY_HOME, 0, ViewerActionE::START},
        {'l', 0, ViewerActionE::LOOP_SECTION},
        {'L', SURFACE_MOD_SHIFT, ViewerActionE::LOOP_SECTION},
        {'\t', 0, ViewerActionE::OVERLAY},
        {SURFACE_KEY_END, 0, ViewerActionE::LAST_SECOND},
        {'f', 0, ViewerActionE::FULL_SCREEN},
        {'F', SURFACE_MOD_SHIFT, ViewerActionE::FULL_SCREEN},
        {'q', 0, ViewerActionE::QUIT},
        {'Q', SURFACE_MOD_SHIFT, ViewerActionE::QUIT},
        {SURFACE_KEY_ESCAPE, 0, ViewerActionE::NONE}, // the device ends the viewer
        {'x', 0, ViewerActionE::NONE},
        {SURFACE_KEY_UP, 0, ViewerActionE::NONE},
    };
    for (const auto& r : rows)
        EXPECT_EQ(action_for_key(r.key, r.modifiers), r.action) << r.key << " " << r.modifiers;
}
