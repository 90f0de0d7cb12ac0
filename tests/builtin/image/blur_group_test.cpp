// "Blur" group: copy counts, the copies' transforms, alphas and times, the
// generator, the parameter set and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "animation/anim_track.h"
#include "animation/param.h"
#include "builtin/image/blur_group.h"
#include "image_effect_support.h"

using namespace zxtest;

namespace {

// Drives a BlurGroupC through its public calls: the copy tests set parameters at time 0, call
// evaluate(), then read copies with get_frame() and compare them with values worked out by hand.
// The later tests inspect the parameters, the saved chunks, and the duplicate and undo copies. A
// parameter id is a sub-group's base plus an offset, and some tests write the sum as a plain
// number: 15 is BLUR_PARAM_MOVE_X + BLUR_SUB_FRAMES. EPS is an absolute tolerance, needed because
// values such as -50 + 100 / 3 have no exact float form.
constexpr float EPS = 1e-4f;

// What one get_frame() call gave back: its return value and the three outputs it may rewrite in
// place.
struct CopyC {
    bool m_bDrawn;
    Affine2C m_rB;
    ColorC m_rColor;
    int32_t m_i32Time;
};

// GoogleTest builds a new fixture for each test, so each starts from the group's default
// parameters. Several expected values rest on those defaults: 2 frames per sub-group, Move X from
// -50 to 50, a time step of 160 and an alpha step of 0.1.
class BlurTest : public ::testing::Test {
protected:
    BlurGroupC m_rBlur{nullptr, 0};

    // Writes at time 0, the time most tests evaluate at. Call evaluate() after the last setter and
    // before reading the frame count or a copy.
    void set_int(int32_t id, int32_t v) { param_as<IntParamC>(m_rBlur.get_param(id))->set_value(0, v); }
    void set_float(int32_t id, float v) { param_as<FloatParamC>(m_rBlur.get_param(id))->set_value(0, v); }

    // Copy k at time t with a fill colour of alpha 0.5.
    CopyC frame(int32_t k, int32_t t = 1000)
    {
        // The inputs are chosen so that a change shows: alpha 0.5 tells an untouched colour from
        // one reset to 1.0, and the time passed in is the base the Time sub-group shifts.
        CopyC c{false, {}, {1.0f, 1.0f, 1.0f, 0.5f}, t};
        c.m_bDrawn = m_rBlur.get_frame(k, &c.m_rB, &c.m_rColor, &c.m_i32Time);
        return c;
    }
    // Collects all copies in drawing order, so element 0 is the copy with the highest index, not
    // copy 0. A frame count of 0 gives an empty vector.
    std::vector<CopyC> frames(int32_t t, uint32_t seed)
    {
        m_rBlur.evaluate(t);
        // Seeding has to come before the first copy is read, since random step types draw from the
        // generator as each copy is computed.
        m_rBlur.seed_random(seed);
        std::vector<CopyC> out;
        // Counting down matters for random steps: the copies share one generator, so another order
        // would hand each copy different numbers.
        for (int32_t k = m_rBlur.get_frame_count() - 1; k >= 0; --k)
            out.push_back(frame(k, t));
        return out;
    }
};

// Rows 0 and 1 hold the linear part and row 2 the translation, so identity means unit axes and a
// zero row 2.
void expect_identity(const Affine2C& m)
{
    EXPECT_FLOAT_EQ(m.m_rRows[0].x, 1.0f);
    EXPECT_FLOAT_EQ(m.m_rRows[0].y, 0.0f);
    EXPECT_FLOAT_EQ(m.m_rRows[1].x, 0.0f);
    EXPECT_FLOAT_EQ(m.m_rRows[1].y, 1.0f);
    EXPECT_FLOAT_EQ(m.m_rRows[2].x, 0.0f);
    EXPECT_FLOAT_EQ(m.m_rRows[2].y, 0.0f);
}

} // namespace

