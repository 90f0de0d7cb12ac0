// Identifiers, Vec2C, Box2C, Affine2C and the power-of-two rule.
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "foundation/types.h"

namespace {

TEST(ClassIdentTest, EqualityNeedsBothWords)
{
    EXPECT_EQ(ClassIdentC(0, 10000), CLASSID_OPENGL_DEVICE);
    // The same two numbers in swapped places are another identifier, so a comparison of sums or of
    // one word would not do.
    EXPECT_NE(ClassIdentC(0, 10000), ClassIdentC(10000, 0));
    EXPECT_NE(ClassIdentC(1, 10000), ClassIdentC(0, 10000));
    EXPECT_EQ(ClassIdentC(), CLASSID_NULL);

    ClassIdentC id;
    id.set(0x12C4AA04, 0xEA423B33);
    EXPECT_EQ(id.get_a(), 0x12C4AA04u);
    EXPECT_EQ(id.get_b(), 0xEA423B33u);
}

// These numbers are spelled out so that a change to a shared constant fails here.
TEST(ClassIdentTest, SharedValues)
{
    EXPECT_EQ(CLASSID_SCENE_EFFECT, ClassIdentC(0, 10));
    EXPECT_EQ(CLASSID_SCENE, ClassIdentC(0, 11));
    EXPECT_EQ(CLASSID_SCENE_TO_IMAGE, ClassIdentC(0, 12));
    EXPECT_EQ(CLASSID_DEFAULT_EFFECT, ClassIdentC(0, 100));
    EXPECT_EQ(FamilyIdentC(FAMILY_IMAGE), FamilyIdentC(0x02000001));
    EXPECT_NE(FamilyIdentC(FAMILY_IMAGE), FamilyIdentC(FAMILY_IMPORTABLE));
    EXPECT_EQ(FamilyIdentC().get(), FAMILY_NULL);

    char text[64];
    // The format takes two unsigned words and brings its own leading space, so it can follow a
    // name directly. The hexadecimal digits are lower case.
    std::snprintf(text, sizeof text, CLASSID_FORMAT, 0x12C4AA04u, 0xEA423B33u);
    EXPECT_STREQ(text, " (0x12c4aa04, 0xea423b33)");
}

TEST(Vec2Test, EqualityIsExact)
{
    const Vec2C a(0.1f, 0.2f);
    EXPECT_EQ(a, Vec2C(0.1f, 0.2f));
    // nextafter gives the closest neighbouring float, so even the smallest possible difference in
    // one coordinate makes two vectors unequal.
    EXPECT_NE(a, Vec2C(std::nextafter(0.1f, 1.0f), 0.2f));
    EXPECT_NE(a, Vec2C(0.1f, std::nextafter(0.2f, 0.0f)));
    EXPECT_EQ(Vec2C(), Vec2C(0.0f, 0.0f));
}

struct BoxCaseC {
    Box2C m_rBox;
    Box2C m_rLimit;
    Box2C m_rClipped;
};

TEST(Box2Test, NormalizedOrdersEachAxis)
{
    // The axes are ordered separately, so the result can have corners that neither input point
    // had: x 5 and 2 swap while y 1 and 3 stay, giving (2, 1) and (5, 3).
    const Box2C n = Box2C({5, 1}, {2, 3}).normalized();
    EXPECT_EQ(n.m_rFirst, Vec2C(2, 1));
    EXPECT_EQ(n.m_rSecond, Vec2C(5, 3));
    const Box2C m = Box2C({1, 9}, {4, -2}).normalized();
    EXPECT_EQ(m.m_rFirst, Vec2C(1, -2));
    EXPECT_EQ(m.m_rSecond, Vec2C(4, 9));
}

TEST(Box2Test, ClippedCollapsesOntoTheNearestEdge)
{
    const Box2C screen({0, 0}, {640, 480});
    // A box outside the limit keeps no area but still gets valid corners. For x from 700 to 800
    // both ends move to 640, while y from 10 to 20 is untouched. The third row is ordered to (-10,
    // 500), (5, 600) before its x becomes 0 to 5 and both its y values 480.
    const BoxCaseC cases[] = {
        {Box2C({-10, -10}, {5, 5}), screen, Box2C({0, 0}, {5, 5})},
        {Box2C({700, 10}, {800, 20}), screen, Box2C({640, 10}, {640, 20})},
        {Box2C({5, 500}, {-10, 600}), screen, Box2C({0, 480}, {5, 480})},   // normalised first
        {Box2C({-50, -60}, {-20, -30}), screen, Box2C({0, 0}, {0, 0})},     // wholly before
        {Box2C({-1, -1}, {1000, 1000}), screen, Box2C({0, 0}, {640, 480})}, // covers the limit
        {Box2C({10, 20}, {30, 40}), screen, Box2C({10, 20}, {30, 40})},     // inside
    };
    for (const BoxCaseC& c : cases) {
        const Box2C r = c.m_rBox.clipped(c.m_rLimit);
        EXPECT_EQ(r.m_rFirst, c.m_rClipped.m_rFirst);
        EXPECT_EQ(r.m_rSecond, c.m_rClipped.m_rSecond);
    }
}

TEST(Box2Test, ClippedLeavesNoNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Box2C screen({0, 0}, {640, 480});
    // Comparisons with NaN are false, so a plain clamp can let it through. The boxes put NaN in
    // one corner's x, in both y values and in all four coordinates.
    for (const Box2C& box : {Box2C({nan, 5}, {10, 6}), Box2C({1, nan}, {10, nan}), Box2C({nan, nan}, {nan, nan})}) {
        const Box2C r = box.clipped(screen);
        for (float v : {r.m_rFirst.x, r.m_rFirst.y, r.m_rSecond.x, r.m_rSecond.y}) {
            EXPECT_FALSE(std::isnan(v));
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 640.0f);
        }
    }
}

