// "Scene to Image" on the OpenGL driver's headless surface: a nested scene
// drawn into its pooled off-screen buffer at the asked time, its layout
// stretched over the buffer and cleared to its own colour, then shown on a
// quad in the window through `bind_texture`; whatever state the window's
// drawing left reaches neither the buffer nor the nested scene, and the
// window's state is unchanged by the nested drawing.
#include <GL/gl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "animation/param.h"
#include "builtin/image/render_state_group.h"
#include "builtin/image/ximage_attributes.h"
#include "builtin/image/ximage_effect.h"
#include "builtin/scene/scene_effect.h"
#include "builtin/scene/scene_to_image.h"
#include "device/viewport_base.h"
#include "document/param_group.h"
#include "foundation/debug_sink.h"
#include "gldevice/opengl_buffer.h"
#include "nested_scene_support.h"
#include "tests/support/gl_import_support.h"

namespace {

using importtest::near_rgb;

const std::vector<uint32_t> RED = {255, 0, 0};
const std::vector<uint32_t> GREEN = {0, 255, 0};
const std::vector<uint32_t> BLUE = {0, 0, 255};

// Fills the left half of the nested layout (W x H) the way R-Odava draws:
// a projection of its box through the viewport, then a quad in layout units.
// Red before time 100, green from then on.
importtest::RenderF left_half(float w, float h)
{
    return [w, h](int32_t time, DeviceSetC* devices, FrameTimeC*) {
        DeviceBaseC* device = devices->query_interface_by_kind(FAMILY_GRAPHICS_DEVICE);
        auto* view = static_cast<ViewportBaseC*>(device->get_interface(FAMILY_VIEWPORT));
        const Box2C box(Vec2C(0, 0), Vec2C(w / 2, h));
        view->set_ortho(box, 0, w / 2, h, 0, -1, 1);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        if (time < 100)
            glColor4f(1, 0, 0, 1);
        else
            glColor4f(0, 1, 0, 1);
        glBegin(GL_QUADS);
        glVertex2f(0, 0);
        glVertex2f(w / 2, 0);
        glVertex2f(w / 2, h);
        glVertex2f(0, h);
        glEnd();
    };
}

struct ReleaseC {
    void operator()(SharedBlockC* block) const { block->release(); }
};

class SceneToImageGlTest : public importtest::HeadlessImportTest {
protected:
    void TearDown() override
    {
        m_pObject.reset(); // the last object releases the pooled buffers
        EXPECT_EQ(SceneToImageC::get_pool_size(), 0);
        HeadlessImportTest::TearDown();
    }

    std::unique_ptr<SceneToImageC, ReleaseC> m_pObject;
    importtest::NestedScenesC m_rScenes;
};

TEST_F(SceneToImageGlTest, NestedSceneIsDrawnIntoItsBufferAndShownAsATexture)
{
    // 100 x 50 rounds to a 128 x 64 buffer: the layout is stretched over it.
    FileHandleC* file = m_rScenes.scene(100, 50, {left_half(100, 50)});
    importtest::NestedScenesC::scene_of(file)->set_layout_color(ColorC{0, 0, 1, 1});
    m_pObject.reset(new SceneToImageC());
    m_pObject->set_file(file);
    m_pObject->initialize(NOTIFY_START, m_pDevices, nullptr);
    auto* buffer = dynamic_cast<OpenGLBufferC*>(SceneToImageC::get_pool_buffer(0));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->get_state(), 0);

