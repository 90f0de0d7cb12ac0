// GUI drawing: marks checked pixel by pixel. The viewport box is shifted by
// half a pixel so that layout coordinates fall on pixel centres.
#include <GL/gl.h>

#include "font_builder.h"
#include "gl_test_support.h"
#include "gldevice/bitmap_font.h"
#include "gldevice/gl_draw_helper.h"

namespace {

using gltest::FrameC;
using gltest::grab;
using gltest::rgba;
using Pixels = std::set<std::pair<int32_t, int32_t>>;

// Fixture with an open 100 by 50 drawable cleared to black, GUI drawing begun and the colour set
// to white. Tests can therefore read every pixel that isn't black as a mark left by the call under
// test.
class DrawHelperTest : public gltest::HeadlessDeviceTest {
protected:
    void SetUp() override
    {
        HeadlessDeviceTest::SetUp();
        open(100, 50);
        // The box still spans 100 by 50 units, one per pixel. Layout x = 20 maps to window x =
        // 20.5, the middle of pixel 20, so a mark can't round into a neighbour.
        m_pDevice->get_view()->set_viewport(Box2C({-0.5f, -0.5f}, {99.5f, 49.5f}));
        m_pDraw = static_cast<GLDrawHelperC*>(m_pDevice->get_interface(FAMILY_GUI_DRAW));
        const ColorC black{0, 0, 0, 1};
        m_pDevice->clear(CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL, &black, 1.0f, 0);
        m_pDraw->begin_gui_draw();
        const ColorC white{1, 1, 1, 1};
        m_pDraw->set_color(&white);
    }
    // The whole frame is read, so marks add up across calls; clear the colour buffer before
    // checking another shape.
    Pixels lit() { return grab(m_pDevice).marked(rgba(0, 0, 0)); }

    GLDrawHelperC* m_pDraw = nullptr;
};

TEST_F(DrawHelperTest, BeginGuiDrawSetsAFlatLayoutProjection)
{
    // SetUp has already begun GUI drawing, so these states are set the wrong way round first; the
    // second call has to reset them itself.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    m_pDraw->begin_gui_draw();
    for (GLenum cap : {GL_DEPTH_TEST, GL_BLEND, GL_TEXTURE_2D, GL_SCISSOR_TEST})
        EXPECT_FALSE(glIsEnabled(cap)) << cap;
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask);
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    // Elements 0 and 5 are the x and y scales. A flat projection maps the layout's width to the
    // clip range -1 to 1, hence 2 / 100 and 2 / 50.
    EXPECT_NEAR(m[0], 2.0 / 100, 1e-7);
    EXPECT_NEAR(m[5], 2.0 / 50, 1e-7);
    m_pDraw->end_gui_draw();
}