// Rotations go through rounded sines and cosines, so each coordinate gets a small tolerance.
void expect_near(const Vec2C& got, const Vec2C& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
}

TEST(Affine2Test, ProductAppliesLeftFactorFirst)
{
    // Both orders are tried because they differ. For (1, 1), moving first gives (2, 1) and then
    // (4, 3); scaling first gives (2, 3) and then (3, 3).
    const Affine2C t = Affine2C::trans({1, 0});
    const Affine2C s = Affine2C::scale({2, 3});
    // Translate, then scale.
    EXPECT_EQ((t * s).transform({0, 0}), Vec2C(2, 0));
    EXPECT_EQ((t * s).transform({1, 1}), Vec2C(4, 3));
    // Scale, then translate.
    EXPECT_EQ((s * t).transform({0, 0}), Vec2C(1, 0));
    EXPECT_EQ((s * t).transform({1, 1}), Vec2C(3, 3));
    // The product agrees with applying the factors one after the other.
    const Affine2C r = Affine2C::rot(0.7f);
    const Vec2C p(3, -2);
    // Points are row vectors, so the leftmost factor acts on the point first: t, then r, then s.
    // Reading the product from right to left would give another point.
    expect_near((t * r * s).transform(p), s.transform(r.transform(t.transform(p))));
}

TEST(Affine2Test, RotationIsCounterClockwiseInRowVectorForm)
{
    const float quarter = static_cast<float>(std::numbers::pi / 2);
    expect_near(Affine2C::rot(quarter).transform({1, 0}), {0, 1});
    expect_near(Affine2C::rot(quarter).transform({0, 1}), {-1, 0});
    // The first two rows are the images of the x and y axes, which is why they equal the two
    // transformed points above.
    expect_near(Affine2C::rot(quarter).m_rRows[0], {0, 1});
    expect_near(Affine2C::rot(quarter).m_rRows[1], {-1, 0});
    // Rotations compose by adding angles; translations survive rotation.
    expect_near((Affine2C::rot(0.25f) * Affine2C::rot(0.5f)).transform({2, 0}),
                Affine2C::rot(0.75f).transform({2, 0}));
    // (1, 0) turns to (0, 1) and is then moved by (5, 6), giving (5, 7).
    expect_near((Affine2C::rot(quarter) * Affine2C::trans({5, 6})).transform({1, 0}), {5, 7});
}

TEST(Affine2Test, NewMatrixIsZeroAndIdentityKeepsPoints)
{
    // A default matrix sends every point to the origin, so it must be filled in before use; it is
    // not the identity.
    const Affine2C zero;
    EXPECT_EQ(zero.transform({3, 4}), Vec2C(0, 0));
    EXPECT_EQ(Affine2C::identity().transform({3, 4}), Vec2C(3, 4));
    Affine2C m = Affine2C::scale({2, 2});
    // set_identity replaces the earlier scale instead of combining with it, or the point would
    // come out as (6, 8).
    m.set_identity();
    EXPECT_EQ(m.transform({3, 4}), Vec2C(3, 4));
}

TEST(PickPowerOfTwoTest, Table)
{
    // The choice is not the plain nearest power: between 256 and 512 it changes from 340 to 341,
    // about a third of the way up, and 5 already goes to 8. Powers of two stay as they are, zero
    // and negative numbers give 1, and the largest input stops at 2^30, because 2^31 does not fit
    // in an int32_t.
    const struct {
        int32_t n;
        int32_t expected;
    } cases[] = {
        {3, 4},     {5, 8},     {300, 256}, {340, 256},   {341, 512},        {480, 512},        {640, 512},
        {700, 1024}, {1, 1},    {0, 1},     {2, 2},       {1024, 1024},      {-5, 1},           {-2147483647 - 1, 1},
        {1 << 30, 1 << 30},     {2147483647, 1 << 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pick_power_of_two(c.n), c.expected) << "n = " << c.n;
}

} // namespace