    struct CaseC {
        int32_t m_i32Time;
        const std::vector<uint32_t>* m_pLeft;
    };
    for (const CaseC& c : {CaseC{50, &RED}, CaseC{150, &GREEN}}) {
        SCOPED_TRACE(c.m_i32Time);
        m_pDevice->activate();
        m_pObject->evaluate(c.m_i32Time, m_pDevices, nullptr);
        EXPECT_EQ(m_pDevice->get_render_target(), nullptr);

        // The buffer itself: left half the effect's colour, the rest the
        // nested layout colour.
        std::vector<uint8_t> pixels(128 * 64 * 4);
        m_pDevice->set_render_target(buffer);
        buffer->read_pixels(PIXELS_RGBA, pixels.data());
        m_pDevice->set_render_target(nullptr);
        auto at = [&](int32_t x, int32_t y) {
            const uint8_t* p = &pixels[(size_t(y) * 128 + size_t(x)) * 4];
            return std::vector<int32_t>{p[0], p[1], p[2]};
        };
        EXPECT_TRUE(near_rgb(at(10, 32), *c.m_pLeft, 2));
        EXPECT_TRUE(near_rgb(at(60, 5), *c.m_pLeft, 2));
        EXPECT_TRUE(near_rgb(at(70, 5), BLUE, 2));
        EXPECT_TRUE(near_rgb(at(120, 60), BLUE, 2));

        // Shown on a quad over the window, the right way up.
        glBindTexture(GL_TEXTURE_2D, 0);
        m_pObject->bind_texture(m_pDevice, 0);
        draw_textured_window();
        EXPECT_TRUE(near_rgb(window_pixel(8, 56), *c.m_pLeft, 2));
        EXPECT_TRUE(near_rgb(window_pixel(24, 8), *c.m_pLeft, 2));
        EXPECT_TRUE(near_rgb(window_pixel(40, 56), BLUE, 2));
        EXPECT_TRUE(near_rgb(window_pixel(56, 8), BLUE, 2));
    }
}

TEST_F(SceneToImageGlTest, DrawingIntoTheBufferLeavesTheWindowAlone)
{
    FileHandleC* file = m_rScenes.scene(64, 64, {left_half(64, 64)});
    m_pObject.reset(new SceneToImageC());
    m_pObject->set_file(file);
    m_pDevice->activate();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const Box2C layout = *m_pDevice->get_view()->get_layout();
    m_pObject->evaluate(0, m_pDevices, nullptr);
    ASSERT_EQ(SceneToImageC::get_pool_size(), 1);
    EXPECT_TRUE(near_rgb(window_pixel(8, 8), {128, 128, 128}, 2));
    EXPECT_TRUE(near_rgb(window_pixel(56, 56), {128, 128, 128}, 2));
    EXPECT_EQ(m_pDevice->get_view()->get_layout()->m_rSecond.x, layout.m_rSecond.x);
}

// What the window's drawing may leave behind, as the nested drawing would
// see it if it shared the window's context.
struct WindowStateC {
    GLboolean m_rColorMask[4];
    GLboolean m_bCull;
    GLint m_iCullMode;
    GLboolean m_bBlend;
    GLint m_iBlendDst;
    GLboolean m_bLogicOp;
    GLboolean m_bLighting;
    GLboolean m_bTexture;
    GLint m_iTexture;
    GLint m_rScissor[4];
    GLfloat m_rProjection[16];

    static WindowStateC read()
    {
        WindowStateC s;
        glGetBooleanv(GL_COLOR_WRITEMASK, s.m_rColorMask);
        s.m_bCull = glIsEnabled(GL_CULL_FACE);
        glGetIntegerv(GL_CULL_FACE_MODE, &s.m_iCullMode);
        s.m_bBlend = glIsEnabled(GL_BLEND);
        glGetIntegerv(GL_BLEND_DST, &s.m_iBlendDst);
        s.m_bLogicOp = glIsEnabled(GL_COLOR_LOGIC_OP);
        s.m_bLighting = glIsEnabled(GL_LIGHTING);
        s.m_bTexture = glIsEnabled(GL_TEXTURE_2D);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.m_iTexture);
        glGetIntegerv(GL_SCISSOR_BOX, s.m_rScissor);
        glGetFloatv(GL_PROJECTION_MATRIX, s.m_rProjection);
        return s;
    }
    bool operator==(const WindowStateC& o) const
    {
        return std::equal(m_rColorMask, m_rColorMask + 4, o.m_rColorMask) && m_bCull == o.m_bCull &&
               m_iCullMode == o.m_iCullMode && m_bBlend == o.m_bBlend && m_iBlendDst == o.m_iBlendDst &&
               m_bLogicOp == o.m_bLogicOp && m_bLighting == o.m_bLighting && m_bTexture == o.m_bTexture &&
               m_iTexture == o.m_iTexture && std::equal(m_rScissor, m_rScissor + 4, o.m_rScissor) &&
               std::equal(m_rProjection, m_rProjection + 16, o.m_rProjection);
    }
};

