// "JPG Image " textures on the OpenGL driver's headless surface: pictures
// show upright, the texture is made once with the documented state, the bind
// flags choose filtering and wrapping (seen in the pixels), tightly packed
// rows upload right, only the OpenGL driver binds, and the texture goes with
// a device change, a new load and the object.
#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <vector>
#include <string>

#include "builtin/image/jpg_image.h"
#include "foundation/chunk_status.h"
#include "tests/support/gl_import_support.h"
#include "tests/support/import_test_support.h"
#include "tests/support/null_device.h"

namespace {

using importtest::BytesT;
using importtest::near_rgb;
using importtest::QUADRANT_COLOURS;

// The deleter calls release() in place of delete, so the block itself decides what goes with it;
// the last test relies on this to see the texture deleted.
struct ReleaseC {
    void operator()(SharedBlockC* block) const { block->release(); }
};
using ImageP = std::unique_ptr<JPGImageC, ReleaseC>;

// Reads from whatever texture is bound to GL_TEXTURE_2D, so a test has to bind the picture first.
// GL writes nothing on an error, and the result is then the initial 0.
GLint tex_parameter(GLenum name)
{
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
    return v;
}

// Also works on the bound texture. A level that was never given an image reports width 0, which is
// what the 16-bit case below looks for.
GLint level_parameter(GLint level, GLenum name)
{
    GLint v = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &v);
    return v;
}

GLint bound_texture()
{
    GLint v = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
    return v;
}

class JpgImageGlTest : public importtest::HeadlessImportTest {
protected:
    // The pictures go before the base class tears down: releasing one deletes its GL texture, and
    // that needs the context to be current still.
    void TearDown() override
    {
        m_rImages.clear();
        HeadlessImportTest::TearDown();
    }

    // The returned pointer is borrowed. m_rImages keeps the owner, and growth of the vector moves
    // the owners but not the pictures, so earlier pointers stay good until the vector is cleared.
    JPGImageC* image(const BytesT& bytes)
    {
        m_rImages.emplace_back(new JPGImageC());
        EXPECT_TRUE(m_rImages.back()->set_file_data("picture", bytes.data(), static_cast<uint32_t>(bytes.size())));
        return m_rImages.back().get();
    }

    std::vector<ImageP> m_rImages;
};

TEST_F(JpgImageGlTest, PicturesShowUpright)
{
    // 64 x 64 is a power of two already and 640 x 480 has to be resampled to 512 x 512, so both
    // ways to the texture are checked for orientation.
    const BytesT small = fixtures::encode_jpeg(fixtures::quadrants(64, 64, QUADRANT_COLOURS), {.m_i32Quality = 95});
    for (const BytesT* bytes : {&small, &importtest::jpeg_640x480()}) {
        JPGImageC* picture = image(*bytes);
        picture->bind_texture(m_pDevice, 0);
        draw_textured_window();
        // Window rows count from the bottom, so y = 48 is the upper half. The four points are the
        // quadrant centres, far from the edges where JPEG loss and filtering mix colours.
        EXPECT_TRUE(near_rgb(window_pixel(16, 48), QUADRANT_COLOURS[0], 10)); // top-left
        EXPECT_TRUE(near_rgb(window_pixel(48, 48), QUADRANT_COLOURS[1], 10)); // top-right
        EXPECT_TRUE(near_rgb(window_pixel(16, 16), QUADRANT_COLOURS[2], 10)); // bottom-left
        EXPECT_TRUE(near_rgb(window_pixel(48, 16), QUADRANT_COLOURS[3], 10)); // bottom-right
    }
}

TEST_F(JpgImageGlTest, TextureIsMadeOnceWithItsDocumentedState)
{
    JPGImageC* picture = image(importtest::jpeg_640x480());
    EXPECT_EQ(picture->get_texture_name(), 0u);
    bool created = false;
    const uint32_t name = picture->get_texture(m_pDevice, &created);
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(created);
    EXPECT_EQ(bound_texture(), GLint(name));
    // This is the state straight from get_texture; bind_texture replaces the filter according to
    // its flags, as a later test shows.
    EXPECT_EQ(tex_parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(tex_parameter(GL_GENERATE_MIPMAP), GL_TRUE);
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_MODULATE);
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), 512);
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_HEIGHT), 512);
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    EXPECT_EQ(level_parameter(1, GL_TEXTURE_WIDTH), 256); // mipmaps were generated

    // Unbinding first lets the next checks tell two things apart: the second call makes nothing,
    // yet it still binds the texture.
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(picture->get_texture(m_pDevice, &created), name);
    EXPECT_FALSE(created);
    EXPECT_EQ(bound_texture(), GLint(name));
    EXPECT_EQ(picture->get_texture(m_pDevice, nullptr), name);
}

