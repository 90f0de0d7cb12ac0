// Viewport projections and scissor rectangles, checked against OpenGL's own
// state and against drawn pixels.
#include <cmath>

#include "gl_test_support.h"

namespace {

using gltest::grab;
using gltest::rgba;

// Sets projections on the view of a headless device and compares the numbers the view keeps with
// the state OpenGL reports, and in one test with the pixels drawn. A test opens its device first,
// which also makes the context current; without that the OpenGL queries would have nothing to
// answer them. Expected scissors are in window pixels, as x, y, width and height.
class ViewportTest : public gltest::HeadlessDeviceTest {
protected:
    // A 640 x 480 layout shown whole in a `w` x `h` window.
    GLViewportC* view(int32_t w, int32_t h)
    {
        // Meant for one call per test: m_pDevice keeps the first device opened, so a second call
        // would return the first one's view.
        open(640, 480, w, h);
        return m_pDevice->get_view();
    }
    // Compares the stored rectangle and OpenGL's own, so a value that is kept but not sent, or
    // sent but not kept, is noticed. The array reference makes the compiler insist on four
    // numbers.
    static void expect_scissor(const int32_t (&expected)[4], GLViewportC* v, const char* name)
    {
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v->get_scissor()[i], expected[i]) << name << " [" << i << "]";
            EXPECT_EQ(box[i], expected[i]) << name << " [" << i << "]";
        }
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << name;
    }
};

TEST_F(ViewportTest, ScissorFollowsTheBoxClippedToTheLayout)
{
    struct CaseC {
        const char* m_pName;
        Box2C m_rBox;
        int32_t m_i32X;
        int32_t m_i32Y;
        int32_t m_iExpected[4];
    };
    // The scale is half a pixel per unit, so 100 to 200 becomes x 50, width 50. A box outside the
    // layout collapses onto its edge: 700 to 800 is cut to 640, which gives x 320 and width 0. In
    // the last case position and size are rounded separately: 0.5 becomes 1, and the size 3 * 0.5
    // = 1.5 becomes 2.
    const CaseC cases[] = {
        {"inside", Box2C({100, 100}, {200, 150}), 0, 0, {50, 50, 50, 25}},
        {"reversed corners", Box2C({200, 150}, {100, 100}), 0, 0, {50, 50, 50, 25}},
        {"area offset", Box2C({100, 100}, {200, 150}), 10, 20, {60, 70, 50, 25}},
        {"partly outside", Box2C({-100, -100}, {100, 100}), 0, 0, {0, 0, 50, 50}},
        {"entirely right of the layout", Box2C({700, 100}, {800, 200}), 0, 0, {320, 50, 0, 50}},
        {"entirely above the layout", Box2C({0, 500}, {640, 900}), 0, 0, {0, 240, 320, 0}},
        {"odd sizes round half up", Box2C({1, 1}, {4, 4}), 0, 0, {1, 1, 2, 2}},
    };
    GLViewportC* v = view(320, 240);
    for (const CaseC& c : cases) {
        // The area comes first, because the projection call below uses it to turn the box into
        // pixels.
        v->set_dimension(c.m_i32X, c.m_i32Y, 320, 240);
        v->set_ortho_pixel(c.m_rBox, -1, 1);
        expect_scissor(c.m_iExpected, v, c.m_pName);
        EXPECT_EQ(v->get_projection_kind(), 2);
    }
}

TEST_F(ViewportTest, PerspectiveIsShiftedByHalfAPixel)
{
    GLViewportC* v = view(640, 480);
    v->set_pixel_aspect(1.0f);
    v->set_perspective(Box2C({0, 0}, {640, 480}), 60.0f, 1.0f, 1.0f, 100.0f);
    const double* p = v->get_projection_bounds();
    // Half the width of the near plane: tan(30 degrees) * 639 / 640, about 0.5765. The long
    // constant is pi / 180.
    const double X = std::tan(60.0 * 0.5 * 0.01745329252) * 1.0 * 639.0 / 640.0;
    const double a = 480.0 / 640.0;
    EXPECT_NEAR((p[1] - p[0]) / 2, X, 1e-6);
    // With 2X spread over 639 steps a pixel is 2X / 639 wide, so the centre is off by half of one.
    EXPECT_NEAR((p[0] + p[1]) / 2, -X / 639.0, 1e-9) << "ox";
    EXPECT_NEAR((p[3] - p[2]) / 2, X * a, 1e-6);
    EXPECT_NEAR((p[2] + p[3]) / 2, -X * a / 479.0, 1e-9) << "oy";
    EXPECT_EQ(p[4], 1.0);
    EXPECT_EQ(p[5], 100.0);
    EXPECT_EQ(v->get_projection_kind(), 1);
    expect_scissor({0, 0, 640, 480}, v, "whole area");

    // OpenGL holds the frustum's matrix: element [8] is (r + l) / (r - l).
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    EXPECT_NEAR(m[8], (p[1] + p[0]) / (p[1] - p[0]), 1e-6);
    // The general element is 2 * near / (r - l), and near is 1 here.
    EXPECT_NEAR(m[0], 2.0 / (p[1] - p[0]), 1e-6);
}