// Raw OpenGL left behind by an effect of another library: masks, culling,
// blending, logic op, lighting, scissor, a bound texture and a projection
// that flattens everything.
void leave_dirty_state(GLuint texture)
{
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ZERO);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_CLEAR);
    glEnable(GL_LIGHTING);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glMatrixMode(GL_PROJECTION);
    glScalef(0, 0, 0);
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(SceneToImageGlTest, NestedSceneStartsFromCleanStateWhateverTheWindowLeft)
{
    // The nested scene N: its blue layout, and a Scene Effect showing the
    // green layout of scene M over the middle half of N ("Clear Layout" on).
    FileHandleC* inner = m_rScenes.scene(64, 64);
    importtest::NestedScenesC::scene_of(inner)->set_layout_color(ColorC{0, 1, 0, 1});
    SceneEffectC sceneEffect;
    static_cast<FileParamC*>(sceneEffect.get_param_group(1)->get_param(SCENE_EFFECT_PARAM_SCENE))
        ->set_file(0, inner);
    static_cast<Vec2ParamC*>(sceneEffect.get_param_group(0)->get_param(SCENE_EFFECT_PARAM_POSITION))
        ->set_value(0, Vec2C(32, 32));
    static_cast<Vec2ParamC*>(sceneEffect.get_param_group(0)->get_param(SCENE_EFFECT_PARAM_SCALE))
        ->set_value(0, Vec2C(0.5f, 0.5f));
    FileHandleC* outer = m_rScenes.scene(64, 64, {[&](int32_t t, DeviceSetC* d, FrameTimeC* f) {
                                             sceneEffect.render(t, d, f);
                                         }});
    importtest::NestedScenesC::scene_of(outer)->set_layout_color(ColorC{0, 0, 1, 1});
    m_pObject.reset(new SceneToImageC());
    m_pObject->set_file(outer);

    // Effects drawn in the window before: a default R-Odava (culling, depth
    // test), one with its colour mask off, and raw OpenGL.
    XImageEffectC plain;
    XImageEffectC maskOff;
    for (int32_t id : {RS_RED_MASK, RS_GREEN_MASK, RS_BLUE_MASK, RS_ALPHA_MASK})
        static_cast<IntParamC*>(maskOff.get_param_group(XIMAGE_GROUP_RENDER)->get_param(id))->set_value(0, 0);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    struct CaseC {
        const char* m_pName;
        std::function<void()> m_rBefore;
    };
    const CaseC cases[] = {
        {"default R-Odava", [&] { plain.render(0, m_pDevices, nullptr); }},
        {"R-Odava with its colour mask off", [&] { maskOff.render(0, m_pDevices, nullptr); }},
        {"raw OpenGL", [&] { leave_dirty_state(texture); }},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_pName);
        m_pDevice->activate();
        m_pDevice->push_state();
        c.m_rBefore();
        const WindowStateC before = WindowStateC::read();
        m_pObject->evaluate(0, m_pDevices, nullptr);
        EXPECT_TRUE(WindowStateC::read() == before) << "the window's state changed";
        m_pDevice->pop_state();

        RenderBufferBaseC* buffer = SceneToImageC::get_pool_buffer(0);
        ASSERT_NE(buffer, nullptr);
        std::vector<uint8_t> pixels(64 * 64 * 4);
        buffer->read_pixels(PIXELS_RGBA, pixels.data());
        auto at = [&](int32_t x, int32_t y) {
            const uint8_t* p = &pixels[(size_t(y) * 64 + size_t(x)) * 4];
            return std::vector<int32_t>{p[0], p[1], p[2]};
        };
        EXPECT_TRUE(near_rgb(at(4, 4), BLUE, 2));
        EXPECT_TRUE(near_rgb(at(60, 60), BLUE, 2));
        EXPECT_TRUE(near_rgb(at(20, 20), GREEN, 2)) << "the Clear Layout box";
        EXPECT_TRUE(near_rgb(at(44, 44), GREEN, 2)) << "the Clear Layout box";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    glDeleteTextures(1, &texture);
}

