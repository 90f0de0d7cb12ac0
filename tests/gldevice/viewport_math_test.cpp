// Viewport conversions and scales: plain arithmetic, no OpenGL call made.
#include <gtest/gtest.h>

#include "gldevice/gl_viewport.h"

namespace {

// Checks how a viewport turns its box in layout units and its area in pixels into scales, and how
// points and distances are converted with them. The fixture lays a 640 x 480 box over 320 x 240
// pixels, so a unit is half a pixel and a pixel is two units. Points are measured from the box's
// first corner, distances use the scale alone. Tests change one input at a time and read the
// effect through the conversions.
class ViewportMathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rView.set_layout(Box2C({0, 0}, {640, 480}));
        m_rView.set_viewport(Box2C({0, 0}, {640, 480}));
        m_rView.set_dimension(0, 0, 320, 240);
    }
    GLViewportC m_rView;
};

TEST_F(ViewportMathTest, IdentityAndInitialValues)
{
    GLViewportC v;
    EXPECT_EQ(v.get_super_class_id(), FamilyIdentC(FAMILY_VIEWPORT));
    EXPECT_EQ(v.get_class_id(), CLASSID_OPENGL_VIEWPORT);
    EXPECT_STREQ(v.get_class_name(), "OpenGL Viewport");
    EXPECT_FALSE(v.is_device());
    EXPECT_EQ(v.get_state(), 0);
    // Unlike a device or a buffer, a viewport does not hand itself out as an interface, not even
    // for its own family.
    EXPECT_EQ(v.get_interface(FAMILY_VIEWPORT), nullptr);
    EXPECT_FLOAT_EQ(v.get_pixel_aspect(), 1.0f);
    EXPECT_EQ(v.get_projection_kind(), 0);
    // Position 0, 0 and a size of one pixel, so the initial scissor is not empty.
    const int32_t* s = v.get_scissor();
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2], 1);
    EXPECT_EQ(s[3], 1);
    const double* p = v.get_projection_bounds();
    const double expected[6] = {-1, 1, -1, 1, -1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p[i], expected[i]);
    // The new object belongs to the caller, who has to release it.
    GLViewportC* made = v.create();
    EXPECT_STREQ(made->get_class_name(), "OpenGL Viewport");
    made->release();
}

TEST_F(ViewportMathTest, ConversionsBetweenLayoutAndPixels)
{
    EXPECT_EQ(m_rView.layout_to_client({320, 240}), Vec2C(160, 120));
    EXPECT_EQ(m_rView.client_to_layout({160, 120}), Vec2C(320, 240));
    EXPECT_EQ(m_rView.delta_layout_to_client({10, 10}), Vec2C(5, 5));
    EXPECT_EQ(m_rView.delta_client_to_layout({5, 5}), Vec2C(10, 10));
}

TEST_F(ViewportMathTest, ViewportOffsetShiftsConversions)
{
    m_rView.set_viewport(Box2C({100, 50}, {740, 530}));
    EXPECT_EQ(m_rView.layout_to_client({100, 50}), Vec2C(0, 0));
    // 320 * 2 + 100 = 740 and 240 * 2 + 50 = 530.
    EXPECT_EQ(m_rView.client_to_layout({320, 240}), Vec2C(740, 530));
    // Deltas ignore the offset.
    EXPECT_EQ(m_rView.delta_layout_to_client({640, 480}), Vec2C(320, 240));
}

TEST_F(ViewportMathTest, DegenerateAreasGiveZeroScales)
{
    struct CaseC {
        const char* m_pName;
        int32_t m_i32Width;
        int32_t m_i32Height;
        Box2C m_rViewport;
    };
    // One bad side is enough to make both scales zero: at 1 x 240 pixels the height would be
    // usable, yet the vertical distance converts to 0 too. A side of a single pixel already counts
    // as degenerate.
    const CaseC cases[] = {
        {"one pixel wide", 1, 240, Box2C({0, 0}, {640, 480})},
        {"one pixel high", 320, 1, Box2C({0, 0}, {640, 480})},
        {"no pixels", 0, 0, Box2C({0, 0}, {640, 480})},
        {"negative width", -320, 240, Box2C({0, 0}, {640, 480})},
        {"zero-width box", 320, 240, Box2C({5, 0}, {5, 480})},
        {"zero-height box", 320, 240, Box2C({0, 7}, {640, 7})},
    };
    // Both setters run before any check, so nothing carries over from the previous case.
    for (const CaseC& c : cases) {
        m_rView.set_viewport(c.m_rViewport);
        m_rView.set_dimension(0, 0, c.m_i32Width, c.m_i32Height);
        EXPECT_EQ(m_rView.delta_layout_to_client({10, 10}), Vec2C(0, 0)) << c.m_pName;
        EXPECT_EQ(m_rView.delta_client_to_layout({10, 10}), Vec2C(0, 0)) << c.m_pName;
        EXPECT_EQ(m_rView.layout_to_client({300, 200}), Vec2C(0, 0)) << c.m_pName;
        // Every pixel maps onto the viewport's first corner.
        EXPECT_EQ(m_rView.client_to_layout({300, 200}), c.m_rViewport.m_rFirst) << c.m_pName;
    }
}

TEST_F(ViewportMathTest, ReversedViewportBoxUsesItsExtent)
{
    // The scale comes from the size of the box without its sign, 320 / 640 = 0.5, while the origin
    // stays at the first corner, here (640, 480).
    m_rView.set_viewport(Box2C({640, 480}, {0, 0}));
    EXPECT_EQ(m_rView.delta_layout_to_client({10, 10}), Vec2C(5, 5));
    EXPECT_EQ(m_rView.layout_to_client({640, 480}), Vec2C(0, 0));
}

TEST_F(ViewportMathTest, SettersStoreWithoutRecomputingWhereDocumented)
{
    m_rView.set_pixel_aspect(2.0f);
    EXPECT_FLOAT_EQ(m_rView.get_pixel_aspect(), 2.0f);
    // The layout box does not enter the scales.
    m_rView.set_layout(Box2C({0, 0}, {10, 10}));
    // The scale is still 320 / 640 from the viewport box; a layout of 10 units would have given 32
    // pixels per unit.
    EXPECT_EQ(m_rView.delta_layout_to_client({10, 10}), Vec2C(5, 5));
    EXPECT_EQ(m_rView.get_layout()->m_rSecond, Vec2C(10, 10));
    m_rView.set_dimension(3, 4, 640, 480);
    EXPECT_EQ(m_rView.get_x(), 3);
    EXPECT_EQ(m_rView.get_y(), 4);
    EXPECT_EQ(m_rView.get_width(), 640);
    EXPECT_EQ(m_rView.get_height(), 480);
    // 640 pixels over 640 units make the scale 1. The position (3, 4) has no part in a distance.
    EXPECT_EQ(m_rView.delta_layout_to_client({10, 10}), Vec2C(10, 10));
}

} // namespace