// The generator is the runtime one stored documents were made with:
// seeded with 1 it starts 41, 18467, 6334, 26500, 19169.
TEST(BlurRandom, MatchesTheDocumentedSequence)
{
    BlurRandomC r;
    r.seed(1);
    const int32_t expected[] = {41, 18467, 6334, 26500, 19169};
    for (int32_t v : expected)
        EXPECT_EQ(r.next(), v);
    // The largest seed sets every state bit; results must still be 15-bit and non-negative,
    // because the time and alpha formulas divide by 32767.
    r.seed(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = r.next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

// Relies on the group being off by default. The alpha stays 0.5 here, unlike in the enabled case.
TEST_F(BlurTest, DisabledGivesOneUntouchedCopy)
{
    m_rBlur.evaluate(0);
    EXPECT_EQ(m_rBlur.get_frame_count(), 1);
    const CopyC c = frame(0);
    EXPECT_TRUE(c.m_bDrawn);
    expect_identity(c.m_rB);
    EXPECT_FLOAT_EQ(c.m_rColor.a, 0.5f);
    EXPECT_EQ(c.m_i32Time, 1000);
}

TEST_F(BlurTest, EnabledWithEverySubGroupOffGivesOneOpaqueCopy)
{
    set_int(BLUR_PARAM_ENABLED, 1);
    m_rBlur.evaluate(0);
    EXPECT_EQ(m_rBlur.get_frame_count(), 1);
    const CopyC c = frame(0);
    EXPECT_TRUE(c.m_bDrawn);
    expect_identity(c.m_rB);
    EXPECT_FLOAT_EQ(c.m_rColor.a, 1.0f); // the fill colour's own alpha is replaced
    EXPECT_EQ(c.m_i32Time, 1000);
}

// The rows reuse one group and parameters persist between them, so each row sets every value it
// depends on, including switching Move X back on after the row that turns it off.
TEST_F(BlurTest, FrameCountIsTheProductOfTheSubGroupsThatAreOn)
{
    struct RowC {
        int32_t m_i32TimeFrames, m_i32MoveFrames;
        bool m_bMoveOn;
        int32_t m_i32Expected;
    } rows[] = {
        {3, 4, true, 12},
        {3, 4, false, 3},   // an off sub-group counts once, whatever its frames say
        {3, 0, true, 0},    // on with 0 frames: no copy at all
        {3, -2, true, 0},   // a negative product gives 0
        {-3, -2, true, 6},  // two negatives make a positive product
        {65537, 1, true, 1} // frame counts are 16-bit numbers
    };
    for (const RowC& r : rows) {
        // For the last row, 65537 is 0x10001; its low 16 bits are 1, so the product is 1 x 1.
        set_int(BLUR_PARAM_ENABLED, 1);
        set_int(BLUR_PARAM_TIME, 1);
        set_int(BLUR_PARAM_TIME + BLUR_SUB_FRAMES, r.m_i32TimeFrames);
        set_int(BLUR_PARAM_MOVE_X, r.m_bMoveOn ? 1 : 0);
        set_int(BLUR_PARAM_MOVE_X + BLUR_SUB_FRAMES, r.m_i32MoveFrames);
        m_rBlur.evaluate(0);
        EXPECT_EQ(m_rBlur.get_frame_count(), r.m_i32Expected) << r.m_i32TimeFrames << " x " << r.m_i32MoveFrames;
    }
}

// With the default 2 frames, linear gives -50 + 100 * d / 2: copy 0 sits at -50 and copy 1 at 0.
// The end value 50 is not reached, because d stops at one less than the frame count. Alpha is 1 -
// 0.1 * d.
TEST_F(BlurTest, MoveXLinearSpreadsTheCopiesAndFadesThem)
{
    set_int(BLUR_PARAM_ENABLED, 1);
    set_int(BLUR_PARAM_MOVE_X, 1);
    set_int(BLUR_PARAM_MOVE_X + BLUR_SUB_STEP_TYPE, BLUR_STEP_LINEAR);
    set_int(BLUR_PARAM_MOVE_X + BLUR_SUB_ALPHA_TYPE, BLUR_STEP_LINEAR);
    const std::vector<CopyC> copies = frames(0, 1);
    ASSERT_EQ(copies.size(), 2u);
    // Drawing order: copy 1 first, copy 0 on top.
    EXPECT_NEAR(copies[0].m_rB.m_rRows[2].x, 0.0f, EPS);
    EXPECT_NEAR(copies[0].m_rColor.a, 0.9f, EPS);
    EXPECT_NEAR(copies[1].m_rB.m_rRows[2].x, -50.0f, EPS);
    EXPECT_NEAR(copies[1].m_rColor.a, 1.0f, EPS);
    for (const CopyC& c : copies) {
        EXPECT_TRUE(c.m_bDrawn);
        EXPECT_FLOAT_EQ(c.m_rB.m_rRows[2].y, 0.0f);
        EXPECT_FLOAT_EQ(c.m_rB.m_rRows[0].x, 1.0f);
    }
}

// The time of copy d is the given time minus 160 * d, so copy 2 gets 5000 - 320 = 4680. Copy 0
// keeps the given time.
TEST_F(BlurTest, TimeLinearMovesEachCopyOneStepBack)
{
    set_int(BLUR_PARAM_ENABLED, 1);
    set_int(BLUR_PARAM_TIME, 1);
    set_int(BLUR_PARAM_TIME + BLUR_SUB_FRAMES, 3);
    set_int(BLUR_PARAM_TIME + BLUR_SUB_TIME_STEP_TYPE, BLUR_STEP_LINEAR);
    m_rBlur.evaluate(0);
    ASSERT_EQ(m_rBlur.get_frame_count(), 3);
    EXPECT_EQ(frame(0, 5000).m_i32Time, 5000);
    EXPECT_EQ(frame(1, 5000).m_i32Time, 4840);
    EXPECT_EQ(frame(2, 5000).m_i32Time, 4680);
}

// Exponential progress is 2^d / 2^frames. With 2 frames that is 1/4 and 2/4 of the way from -30 to
// 30, hence -15 and 0 degrees.
TEST_F(BlurTest, RotationExponentialAngles)
{
    set_int(BLUR_PARAM_ENABLED, 1);
    set_int(BLUR_PARAM_ROTATION, 1);
    set_int(BLUR_PARAM_ROTATION + BLUR_SUB_STEP_TYPE, BLUR_STEP_EXPONENTIAL);
    m_rBlur.evaluate(0);
    ASSERT_EQ(m_rBlur.get_frame_count(), 2);
    // Row 0 of a rotation is (cos, sin), so atan2 of its y and x recovers the signed angle.
    // Converting to degrees magnifies rounding error about 57 times, which is why the checks use
    // 1e-3 instead of EPS.
    auto degrees = [](const Affine2C& b) {
        return std::atan2(b.m_rRows[0].y, b.m_rRows[0].x) * 180.0f / 3.14159265f;
    };
    const CopyC c0 = frame(0);
    const CopyC c1 = frame(1);
    EXPECT_NEAR(degrees(c0.m_rB), -15.0f, 1e-3f);
    EXPECT_NEAR(degrees(c1.m_rB), 0.0f, 1e-3f);
    // A rotation, not a shear: r1 = (-sin, cos).
    EXPECT_NEAR(c0.m_rB.m_rRows[1].x, -c0.m_rB.m_rRows[0].y, EPS);
    EXPECT_NEAR(c0.m_rB.m_rRows[1].y, c0.m_rB.m_rRows[0].x, EPS);
}

// Move X from -50 to 50 over N frames, digit d, by step type.
TEST_F(BlurTest, StepTypesGiveTheirValuesAndAlphas)
{
    // Position and fade use different scales. The value moves by the fraction (d/N)^p, or 2^d /
    // 2^N, while alpha loses 0.1 times the bare d^p or 2^d. Quadratic with N = 4 and d = 3 gives
    // -50 + 100 * 9/16 = 6.25, and alpha 1 - 0.1 * 9 = 0.1.
    struct RowC {
        int32_t m_i32Type;
        int32_t m_i32Frames;
        int32_t m_i32Copy;
        float m_fValue;
        float m_fAlpha; // alpha step 0.1 of the same type
    } rows[] = {
        {BLUR_STEP_LINEAR, 2, 1, 0.0f, 0.9f},
        {BLUR_STEP_LINEAR, 4, 3, 25.0f, 0.7f},
        {BLUR_STEP_QUADRATIC, 2, 1, -25.0f, 0.9f},
        {BLUR_STEP_QUADRATIC, 4, 3, 6.25f, 0.1f},
        {BLUR_STEP_KUBIC, 2, 1, -37.5f, 0.9f},
        {BLUR_STEP_KUBIC, 2, 0, -50.0f, 1.0f},
        {BLUR_STEP_EXPONENTIAL, 2, 0, -25.0f, 0.9f}, // 2^0 = 1: even copy 0 moves and fades
        {BLUR_STEP_EXPONENTIAL, 2, 1, 0.0f, 0.8f},
        {BLUR_STEP_EXPONENTIAL, 3, 2, 0.0f, 0.6f},
    };
    for (const RowC& r : rows) {
        set_int(BLUR_PARAM_ENABLED, 1);
        set_int(BLUR_PARAM_MOVE_X, 1);
        set_int(BLUR_PARAM_MOVE_X + BLUR_SUB_FRAMES, r.m_i32Frames);
        set_int(BLUR_PARAM_MOVE_X + BLUR_SUB_STEP_TYPE, r.m_i32Type);
        set_int(BLUR_PARAM_MOVE_X + BLUR_SUB_ALPHA_TYPE, r.m_i32Type);
        m_rBlur.evaluate(0);
        const CopyC c = frame(r.m_i32Copy);
        EXPECT_NEAR(c.m_rB.m_rRows[2].x, r.m_fValue, EPS) << "type " << r.m_i32Type << " copy " << r.m_i32Copy;
        EXPECT_NEAR(c.m_rColor.a, r.m_fAlpha, EPS) << "type " << r.m_i32Type << " copy " << r.m_i32Copy;
    }
}

// Alpha is 1 - 0.25 * d, and 0.25 is exact in binary, so copy 4 lands on exactly 0 and pins the
// boundary: zero already counts as not drawn. Copy 11 would be at -1.75.
TEST_F(BlurTest, CopiesWhoseAlphaReachesZeroAreSkipped)
{
    set_int(BLUR_PARAM_ENABLED, 1);
    set_int(BLUR_PARAM_MOVE_X, 1);
    set_int(BLUR_PARAM_MOVE_X + BLUR_SUB_FRAMES, 12);
    set_int(BLUR_PARAM_MOVE_X + BLUR_SUB_STEP_TYPE, BLUR_STEP_LINEAR);
    set_int(BLUR_PARAM_MOVE_X + BLUR_SUB_ALPHA_TYPE, BLUR_STEP_LINEAR);
    set_float(BLUR_PARAM_MOVE_X + BLUR_SUB_ALPHA_STEP, 0.25f);
    m_rBlur.evaluate(0);
    EXPECT_TRUE(frame(3).m_bDrawn);   // alpha 0.25
    EXPECT_FALSE(frame(4).m_bDrawn);  // alpha 0
    EXPECT_FALSE(frame(11).m_bDrawn); // alpha below 0
}

// The index is split into digits, Time the most significant: with Time 2
// and Move X 3 frames, copy k is Time digit k / 3 and Move X digit k % 3.
TEST_F(BlurTest, CopyIndexIsSplitIntoDigitsTimeFirst)
{
    set_int(BLUR_PARAM_ENABLED, 1);
    set_int(BLUR_PARAM_TIME, 1);
    set_int(BLUR_PARAM_TIME + BLUR_SUB_TIME_STEP_TYPE, BLUR_STEP_LINEAR);
    set_int(BLUR_PARAM_MOVE_X, 1);
    set_int(BLUR_PARAM_MOVE_X + BLUR_SUB_FRAMES, 3);
    set_int(BLUR_PARAM_MOVE_X + BLUR_SUB_STEP_TYPE, BLUR_STEP_LINEAR);
    m_rBlur.evaluate(0);
    ASSERT_EQ(m_rBlur.get_frame_count(), 6);
    // Linear offsets for digits 0, 1 and 2 of 3 frames: thirds of the 100-wide range, starting at
    // -50.
    const float dx[3] = {-50.0f, -50.0f + 100.0f / 3.0f, -50.0f + 200.0f / 3.0f};
    for (int32_t k = 0; k < 6; ++k) {
        const CopyC c = frame(k, 1000);
        // Copy 4 has Time digit 1 and Move X digit 1, giving time 840 and offset -50 + 100 / 3.
        EXPECT_EQ(c.m_i32Time, 1000 - 160 * (k / 3)) << k;
        EXPECT_NEAR(c.m_rB.m_rRows[2].x, dx[k % 3], EPS) << k;
    }
}

// Rotation first, then the offset, then the scale, which scales the offset.
TEST_F(BlurTest, TransformComposesRotationOffsetScale)
{
    // Linear steps make digit 0 equal to the start value, so copy 0 shows the three start values
    // set here and the end values play no part.
    set_int(BLUR_PARAM_ENABLED, 1);
    set_int(BLUR_PARAM_ROTATION, 1);
    set_int(BLUR_PARAM_ROTATION + BLUR_SUB_STEP_TYPE, BLUR_STEP_LINEAR);
    set_float(BLUR_PARAM_ROTATION + BLUR_SUB_START, 90.0f);
    set_int(BLUR_PARAM_MOVE_Y, 1);
    set_int(BLUR_PARAM_MOVE_Y + BLUR_SUB_STEP_TYPE, BLUR_STEP_LINEAR);
    set_float(BLUR_PARAM_MOVE_Y + BLUR_SUB_START, 10.0f);
    set_int(BLUR_PARAM_SCALE_X, 1);
    set_int(BLUR_PARAM_SCALE_X + BLUR_SUB_STEP_TYPE, BLUR_STEP_LINEAR);
    set_float(BLUR_PARAM_SCALE_X + BLUR_SUB_START, 2.0f);
    m_rBlur.evaluate(0);
    const CopyC c = frame(0); // angle 90, dy 10, sx 2
    // This point fixes the order of rotation and offset: moving first would give (1, 10), which a
    // 90 degree turn would send to (-10, 1).
    const Vec2C p = c.m_rB.transform(Vec2C(1.0f, 0.0f));
    // (1, 0) -> rotated (0, 1) -> moved (0, 11) -> scaled (0, 11).
    EXPECT_NEAR(p.x, 0.0f, EPS);
    EXPECT_NEAR(p.y, 11.0f, EPS);
    // A second point is needed because the first ends with x = 0, where scaling X shows nothing.
    // Here scaling before the rotation would leave x at 1 instead of 2.
    const Vec2C q = c.m_rB.transform(Vec2C(0.0f, -1.0f));
    // (0, -1) -> rotated (1, 0) -> moved (1, 10) -> scaled (2, 10).
    EXPECT_NEAR(q.x, 2.0f, EPS);
    EXPECT_NEAR(q.y, 10.0f, EPS);
}

// Both the time shift and the alpha are random, so each copy consumes two generator values.
TEST_F(BlurTest, RandomCopiesRepeatForTheSameSeed)
{
    set_int(BLUR_PARAM_ENABLED, 1);
    set_int(BLUR_PARAM_TIME, 1);
    set_int(BLUR_PARAM_TIME + BLUR_SUB_FRAMES, 4);
    set_int(BLUR_PARAM_TIME + BLUR_SUB_TIME_STEP_TYPE, BLUR_STEP_RANDOM);
    set_int(BLUR_PARAM_TIME + BLUR_SUB_TIME_ALPHA_TYPE, BLUR_STEP_RANDOM);
    set_float(BLUR_PARAM_TIME + BLUR_SUB_TIME_ALPHA_STEP, 0.5f);
    const std::vector<CopyC> a = frames(777, 777);
    const std::vector<CopyC> b = frames(777, 777);
    const std::vector<CopyC> other = frames(777, 778);
    ASSERT_EQ(a.size(), 4u);
    bool differs = false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Exact comparison is intended: the same seed must replay the same arithmetic bit for bit.
        EXPECT_EQ(a[i].m_rColor.a, b[i].m_rColor.a);
        EXPECT_EQ(a[i].m_i32Time, b[i].m_i32Time);
        EXPECT_GE(a[i].m_rColor.a, 0.5f);
        EXPECT_LE(a[i].m_rColor.a, 1.0f);
        EXPECT_LE(a[i].m_i32Time, 777);
        EXPECT_GE(a[i].m_i32Time, 777 - 160);
        // One differing copy is enough, since two seeds may still agree on single values.
        differs = differs || a[i].m_rColor.a != other[i].m_rColor.a;
    }
    EXPECT_TRUE(differs);

    // Value then alpha, from one generator: the first copy drawn (index 3)
    // takes the first two values.
    BlurRandomC r;
    r.seed(777);
    const int32_t timeValue = r.next();
    const int32_t alphaValue = r.next();
    // Integer division truncates toward zero, so draws up to 204 leave the time unchanged, 205
    // gives -1 and 32767 gives the full -160. Reordering the multiplication and division would
    // change the result.
    EXPECT_EQ(a[0].m_i32Time, 777 + (timeValue * 160) / -32767);
    // The factor is 1 / 32767 as a float, which maps the draw to 0..1; the largest draw takes off
    // the whole alpha step and leaves 0.5.
    EXPECT_FLOAT_EQ(a[0].m_rColor.a, 1.0f - float(alphaValue) * 3.0518509e-05f * 0.5f);
}

// The ids are one switch, six Time parameters and five sub-groups of seven, 42 in all. Their
// numbers also decide the stored chunk ids, so changing the order would break loading of saved
// documents.
TEST_F(BlurTest, ParameterSet)
{
    EXPECT_STREQ(m_rBlur.get_name(), "Blur");
    ASSERT_EQ(m_rBlur.get_param_count(), 42);
    EXPECT_EQ(m_rBlur.get_param(-1), nullptr);
    EXPECT_EQ(m_rBlur.get_param(42), nullptr);
    for (int32_t id = 0; id < 42; ++id) {
        ParamC* p = m_rBlur.get_param(id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->get_id(), id);
        EXPECT_EQ(p->get_parent(), &m_rBlur);
    }
    // The two leading spaces are part of the name and mark a parameter that belongs to the
    // sub-group above it.
    EXPECT_STREQ(m_rBlur.get_param(2)->get_name(), "  Frames");
    EXPECT_STREQ(m_rBlur.get_param(41)->get_name(), "  AlphaStep Type");
    EXPECT_STREQ(m_rBlur.get_param(35)->get_name(), "Scale Y");

    auto* enabled = param_as<IntParamC>(m_rBlur.get_param(BLUR_PARAM_ENABLED));
    ASSERT_EQ(enabled->get_label_count(), 2);
    EXPECT_STREQ(enabled->get_label_text(0), "False");
    EXPECT_STREQ(enabled->get_label_text(1), "True");
    auto* moveY = param_as<IntParamC>(m_rBlur.get_param(BLUR_PARAM_MOVE_Y));
    EXPECT_STREQ(moveY->get_label_text(1), "Enabled");

    // Time's alpha step type stops at 2 but names all five types.
    auto* timeAlpha = param_as<IntParamC>(m_rBlur.get_param(6));
    EXPECT_EQ(timeAlpha->get_min(), 0);
    EXPECT_EQ(timeAlpha->get_max(), 2);
    ASSERT_EQ(timeAlpha->get_label_count(), 5);
    EXPECT_STREQ(timeAlpha->get_label_text(3), "KUBIC");
    EXPECT_STREQ(timeAlpha->get_label_text(4), "EXPONENTIAL");
    // Writing 4 is brought down to the maximum and still returns 0, so the return value does not
    // reveal the clamping.
    EXPECT_EQ(timeAlpha->set_value(0, 4), 0);
    EXPECT_EQ(timeAlpha->value_at(0), 2);
    EXPECT_EQ(param_as<IntParamC>(m_rBlur.get_param(13))->get_max(), 4);

    // "Scale Y" steps its scales by 5, "Scale X" by 0.01.
    EXPECT_FLOAT_EQ(m_rBlur.get_param(37)->get_increment(), 5.0f);
    EXPECT_FLOAT_EQ(m_rBlur.get_param(38)->get_increment(), 5.0f);
    EXPECT_FLOAT_EQ(m_rBlur.get_param(30)->get_increment(), 0.01f);
    EXPECT_EQ(m_rBlur.get_param(30)->get_style(), 33);
    EXPECT_EQ(m_rBlur.get_param(9)->get_style(), 65);

    // Frame counts are not clamped; alpha steps are.
    float lo = 0;
    float hi = 0;
    EXPECT_FALSE(m_rBlur.get_param(2)->get_range(&lo, &hi));
    EXPECT_TRUE(m_rBlur.get_param(5)->get_range(&lo, &hi));
    EXPECT_FLOAT_EQ(hi, 1.0f);
}

// Values are spread over a switch, an integer, a float, an animated track and the group flags, so
// that each kind of data passes through save and load.
TEST_F(BlurTest, StoredFormRoundTrips)
{
    set_int(BLUR_PARAM_ENABLED, 1);
    set_int(BLUR_PARAM_SCALE_Y + BLUR_SUB_FRAMES, 9);
    set_float(BLUR_PARAM_ROTATION + BLUR_SUB_END, 75.0f);
    auto* step = param_as<IntParamC>(m_rBlur.get_param(BLUR_PARAM_TIME + BLUR_SUB_TIME_STEP));
    // The animated flag is set before the writes so that times 0 and 1000 become two keys, which
    // the loaded track must show again.
    step->add_flags(PF_ANIMATED);
    step->set_value(0, 100);
    step->set_value(1000, 300);
    m_rBlur.set_flags(0x41);

    const std::vector<uint8_t> data = save_wrapped(&m_rBlur);
    const std::vector<ChunkInfoC> chunks = inner_chunks(data);
    // One chunk for the group, 0x1000, and one for each of the 42 parameters, from 0x2000 to
    // 0x2029 in id order.
    ASSERT_EQ(chunks.size(), 43u);
    EXPECT_EQ(chunks[0].m_ui32Id, 0x1000u);
    for (size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].m_ui32Version, 2u);
        if (i > 0) {
            EXPECT_EQ(chunks[i].m_ui32Id, 0x2000u + i - 1);
        }
    }

    BlurGroupC loaded(nullptr, 0);
    EXPECT_TRUE(chunk_ok(load_wrapped(data, &loaded)));
    EXPECT_STREQ(loaded.get_name(), "Blur");
    EXPECT_EQ(loaded.get_flags(), 0x41u);
    EXPECT_EQ(param_as<IntParamC>(loaded.get_param(BLUR_PARAM_ENABLED))->value_at(0), 1);
    EXPECT_EQ(param_as<IntParamC>(loaded.get_param(36))->value_at(0), 9);
    EXPECT_FLOAT_EQ(param_as<FloatParamC>(loaded.get_param(10))->value_at(0), 75.0f);
    auto* loadedStep = param_as<IntParamC>(loaded.get_param(3));
    EXPECT_EQ(loadedStep->get_track()->get_key_count(), 2);
    EXPECT_EQ(loadedStep->value_at(1000), 300);
    // Saving the loaded group again and comparing every byte covers the parameters that have no
    // check of their own above.
    EXPECT_EQ(save_wrapped(&loaded), data);
}

