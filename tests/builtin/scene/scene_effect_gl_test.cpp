// "Scene Effect" drawn in place on the OpenGL driver's headless surface, the
// way the run loop draws (window cleared, state saved, effects, state
// restored): its "Clear Layout" box shows whatever state the effects drawn
// before it left, and the clears of an R-Odava inside the nested scene stay
// inside the nested box, with or without a border.
#include <GL/gl.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "animation/param.h"
#include "builtin/image/blur_group.h"
#include "builtin/image/border_group.h"
#include "builtin/image/render_state_group.h"
#include "builtin/image/ximage_attributes.h"
#include "builtin/image/ximage_effect.h"
#include "builtin/scene/scene_effect.h"
#include "document/param_group.h"
#include "nested_scene_support.h"
#include "tests/support/gl_import_support.h"

namespace {

using importtest::near_rgb;

const std::vector<uint32_t> BLUE = {0, 0, 255};
const std::vector<uint32_t> GREEN = {0, 255, 0};
const std::vector<uint32_t> YELLOW = {255, 255, 0};

IntParamC* render_int(XImageEffectC& effect, int32_t id)
{
    return static_cast<IntParamC*>(effect.get_param_group(XIMAGE_GROUP_RENDER)->get_param(id));
}

class SceneEffectGlTest : public importtest::HeadlessImportTest {
protected:
    // A Scene Effect showing a 64 x 64 nested scene (yellow layout, "Clear
    // Layout" on) over the middle of the window: window pixels 16 to 48.
    void show(FileHandleC* nested)
    {
        importtest::NestedScenesC::scene_of(nested)->set_layout_color(ColorC{1, 1, 0, 1});
        static_cast<FileParamC*>(m_rSceneEffect.get_param_group(1)->get_param(SCENE_EFFECT_PARAM_SCENE))
            ->set_file(0, nested);
        static_cast<Vec2ParamC*>(m_rSceneEffect.get_param_group(0)->get_param(SCENE_EFFECT_PARAM_POSITION))
            ->set_value(0, Vec2C(32, 32));
        static_cast<Vec2ParamC*>(m_rSceneEffect.get_param_group(0)->get_param(SCENE_EFFECT_PARAM_SCALE))
            ->set_value(0, Vec2C(0.5f, 0.5f));
    }

    // One frame on a blue window: `before` first, then the Scene Effect.
    void draw(const std::function<void()>& before)
    {
        m_pDevice->activate();
        const ColorC blue{0, 0, 1, 1};
        m_pDevice->clear(CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL, &blue, 1.0f, 0);
        m_pDevice->push_state();
        before();
        m_rSceneEffect.render(0, m_pDevices, nullptr);
        m_pDevice->pop_state();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // Window pixels: in the middle of the nested box (16 to 48), at its
    // margin (within 3 pixels of its edge) and outside it.
    void expect_box(const std::vector<uint32_t>& middle, const std::vector<uint32_t>& margin)
    {
        for (const auto& [x, y] : {std::pair{24, 24}, {32, 32}, {40, 40}, {24, 40}})
            EXPECT_TRUE(near_rgb(window_pixel(x, y), middle, 2)) << "middle of the box at " << x << ", " << y;
        for (const auto& [x, y] : {std::pair{18, 18}, {45, 45}, {18, 45}})
            EXPECT_TRUE(near_rgb(window_pixel(x, y), margin, 2)) << "margin of the box at " << x << ", " << y;
        for (const auto& [x, y] : {std::pair{8, 8}, {56, 56}, {32, 4}, {60, 32}})
            EXPECT_TRUE(near_rgb(window_pixel(x, y), BLUE, 2)) << "outside the box at " << x << ", " << y;
    }

    SceneEffectC m_rSceneEffect;
    importtest::NestedScenesC m_rScenes;
};

// What an effect drawn before may leave for the next one.
struct LeftStateC {
    GLboolean m_bCull, m_bStencil, m_bAlphaTest, m_bLogicOp, m_bLighting;
    GLboolean m_rColorMask[4];
    GLint m_rPolygonMode[2];