// A nested frame with a half-transparent yellow picture blended over its
// black layout, shown over a blue window both in place (Scene Effect) and
// through the buffer by an R-Odava that blends: the buffer keeps no alpha,
// so the picture is as opaque as the frame drawn in place.
TEST_F(SceneToImageGlTest, NestedFrameIsAsOpaqueThroughTheBufferAsInPlace)
{
    auto render_int = [](XImageEffectC& effect, int32_t id) {
        return static_cast<IntParamC*>(effect.get_param_group(XIMAGE_GROUP_RENDER)->get_param(id));
    };
    auto transform = [](EffectC& effect, int32_t id) {
        return static_cast<Vec2ParamC*>(effect.get_param_group(0)->get_param(id));
    };
    XImageEffectC halfYellow;
    render_int(halfYellow, RS_CULL_FACE)->set_value(0, 0);
    render_int(halfYellow, RS_BLENDING)->set_value(0, 1);
    static_cast<ColorParamC*>(halfYellow.get_param_group(XIMAGE_GROUP_ATTRIBUTES)->get_param(XIMAGE_ATTR_FILL_COLOR))
        ->set_value(0, ColorC{1, 1, 0, 0.5f});
    transform(halfYellow, XIMAGE_TM_POSITION)->set_value(0, Vec2C(32, 32));
    transform(halfYellow, XIMAGE_TM_SCALE)->set_value(0, Vec2C(2, 2)); // over the whole layout
    FileHandleC* nested = m_rScenes.scene(64, 64, {[&](int32_t t, DeviceSetC* d, FrameTimeC* f) {
                                              halfYellow.render(t, d, f);
                                          }});
    importtest::NestedScenesC::scene_of(nested)->set_layout_color(ColorC{0, 0, 0, 1});

    SceneEffectC inPlace;
    inPlace.set_default_file(0, nested);
    transform(inPlace, SCENE_EFFECT_PARAM_POSITION)->set_value(0, Vec2C(32, 32));

    m_pObject.reset(new SceneToImageC());
    m_pObject->set_file(nested);
    FileHandleC imageFile;
    imageFile.set_importable(m_pObject.get());
    XImageEffectC throughBuffer;
    throughBuffer.set_default_file(0, &imageFile);
    render_int(throughBuffer, RS_CULL_FACE)->set_value(0, 0);
    render_int(throughBuffer, RS_BLENDING)->set_value(0, 1);
    transform(throughBuffer, XIMAGE_TM_POSITION)->set_value(0, Vec2C(32, 32));

    std::vector<int32_t> centre[2];
    EffectC* effects[2] = {&inPlace, &throughBuffer};
    for (int i = 0; i < 2; ++i) {
        m_pDevice->activate();
        const ColorC blue{0, 0, 1, 1};
        m_pDevice->clear(CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL, &blue, 1.0f, 0);
        m_pDevice->push_state();
        effects[i]->render(0, m_pDevices, nullptr);
        m_pDevice->pop_state();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        centre[i] = window_pixel(32, 32);
    }
    EXPECT_TRUE(near_rgb(centre[0], {128, 128, 0}, 2)) << "in place";
    EXPECT_TRUE(near_rgb(centre[1], {128, 128, 0}, 2)) << "through the buffer";
}

