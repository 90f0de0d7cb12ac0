// Key tracks: numeric and file evaluation, ease, tangents, key management,
// undo reporting, copy / restore and the stored form.
#include <cctype>
#include <climits>
#include <cmath>
#include <memory>
#include <ostream>
#include <tuple>

#include <gtest/gtest.h>

#include "animation/anim_key.h"
#include "animation/anim_track.h"
#include "animation/param.h"
#include "document/file_handle.h"
#include "tests/animation/animation_test_support.h"

using namespace zxtest;

namespace {

// Lets a unique_ptr end its ownership through release() rather than delete, so a test that leaves
// early through an ASSERT macro still gives its track back.
struct TrackDeleterC {
    void operator()(AnimTrackC* track) const { track->release(); }
};
using TrackPtr = std::unique_ptr<AnimTrackC, TrackDeleterC>;

// Picks the key type from the number of expected values, so a table row needs no type column.
// Anything other than 1, 2 or 3 falls through to TK_COLOR, an empty list included, so even the row
// without keys must list one expected value to get a float track.
int32_t key_type_for(size_t channels)
{
    return channels == 1 ? TK_FLOAT : channels == 2 ? TK_VECTOR2 : channels == 3 ? TK_VECTOR3 : TK_COLOR;
}

// The value rises by 0.1 per tick, so an expected result inside the range is simply the wrapped
// time divided by 10: time 150 under repeat wraps to 50 and gives 5.
const std::vector<KeyDefC> LINEAR_0_10 = {{0, {0}, KF_LINEAR}, {100, {10}, KF_LINEAR}};
// Four smooth keys, span 100, for the loop rules.
const std::vector<KeyDefC> SMOOTH_4 = {
    {0, {0}, KF_SMOOTH}, {40, {10}, KF_SMOOTH}, {80, {4}, KF_SMOOTH}, {100, {6}, KF_SMOOTH}};

// ------------------------------------------------------------ numeric evaluation

struct EvalCaseC {
    // Serves as the printed value of a failing row and, with its punctuation replaced, as the
    // test's name suffix. Two rows must therefore still differ once spaces, commas and hyphens
    // have all become underscores.
    const char* m_pName;
    std::vector<KeyDefC> m_rKeys;
    // Rules times before the first key. One span before the range lands on the last key: with keys
    // at 0 and 100 under repeat, -100 gives 10, not 0.
    int32_t m_iStart;
    // Rules times after the last key and, for repeat and loop, the last key's own time as well:
    // with keys at 0 and 100, time 100 wraps to 0 and gives the first key's value. Under constant
    // the same time gives the last key.
    int32_t m_iEnd;
    // May be any 32-bit value. In the extreme row the keys lie 2^32 - 2 ticks apart, which does
    // not fit in an int32_t, so the wrap needs wider arithmetic; INT32_MIN is one tick before the
    // first key and wraps to INT32_MAX - 1, where the value is 10 within the tolerance.
    int32_t m_iTime;
    // One value per channel. The size also selects the key type through key_type_for, so it has to
    // match the number of values in the row's keys.
    std::vector<float> m_rExpected;
};

// Expected values are worked by hand from the segment rules; the Hermite rows
// note their tangents and basis weights.
const EvalCaseC EVAL_CASES[] = {
    {"linear inside the range", LINEAR_0_10, OOR_CONSTANT, OOR_CONSTANT, 25, {2.5f}},
    {"constant before the range", LINEAR_0_10, OOR_CONSTANT, OOR_CONSTANT, -10, {0.0f}},
    {"constant after the range", LINEAR_0_10, OOR_CONSTANT, OOR_CONSTANT, 150, {10.0f}},
    {"unknown behaviour codes act as constant", LINEAR_0_10, 9, 0, 150, {10.0f}},
    {"repeat after the range", LINEAR_0_10, OOR_CONSTANT, OOR_REPEAT, 150, {5.0f}},
    {"repeat two spans after gives the first key", LINEAR_0_10, OOR_CONSTANT, OOR_REPEAT, 200, {0.0f}},
    {"repeat at the last key gives the first key", LINEAR_0_10, OOR_CONSTANT, OOR_REPEAT, 100, {0.0f}},
    {"repeat before the range", LINEAR_0_10, OOR_REPEAT, OOR_CONSTANT, -50, {5.0f}},
    {"repeat one span before gives the last key", LINEAR_0_10, OOR_REPEAT, OOR_CONSTANT, -100, {10.0f}},
    {"loop wraps like repeat", LINEAR_0_10, OOR_LOOP, OOR_LOOP, 250, {5.0f}},
    {"hold key at its time", {{0, {1}, KF_HOLD}, {100, {5}, KF_LINEAR}}, OOR_CONSTANT, OOR_CONSTANT, 0, {1.0f}},
    {"hold key until the next", {{0, {1}, KF_HOLD}, {100, {5}, KF_LINEAR}}, OOR_CONSTANT, OOR_CONSTANT, 99, {1.0f}},
    {"hold key replaced at the next", {{0, {1}, KF_HOLD}, {100, {5}, KF_LINEAR}}, OOR_CONSTANT, OOR_CONSTANT, 100,
     {5.0f}},
    {"linear then hold interpolates", {{0, {0}, KF_LINEAR}, {100, {10}, KF_HOLD}}, OOR_CONSTANT, OOR_CONSTANT, 25,
     {2.5f}},
    // Start rule: out0 = 0.5 * (30 - 0) = 15; end rule: in1 = 0.5 * (30 - 15) = 7.5;
    // s = 0.5: 0.5 * 10 + 0.125 * 15 - 0.125 * 7.5.
    {"linear then smooth is Hermite", {{0, {0}, KF_LINEAR}, {100, {10}, KF_SMOOTH}}, OOR_CONSTANT, OOR_CONSTANT, 50,
     {5.9375f}},
    // Tangents 10 and 10 make the curve a straight line.
    {"two smooth keys, midpoint", {{0, {0}, KF_SMOOTH}, {100, {10}, KF_SMOOTH}}, OOR_CONSTANT, OOR_CONSTANT, 50,
     {5.0f}},
    {"two smooth keys, quarter", {{0, {0}, KF_SMOOTH}, {100, {10}, KF_SMOOTH}}, OOR_CONSTANT, OOR_CONSTANT, 25,
     {2.5f}},
    // Tension 0.5: tangents 5; s = 0.25: 0.15625 * 10 + 0.140625 * 5 - 0.046875 * 5.
    {"two smooth keys with tension",
     {{0, {0}, KF_SMOOTH, 0, 0, 0.5f}, {100, {10}, KF_SMOOTH, 0, 0, 0.5f}}, OOR_CONSTANT, OOR_CONSTANT, 25,
     {2.03125f}},
    // ease(0.25, 0.5, 0) = 0.08333...
    {"ease-out of the first key shapes the segment", {{0, {0}, KF_LINEAR, 0, 0.5f}, {100, {10}, KF_LINEAR}},
     OOR_CONSTANT, OOR_CONSTANT, 25, {0.8333333f}},
    // Loop: out0 = 0.875 * 6 = 5.25 (smooth rule across the wrap), in1 = 2;
    // s = 0.5: 5 + 0.125 * 5.25 - 0.125 * 2.
    {"loop tangents across the wrap, first segment", SMOOTH_4, OOR_LOOP, OOR_LOOP, 20, {5.40625f}},
    // Constant: out0 = 0.5 * (30 - 2) = 14 (start rule).
    {"constant start rule, first segment", SMOOTH_4, OOR_CONSTANT, OOR_CONSTANT, 20, {6.5f}},
    // out2 = -4/3; loop: in3 = 2; s = 0.5: 5 - 0.125 * 4/3 - 0.125 * 2.
    {"loop tangents across the wrap, last segment", SMOOTH_4, OOR_LOOP, OOR_LOOP, 90, {4.5833333f}},
    // Constant: in3 = 0.5 * (6 + 4/3) (end rule).
    {"constant end rule, last segment", SMOOTH_4, OOR_CONSTANT, OOR_CONSTANT, 90, {4.375f}},
    {"zero span under repeat, before", {{50, {3}}, {50, {7}}}, OOR_REPEAT, OOR_REPEAT, 0, {3.0f}},
    {"zero span under repeat, at the time", {{50, {3}}, {50, {7}}}, OOR_REPEAT, OOR_REPEAT, 50, {7.0f}},
    {"zero span under repeat, after", {{50, {3}}, {50, {7}}}, OOR_REPEAT, OOR_REPEAT, 80, {7.0f}},
    {"no key gives zeros", {}, OOR_CONSTANT, OOR_CONSTANT, 10, {0.0f}},
    {"one key, before, under repeat", {{40, {3}}}, OOR_REPEAT, OOR_REPEAT, -1000, {3.0f}},
    {"one key, after, under repeat", {{40, {3}}}, OOR_REPEAT, OOR_REPEAT, 1000, {3.0f}},
    {"two channels", {{0, {0, 10}}, {100, {10, -10}}}, OOR_CONSTANT, OOR_CONSTANT, 50, {5.0f, 0.0f}},
    {"four channels", {{0, {0, 1, 2, 3}}, {10, {10, 1, 0, -3}}}, OOR_CONSTANT, OOR_CONSTANT, 5,
     {5.0f, 1.0f, 1.0f, 0.0f}},
    // The wrap of INT32_MIN lands one tick before the last key.
    {"extreme key times wrap without overflow", {{INT32_MIN + 1, {0}}, {INT32_MAX, {10}}}, OOR_REPEAT, OOR_REPEAT,
     INT32_MIN, {10.0f}},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name on
// failure; without it the struct would be shown as raw bytes.
void PrintTo(const EvalCaseC& c, std::ostream* os) { *os << c.m_pName; }

class NumericEvaluationTest : public ::testing::TestWithParam<EvalCaseC> {};

// Runs once per row of EVAL_CASES. The tangents of smooth rows have to be in place when make_track
// returns, since nothing here calls update_tangents before reading.
TEST_P(NumericEvaluationTest, GivesTheExpectedValues)
{
    const EvalCaseC& c = GetParam();
    TrackPtr track(make_track(key_type_for(c.m_rExpected.size()), c.m_rKeys, c.m_iStart, c.m_iEnd));
    // The -1 fill is a marker. Channels beyond the track's count must keep it, and the row without
    // keys shows that zeros are really written, because an untouched output would still read -1.
    float out[TRACK_MAX_CHANNELS] = {-1, -1, -1, -1};
    track->get_values(out, c.m_iTime);
    for (size_t i = 0; i < c.m_rExpected.size(); ++i)
        EXPECT_NEAR(out[i], c.m_rExpected[i], 1e-5f) << "channel " << i;
    for (size_t i = c.m_rExpected.size(); i < TRACK_MAX_CHANNELS; ++i)
        EXPECT_EQ(out[i], -1.0f) << "only the track's channels are written";
}

INSTANTIATE_TEST_SUITE_P(Rows, NumericEvaluationTest, ::testing::ValuesIn(EVAL_CASES),
                         [](const auto& info) {
                             std::string name = info.param.m_pName;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "two smooth keys, midpoint" becomes
                             // "two_smooth_keys__midpoint". The cast is needed because
                             // std::isalnum is undefined for a negative char.
                             for (char& ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// One four-channel track is read through each typed getter. Time 5 is halfway between the keys, so
// each channel is the mean of its two values: 0.5, 3, -6 and 12. The narrower reads take the
// leading channels and ignore the rest, so get_vector3 ends with the third channel, -6.
TEST(NumericEvaluation, TypedReadsTakeTheirChannels)
{
    TrackPtr track(make_track(TK_COLOR, {{0, {0.0f, 2.0f, -4.0f, 8.0f}}, {10, {1.0f, 4.0f, -8.0f, 16.0f}}}));
    ColorC color;
    track->get_color(&color, 5);
    EXPECT_FLOAT_EQ(color.r, 0.5f);
    EXPECT_FLOAT_EQ(color.g, 3.0f);
    EXPECT_FLOAT_EQ(color.b, -6.0f);
    EXPECT_FLOAT_EQ(color.a, 12.0f);
    float v3[3] = {};
    track->get_vector3(v3, 5);
    EXPECT_FLOAT_EQ(v3[2], -6.0f);
    Vec2C v2;
    track->get_vector2(&v2, 5);
    EXPECT_EQ(v2, Vec2C(0.5f, 3.0f));
    float f = 0;
    track->get_float(&f, 10);
    EXPECT_FLOAT_EQ(f, 1.0f);
}

// Fixes the float to int conversion for values a plain cast cannot handle: NaN gives 0 and values
// out of range stop at the int32_t limits, where the cast alone would be undefined behaviour.
// Ordinary values lose their fraction, so -2.7 gives -2 and not -3.
TEST(NumericEvaluation, IntegerReadsTruncateTowardZero)
{
    struct RowC {
        float m_fValue;
        int32_t m_iExpected;
    };
    for (const RowC& row : {RowC{2.7f, 2}, RowC{-2.7f, -2}, RowC{NAN, 0}, RowC{1e30f, INT32_MAX},
                            RowC{-1e30f, INT32_MIN}}) {
        // With a single key the track has that key's value at any time, so the read tests the
        // conversion alone, without interpolation.
        TrackPtr track(make_track(TK_FLOAT, {{0, {row.m_fValue}}}));
        // No row expects 99, so a read that leaves the output untouched fails.
        int32_t out = 99;
        track->get_int(&out, 0);
        EXPECT_EQ(out, row.m_iExpected) << row.m_fValue;
    }
}

// ------------------------------------------------------------ ease

TEST(Ease, FollowsTheAccelerationRule)
{
    struct RowC {
        // u is the fraction of the segment, a the share of it spent accelerating at the start and
        // b the share spent slowing down at the end.
        float u, a, b, expected;
    };
    // With g = 1 / (2 - a - b), the curve is g / a * u * u while accelerating, g * (2u - a) in the
    // middle and 1 - g / b * (1 - u) * (1 - u) while slowing. If a + b exceeds 1, both are first
    // divided by their sum: 0.8 and 0.8 become 0.5 and 0.5, g is 1, and u = 0.9 gives 1 - 2 * 0.01
    // = 0.98. A sum of 0 returns u unchanged, which also avoids dividing by a zero a or b.
    const RowC rows[] = {
        {0.25f, 0.5f, 0.0f, 1.0f / 1.5f / 0.5f * 0.0625f}, // accelerating part
        {0.3f, 0.0f, 0.0f, 0.3f},                          // no easing
        {0.6f, 0.3f, -0.3f, 0.6f},                         // sum 0
        {0.0f, 0.5f, 0.5f, 0.0f},
        {1.0f, 0.5f, 0.5f, 1.0f},
        {0.5f, 0.25f, 0.25f, 0.5f},  // constant-speed part: g * (2u - a)
        {0.25f, 0.8f, 0.8f, 0.125f}, // scaled to 0.5 / 0.5 first
        {0.5f, 0.8f, 0.8f, 0.5f},
        {0.9f, 0.8f, 0.8f, 0.98f}, // decelerating part
    };
    for (const RowC& r : rows)
        EXPECT_NEAR(AnimTrackC::ease(r.u, r.a, r.b), r.expected, 1e-6f) << r.u << " " << r.a << " " << r.b;
}

// ------------------------------------------------------------ tangents

struct TangentCaseC {
    const char* m_pName;
    std::vector<KeyDefC> m_rKeys;
    int32_t m_iStart;
    int32_t m_iEnd;
    // Index of the key whose two tangents are compared; the other keys only act as its neighbours.
    int32_t m_iKey;
    // A side without a neighbour to work from stays 0, such as the in tangent of the first key
    // when the start does not loop.
    float m_fIn;
    float m_fOut;
};

// The steps are +10 and -6 over equal spans, which makes the three rules easy to work. Inner key:
// (10 - 6) / 2 = 2 on both sides. Start rule: 0.5 * (3 * 10 - 2) = 14. End rule: 0.5 * (3 * -6 -
// 2) = -10. The start and end rules use the inner key's tangent, so that one has to be known
// first.
const std::vector<KeyDefC> SMOOTH_3 = {{0, {0}, KF_SMOOTH}, {50, {10}, KF_SMOOTH}, {100, {4}, KF_SMOOTH}};

// A key that is not smooth still gets a tangent on the side facing a smooth key, since that
// segment is evaluated as a Hermite curve. For a linear key before a smooth one, the out tangent
// is 0.5 * 3 * 10 = 15 and the smooth key's in tangent then follows as 0.5 * (30 - 15) = 7.5. Keys
// that all share one time have a zero span, and their rows expect 0 instead of the result of a
// division by zero.
const TangentCaseC TANGENT_CASES[] = {
    {"two smooth keys with tension", {{0, {0}, KF_SMOOTH, 0, 0, 0.5f}, {100, {10}, KF_SMOOTH, 0, 0, 0.5f}},
     OOR_CONSTANT, OOR_CONSTANT, 0, 0.0f, 5.0f},
    {"inner key, smooth rule", SMOOTH_3, OOR_CONSTANT, OOR_CONSTANT, 1, 2.0f, 2.0f},
    // f = 0.5: k1 = 0.125, k2 = 1.125, k3 = k4 = 0.375; d1 = 10, d2 = -6.
    {"inner key with continuity and bias",
     {{0, {0}, KF_SMOOTH}, {50, {10}, KF_SMOOTH, 0, 0, 0, 0.5f, -0.5f}, {100, {4}, KF_SMOOTH}}, OOR_CONSTANT,
     OOR_CONSTANT, 1, -5.5f, 1.5f},
    {"first key, start rule", SMOOTH_3, OOR_CONSTANT, OOR_CONSTANT, 0, 0.0f, 14.0f},
    {"last key, end rule", SMOOTH_3, OOR_CONSTANT, OOR_CONSTANT, 2, -10.0f, 0.0f},
    {"first key across the wrap", SMOOTH_4, OOR_LOOP, OOR_CONSTANT, 0, 0.75f, 5.25f},
    {"last key across the wrap", SMOOTH_4, OOR_CONSTANT, OOR_LOOP, 3, 2.0f, 4.0f},
    {"linear key before a smooth key", {{0, {0}, KF_LINEAR}, {100, {10}, KF_SMOOTH}}, OOR_CONSTANT, OOR_CONSTANT, 0,
     0.0f, 15.0f},
    {"smooth key after a linear key", {{0, {0}, KF_LINEAR}, {100, {10}, KF_SMOOTH}}, OOR_CONSTANT, OOR_CONSTANT, 1,
     7.5f, 0.0f},
    {"hold key after a smooth key", {{0, {0}, KF_SMOOTH}, {100, {10}, KF_HOLD}}, OOR_CONSTANT, OOR_CONSTANT, 1, 7.5f,
     0.0f},
    {"zero span, inner key", {{50, {0}, KF_SMOOTH}, {50, {10}, KF_SMOOTH}, {50, {4}, KF_SMOOTH}}, OOR_LOOP, OOR_LOOP,
     1, 0.0f, 0.0f},
    {"zero span, first key across the wrap", {{50, {0}, KF_SMOOTH}, {50, {10}, KF_SMOOTH}, {50, {4}, KF_SMOOTH}},
     OOR_LOOP, OOR_LOOP, 0, 0.0f, 0.0f},
    {"linear keys keep zero tangents", LINEAR_0_10, OOR_CONSTANT, OOR_CONSTANT, 1, 0.0f, 0.0f},
};

TEST(Tangents, FollowTheStartEndAndSmoothRules)
{
    for (const TangentCaseC& c : TANGENT_CASES) {
        TrackPtr track(make_track(TK_FLOAT, c.m_rKeys, c.m_iStart, c.m_iEnd));
        ValueKeyC* key = as_value_key(track->get_key(c.m_iKey));
        // Many rows expect 0, so the outputs start at -99 to tell a tangent that was written as 0
        // from one that was not written.
        float in = -99, out = -99;
        key->get_in_tangent(&in);
        key->get_out_tangent(&out);
        EXPECT_NEAR(in, c.m_fIn, 1e-5f) << c.m_pName;
        EXPECT_NEAR(out, c.m_fOut, 1e-5f) << c.m_pName;
    }
}

// Covers the two cases in which update_tangents has nothing to compute: a track with a single key,
// which has no segment, and a file track, whose keys have no tangents.
TEST(Tangents, FileTracksAndSingleKeysAreLeftAlone)
{
    TrackPtr track(make_track(TK_FLOAT, {{0, {4}, KF_SMOOTH}}));
    auto* key = as_value_key(track->get_key(0));
    // A marker no tangent rule would yield here; if update_tangents recomputed the lone key, the 7
    // would be lost.
    const float seven = 7.0f;
    key->set_out_tangent(&seven);
    track->update_tangents();
    float out = 0;
    key->get_out_tangent(&out);
    EXPECT_EQ(out, 7.0f);

    RecorderC recorder;
    TrackPtr files(new AnimTrackC(TK_FILE));
    files->add_key(0);
    files->add_key(10);
    // Attached only after both keys are added, so that whatever turns up in the restore list can
    // come only from the update_tangents call below.
    files->set_undo(&recorder);
    files->update_tangents();
    EXPECT_TRUE(recorder.m_rRestore.empty()) << "a file track records nothing";
    files->set_undo(nullptr);
}

// ------------------------------------------------------------ file evaluation

struct FileCaseC {
    const char* m_pName;
    int32_t m_iStart;
    int32_t m_iEnd;
    int32_t m_iTime;
    int m_iFile; // 0 none, 1 A, 2 B
    int32_t m_iFileTime;
};

// The offset is added before the scale is applied: (20 - 10 + 5) * 2 = 30. Scaling first and then
// adding the offset would give 25.
TEST(FileEvaluation, OneKeyMapsTimeWithOffsetAndScale)
{
    FileHandleC handle;
    TrackPtr track(new AnimTrackC(TK_FILE));
    auto* key = as_file_key(track->add_key(10));
    key->set_file(&handle);
    key->set_time_offset(5);
    key->set_time_scale(2.0f);
    FileHandleC* file = nullptr;
    int32_t fileTime = 0;
    track->get_file(&file, &fileTime, 20);
    EXPECT_EQ(file, &handle);
    EXPECT_EQ(fileTime, 30);
}

TEST(FileEvaluation, NoKeyGivesNoFile)
{
    TrackPtr track(new AnimTrackC(TK_FILE));
    // Both outputs start with values that are not the expected ones, so the test shows that a
    // track without keys clears them rather than leaving the caller's old file and time.
    FileHandleC marker;
    FileHandleC* file = &marker;
    int32_t fileTime = 12;
    track->get_file(&file, &fileTime, 20);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(fileTime, 0);
}

// The key in effect is the last one at or before the time, without blending. Under constant the
// time is used as it is, so 180 on key B gives (180 - 100 + 10) * 0.5 = 45. Under repeat it is
// wrapped before the key is chosen, so -20 becomes 80 and key A gives 80.
TEST(FileEvaluation, StepsAndWrapsLikeTheNumericTrack)
{
    // Key A at 0 (offset 0, scale 1), key B at 100 (offset 10, scale 0.5).
    const FileCaseC cases[] = {
        {"inside takes the earlier key", OOR_CONSTANT, OOR_CONSTANT, 50, 1, 50},
        {"at the last key", OOR_CONSTANT, OOR_CONSTANT, 100, 2, 5},
        {"constant after: unwrapped time", OOR_CONSTANT, OOR_CONSTANT, 180, 2, 45},
        {"constant before: unwrapped time", OOR_CONSTANT, OOR_CONSTANT, -20, 1, -20},
        {"repeat after: wrapped time", OOR_CONSTANT, OOR_REPEAT, 150, 1, 50},
        {"repeat at the last key: first key", OOR_CONSTANT, OOR_REPEAT, 100, 1, 0},
        {"repeat before: wrapped time", OOR_REPEAT, OOR_CONSTANT, -20, 1, 80},
        {"loop before one span: last key", OOR_LOOP, OOR_CONSTANT, -100, 2, 5},
    };
    // The keys store these addresses and the checks compare them, so the handles are declared
    // outside the loop and outlive each track built in it.
    FileHandleC a, b;
    for (const FileCaseC& c : cases) {
        TrackPtr track(new AnimTrackC(TK_FILE));
        auto* ka = as_file_key(track->add_key(0));
        ka->set_file(&a);
        auto* kb = as_file_key(track->add_key(100));
        kb->set_file(&b);
        kb->set_time_offset(10);
        kb->set_time_scale(0.5f);
        track->set_start_behaviour(c.m_iStart);
        track->set_end_behaviour(c.m_iEnd);
        FileHandleC* file = nullptr;
        // No row expects -1, so a time left unwritten cannot pass.
        int32_t fileTime = -1;
        track->get_file(&file, &fileTime, c.m_iTime);
        EXPECT_EQ(file, c.m_iFile == 1 ? &a : c.m_iFile == 2 ? &b : nullptr) << c.m_pName;
        EXPECT_EQ(fileTime, c.m_iFileTime) << c.m_pName;
    }
}

// 0.3f is slightly above 0.3, so the exact product at -10 is slightly below -3. Truncation gives
// -3, while rounding that product down would give -4 and make times before and after the key
// behave differently.
TEST(FileEvaluation, FileTimeTruncatesTowardZero)
{
    TrackPtr track(new AnimTrackC(TK_FILE));
    as_file_key(track->add_key(0))->set_time_scale(0.3f);
    FileHandleC* file = nullptr;
    int32_t fileTime = 0;
    track->get_file(&file, &fileTime, 10);
    EXPECT_EQ(fileTime, 3);
    track->get_file(&file, &fileTime, -10);
    EXPECT_EQ(fileTime, -3);
}

// ------------------------------------------------------------ keys of a track

TEST(TrackKeys, AddKeyTakesTheCurrentValueAndTheTypesFlags)
{
    struct RowC {
        int32_t m_iType;
        int32_t m_iFlags;
    };
    // Integer tracks start their keys as hold, since a whole number is stepped and not blended;
    // the other numeric types start smooth, and file keys carry KF_FILE.
    for (const RowC& row : {RowC{TK_INTEGER, KF_HOLD}, RowC{TK_FLOAT, KF_SMOOTH}, RowC{TK_VECTOR2, KF_SMOOTH},
                            RowC{TK_VECTOR3, KF_SMOOTH}, RowC{TK_COLOR, KF_SMOOTH}, RowC{TK_FILE, KF_FILE}}) {
        TrackPtr track(new AnimTrackC(row.m_iType));
        AnimKeyC* key = track->add_key(30);
        EXPECT_EQ(key->get_time(), 30);
        EXPECT_EQ(key->get_flags(), row.m_iFlags) << "type " << row.m_iType;
        EXPECT_EQ(key->kind(), row.m_iType == TK_FILE ? KEY_KIND_FILE : KEY_KIND_VALUE);
    }

    TrackPtr track(make_track(TK_FLOAT, LINEAR_0_10));
    // The new key takes the track's value at its time, 40 / 10 = 4, so inserting it keeps the
    // value there. The returned pointer remains the track's own: the key has been sorted to index
    // 1 and the test must not release it.
    auto* key = as_value_key(track->add_key(40));
    EXPECT_FLOAT_EQ(key->values()[0], 4.0f);
    EXPECT_EQ(track->get_key(1), key) << "sorted in";
}

TEST(TrackKeys, IntegerKeysHoldBetweenKeys)
{
    TrackPtr track(new AnimTrackC(TK_INTEGER));
    const float one = 1.0f, five = 5.0f;
    as_value_key(track->add_key(0))->set_value(&one);
    as_value_key(track->add_key(100))->set_value(&five);
    // add_key refreshes the tangents itself, but the values were set after it had run, so the
    // refresh is repeated for the final values.
    track->update_tangents();
    // 99 is the last tick still held at the first key's value; the step to 5 comes exactly at 100.
    for (int32_t t : {0, 1, 50, 99}) {
        int32_t v = 0;
        track->get_int(&v, t);
        EXPECT_EQ(v, 1) << t;
    }
    int32_t v = 0;
    track->get_int(&v, 100);
    EXPECT_EQ(v, 5);
}

// A new file key carries on with the file and scale of the key in effect, but its offset starts at
// 0. With no key to copy from, it gets no file and scale 1.
TEST(TrackKeys, AddKeyOnAFileTrackCopiesFileAndScaleOfTheKeyInEffect)
{
    FileHandleC a, b;
    TrackPtr track(new AnimTrackC(TK_FILE));
    FileRefKeyC* empty = as_file_key(track->add_key(50));
    EXPECT_EQ(empty->get_file(), nullptr);
    EXPECT_EQ(empty->get_time_scale(), 1.0f);
    empty->set_file(&a);
    empty->set_time_scale(2.0f);
    // Set to something other than 0 so that an offset wrongly copied to the later keys would show.
    empty->set_time_offset(7);
    FileRefKeyC* last = as_file_key(track->add_key(150));
    last->set_file(&b);
    last->set_time_scale(3.0f);

    // Before the first, between, after the last: no wrapping.
    track->set_end_behaviour(OOR_REPEAT);
    // Each pass adds a key that the next pass can see. Once a key at 0 exists, time 400 under
    // repeat would wrap by the span of 150 to 100 and find file a; getting b shows that add_key
    // looks at the unwrapped time.
    for (auto [time, file, scale] : {std::tuple{0, &a, 2.0f}, std::tuple{100, &a, 2.0f}, std::tuple{400, &b, 3.0f}}) {
        FileRefKeyC* key = as_file_key(track->add_key(time));
        EXPECT_EQ(key->get_file(), file) << time;
        EXPECT_EQ(key->get_time_scale(), scale) << time;
        EXPECT_EQ(key->get_time_offset(), 0) << time;
    }
}

TEST(TrackKeys, FindKeyReturnsTheFirstOfEqualTimes)
{
    TrackPtr track(make_track(TK_FLOAT, {{10, {1}}, {20, {2}}, {30, {3}}}));
    // set_time does not reorder the track. Moving the middle key to 10 keeps the list in order
    // while creating two equal times, and it leaves no key at 20, so that search must return null.
    track->get_key(1)->set_time(10);
    EXPECT_EQ(track->find_key(10), track->get_key(0));
    EXPECT_EQ(track->find_key(30), track->get_key(2));
    EXPECT_EQ(track->find_key(20), nullptr);
}

TEST(TrackKeys, SortOrdersByTime)
{
    TrackPtr track(make_track(TK_FLOAT, {{10, {1}}, {20, {2}}, {30, {3}}}));
    // Leaves the keys as 40, 20, 30, because a changed time moves nothing by itself. Code that
    // edits times has to call sort_keys before it relies on the first or last time.
    track->get_key(0)->set_time(40);
    track->sort_keys();
    EXPECT_EQ(track->get_first_time(), 20);
    EXPECT_EQ(track->get_last_time(), 40);
    EXPECT_EQ(as_value_key(track->get_key(2))->values()[0], 1.0f);
}

// An empty track reports 0 for both ends, the same as a track whose key lies at 0, so a caller who
// needs to tell them apart must check the key count. An index outside the list gives null on
// either side.
TEST(TrackKeys, IndexAndTimeQueriesOnTheEdges)
{
    TrackPtr track(new AnimTrackC(TK_FLOAT));
    EXPECT_EQ(track->get_first_time(), 0);
    EXPECT_EQ(track->get_last_time(), 0);
    EXPECT_EQ(track->get_key(0), nullptr);
    track->add_key(-5);
    EXPECT_EQ(track->get_key(-1), nullptr);
    EXPECT_EQ(track->get_key(1), nullptr);
    EXPECT_NE(track->get_key(0), nullptr);
    EXPECT_EQ(track->get_first_time(), -5);
}

TEST(TrackKeys, KeyTypeSetsTheChannelCount)
{
    struct RowC {
        int32_t m_iType;
        int32_t m_iChannels;
    };
    TrackPtr track(new AnimTrackC(TK_COLOR));
    // A single track goes through all the rows, so each change starts from the state the row
    // before it left. The unknown code 42 expects 3 channels and follows the TK_VECTOR3 row, which
    // also has 3; keep these two together when adding rows.
    for (const RowC& row : {RowC{TK_INTEGER, 1}, RowC{TK_VECTOR3, 3}, RowC{42, 3}, RowC{TK_FILE, 0},
                            RowC{TK_VECTOR2, 2}, RowC{TK_NONE, 0}}) {
        track->set_key_type(row.m_iType);
        EXPECT_EQ(track->get_key_type(), row.m_iType);
        EXPECT_EQ(track->get_channel_count(), row.m_iChannels) << row.m_iType;
    }
    // create() hands a new track to the caller, so it is wrapped at once to be released. It has no
    // key type and constant behaviour at both ends.
    TrackPtr created(track->create());
    EXPECT_EQ(created->get_key_type(), TK_NONE);
    EXPECT_EQ(created->get_start_behaviour(), OOR_CONSTANT);
    EXPECT_EQ(created->get_end_behaviour(), OOR_CONSTANT);
}

TEST(TrackKeys, RemoveKeyHandsTheKeyToTheRecorderOrReleasesIt)
{
    TrackPtr track(make_track(TK_FLOAT, {{10, {1}}, {20, {2}}, {30, {3}}}));
    {
        RecorderC recorder;
        // Fetched before the removal, since afterwards the track no longer lists the key and only
        // the recorder can be asked for it.
        AnimKeyC* key = track->get_key(1);
        track->set_undo(&recorder);
        track->remove_key(1);
        // The recorder dies at the end of this block while the track lives on, so the track has to
        // let go of it first; the later removals would otherwise reach a destroyed object.
        track->set_undo(nullptr);
        ASSERT_EQ(recorder.m_rDiscardable.size(), 1u);
        EXPECT_EQ(recorder.m_rDiscardable[0].first, key);
        EXPECT_EQ(recorder.m_rDiscardable[0].second, UNDO_REMOVED);
    }
    // Indexes past the end or below zero are ignored, so the count stays at 2.
    track->remove_key(5);
    track->remove_key(-1);
    EXPECT_EQ(track->get_key_count(), 2);
    // Without a recorder the track releases the key (the leak checker of the
    // sanitizer build sees it otherwise).
    track->remove_key(0);
    EXPECT_EQ(track->get_key_count(), 1);
    EXPECT_EQ(track->get_first_time(), 30);
}

// Adding one key reports two kinds of event: the new key itself as UNDO_ADDED, and a restore copy
// of each of the three keys, because their tangents are recomputed once the key is in.
TEST(TrackKeys, RecorderSeesAddedKeysAndEditedKeys)
{
    TrackPtr track(make_track(TK_FLOAT, {{10, {1}}, {20, {2}}}));
    RecorderC recorder;
    track->set_undo(&recorder);
    AnimKeyC* key = track->add_key(30);
    ASSERT_EQ(recorder.m_rDiscardable.size(), 1u);
    EXPECT_EQ(recorder.m_rDiscardable[0].first, key);
    EXPECT_EQ(recorder.m_rDiscardable[0].second, UNDO_ADDED);
    // update_tangents (inside add_key) attaches the recorder to each key.
    ASSERT_EQ(recorder.m_rRestore.size(), 3u);
    // A restore copy is of use only if it knows which key to write back to, so each one must name
    // its live object.
    for (EditableBlockC* copy : recorder.m_rRestore)
        EXPECT_NE(copy->get_live_object(), nullptr);
    for (int32_t i = 0; i < track->get_key_count(); ++i)
        EXPECT_EQ(track->get_key(i)->get_undo(), nullptr) << "each key gets its previous recorder back";
    // The track was declared first and so is destroyed after the recorder; without this it would
    // still point to the dead recorder while being released.
    track->set_undo(nullptr);
}

TEST(TrackCopies, CopyClonesKeysAndRestoreSharesThem)
{
    TrackPtr source(make_track(TK_VECTOR2, {{0, {1, 2}, KF_SMOOTH, 0.1f, 0.2f, 0.3f}, {50, {3, 4}, KF_HOLD}},
                               OOR_LOOP, OOR_REPEAT));
    // duplicate() clones the keys as well as the settings, so the copy is owned and released
    // separately from its source.
    TrackPtr copy(static_cast<AnimTrackC*>(source->duplicate()));
    ASSERT_EQ(copy->get_key_count(), 2);
    EXPECT_NE(copy->get_key(0), source->get_key(0));
    EXPECT_EQ(copy->get_key_type(), TK_VECTOR2);
    EXPECT_EQ(copy->get_channel_count(), 2);
    EXPECT_EQ(copy->get_start_behaviour(), OOR_LOOP);
    EXPECT_EQ(copy->get_end_behaviour(), OOR_REPEAT);
    auto* k0 = as_value_key(copy->get_key(0));
    EXPECT_EQ(k0->get_flags(), KF_SMOOTH);
    EXPECT_EQ(k0->get_ease_in(), 0.1f);
    EXPECT_EQ(k0->get_ease_out(), 0.2f);
    EXPECT_EQ(k0->get_tension(), 0.3f);
    // Samples before the range, inside it and after it, so both out-of-range behaviours are
    // compared too. The values are compared exactly, because identical keys and tangents must go
    // through identical arithmetic.
    for (int32_t t : {-20, 10, 25, 60}) {
        float a[2], b[2];
        source->get_values(a, t);
        copy->get_values(b, t);
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], b[1]);
    }

    // Copying again replaces the keys instead of appending.
    copy->copy(source.get());
    EXPECT_EQ(copy->get_key_count(), 2);

    // An undo copy shares the keys and releases none of them.
    auto* undo = static_cast<AnimTrackC*>(source->make_undo_copy());
    EXPECT_EQ(undo->get_live_object(), source.get());
    EXPECT_EQ(undo->get_key(1), source->get_key(1));
    // If the undo copy released the keys it shares, the next line would read a freed key.
    undo->release();
    EXPECT_EQ(as_value_key(source->get_key(1))->values()[1], 4.0f);
}

// ------------------------------------------------------------ key records

TEST(KeyRecords, ValueKeyWritesItsPayload)
{
    ValueKeyC key(2);
    const float values[2] = {1.5f, -2.0f};
    key.set_value(values);
    key.set_time(300);
    // The transient bit is set here but is missing from the expected flags byte, 0x06, because
    // saving masks it out.
    key.set_flags(KF_TRANSIENT | KF_LINEAR | KF_SMOOTH);
    key.set_ease_in(0.25f);
    key.set_ease_out(0.5f);
    key.set_tension(-1.0f);
    key.set_continuity(0.75f);
    key.set_bias(2.0f);
    const std::vector<uint8_t> bytes = save_document([&](ChunkWriterC* w) { return key.save(w); });
    PayloadC expected;
    // The order on disk is record version, channel count, values, time, flags, ease in, ease out,
    // tension, continuity and bias. Tangents are not part of the record. Changing this order
    // breaks stored documents, so the bytes are spelled out here instead of being read back
    // through load.
    expected.u8(2).u8(2).f32(1.5f).f32(-2.0f).i32(300).u8(0x06).f32(0.25f).f32(0.5f).f32(-1.0f).f32(0.75f).f32(2.0f);
    // Skips the 14 + 12 = 26 bytes that come ahead of the key's payload; the other record tests
    // use the sum directly.
    const std::vector<uint8_t> payload(bytes.begin() + 14 + 12, bytes.end());
    EXPECT_EQ(payload, expected.bytes());
}

TEST(KeyRecords, FileKeyWritesItsPayloadWithTheHandleId)
{
    FileHandleC handle;
    handle.set_id(4);
    // The key is saved with a file and without one. The record holds the handle's id, not the
    // pointer, and -1 stands for no file.
    for (FileHandleC* file : {&handle, static_cast<FileHandleC*>(nullptr)}) {
        FileRefKeyC key;
        key.set_time(-8);
        key.set_time_offset(12);
        key.set_time_scale(0.5f);
        key.set_file(file);
        const std::vector<uint8_t> bytes = save_document([&](ChunkWriterC* w) { return key.save(w); });
        PayloadC expected;
        expected.u8(2).i32(-8).u8(KF_FILE).i32(12).f32(0.5f).i32(file ? 4 : -1);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 26, bytes.end()), expected.bytes());
    }
}

TEST(KeyRecords, BaseKeyReadsBothRecordVersions)
{
    struct RowC {
        const char* m_pName;
        PayloadC m_rPayload;
        int32_t m_iTime;
        int32_t m_iFlags;
    };
    // The version 1 record has one byte and two 32-bit words ahead of the time, so load must step
    // over 111 and 222 to reach 77. The version 3 record is newer than load understands: it still
    // returns CHUNK_OK but leaves time and flags at 0.
    const RowC rows[] = {
        {"version 1 skips its words", PayloadC().u8(1).u8(2).i32(111).i32(222).i32(77).u8(0x0C), 77, 0x0C},
        {"version 2", PayloadC().u8(2).i32(-40).u8(0x04), -40, 0x04},
        {"version 3 keeps the defaults", PayloadC().u8(3).i32(-40).u8(0x04), 0, 0},
    };
    for (const RowC& row : rows) {
        const auto bytes = raw_document({{0x10, 1, row.m_rPayload.bytes()}});
        MemoryChunkReaderC reader(nullptr);
        AnimKeyC key;
        // load expects the reader to be inside the key's chunk already, so next_chunk has to come
        // first.
        const int32_t status = load_document(reader, bytes, [&](ChunkReaderC* r) {
            EXPECT_EQ(r->next_chunk(), CHUNK_OK);
            return key.load(r);
        });
        EXPECT_EQ(status, CHUNK_OK) << row.m_pName;
        EXPECT_EQ(key.get_time(), row.m_iTime) << row.m_pName;
        EXPECT_EQ(key.get_flags(), row.m_iFlags) << row.m_pName;
    }

    AnimKeyC key;
    key.set_time(9);
    // All four low bits are set, and the record comes back as 0x0E: only the lowest bit is dropped
    // on saving.
    key.set_flags(0x0F);
    const auto saved = save_document([&](ChunkWriterC* w) { return key.save(w); });
    EXPECT_EQ(std::vector<uint8_t>(saved.begin() + 26, saved.end()), PayloadC().u8(2).i32(9).u8(0x0E).bytes());
}

TEST(KeyRecords, CopyIsOneOperationPerClass)
{
    ValueKeyC source(3);
    const float values[3] = {1, 2, 3}, in[3] = {4, 5, 6}, out[3] = {7, 8, 9};
    source.set_value(values);
    source.set_in_tangent(in);
    source.set_out_tangent(out);
    source.set_time(5);
    source.set_bias(0.5f);
    // Built with one channel on purpose, so that restoring from a three-channel key has to resize
    // its arrays before copying. Restoring carries the tangents over too, unlike saving.
    ValueKeyC target(1);
    target.restore(&source);
    ASSERT_EQ(target.channels(), 3) << "the array takes the other's size";
    float got[3];
    target.get_out_tangent(got);
    EXPECT_EQ(got[2], 9.0f);
    target.get_in_tangent(got);
    EXPECT_EQ(got[0], 4.0f);
    EXPECT_EQ(target.get_time(), 5);
    EXPECT_EQ(target.get_bias(), 0.5f);

    FileHandleC handle;
    FileRefKeyC file;
    file.set_file(&handle);
    file.set_time_offset(3);
    file.set_time_scale(4.0f);
    file.set_time(6);
    // The duplicate is a separate key that refers to the same handle, and the caller owns it,
    // hence the release at the end.
    auto* copy = static_cast<FileRefKeyC*>(file.duplicate());
    EXPECT_EQ(copy->get_file(), &handle);
    EXPECT_EQ(copy->get_time_offset(), 3);
    EXPECT_EQ(copy->get_time_scale(), 4.0f);
    EXPECT_EQ(copy->get_time(), 6);
    EXPECT_EQ(copy->get_flags(), KF_FILE);
    // A key of another class copies nothing.
    copy->copy(&source);
    EXPECT_EQ(copy->get_time(), 6);
    copy->release();
}

TEST(KeyRecords, KeyFlagOperations)
{
    AnimKeyC key;
    key.set_flags(KF_LINEAR);
    key.add_flags(KF_HOLD);
    EXPECT_EQ(key.get_flags(), KF_LINEAR | KF_HOLD);
    key.del_flags(KF_LINEAR);
    EXPECT_EQ(key.get_flags(), KF_HOLD);
    // Toggling flips each bit on its own: hold was set and goes off, smooth was clear and comes
    // on.
    key.toggle_flags(KF_HOLD | KF_SMOOTH);
    EXPECT_EQ(key.get_flags(), KF_SMOOTH);
    EXPECT_EQ(ValueKeyC(1).get_flags(), KF_LINEAR);
}

// ------------------------------------------------------------ stored form of a track

PayloadC value_key_payload(int32_t time, const std::vector<float>& values, uint8_t flags = KF_LINEAR,
                           uint8_t version = 2)
{
    PayloadC p;
    // The count byte comes from the list's size, so a test can make a key that does not fit its
    // track just by passing more or fewer values. The version can be raised to produce a record
    // that load does not understand.
    p.u8(version).u8(uint8_t(values.size()));
    for (float v : values)
        p.f32(v);
    // The five zeros are ease in, ease out, tension, continuity and bias, in the order ValueKeyC
    // writes them.
    p.i32(time).u8(flags).f32(0).f32(0).f32(0).f32(0).f32(0);
    return p;
}

PayloadC header_payload(uint8_t channels, uint8_t type, uint8_t start = OOR_CONSTANT, uint8_t end = OOR_CONSTANT)
{
    // Channel count and type are separate arguments so that tests can write headers in which the
    // two contradict each other.
    return PayloadC().u8(channels).u8(type).u8(start).u8(end);
}

TEST(TrackStoredForm, SaveLoadRoundTripIsByteStable)
{
    TrackPtr source(make_track(TK_VECTOR2,
                               {{0, {1, 2}, KF_SMOOTH | KF_TRANSIENT, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f},
                                {40, {3, -4}, KF_LINEAR},
                                {90, {5, 6}, KF_SMOOTH},
                                {120, {-7, 8}, KF_HOLD}},
                               OOR_REPEAT, OOR_LOOP));
    // Saving writes the header chunk first and then one chunk per key in track order, which the id
    // list below checks.
    const auto bytes = save_document([&](ChunkWriterC* w) { return source->save(w); });
    EXPECT_EQ(wrapper_chunk_ids(bytes), (std::vector<uint32_t>{0x1000, 0x2000, 0x2000, 0x2000, 0x2000}));

    MemoryChunkReaderC reader(nullptr);
    TrackPtr loaded(new AnimTrackC(TK_NONE));
    EXPECT_TRUE(chunk_ok(load_document(reader, bytes, [&](ChunkReaderC* r) { return loaded->load(r); })));
    EXPECT_EQ(reader.get_error_message_count(), 0u);
    EXPECT_EQ(loaded->get_key_type(), TK_VECTOR2);
    EXPECT_EQ(loaded->get_channel_count(), 2);
    EXPECT_EQ(loaded->get_start_behaviour(), OOR_REPEAT);
    EXPECT_EQ(loaded->get_end_behaviour(), OOR_LOOP);
    EXPECT_EQ(loaded->get_key(0)->get_flags(), KF_SMOOTH) << "the transient bit is not stored";
    // Tangents are not stored: load recomputes them, so evaluation agrees.
    for (int32_t t : {-30, 0, 20, 41, 70, 100, 119, 200}) {
        float a[2], b[2];
        source->get_values(a, t);
        loaded->get_values(b, t);
        EXPECT_EQ(a[0], b[0]) << t;
        EXPECT_EQ(a[1], b[1]) << t;
    }
    // The second save must match the first byte for byte. The transient bit in the source does not
    // disturb this, because it was already dropped the first time.
    const auto again = save_document([&](ChunkWriterC* w) { return loaded->save(w); });
    EXPECT_EQ(again, bytes);
}

TEST(TrackStoredForm, FileTrackRoundTripRecordsHandlePatches)
{
    FileHandleC handle;
    handle.set_id(3);
    TrackPtr source(new AnimTrackC(TK_FILE));
    as_file_key(source->add_key(10))->set_file(&handle);
    as_file_key(source->add_key(20))->set_file(nullptr);
    const auto bytes = save_document([&](ChunkWriterC* w) { return source->save(w); });
    EXPECT_EQ(wrapper_chunk_ids(bytes), (std::vector<uint32_t>{0x1000, 0x3000, 0x3000}));

    MemoryChunkReaderC reader(nullptr);
    TrackPtr loaded(new AnimTrackC(TK_FILE));
    EXPECT_TRUE(chunk_ok(load_document(reader, bytes, [&](ChunkReaderC* r) { return loaded->load(r); })));
    ASSERT_EQ(reader.get_file_patch_count(), 1u) << "only the key with a file asks for a patch";
    // Loading cannot produce a handle, only the stored id, 3. The reader records where the key
    // keeps its file pointer, and whoever runs the load fills it in afterwards, as the next line
    // does.
    EXPECT_EQ(reader.get_file_patch_index(0), 3u);
    *reader.get_file_patch_pointer(0) = &handle;
    EXPECT_EQ(as_file_key(loaded->get_key(0))->get_file(), &handle);
    EXPECT_EQ(as_file_key(loaded->get_key(1))->get_file(), nullptr);
    // Matches only because the pointer was filled in first; a key still without a file would be
    // written with -1 in place of 3.
    EXPECT_EQ(save_document([&](ChunkWriterC* w) { return loaded->save(w); }), bytes);
}

TEST(TrackStoredForm, KeysWhoseFlagsDisagreeWithTheirKindSaveAsTheyLoaded)
{
    // A value key carrying the file flag, and a file key without it: each is
    // written back under its own chunk id, so the saved track loads again.
    struct RowC {
        const char* m_pName;
        int32_t m_iType;
        uint32_t m_ui32KeyChunk;
        PayloadC m_rKey;
    };
    const RowC rows[] = {
        {"value key with KF_FILE", TK_FLOAT, 0x2000, value_key_payload(30, {2.5f}, KF_FILE | KF_LINEAR)},
        {"file key without KF_FILE", TK_FILE, 0x3000, PayloadC().u8(2).i32(30).u8(KF_HOLD).i32(4).f32(2).i32(-1)},
    };
    for (const RowC& row : rows) {
        const auto bytes = raw_document({
            {0x1000, 1, header_payload(row.m_iType == TK_FILE ? 0 : 1, uint8_t(row.m_iType)).bytes()},
            {row.m_ui32KeyChunk, 1, row.m_rKey.bytes()},
        });
        MemoryChunkReaderC reader(nullptr);
        TrackPtr loaded(new AnimTrackC(row.m_iType));
        ASSERT_EQ(load_document(reader, bytes, [&](ChunkReaderC* r) { return loaded->load(r); }), CHUNK_OK)
            << row.m_pName;
        const auto saved = save_document([&](ChunkWriterC* w) { return loaded->save(w); });
        EXPECT_EQ(wrapper_chunk_ids(saved), (std::vector<uint32_t>{0x1000, row.m_ui32KeyChunk})) << row.m_pName;
        // The second load uses a new reader and a new track. Had the chunk id been chosen from the
        // flags instead of the key's class, the saved key would have the wrong kind for its track
        // and be refused here.
        MemoryChunkReaderC again(nullptr);
        TrackPtr reloaded(new AnimTrackC(row.m_iType));
        EXPECT_EQ(load_document(again, saved, [&](ChunkReaderC* r) { return reloaded->load(r); }), CHUNK_OK)
            << row.m_pName;
        EXPECT_EQ(reloaded->get_key(0)->get_flags(), loaded->get_key(0)->get_flags()) << row.m_pName;
    }
}

TEST(TrackStoredForm, LoadSortsSkipsAndKeepsDefaultsOfUnreadRecords)
{
    // The refused chunk comes last, so the chunks before it have to be accepted or skipped without
    // an error for the load to reach it; the single message shows that they were.
    const auto bytes = raw_document({
        {0x1000, 1, header_payload(1, TK_FLOAT).bytes()},
        {0x2000, 1, value_key_payload(50, {5}).bytes()},
        {0x2000, 2, value_key_payload(60, {6}).bytes()},         // other version: skipped
        {0x4000, 1, value_key_payload(70, {7}).bytes()},         // other id: skipped
        {0x2000, 1, value_key_payload(10, {1}, 0x08, 3).bytes()}, // newer record: defaults
        {0x3000, 1, PayloadC().u8(1).i32(5).bytes()},            // would be a file key...
    });
    MemoryChunkReaderC reader(nullptr);
    TrackPtr track(new AnimTrackC(TK_FLOAT));
    const int32_t status = load_document(reader, bytes, [&](ChunkReaderC* r) { return track->load(r); });
    // ...which a numeric track refuses.
    EXPECT_EQ(status, CHUNK_ERR_FORMAT);
    EXPECT_EQ(error_messages(reader), std::vector<std::string>{"Load Track: file key in a numeric track."});

    // The same chunks without the refused one, so the load succeeds and the keys that were kept
    // can be counted: of the four key chunks, those at 60 and 70 are skipped, which leaves two.
    const auto clean = raw_document({
        {0x1000, 1, header_payload(1, TK_FLOAT).bytes()},
        {0x2000, 1, value_key_payload(50, {5}).bytes()},
        {0x2000, 2, value_key_payload(60, {6}).bytes()},
        {0x4000, 1, value_key_payload(70, {7}).bytes()},
        {0x2000, 1, value_key_payload(10, {1}, 0x08, 3).bytes()},
    });
    MemoryChunkReaderC cleanReader(nullptr);
    TrackPtr loaded(new AnimTrackC(TK_FLOAT));
    EXPECT_EQ(load_document(cleanReader, clean, [&](ChunkReaderC* r) { return loaded->load(r); }), CHUNK_OK);
    ASSERT_EQ(loaded->get_key_count(), 2);
    EXPECT_EQ(loaded->get_key(0)->get_time(), 0) << "the newer record left its key at the defaults, sorted first";
    // The unread record stored 0x08, so KF_LINEAR here is the default of a new value key and shows
    // that none of the record was applied.
    EXPECT_EQ(loaded->get_key(0)->get_flags(), KF_LINEAR);
    EXPECT_EQ(loaded->get_key(1)->get_time(), 50);
}

TEST(TrackStoredForm, ShortKeyRecordEndsTheLoadWithTheReadStatus)
{
    // The key announces one channel but has a single byte where a four-byte float should follow,
    // so the read runs out of data in the middle of a value.
    const auto bytes = raw_document({
        {0x1000, 1, header_payload(1, TK_FLOAT).bytes()},
        {0x2000, 1, PayloadC().u8(2).u8(1).u8(0).bytes()},
    });
    MemoryChunkReaderC reader(nullptr);
    TrackPtr track(new AnimTrackC(TK_FLOAT));
    // The reader's own status is passed on unchanged, which lets a caller tell truncated data from
    // the CHUNK_ERR_FORMAT of a record that was read but refused. The half-read key is not added
    // to the track.
    EXPECT_EQ(load_document(reader, bytes, [&](ChunkReaderC* r) { return track->load(r); }), CHUNK_ERR_READ);
    EXPECT_EQ(track->get_key_count(), 0);
}

struct RejectCaseC {
    const char* m_pName;
    // The type the track is created with, which still counts while no header has been read, as in
    // the row whose key chunk comes first.
    int32_t m_iTrackType;
    std::vector<RawChunkC> m_rChunks;
    // Compared as the complete list of messages, so a second message or different wording fails
    // the row.
    const char* m_pMessage;
};

TEST(TrackStoredForm, ChannelCountsThatDoNotFitAreRejected)
{
    // The checks work in both directions: a key is measured against the header already read, and a
    // header that comes after keys is measured against those keys. Otherwise a key with one value
    // could end up in a two-channel track and be read past its end.
    const RejectCaseC cases[] = {
        {"header above four channels", TK_FLOAT, {{0x1000, 1, header_payload(7, TK_NONE).bytes()}},
         "Load Track: header has 7 channels, at most 4 are allowed."},
        {"header count not that of its type", TK_FLOAT, {{0x1000, 1, header_payload(1, TK_VECTOR2).bytes()}},
         "Load Track: key type 3 has 2 channels, header has 1."},
        {"key with more channels than the track",
         TK_VECTOR2,
         {{0x1000, 1, header_payload(2, TK_VECTOR2).bytes()},
          {0x2000, 1, value_key_payload(0, {1, 2, 3, 4, 5, 6, 7}).bytes()}},
         "Load Track: key has 7 channels, track has 2."},
        {"key with fewer channels than the track",
         TK_COLOR,
         {{0x1000, 1, header_payload(4, TK_COLOR).bytes()}, {0x2000, 1, value_key_payload(0, {1}).bytes()}},
         "Load Track: key has 1 channels, track has 4."},
        {"header after the keys changes the count",
         TK_FLOAT,
         {{0x2000, 1, value_key_payload(0, {1}).bytes()}, {0x1000, 1, header_payload(2, TK_VECTOR2).bytes()}},
         "Load Track: key has 1 channels, track has 2."},
        {"value key in a file track",
         TK_FILE,
         {{0x1000, 1, header_payload(0, TK_FILE).bytes()}, {0x2000, 1, value_key_payload(0, {}).bytes()}},
         "Load Track: value key in a file track."},
    };
    for (const RejectCaseC& c : cases) {
        MemoryChunkReaderC reader(nullptr);
        TrackPtr track(new AnimTrackC(c.m_iTrackType));
        const auto bytes = raw_document(c.m_rChunks);
        EXPECT_EQ(load_document(reader, bytes, [&](ChunkReaderC* r) { return track->load(r); }), CHUNK_ERR_FORMAT)
            << c.m_pName;
        EXPECT_EQ(error_messages(reader), std::vector<std::string>{c.m_pMessage}) << c.m_pName;
        float out[TRACK_MAX_CHANNELS];
        track->get_values(out, 0); // whatever was kept still evaluates within bounds
    }
}

TEST(TrackStoredForm, ChannelCountsOfOtherKeyTypesAreTakenAsStored)
{
    // Type 42 has no channel count of its own to check against, so the header's 3 is accepted, and
    // the keys still have to agree with it.
    const auto bytes = raw_document({
        {0x1000, 1, header_payload(3, 42).bytes()},
        {0x2000, 1, value_key_payload(0, {1, 2, 3}).bytes()},
        {0x2000, 1, value_key_payload(10, {3, 4, 5}).bytes()},
    });
    MemoryChunkReaderC reader(nullptr);
    TrackPtr track(new AnimTrackC(TK_FLOAT));
    EXPECT_EQ(load_document(reader, bytes, [&](ChunkReaderC* r) { return track->load(r); }), CHUNK_OK);
    EXPECT_EQ(track->get_key_type(), 42);
    EXPECT_EQ(track->get_channel_count(), 3);
    float v[3];
    // Time 5 is halfway between the keys, so the third channel is (3 + 5) / 2 = 4: a track of an
    // unknown type still interpolates.
    track->get_vector3(v, 5);
    EXPECT_FLOAT_EQ(v[2], 4.0f);
}

} // namespace
