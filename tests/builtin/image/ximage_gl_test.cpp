// "R-Odava" drawn for real: the OpenGL device on a headless surface, frames
// drawn the way the run loop draws them (activate, clear, save the state,
// render, restore) and their pixels read back. Covers the picture's
// orientation, the border with and without the group's colour clear,
// blending with destination-alpha factors, the default face culling, and
// the group's clears reaching only the picture's box, border or not.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <vector>

#include "animation/param.h"
#include "builtin/image/blur_group.h"
#include "builtin/image/border_group.h"
#include "builtin/image/render_state_group.h"
#include "builtin/image/ximage_attributes.h"
#include "builtin/image/ximage_effect.h"
#include "document/device_set.h"
#include "document/file_handle.h"
#include "gldevice/gl_device.h"
#include "gldevice/gl_viewport.h"
#include "image_effect_support.h"

using namespace zxtest;

namespace {

// Layout 640 x 480 shown on 160 x 120 pixels: 4 layout units a pixel.
constexpr int32_t WIDTH = 160;
constexpr int32_t HEIGHT = 120;

struct RGBC {
    int r, g, b;
};

// A 2 x 2 picture: bottom row red, green; top row white, blue.
class GLStubImageC : public StubImageC {
public:
    using StubImageC::StubImageC;
    ~GLStubImageC() override
    {
        if (m_uTexture)
            glDeleteTextures(1, &m_uTexture);
    }
    void bind_texture(DeviceBaseC* device, uint32_t flags) override
    {
        StubImageC::bind_texture(device, flags);
        if (!m_uTexture) {
            const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255};
            glGenTextures(1, &m_uTexture);
            glBindTexture(GL_TEXTURE_2D, m_uTexture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glBindTexture(GL_TEXTURE_2D, m_uTexture);
    }

    GLuint m_uTexture = 0;
};

class XImageGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GLDeviceC::set_surface_kind(GLSurfaceKindE::HEADLESS);
        m_pDevice = new GLDeviceC();
        m_pDevice->get_view()->set_layout(Box2C(Vec2C(0, 0), Vec2C(640, 480)));
        if (!m_pDevice->init_device(nullptr, nullptr, 0, DEVICE_MODE_WINDOW, WIDTH, HEIGHT, 32, nullptr)) {
            m_pDevice->release();
            m_pDevice = nullptr;
            GTEST_SKIP() << "no headless OpenGL on this machine";
        }
        m_rDevices.register_interface(m_pDevice); // the set owns it from here
        m_rHandle.set_importable(&m_rPicture);
        m_rSmallHandle.set_importable(&m_rSmallPicture);
        at_centre();
    }
    void TearDown() override
    {
        if (m_pDevice)
            m_pDevice->make_context_current(); // the pictures free their textures first
    }

    ParamC* param(int32_t group, int32_t index) { return m_rEffect.get_param_group(group)->get_param(index); }
    IntParamC* render_int(int32_t id) { return param_as<IntParamC>(param(XIMAGE_GROUP_RENDER, id)); }
    void at_centre()
    {
        param_as<Vec2ParamC>(param(XIMAGE_GROUP_TRANSFORM, XIMAGE_TM_POSITION))->set_value(0, Vec2C(320, 240));
    }
    void fill(const ColorC& c)
    {
        param_as<ColorParamC>(param(XIMAGE_GROUP_ATTRIBUTES, XIMAGE_ATTR_FILL_COLOR))->set_value(0, c);
    }