TEST_F(DrawHelperTest, GridDotsAtInnerCrossings)
{
    struct CaseC {
        float m_fWidth;
        float m_fHeight;
        float m_fSpacing;
        Pixels m_rExpected;
    };
    // A crossing counts only if a whole cell lies beyond it: 50 / 20 gives two full rows, so one
    // row of dots at y = 20 and none at 40. A width of 30 holds a single cell and gets no dots.
    // Zero or negative spacing draws nothing.
    const CaseC cases[] = {
        {100, 50, 20, {{20, 20}, {40, 20}, {60, 20}, {80, 20}}},
        {30, 50, 20, {}},
        {100, 19, 20, {}},
        {45, 45, 15, {{15, 15}, {30, 15}, {15, 30}, {30, 30}}},
        {100, 50, 0, {}},
        {100, 50, -20, {}},
    };
    const ColorC black{0, 0, 0, 1};
    for (const CaseC& c : cases) {
        m_pDevice->clear(CLEAR_COLOR, &black, 1.0f, 0);
        m_pDraw->draw_grid(c.m_fWidth, c.m_fHeight, c.m_fSpacing);
        EXPECT_EQ(lit(), c.m_rExpected) << c.m_fWidth << " x " << c.m_fHeight << " / " << c.m_fSpacing;
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
}

TEST_F(DrawHelperTest, SelectionBoxDrawnTwiceRestoresThePixels)
{
    // A picture with many different values beneath the box.
    glShadeModel(GL_SMOOTH);
    // Varied colours make the check strict: a box drawn in one fixed colour could not bring them
    // all back.
    glBegin(GL_QUADS);
    glColor3f(1, 0, 0);
    glVertex2f(0, 0);
    glColor3f(0, 1, 0);
    glVertex2f(100, 0);
    glColor3f(0, 0, 1);
    glVertex2f(100, 50);
    glColor3f(1, 1, 0.5f);
    glVertex2f(0, 50);
    glEnd();
    const FrameC before = grab(m_pDevice);
    const Vec2C a(10, 10);
    const Vec2C b(80, 40);
    m_pDraw->draw_selection_box(&a, &b);
    const FrameC once = grab(m_pDevice);
    EXPECT_NE(once.m_rPixels, before.m_rPixels);
    // Dotted: along the bottom edge some pixels are inverted, some not.
    int inverted = 0;
    // The edge covers 70 pixels here. A solid line would change all of them and a missing one
    // none, so the bounds below accept roughly half.
    for (int x = 10; x < 80; ++x)
        inverted += once.at(x, 10) != before.at(x, 10);
    EXPECT_GT(inverted, 20);
    EXPECT_LT(inverted, 50);
    const uint32_t under = before.at(40, 10);
    const uint32_t over = once.at(40, 10) != under ? once.at(40, 10) : once.at(41, 10);
    EXPECT_EQ(over & 0xFFFFFF00u, ~under & 0xFFFFFF00u) << "inverted colour";
    m_pDraw->draw_selection_box(&a, &b);
    // Inverting twice gives back the start value, so a caller erases the box by drawing it again
    // with the same corners. Both calls must hit the same dots.
    EXPECT_EQ(grab(m_pDevice).m_rPixels, before.m_rPixels);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
}

TEST_F(DrawHelperTest, FillLayoutPaintsTheLayoutAndLeavesDepthAlone)
{
    const ColorC black{0, 0, 0, 1};
    m_pDevice->clear(CLEAR_DEPTH, &black, 0.25f, 0);
    // Depth writes would happen if the mask allowed them.
    glEnable(GL_DEPTH_TEST);
    // Every fragment passes whatever its depth, so the 0.25 survives only if the fill itself keeps
    // depth from being written.
    glDepthFunc(GL_ALWAYS);
    // Alpha 0 would make the fill vanish if it were blended by alpha; 0.6 * 255 gives the expected
    // 153.
    const ColorC orange{1.0f, 0.6f, 0.0f, 0.0f};
    m_pDraw->fill_layout(&orange);
    const FrameC f = grab(m_pDevice);
    EXPECT_TRUE(f.marked(rgba(255, 153, 0)).empty()) << "alpha is not used";
    for (auto [x, y] : {std::pair{0, 0}, std::pair{99, 49}, std::pair{50, 25}})
        EXPECT_FLOAT_EQ(gltest::depth_at(x, y), 0.25f);
    // The mask must be on again afterwards, because glClear also obeys it and would leave the
    // depth buffer untouched.
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask);
}