// Two sizes-alike pictures, one inside the other: the inner one (green
// layout) is drawn while the outer one (blue layout) draws into the pooled
// 64 x 64 buffer, and shown over the outer one's left half. The outer picture
// keeps its blue right half, and the inner one is read from a buffer of its
// own; a second frame gives the same picture.
TEST_F(SceneToImageGlTest, PictureInsideAPictureOfTheSameSize)
{
    FileHandleC* innerFile = m_rScenes.scene(64, 64);
    importtest::NestedScenesC::scene_of(innerFile)->set_layout_color(ColorC{0, 1, 0, 1});
    std::unique_ptr<SceneToImageC, ReleaseC> inner(new SceneToImageC());
    inner->set_file(innerFile);
    SceneToImageC* shown = inner.get();
    const importtest::RenderF showInner = [shown](int32_t time, DeviceSetC* devices, FrameTimeC* frameTime) {
        shown->evaluate(time, devices, frameTime);
        DeviceBaseC* device = devices->query_interface_by_kind(FAMILY_GRAPHICS_DEVICE);
        auto* view = static_cast<ViewportBaseC*>(device->get_interface(FAMILY_VIEWPORT));
        view->set_ortho(Box2C(Vec2C(0, 0), Vec2C(32, 64)), 0, 32, 64, 0, -1, 1);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        shown->bind_texture(device, 0);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1);
        glVertex2f(0, 0);
        glTexCoord2f(1, 1);
        glVertex2f(32, 0);
        glTexCoord2f(1, 0);
        glVertex2f(32, 64);
        glTexCoord2f(0, 0);
        glVertex2f(0, 64);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    };
    FileHandleC* outerFile = m_rScenes.scene(64, 64, {showInner});
    importtest::NestedScenesC::scene_of(outerFile)->set_layout_color(ColorC{0, 0, 1, 1});
    m_pObject.reset(new SceneToImageC());
    m_pObject->set_file(outerFile);
    m_pObject->initialize(NOTIFY_START, m_pDevices, nullptr);
    ASSERT_EQ(SceneToImageC::get_pool_size(), 1) << "one size, one pooled buffer";

    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        m_pDevice->activate();
        m_pObject->evaluate(0, m_pDevices, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        m_pObject->bind_texture(m_pDevice, 0);
        draw_textured_window();
        EXPECT_TRUE(near_rgb(window_pixel(8, 32), GREEN, 2));
        EXPECT_TRUE(near_rgb(window_pixel(24, 8), GREEN, 2));
        EXPECT_TRUE(near_rgb(window_pixel(40, 32), BLUE, 2));
        EXPECT_TRUE(near_rgb(window_pixel(56, 56), BLUE, 2));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    m_pObject.reset();
    inner.reset();
}

// A hostile document: 16 levels, each drawing the next level 4 times,
// through Scene Effects or through R-Odava showing a Scene to Image. The
// frame ends after the budget of nested scenes, saying so once; a draw into
// a buffer spends 16 draws of it, so the deepest scene is reached far less
// often that way.
TEST_F(SceneToImageGlTest, FourfoldNestingSixteenDeepEndsItsFrame)
{
    for (bool throughBuffers : {false, true}) {
        SCOPED_TRACE(throughBuffers ? "Scene to Image" : "Scene Effect");
        importtest::NestedScenesC scenes;
        std::vector<std::unique_ptr<EffectC, ReleaseC>> effects;
        int32_t deepest = 0;
        FileHandleC* next = scenes.scene(64, 64, {[&deepest](int32_t, DeviceSetC*, FrameTimeC*) { ++deepest; }});
        for (int32_t level = 0; level < 16; ++level) {
            std::vector<importtest::RenderF> draws;
            for (int32_t k = 0; k < 4; ++k) {
                EffectC* effect = nullptr;
                if (throughBuffers) {
                    auto* image = new SceneToImageC();
                    image->set_file(next);
                    auto* picture = new XImageEffectC();
                    picture->set_default_file(0, scenes.handle_for(image));
                    effect = picture;
                } else {
                    auto* nested = new SceneEffectC();
                    nested->set_default_file(0, next);
                    effect = nested;
                }
                effects.emplace_back(effect);
                draws.push_back([effect](int32_t t, DeviceSetC* d, FrameTimeC* f) { effect->render(t, d, f); });
            }
            next = scenes.scene(64, 64, draws);
        }
        SceneC* top = importtest::NestedScenesC::scene_of(next);
        zx::DebugCaptureC debug;
        m_pDevice->activate();
        m_pDevice->push_state();
        top->draw_layers(0, m_pDevices, nullptr);
        m_pDevice->pop_state();
        m_pDevice->flip();
        const std::string line = "nested scenes past 4096 draws in one frame are skipped\n";
        const std::string text = debug.text();
        const size_t first = text.find(line);
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "said once";
        if (throughBuffers)
            EXPECT_LE(deepest, SceneC::NESTED_DRAW_BUDGET / 16);
        else
            EXPECT_GT(deepest, SceneC::NESTED_DRAW_BUDGET / 2);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        effects.clear();
    }
}

} // namespace