    // One frame as the run loop draws it, over a background colour.
    void draw(const ColorC& background)
    {
        m_pDevice->activate();
        m_pDevice->clear(CLEAR_COLOR | CLEAR_DEPTH, &background, 1.0f, 0);
        m_pDevice->push_state();
        m_rEffect.render(0, &m_rDevices, nullptr);
        m_pDevice->pop_state();
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        ASSERT_TRUE(m_pDevice->read_frame(&m_rPixels, nullptr, nullptr, true));
    }
    // Pixel at x, y counted from the top-left corner.
    RGBC pixel(int32_t x, int32_t y) const
    {
        const uint8_t* p = &m_rPixels[(size_t(y) * WIDTH + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    // The pixel showing layout point (x, y), y pointing up.
    RGBC at_layout(float x, float y) const { return pixel(int32_t(x / 4), HEIGHT - 1 - int32_t(y / 4)); }

    GLDeviceC* m_pDevice = nullptr;
    DeviceSetC m_rDevices;
    XImageEffectC m_rEffect;
    GLStubImageC m_rPicture{640, 480};
    GLStubImageC m_rSmallPicture{320, 240};
    FileHandleC m_rHandle;
    FileHandleC m_rSmallHandle;
    std::vector<uint8_t> m_rPixels;
};

void expect_rgb(const RGBC& actual, const RGBC& expected, const char* what, int tolerance = 2)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
}

const ColorC BLACK{0, 0, 0, 1};
const ColorC NAVY{0, 0, 0.5f, 1};

} // namespace

TEST_F(XImageGLTest, PictureCornersLandWhereTheirTexelsSay)
{
    render_int(RS_CULL_FACE)->set_value(0, 0);
    m_rEffect.set_default_file(0, &m_rHandle);
    draw(BLACK);
    EXPECT_EQ(m_rPicture.m_ui32BindFlags, IMAGE_FLAG_CLAMP);
    expect_rgb(pixel(10, HEIGHT - 10), {255, 0, 0}, "lower-left red");
    expect_rgb(pixel(WIDTH - 10, HEIGHT - 10), {0, 255, 0}, "lower-right green");
    expect_rgb(pixel(WIDTH - 10, 10), {0, 0, 255}, "upper-right blue");
    expect_rgb(pixel(10, 10), {255, 255, 255}, "upper-left white");
    // Texturing is switched off again after the picture.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(XImageGLTest, DefaultCullingHidesAnUnmirroredQuad)
{
    fill(ColorC{1, 1, 1, 1});
    draw(NAVY);
    expect_rgb(at_layout(320, 240), {0, 0, 128}, "default: culled");

    // Mirrored, the quad runs clockwise and shows.
    param_as<Vec2ParamC>(param(XIMAGE_GROUP_TRANSFORM, XIMAGE_TM_SCALE))->set_value(0, Vec2C(-1, 1));
    draw(NAVY);
    expect_rgb(at_layout(320, 240), {255, 255, 255}, "mirrored: drawn");

    param_as<Vec2ParamC>(param(XIMAGE_GROUP_TRANSFORM, XIMAGE_TM_SCALE))->set_value(0, Vec2C(1, 1));
    render_int(RS_CULL_FACE)->set_value(0, 0);
    draw(NAVY);
    expect_rgb(at_layout(320, 240), {255, 255, 255}, "culling off: drawn");
    // The 50 x 50 quad without picture: inside at 20 units, outside at 30.
    expect_rgb(at_layout(340, 260), {255, 255, 255}, "inside");
    expect_rgb(at_layout(352, 240), {0, 0, 128}, "outside");
}

TEST_F(XImageGLTest, BorderAroundThePictureUnlessTheGroupClearsColour)
{
    render_int(RS_CULL_FACE)->set_value(0, 0);
    m_rEffect.set_default_file(0, &m_rSmallHandle); // layout 160..480 x 120..360
    param_as<IntParamC>(param(XIMAGE_GROUP_BORDER, BORDER_INDEX_ENABLED))->set_value(0, 1);
    param_as<IntParamC>(param(XIMAGE_GROUP_BORDER, BORDER_INDEX_SIZE))->set_value(0, 40);
    param_as<ColorParamC>(param(XIMAGE_GROUP_BORDER, BORDER_INDEX_COLOR))->set_value(0, ColorC{1, 1, 0, 1});
    draw(NAVY);
    expect_rgb(at_layout(140, 240), {255, 255, 0}, "border left of the picture");
    expect_rgb(at_layout(320, 390), {255, 255, 0}, "border above the picture");
    expect_rgb(at_layout(100, 240), {0, 0, 128}, "beyond the border");
    expect_rgb(at_layout(200, 150), {255, 0, 0}, "picture lower-left");

    // A colour clear in "Render" comes after the border and removes it, and
    // no more than the box of picture and border.
    render_int(RS_CLEAR_COLOR)->set_value(0, 1);
    param_as<ColorParamC>(param(XIMAGE_GROUP_RENDER, RS_COLOR_VALUE))->set_value(0, ColorC{0, 1, 0, 1});
    draw(NAVY);
    expect_rgb(at_layout(140, 240), {0, 255, 0}, "border cleared");
    expect_rgb(at_layout(100, 240), {0, 0, 128}, "beyond the border: not cleared");
    expect_rgb(at_layout(440, 330), {0, 0, 255}, "picture upper-right still drawn");
}

TEST_F(XImageGLTest, DestinationAlphaBlendingAddsInstead)
{
    render_int(RS_CULL_FACE)->set_value(0, 0);
    render_int(RS_BLENDING)->set_value(0, 1);
    fill(ColorC{0, 0.5f, 0, 1});
    const ColorC background{0.25f, 0, 0, 1};
    struct RowC {
        int32_t m_i32Src, m_i32Dst;
        RGBC m_rExpected;
        const char* m_pWhat;
    } rows[] = {
        {7, 7, {64, 128, 0}, "GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA: both GL_ONE"},
        {8, 6, {64, 128, 0}, "GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA: both GL_ONE"},
        {5, 5, {0, 128, 0}, "GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA with an opaque quad"},
    };
    for (const RowC& r : rows) {
        render_int(RS_SRC_BLEND)->set_value(0, r.m_i32Src);
        render_int(RS_DST_BLEND)->set_value(0, r.m_i32Dst);
        draw(background);
        expect_rgb(at_layout(320, 240), r.m_rExpected, r.m_pWhat);
    }
}

// The group's clears reach the box of the frame's copies (picture and
// border), with or without a border: a box of zero width or height still
// sets its projection and scissor, so its clears clear nothing, and a frame
// without any copy has no box and clears nothing either.
TEST_F(XImageGLTest, ClearsReachOnlyThePicturesBoxWithOrWithoutABorder)
{
    render_int(RS_CLEAR_COLOR)->set_value(0, 1);
    param_as<ColorParamC>(param(XIMAGE_GROUP_RENDER, RS_COLOR_VALUE))->set_value(0, ColorC{0, 1, 0, 1});
    m_rEffect.set_default_file(0, &m_rHandle);
    param_as<IntParamC>(param(XIMAGE_GROUP_BORDER, BORDER_INDEX_SIZE))->set_value(0, 40);
    auto* scale = param_as<Vec2ParamC>(param(XIMAGE_GROUP_TRANSFORM, XIMAGE_TM_SCALE));
    auto* blur = m_rEffect.get_param_group(XIMAGE_GROUP_BLUR);
    struct RowC {
        Vec2C m_rScale;
        bool m_bNoCopy;
        const char* m_pWhat;
    } rows[] = {
        {{0, 0}, false, "scale 0"},
        {{0, 1}, false, "width 0"},
        {{1, 0}, false, "height 0"},
        {{1, 1}, true, "no copy at all"},
    };
    for (int32_t border : {0, 1}) {
        SCOPED_TRACE(border ? "border on" : "border off");
        param_as<IntParamC>(param(XIMAGE_GROUP_BORDER, BORDER_INDEX_ENABLED))->set_value(0, border);
        for (const RowC& r : rows) {
            scale->set_value(0, r.m_rScale);
            param_as<IntParamC>(blur->get_param(BLUR_PARAM_ENABLED))->set_value(0, r.m_bNoCopy ? 1 : 0);
            param_as<IntParamC>(blur->get_param(BLUR_PARAM_TIME))->set_value(0, 1);
            param_as<IntParamC>(blur->get_param(BLUR_PARAM_TIME + BLUR_SUB_FRAMES))
                ->set_value(0, r.m_bNoCopy ? 0 : 1);
            // A scissor over the whole window left by an earlier effect.
            m_pDevice->activate();
            m_pDevice->clear(CLEAR_COLOR | CLEAR_DEPTH, &NAVY, 1.0f, 0);
            m_pDevice->push_state();
            glScissor(0, 0, WIDTH, HEIGHT);
            m_rEffect.render(0, &m_rDevices, nullptr);
            m_pDevice->pop_state();
            ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << r.m_pWhat;
            ASSERT_TRUE(m_pDevice->read_frame(&m_rPixels, nullptr, nullptr, true));
            for (const auto& [x, y] : {std::pair{320.0f, 240.0f}, {4.0f, 4.0f}, {636.0f, 476.0f}})
                expect_rgb(at_layout(x, y), {0, 0, 128}, r.m_pWhat);
        }
        // Half size: the picture covers 160..480 x 120..360, a border of 40
        // at that scale 20 more on each side. The picture itself is culled.
        scale->set_value(0, Vec2C(0.5f, 0.5f));
        param_as<IntParamC>(blur->get_param(BLUR_PARAM_ENABLED))->set_value(0, 0);
        draw(NAVY);
        expect_rgb(at_layout(200, 150), {0, 255, 0}, "inside the picture");
        expect_rgb(at_layout(150, 240), border ? RGBC{0, 255, 0} : RGBC{0, 0, 128}, "where a border would be");
        for (const auto& [x, y] : {std::pair{100.0f, 100.0f}, {4.0f, 4.0f}, {636.0f, 476.0f}, {320.0f, 420.0f}})
            expect_rgb(at_layout(x, y), {0, 0, 128}, "outside the box");
    }
}
