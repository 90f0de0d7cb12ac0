// "Scene to Image" on the OpenGL driver's headless surface: a nested scene
// drawn into its pooled off-screen buffer at the asked time, its layout
// stretched over the buffer and cleared to its own colour, then shown on a
// quad in the window through `bind_texture`.
#include <GL/gl.h>

#include <memory>
#include <vector>

#include "builtin/scene/scene_to_image.h"
#include "gl_import_support.h"
#include "gldevice/opengl_buffer.h"
#include "gldevice/viewport_base.h"
#include "nested_scene_support.h"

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

} // namespace