    static LeftStateC read()
    {
        LeftStateC s;
        s.m_bCull = glIsEnabled(GL_CULL_FACE);
        s.m_bStencil = glIsEnabled(GL_STENCIL_TEST);
        s.m_bAlphaTest = glIsEnabled(GL_ALPHA_TEST);
        s.m_bLogicOp = glIsEnabled(GL_COLOR_LOGIC_OP);
        s.m_bLighting = glIsEnabled(GL_LIGHTING);
        glGetBooleanv(GL_COLOR_WRITEMASK, s.m_rColorMask);
        glGetIntegerv(GL_POLYGON_MODE, s.m_rPolygonMode);
        return s;
    }
    bool operator==(const LeftStateC& o) const
    {
        return m_bCull == o.m_bCull && m_bStencil == o.m_bStencil && m_bAlphaTest == o.m_bAlphaTest &&
               m_bLogicOp == o.m_bLogicOp && m_bLighting == o.m_bLighting &&
               std::equal(m_rColorMask, m_rColorMask + 4, o.m_rColorMask) &&
               std::equal(m_rPolygonMode, m_rPolygonMode + 2, o.m_rPolygonMode);
    }
};

TEST_F(SceneEffectGlTest, ClearLayoutBoxShowsWhateverTheEffectsBeforeLeft)
{
    show(m_rScenes.scene(64, 64));
    struct CaseC {
        const char* m_pName;
        bool m_bRodava;                                           // an R-Odava drawn before
        std::vector<std::pair<int32_t, int32_t>> m_rRenderValues; // its "Render" values
        std::function<void()> m_rRaw;                             // raw OpenGL after it
    };
    const CaseC cases[] = {
        {"nothing before", false, {}, nullptr},
        {"default R-Odava: front faces culled", true, {}, nullptr},
        {"R-Odava: back faces culled", true, {{RS_CULLING, 0}}, nullptr},
        {"R-Odava: colour masks off",
         true,
         {{RS_RED_MASK, 1}, {RS_GREEN_MASK, 1}, {RS_BLUE_MASK, 1}, {RS_ALPHA_MASK, 1}},
         nullptr},
        {"R-Odava: stencil test never passes", true, {{RS_STENCIL_TEST, 1}, {RS_STENCIL_FUNC, 0}}, nullptr},
        {"R-Odava: alpha test never passes", true, {{RS_ALPHA_TEST, 1}, {RS_ALPHA_FUNC, 0}}, nullptr},
        {"R-Odava: logic op GL_NOOP", true, {{RS_LOGIC_OP, 1}, {RS_LOGIC_OP_MODE, 5}}, nullptr},
        {"R-Odava: lighting", true, {{RS_LIGHTING, 1}}, nullptr},
        {"raw: both faces culled, outlines only", false, {}, [] {
             glEnable(GL_CULL_FACE);
             glCullFace(GL_FRONT_AND_BACK);
             glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
         }},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_pName);
        // Its own quad, where it shows, in the window's colour.
        XImageEffectC before;
        static_cast<ColorParamC*>(before.get_param_group(XIMAGE_GROUP_ATTRIBUTES)->get_param(XIMAGE_ATTR_FILL_COLOR))
            ->set_value(0, ColorC{0, 0, 1, 1});
        for (const auto& [id, value] : c.m_rRenderValues)
            render_int(before, id)->set_value(0, value);
        draw([&] {
            if (c.m_bRodava)
                before.render(0, m_pDevices, nullptr);
            if (c.m_rRaw)
                c.m_rRaw();
        });
        expect_box(YELLOW, YELLOW);
    }
}

// The states an earlier effect left are still in force after the box, for
// the nested effects and whatever follows.
TEST_F(SceneEffectGlTest, ClearLayoutLeavesTheStateItFoundForWhatFollows)
{
    XImageEffectC before;
    for (const auto& [id, value] :
         {std::pair{RS_RED_MASK, 1}, {RS_STENCIL_TEST, 1}, {RS_ALPHA_TEST, 1}, {RS_LOGIC_OP, 1}, {RS_LIGHTING, 1}})
        render_int(before, id)->set_value(0, value);
    LeftStateC left{};
    LeftStateC seenInside{};
    show(m_rScenes.scene(64, 64, {[&](int32_t, DeviceSetC*, FrameTimeC*) { seenInside = LeftStateC::read(); }}));
    draw([&] {
        before.render(0, m_pDevices, nullptr);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        left = LeftStateC::read();
    });
    EXPECT_TRUE(seenInside == left);
    EXPECT_TRUE(left.m_bCull && left.m_bStencil && left.m_bAlphaTest && left.m_bLogicOp && left.m_bLighting);
}

// An R-Odava inside the nested scene clears colour: its box (the 50 x 50
// quad at 0.8, a border of 4 adding 3.2 on each side) in the middle of the
// nested layout. The clear reaches that box and no further, with or without
// a border; a picture without extent or without a copy clears nothing.
TEST_F(SceneEffectGlTest, NestedClearsStayInsideTheNestedBox)
{
    XImageEffectC picture;
    render_int(picture, RS_CLEAR_COLOR)->set_value(0, 1);
    static_cast<ColorParamC*>(picture.get_param_group(XIMAGE_GROUP_RENDER)->get_param(RS_COLOR_VALUE))
        ->set_value(0, ColorC{0, 1, 0, 1});
    auto* transform = picture.get_param_group(XIMAGE_GROUP_TRANSFORM);
    static_cast<Vec2ParamC*>(transform->get_param(XIMAGE_TM_POSITION))->set_value(0, Vec2C(32, 32));
    auto* scale = static_cast<Vec2ParamC*>(transform->get_param(XIMAGE_TM_SCALE));
    auto* border = picture.get_param_group(XIMAGE_GROUP_BORDER);
    static_cast<IntParamC*>(border->get_param(BORDER_INDEX_SIZE))->set_value(0, 4);
    auto* blur = picture.get_param_group(XIMAGE_GROUP_BLUR);
    show(m_rScenes.scene(64, 64, {[&](int32_t t, DeviceSetC* d, FrameTimeC* f) { picture.render(t, d, f); }}));

    struct RowC {
        const char* m_pWhat;
        Vec2C m_rScale;
        bool m_bNoCopy;
        const std::vector<uint32_t>* m_pInside;
    } rows[] = {
        {"a picture", {0.8f, 0.8f}, false, &GREEN},
        {"scale 0", {0, 0}, false, &YELLOW},
        {"no copy", {0.8f, 0.8f}, true, &YELLOW},
    };
    for (int32_t withBorder : {0, 1}) {
        SCOPED_TRACE(withBorder ? "border on" : "border off");
        static_cast<IntParamC*>(border->get_param(BORDER_INDEX_ENABLED))->set_value(0, withBorder);
        for (const RowC& r : rows) {
            SCOPED_TRACE(r.m_pWhat);
            scale->set_value(0, r.m_rScale);
            static_cast<IntParamC*>(blur->get_param(BLUR_PARAM_ENABLED))->set_value(0, r.m_bNoCopy ? 1 : 0);
            static_cast<IntParamC*>(blur->get_param(BLUR_PARAM_TIME))->set_value(0, 1);
            static_cast<IntParamC*>(blur->get_param(BLUR_PARAM_TIME + BLUR_SUB_FRAMES))
                ->set_value(0, r.m_bNoCopy ? 0 : 1);
            draw([] {});
            expect_box(*r.m_pInside, YELLOW);
        }
    }
}

} // namespace