TEST_F(JpgImageGlTest, PixelSizeChoosesTheTextureFormat)
{
    fixtures::RasterC deep(32, 32, 3, 16);
    for (uint32_t& v : deep.m_rSamples)
        v = 0x1234;
    struct CaseC {
        const char* m_pLabel;
        BytesT m_rBytes;
        GLint m_iFormat; // 0: no image
    };
    const CaseC cases[] = {
        {"RGB JPEG", importtest::jpeg_512x512(), GL_RGB},
        {"RGBA code stream", fixtures::encode_jpeg2000(fixtures::gradient(16, 16, 4), OPJ_CODEC_J2K), GL_RGBA},
        {"16-bit code stream", fixtures::encode_jpeg2000(deep, OPJ_CODEC_J2K), 0},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_pLabel);
        JPGImageC* picture = image(c.m_rBytes);
        // Even the 16-bit picture gets a texture name. What it lacks is an image at level 0, so
        // its width reads 0 below.
        EXPECT_NE(picture->get_texture(m_pDevice, nullptr), 0u);
        if (c.m_iFormat) {
            EXPECT_EQ(level_parameter(0, GL_TEXTURE_INTERNAL_FORMAT), c.m_iFormat);
            EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), picture->get_data_width());
        } else {
            EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), 0);
        }
    }
}

TEST_F(JpgImageGlTest, BindFlagsSetFilteringAndWrapping)
{
    JPGImageC* picture = image(importtest::jpeg_512x512());
    struct CaseC {
        uint32_t m_ui32Flags;
        GLint m_iFilter;
        GLint m_iWrap;
    };
    // Bit 0x10 chooses clamping and bit 0x20 linear filtering; other bits must have no effect.
    // 0x4F has neither bit and gives nearest and repeat, 0xFFFFFFEF has all but 0x10 and gives
    // linear and repeat. One texture goes through the whole table, so each bind has to undo what
    // the one before it set.
    const CaseC cases[] = {
        {0x00, GL_NEAREST, GL_REPEAT}, {0x10, GL_NEAREST, GL_CLAMP}, {0x20, GL_LINEAR, GL_REPEAT},
        {0x30, GL_LINEAR, GL_CLAMP},   {0x4F, GL_NEAREST, GL_REPEAT}, {0xFFFFFFEF, GL_LINEAR, GL_REPEAT},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_ui32Flags);
        glBindTexture(GL_TEXTURE_2D, 0);
        picture->bind_texture(m_pDevice, c.m_ui32Flags);
        EXPECT_EQ(bound_texture(), GLint(picture->get_texture_name()));
        EXPECT_EQ(tex_parameter(GL_TEXTURE_MIN_FILTER), c.m_iFilter);
        EXPECT_EQ(tex_parameter(GL_TEXTURE_MAG_FILTER), c.m_iFilter);
        EXPECT_EQ(tex_parameter(GL_TEXTURE_WRAP_S), c.m_iWrap);
        EXPECT_EQ(tex_parameter(GL_TEXTURE_WRAP_T), c.m_iWrap);
    }
}

TEST_F(JpgImageGlTest, WrappingIsSeenInThePicture)
{
    // s runs to 2: at s = 1.25 a repeated picture shows its left half again,
    // a clamped one its right edge.
    JPGImageC* picture = image(importtest::jpeg_512x512());
    // With a 64-pixel window x is 40, whose centre lies at s = 40.5 / 64 * 2, about 1.27.
    const int32_t x = importtest::WINDOW_SIDE * 5 / 8;
    picture->bind_texture(m_pDevice, 0);
    draw_textured_window(0.0f, 2.0f);
    EXPECT_TRUE(near_rgb(window_pixel(x, 48), QUADRANT_COLOURS[0], 10));
    picture->bind_texture(m_pDevice, IMAGE_FLAG_CLAMP);
    draw_textured_window(0.0f, 2.0f);
    EXPECT_TRUE(near_rgb(window_pixel(x, 48), QUADRANT_COLOURS[1], 10));
}