// Chunks are matched by id and version together, and a skipped one neither fails the load nor
// disturbs the chunks after it.
TEST_F(BlurTest, LoadSkipsUnknownChunksAndOtherVersions)
{
    // The stored values 1 and 5 differ from the defaults 0 and 2, so the final checks can tell a
    // skipped chunk from a loaded one.
    IntParamC enabled(nullptr, "Enabled", 1, 0, 2, true, 0, 1, 1);
    IntParamC frames(nullptr, "  Frames", 5, 2, 1, true, 0, 0, 1);
    GroupDocC doc;
    enabled.save(doc.begin(0x2000, 1)); // version 1: skipped
    doc.end();
    // Placed between the two parameter chunks so that the valid one after it loads only if the
    // reader steps over the unknown payload correctly.
    doc.begin(0x7777, 2)->write("junk", 4);
    doc.end();
    frames.save(doc.begin(0x2002, 2));
    doc.end();
    BlurGroupC loaded(nullptr, 0);
    EXPECT_TRUE(chunk_ok(load_wrapped(doc.finish(), &loaded)));
    EXPECT_EQ(param_as<IntParamC>(loaded.get_param(0))->value_at(0), 0);
    EXPECT_EQ(param_as<IntParamC>(loaded.get_param(2))->value_at(0), 5);
}