TEST_F(DrawHelperTest, TextNeedsAFontAndDrawsItsGlyphs)
{
    const Vec2C at(10, 10);
    m_pDraw->draw_text(&at, "AAAA");
    EXPECT_TRUE(lit().empty()) << "no font yet";

    // 8 x 8 glyphs: the top row has the leftmost pixel, every other row the rightmost.
    fontfix::Psf2C spec;
    spec.m_rPattern = {0x80, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    spec.m_ui32Count = 128;
    const std::vector<uint8_t> data = fontfix::build_psf2(spec);
    BitmapFontC font;
    ASSERT_EQ(font.load_memory(data.data(), data.size()), FontStatusE::OK);
    m_pDraw->use_font(&font);
    ASSERT_NE(m_pDraw->get_font_base(), 0u);

    // 'A', a code past the font (advance only), byte 255 (no glyph), 'B'.
    m_pDraw->draw_text(&at, "A\xC8\xFF" "B");
    Pixels expected;
    // 'A' starts at 10, the code past the font moves on 8 to 26, and byte 255 adds no advance.
    // Layout y grows upwards, so the glyph's top row is at 10 + 7 = 17.
    for (int32_t origin : {10, 26}) {
        expected.insert({origin, 17});
        for (int32_t y = 10; y < 17; ++y)
            expected.insert({origin + 7, y});
    }
    EXPECT_EQ(lit(), expected);

    // A later font rebuilds the same lists.
    const uint32_t base = m_pDraw->get_font_base();
    m_pDraw->use_font(&font);
    EXPECT_EQ(m_pDraw->get_font_base(), base);
    // A null font leaves the existing lists' base in place.
    m_pDraw->use_font(nullptr);
    EXPECT_EQ(m_pDraw->get_font_base(), base);
}

TEST_F(DrawHelperTest, LinesPointsBoxesAndMarker)
{
    const Vec2C p(5, 5);
    m_pDraw->draw_point(&p);
    EXPECT_EQ(lit(), (Pixels{{5, 5}}));

    const ColorC black{0, 0, 0, 1};
    m_pDevice->clear(CLEAR_COLOR, &black, 1.0f, 0);
    const Vec2C a(10, 20);
    const Vec2C b(30, 20);
    m_pDraw->draw_line(&a, &b);
    const Pixels line = lit();
    // GL may leave out a line's last pixel, so 10 to 29 (20 pixels) is enough.
    EXPECT_GE(line.size(), 20u);
    for (auto [x, y] : line) {
        EXPECT_EQ(y, 20);
        EXPECT_GE(x, 10);
        EXPECT_LE(x, 30);
    }

    m_pDevice->clear(CLEAR_COLOR, &black, 1.0f, 0);
    const Vec2C lo(10, 10);
    const Vec2C hi(40, 30);
    m_pDraw->draw_box(&lo, &hi);
    const Pixels box = lit();
    for (auto edge : {std::pair{25, 10}, std::pair{25, 30}, std::pair{10, 20}, std::pair{40, 20}})
        EXPECT_TRUE(box.count(edge)) << edge.first << "," << edge.second;
    EXPECT_FALSE(box.count({25, 20})) << "an outline, not a fill";

    m_pDevice->clear(CLEAR_COLOR, &black, 1.0f, 0);
    const Vec2C centre(50, 25);
    m_pDraw->draw_marker(&centre, 10);
    const Pixels marker = lit();
    EXPECT_TRUE(marker.count({50, 25})) << "the cross meets in the centre";
    // Radius 10 puts the top at y = 35, with one pixel allowed for rounding.
    EXPECT_TRUE(marker.count({50, 35}) || marker.count({50, 34})) << "circle top";
    EXPECT_TRUE(marker.count({45, 30}) || marker.count({45, 29})) << "on a diagonal";
    EXPECT_FALSE(marker.count({55, 25})) << "no horizontal bar";

    const ColorC colour{0.25f, 0.5f, 0.75f, 1.0f};
    m_pDraw->set_color(&colour);
    GLfloat current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_FLOAT_EQ(current[2], 0.75f);
    m_pDraw->set_point_size(3.0f);
    GLfloat size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_FLOAT_EQ(size, 3.0f);
}

// No fixture here, so no device is opened; these calls must return without relying on one, and the
// font base stays 0.
TEST(DrawHelperWithoutDeviceTest, DrawsNothingThatNeedsTheDriver)
{
    GLDrawHelperC draw;
    const ColorC c{1, 1, 1, 1};
    const Vec2C p(1, 1);
    BitmapFontC font;
    draw.begin_gui_draw();
    draw.fill_layout(&c);
    draw.use_font(&font);
    draw.draw_text(&p, "x");
    EXPECT_EQ(draw.get_font_base(), 0u);
}

} // namespace