TEST_F(JpgImageGlTest, TwoPixelWideRowsUploadTightlyPacked)
{
    // A 2 x 2 RGB picture has rows of 6 bytes. Nearest filtering shows the
    // four texels as they are; linear filtering blends them in the middle.
    // The caller's unpack alignment comes back afterwards.
    const std::vector<std::vector<uint32_t>> colours = {{30, 30, 30}, {220, 220, 220}, {220, 30, 30}, {30, 30, 220}};
    // Luma factors of 1 x 1 keep colour at full resolution; with 2 x 2 the four pixels would share
    // one chroma sample and the colours would run together.
    JPGImageC* picture = image(fixtures::encode_jpeg(fixtures::quadrants(2, 2, colours), {.m_i32Quality = 100, .m_i32LumaH = 1, .m_i32LumaV = 1}));
    ASSERT_EQ(picture->get_data_width(), 2);
    // With an alignment of 8, GL would step 8 bytes for a 6-byte row and start the second row 2
    // bytes late, so bind_texture has to set its own alignment for the upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    picture->bind_texture(m_pDevice, IMAGE_FLAG_CLAMP);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    draw_textured_window();
    EXPECT_TRUE(near_rgb(window_pixel(16, 48), colours[0], 12));
    EXPECT_TRUE(near_rgb(window_pixel(48, 48), colours[1], 12));
    EXPECT_TRUE(near_rgb(window_pixel(16, 16), colours[2], 12));
    EXPECT_TRUE(near_rgb(window_pixel(48, 16), colours[3], 12));
    EXPECT_TRUE(near_rgb(window_pixel(31, 56), colours[0], 12));
    EXPECT_TRUE(near_rgb(window_pixel(32, 56), colours[1], 12));

    picture->bind_texture(m_pDevice, IMAGE_FLAG_CLAMP | IMAGE_FLAG_LINEAR);
    draw_textured_window();
    // Mid-texel in t: GL_CLAMP would blend in the border colour near an edge.
    const std::vector<int32_t> middle = window_pixel(32, 48);
    ASSERT_EQ(middle.size(), 3u);
    // Column 32 has its centre at s = 32.5 / 64, so the left 30 and the right 220 weigh about half
    // each, giving roughly 128. Nearest filtering would give 220, outside the range.
    EXPECT_GT(middle[0], 80);
    EXPECT_LT(middle[0], 170);
}

TEST_F(JpgImageGlTest, OnlyTheOpenGLDriverBinds)
{
    JPGImageC* picture = image(importtest::jpeg_512x512());
    zxtest::NullDeviceC other(ClassIdentC(0, 20000)); // a graphics device of another class
    glBindTexture(GL_TEXTURE_2D, 0);
    picture->bind_texture(&other, IMAGE_FLAG_CLAMP | IMAGE_FLAG_LINEAR);
    picture->bind_texture(nullptr, 0);
    EXPECT_EQ(bound_texture(), 0);
    EXPECT_EQ(picture->get_texture_name(), 0u);
}

TEST_F(JpgImageGlTest, DeviceChangeWithState2DropsTheTexture)
{
    JPGImageC* picture = image(importtest::jpeg_512x512());
    struct CaseC {
        uint32_t m_ui32Reason;
        int32_t m_i32State;
        bool m_bDropped;
    };
    // Dropping takes both halves together, the device-changed reason and state 2; each earlier row
    // lacks one of them. They come first, so the same texture lives on until the last row.
    const CaseC cases[] = {{NOTIFY_DEVICE_CHANGED, 0, false},
                           {NOTIFY_START, 2, false},
                           {NOTIFY_DEVICE_CHANGED, 1, false},
                           {NOTIFY_DEVICE_CHANGED, 2, true}};
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_ui32Reason * 10 + uint32_t(c.m_i32State));
        const uint32_t name = picture->get_texture(m_pDevice, nullptr);
        m_pDevice->set_state(c.m_i32State);
        picture->initialize(c.m_ui32Reason, m_pDevices, nullptr);
        EXPECT_EQ(picture->get_texture_name() == 0, c.m_bDropped);
        // The name must be gone from GL too, not merely forgotten by the picture, or the texture
        // would leak.
        EXPECT_EQ(glIsTexture(name) == GL_FALSE, c.m_bDropped);
        m_pDevice->set_state(0);
    }
    // Made again on the next bind.
    picture->bind_texture(m_pDevice, 0);
    EXPECT_NE(picture->get_texture_name(), 0u);
}

TEST_F(JpgImageGlTest, TextureGoesWithANewLoadAndWithTheObject)
{
    JPGImageC* picture = image(importtest::jpeg_512x512());
    const uint32_t first = picture->get_texture(m_pDevice, nullptr);
    const BytesT form = importtest::saved_form(picture);
    EXPECT_EQ(importtest::load_form(form, picture).m_i32Status, CHUNK_END);
    EXPECT_EQ(picture->get_texture_name(), 0u);
    EXPECT_EQ(glIsTexture(first), GL_FALSE);

    const uint32_t second = picture->get_texture(m_pDevice, nullptr);
    {
        // An undo copy shares the name and deletes nothing.
        ImageP undo(static_cast<JPGImageC*>(picture->make_undo_copy()));
        EXPECT_EQ(undo->get_texture_name(), second);
    }
    EXPECT_EQ(glIsTexture(second), GL_TRUE);
    m_rImages.clear();
    EXPECT_EQ(glIsTexture(second), GL_FALSE);
}

} // namespace