TEST_F(ViewportTest, PerspectiveOnDegenerateAreasStaysFinite)
{
    struct CaseC {
        const char* m_pName;
        int32_t m_i32Width;
        int32_t m_i32Height;
        Box2C m_rBox;
    };
    // The half-pixel shift of the test above divides by the size less one, which is zero for a
    // side of one pixel.
    const CaseC cases[] = {
        {"one pixel wide", 1, 240, Box2C({0, 0}, {640, 480})},
        {"one pixel high", 320, 1, Box2C({0, 0}, {640, 480})},
        {"zero-width box", 320, 240, Box2C({100, 0}, {100, 480})},
        {"no area", 0, 0, Box2C({0, 0}, {640, 480})},
    };
    GLViewportC* v = view(320, 240);
    for (const CaseC& c : cases) {
        v->set_dimension(0, 0, c.m_i32Width, c.m_i32Height);
        v->set_perspective(c.m_rBox, 45.0f, 1.0f, 0.5f, 10.0f);
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(std::isfinite(v->get_projection_bounds()[i])) << c.m_pName << " [" << i << "]";
        GLdouble m[16];
        glGetDoublev(GL_PROJECTION_MATRIX, m);
        for (double e : m)
            EXPECT_TRUE(std::isfinite(e)) << c.m_pName;
    }
    // The errors themselves are not judged here. glGetError hands them out one at a time, so it is
    // called until none is left.
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(ViewportTest, OrthoGivesTheBoxItsCoordinatesAndWidensToTheViewport)
{
    GLViewportC* v = view(320, 240);
    // The centre half of the layout gets -1..1 in both directions.
    v->set_ortho(Box2C({160, 120}, {480, 360}), -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f);
    const double* p = v->get_projection_bounds();
    // The box is half as wide and high as the viewport, so the viewport reaches one more unit on
    // each side: -2 to 2. The bounds list the lower value first, although the call was given 1
    // before -1 for the vertical.
    const double expected[6] = {-2, 2, -2, 2, -1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(p[i], expected[i]) << i;
    EXPECT_EQ(v->get_projection_kind(), 0);
    expect_scissor({80, 60, 160, 120}, v, "centre box");

    // A quad over -1..1 covers exactly the box's pixels.
    const ColorC black{0, 0, 0, 1};
    m_pDevice->clear(CLEAR_COLOR, &black, 1.0f, 0);
    // Without the scissor nothing crops the quad, so its place on the screen comes from the
    // projection alone.
    glDisable(GL_SCISSOR_TEST);
    glColor3f(1, 1, 1);
    glRectf(-1, -1, 1, 1);
    const gltest::FrameC f = grab(m_pDevice);
    const auto lit = f.marked(rgba(0, 0, 0));
    EXPECT_EQ(lit.size(), 160u * 120u);
    // The set is ordered by x, then y, so its ends are the lower left and upper right pixels: 80 +
    // 160 - 1 = 239 and 60 + 120 - 1 = 179.
    EXPECT_EQ(*lit.begin(), std::make_pair(80, 60));
    EXPECT_EQ(*lit.rbegin(), std::make_pair(239, 179));
}

TEST_F(ViewportTest, ApplyReissuesTheLastProjectionAndScissor)
{
    GLViewportC* v = view(320, 240);
    v->set_ortho_pixel(Box2C({100, 100}, {200, 150}), -2.0f, 3.0f);
    // Everything apply has to restore is spoiled first: projection, modelview, scissor rectangle
    // and scissor test.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(5, 5, 5);
    glScissor(0, 0, 7, 7);
    glDisable(GL_SCISSOR_TEST);

    v->apply();
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    // glOrtho(0, 320, 0, 240, -2, 3)
    EXPECT_NEAR(m[0], 2.0 / 320, 1e-7);
    EXPECT_NEAR(m[5], 2.0 / 240, 1e-7);
    EXPECT_NEAR(m[10], -2.0 / 5, 1e-7);
    EXPECT_NEAR(m[12], -1.0, 1e-7);
    EXPECT_NEAR(m[13], -1.0, 1e-7);
    // From near -2 and far 3: -(3 - 2) / (3 + 2).
    EXPECT_NEAR(m[14], -1.0 / 5, 1e-7);
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[12], 0.0) << "modelview back to identity";
    expect_scissor({50, 50, 50, 25}, v, "after apply");
}

TEST_F(ViewportTest, ApplyBeforeAnyProjectionLeavesAOnePixelScissor)
{
    // Opened for its current context; the viewport under test is the separate one below.
    view(320, 240);
    GLViewportC fresh;
    fresh.apply();
    expect_scissor({0, 0, 1, 1}, &fresh, "fresh");
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    EXPECT_EQ(m[0], 1.0);
    EXPECT_EQ(m[5], 1.0);
    // This element tells the initial -1 to 1 projection from an identity matrix, which would have
    // 1 here.
    EXPECT_EQ(m[10], -1.0);
}

} // namespace