// Covers two kinds of copy: duplicate() creates its own parameters with itself as parent, while an
// undo copy starts without parameters and takes over the same objects in restore().
TEST_F(BlurTest, CopyIsDeepAndRestoreShares)
{
    set_int(BLUR_PARAM_MOVE_X + BLUR_SUB_FRAMES, 7);
    EditableBlockC* dup = m_rBlur.duplicate();
    ASSERT_NE(dup, nullptr);
    auto* copy = static_cast<BlurGroupC*>(dup);
    ASSERT_EQ(copy->get_param_count(), 42);
    EXPECT_NE(copy->get_param(15), m_rBlur.get_param(15));
    EXPECT_EQ(param_as<IntParamC>(copy->get_param(15))->value_at(0), 7);
    EXPECT_EQ(copy->get_param(15)->get_parent(), copy);
    // Changing the source after duplication proves that the values are separate; the duplicate
    // must keep 7.
    set_int(BLUR_PARAM_MOVE_X + BLUR_SUB_FRAMES, 8);
    EXPECT_EQ(param_as<IntParamC>(copy->get_param(15))->value_at(0), 7);

    EditableBlockC* undo = copy->create_for_undo(copy);
    auto* shared = static_cast<BlurGroupC*>(undo);
    EXPECT_EQ(shared->get_param(0), nullptr);
    shared->restore(copy);
    EXPECT_EQ(shared->get_param(15), copy->get_param(15));
    // The undo copy is released first, while the duplicate still owns the shared parameters;
    // reading 7 afterwards shows they survived.
    undo->release(); // an undo copy releases nothing it shares
    EXPECT_EQ(param_as<IntParamC>(copy->get_param(15))->value_at(0), 7);
    dup->release();
}
