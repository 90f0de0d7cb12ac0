// Off-screen buffers on framebuffer objects: initialisation, drawing into a
// buffer and showing it as a texture in the window, reading its pixels.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "gl_test_support.h"
#include "gldevice/opengl_buffer.h"
#include "tests/support/null_device.h"

namespace {

using gltest::grab;
using gltest::rgba;

// Every test here starts with a 64 x 64 device open and a buffer that the device has made but
// nobody has initialised. A test has to call init with the mode and size it wants before it draws
// or reads.
class BufferTest : public gltest::HeadlessDeviceTest {
protected:
    void SetUp() override
    {
        HeadlessDeviceTest::SetUp();
        open(64, 64);
        // The cast is unchecked. It relies on the OpenGL driver making its buffers as
        // OpenGLBufferC.
        m_pBuffer = static_cast<OpenGLBufferC*>(m_pDevice->create_buffer());
    }
    void TearDown() override
    {
        // The buffer goes while the device is still there. ClosingTheDriverReleasesItsBuffers
        // covers the opposite order.
        release_block(m_pBuffer);
        HeadlessDeviceTest::TearDown();
    }
    static GLint texture_size(GLuint texture, GLenum which)
    {
        // Level parameters can only be asked of the bound texture, so the caller's binding is
        // saved here and put back below. Without that, the checks on GL_TEXTURE_BINDING_2D could
        // see this helper's binding.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint v = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &v);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        return v;
    }

    OpenGLBufferC* m_pBuffer = nullptr;
};

TEST_F(BufferTest, TextureModeMakesATextureOfTheBufferSize)
{
    // State 1 means not usable yet, and a successful init turns it to 0.
    EXPECT_EQ(m_pBuffer->get_state(), 1);
    ASSERT_TRUE(m_pBuffer->init(BUFFER_MODE_TEXTURE, 256, 128));
    EXPECT_EQ(m_pBuffer->get_state(), 0);
    EXPECT_EQ(m_pBuffer->get_mode(), 1);
    // The pointer is fetched once and used again after the second init, so init has to resize this
    // viewport and not replace it by another.
    auto* view = static_cast<ViewportBaseC*>(m_pBuffer->get_interface(FAMILY_VIEWPORT));
    EXPECT_EQ(view->get_width(), 256);
    EXPECT_EQ(view->get_height(), 128);
    ASSERT_NE(m_pBuffer->get_texture(), 0u);
    EXPECT_EQ(texture_size(m_pBuffer->get_texture(), GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(texture_size(m_pBuffer->get_texture(), GL_TEXTURE_HEIGHT), 128);
    // No alpha: a nested frame shows as opaque as it would in place.
    EXPECT_EQ(texture_size(m_pBuffer->get_texture(), GL_TEXTURE_INTERNAL_FORMAT), GL_RGB8);
    EXPECT_EQ(texture_size(m_pBuffer->get_texture(), GL_TEXTURE_ALPHA_SIZE), 0);

    // Initialising again first lets go of the old objects.
    ASSERT_TRUE(m_pBuffer->init(BUFFER_MODE_TEXTURE, 32, 16));
    EXPECT_EQ(texture_size(m_pBuffer->get_texture(), GL_TEXTURE_WIDTH), 32);
    EXPECT_EQ(view->get_width(), 32);
    // Mode 0 at the same size gives a usable buffer that has no texture: the handle is 0 while the
    // state stays 0.
    ASSERT_TRUE(m_pBuffer->init(0, 32, 16));
    EXPECT_EQ(m_pBuffer->get_texture(), 0u);
    EXPECT_EQ(m_pBuffer->get_state(), 0);

    // Without a texture, bind_texture binds nothing.
    glBindTexture(GL_TEXTURE_2D, 0);
    m_pBuffer->bind_texture(m_pDevice, 0);
    // Starting from -1 keeps a query that wrote nothing from passing as texture 0.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    // init leaves the window's framebuffer bound.
    GLint framebuffer = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    // The window's framebuffer is asked of the surface, not assumed to be number 0.
    EXPECT_EQ(static_cast<GLuint>(framebuffer), m_pDevice->get_surface()->get_framebuffer());
}

TEST_F(BufferTest, ImpossibleInitsFailAndLeaveTheBufferUnusable)
{
    // Zero and negative sides come first. 20000 x 16 is just 320,000 pixels, so it fails for its
    // long side, while 9000 x 9000 has shorter sides but 81,000,000 pixels.
    const std::pair<int32_t, int32_t> sizes[] = {{0, 16}, {16, 0}, {-4, 16}, {20000, 16}, {9000, 9000}};
    for (const auto& [w, h] : sizes) {
        // Each bad size follows a good init, so the failure has live objects to drop. Afterwards
        // the handles must read 0, not the old 16 x 16 ones.
        ASSERT_TRUE(m_pBuffer->init(BUFFER_MODE_TEXTURE, 16, 16));
        EXPECT_FALSE(m_pBuffer->init(BUFFER_MODE_TEXTURE, w, h)) << w << " x " << h;
        EXPECT_EQ(m_pBuffer->get_state(), 1);
        EXPECT_EQ(m_pBuffer->get_texture(), 0u);
        EXPECT_EQ(m_pBuffer->get_framebuffer(), 0u);
    }
    // A buffer made through create has no device: init fails, the rest does nothing.
    OpenGLBufferC* loose = m_pBuffer->create();
    EXPECT_FALSE(loose->init(BUFFER_MODE_TEXTURE, 16, 16));
    EXPECT_EQ(loose->get_state(), 1);
    // read_pixels on a buffer without a device must leave the caller's memory alone; the first
    // byte is checked after the other calls.
    uint8_t sentinel[4] = {1, 2, 3, 4};
    loose->read_pixels(PIXELS_RGBA, sentinel);
    loose->begin_draw();
    loose->flush();
    loose->bind_texture(m_pDevice, 0);
    EXPECT_EQ(sentinel[0], 1);
    // Only an OpenGL driver is taken as the device.
    zxtest::NullDeviceC other(ClassIdentC(0, 20000)); // a graphics device of another class
    loose->set_device(&other);
    EXPECT_FALSE(loose->init(BUFFER_MODE_TEXTURE, 16, 16));
    // The same object works once it gets the right device, so the failed attempts before leave no
    // lasting mark.
    loose->set_device(m_pDevice);
    EXPECT_TRUE(loose->init(BUFFER_MODE_TEXTURE, 16, 16));
    loose->release();
}

TEST_F(BufferTest, DrawingGoesIntoTheBufferAndComesBackAsATexture)
{
    ASSERT_TRUE(m_pBuffer->init(BUFFER_MODE_TEXTURE, 32, 32));
    // set_render_target returns the previous target, and nullptr stands for the window.
    EXPECT_EQ(m_pDevice->set_render_target(m_pBuffer), nullptr) << "drawing went to the window";
    auto* bufferView = static_cast<ViewportBaseC*>(m_pBuffer->get_interface(FAMILY_VIEWPORT));
    // While a buffer is the target, the device hands out the buffer's viewport in place of its
    // own.
    EXPECT_EQ(m_pDevice->get_interface(FAMILY_VIEWPORT), bufferView);

    // Left half red, right half green, drawn into the buffer.
    const ColorC red{1, 0, 0, 1};
    m_pDevice->clear(CLEAR_COLOR, &red, 1.0f, 0);
    // The empty box has to give one unit per pixel over the whole buffer. Only then does the
    // rectangle from x = 16 to 32 fill exactly the right half of the 32 columns.
    bufferView->set_ortho_pixel(Box2C({0, 0}, {0, 0}), -1, 1);
    glDisable(GL_SCISSOR_TEST);
    glColor3f(0, 1, 0);
    glRectf(16, 0, 32, 32);
    m_pDevice->flip();
    // nullptr and not m_pBuffer comes back: flip has already ended drawing into the buffer.
    EXPECT_EQ(m_pDevice->set_render_target(nullptr), nullptr);
    EXPECT_EQ(m_pDevice->get_interface(FAMILY_VIEWPORT), m_pDevice->get_view());

    // The window was not touched; now show the buffer's texture over all of it.
    const ColorC blue{0, 0, 1, 1};
    m_pDevice->clear(CLEAR_COLOR, &blue, 1.0f, 0);
    // marked returns the pixels that differ from the given colour, so an empty set means the whole
    // window is blue.
    EXPECT_TRUE(grab(m_pDevice).marked(rgba(0, 0, 255)).empty());
    m_pDevice->get_view()->set_ortho_pixel(Box2C({0, 0}, {64, 64}), -1, 1);
    glDisable(GL_SCISSOR_TEST);
    m_pBuffer->bind_texture(m_pDevice, 0);
    glEnable(GL_TEXTURE_2D);
    // bind_texture sets GL_MODULATE, which multiplies texels by the current colour. A leftover
    // green would turn the red half black.
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(64, 0);
    glTexCoord2f(1, 1);
    glVertex2f(64, 64);
    glTexCoord2f(0, 1);
    glVertex2f(0, 64);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    const gltest::FrameC f = grab(m_pDevice);
    // The 32 texels are stretched over 64 pixels, so red meets green at column 32. The samples at
    // 5 and 60 keep clear of that seam and of the outer edges, where linear filtering with
    // GL_REPEAT blends both colours.
    EXPECT_EQ(f.at(5, 5), rgba(255, 0, 0));
    EXPECT_EQ(f.at(5, 60), rgba(255, 0, 0));
    EXPECT_EQ(f.at(60, 5), rgba(0, 255, 0));
    EXPECT_EQ(f.at(60, 60), rgba(0, 255, 0));
}

TEST_F(BufferTest, BindTextureOnlyForTheOpenGLDriver)
{
    ASSERT_TRUE(m_pBuffer->init(BUFFER_MODE_TEXTURE, 16, 16));
    glBindTexture(GL_TEXTURE_2D, 0);
    zxtest::NullDeviceC other(ClassIdentC(0, 20000)); // a graphics device of another class
    // Neither a foreign device nor a null one may change the binding, so it is still 0 after both
    // calls.
    m_pBuffer->bind_texture(&other, 0);
    m_pBuffer->bind_texture(nullptr, 0);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    m_pBuffer->bind_texture(m_pDevice, 0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), m_pBuffer->get_texture());
    GLint v = 0;
    // Parameters are read from the bound texture, so these checks must follow the successful bind.
    // The filter matters because OpenGL's default one for shrinking expects mipmaps.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
    EXPECT_EQ(v, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v);
    EXPECT_EQ(v, GL_REPEAT);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
    EXPECT_EQ(v, GL_MODULATE);
}

TEST_F(BufferTest, ReadPixelsInEachFormat)
{
    ASSERT_TRUE(m_pBuffer->init(0, 4, 3));
    m_pDevice->set_render_target(m_pBuffer);
    // As bytes these are 0.2 x 255 = 51, 0.4 x 255 = 102 and 0.6 x 255 = 153, the values expected
    // below.
    const ColorC colour{0.2f, 0.4f, 0.6f, 0.8f};
    m_pDevice->clear(CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL, &colour, 0.25f, 7);
    m_pDevice->set_render_target(nullptr);
    const ColorC black{0, 0, 0, 1};
    // The window gets other values in all three planes, so reading the wrong framebuffer would
    // show, for example 0 instead of 51.
    m_pDevice->clear(CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL, &black, 1.0f, 0);

    struct CaseC {
        int32_t m_i32Format;
        size_t m_uiBytesPerPixel;
        std::vector<uint8_t> m_rPixel;
    };
    float quarter = 0.25f;
    std::vector<uint8_t> depthBytes(4);
    std::memcpy(depthBytes.data(), &quarter, 4);
    // Formats 6 and 0 are unknown ones: with zero bytes per pixel they must write nothing at all.
    const CaseC cases[] = {
        {PIXELS_RGB, 3, {51, 102, 153}},
        // No alpha bits: the cleared alpha of 0.8 reads as one.
        {PIXELS_RGBA, 4, {51, 102, 153, 255}},
        {PIXELS_ALPHA, 1, {255}},
        {PIXELS_DEPTH, 4, depthBytes},
        {PIXELS_STENCIL, 1, {7}},
        {6, 0, {}},
        {0, 0, {}},
    };
    for (const CaseC& c : cases) {
        // Exactly width x height pixels are written; the guard stays.
        const size_t size = 4 * 3 * c.m_uiBytesPerPixel;
        // For PIXELS_RGB this is 4 x 3 x 3 = 36 bytes of pixels and 16 guard bytes, 52 together.
        std::vector<uint8_t> out(size + 16, 0xAB);
        m_pBuffer->read_pixels(c.m_i32Format, out.data());
        // The second condition skips the unknown formats, whose m_rPixel is empty and must not be
        // indexed.
        for (size_t p = 0; p < 12 && c.m_uiBytesPerPixel; ++p) {
            if (c.m_i32Format == PIXELS_DEPTH) {
                // 24 depth bits do not hold 0.25 exactly.
                float depth = 0;
                std::memcpy(&depth, &out[p * 4], 4);
                EXPECT_NEAR(depth, quarter, 1e-6);
                continue;
            }
            for (size_t k = 0; k < c.m_uiBytesPerPixel; ++k)
                EXPECT_EQ(out[p * c.m_uiBytesPerPixel + k], c.m_rPixel[k]) << "format " << c.m_i32Format;
        }
        // For an unknown format size is 0, so this loop checks that all 16 bytes are untouched.
        for (size_t i = size; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xAB) << "format " << c.m_i32Format << " wrote past its pixels";
    }
    // Reading the buffer leaves the window's framebuffer as it was.
    EXPECT_EQ(grab(m_pDevice).at(0, 0), rgba(0, 0, 0));
}

TEST_F(BufferTest, ClosingTheDriverReleasesItsBuffers)
{
    ASSERT_TRUE(m_pBuffer->init(BUFFER_MODE_TEXTURE, 16, 16));
    // The buffer is the current target when the device closes, so closing has to detach it as well
    // as free its objects.
    m_pDevice->set_render_target(m_pBuffer);
    m_pDevice->close_device();
    EXPECT_EQ(m_pBuffer->get_state(), 1);
    EXPECT_EQ(m_pBuffer->get_texture(), 0u);
    EXPECT_EQ(m_pDevice->get_render_target(), nullptr);
    EXPECT_EQ(m_pDevice->get_interface(FAMILY_VIEWPORT), m_pDevice->get_view());
    // The driver may go before the buffer.
    release_block(m_pDevice);
    // The buffer outlives its driver and must forget it; a later init then fails as it does for a
    // buffer that never had a device.
    EXPECT_EQ(m_pBuffer->get_device(), nullptr);
    EXPECT_FALSE(m_pBuffer->init(BUFFER_MODE_TEXTURE, 16, 16));
}

TEST_F(BufferTest, InitInTheMiddleOfAFrameKeepsDrawingWhereItWas)
{
    ASSERT_TRUE(m_pBuffer->init(BUFFER_MODE_TEXTURE, 16, 16));
    m_pDevice->set_render_target(m_pBuffer);
    OpenGLBufferC* second = static_cast<OpenGLBufferC*>(m_pDevice->create_buffer());
    // Setting up the second buffer involves its own framebuffer, yet drawing must go on in the
    // first one.
    ASSERT_TRUE(second->init(BUFFER_MODE_TEXTURE, 8, 8));
    GLint framebuffer = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(static_cast<GLuint>(framebuffer), m_pBuffer->get_framebuffer());
    GLint after[4];
    glGetIntegerv(GL_VIEWPORT, after);
    // The viewport is still 16 x 16, not the 8 x 8 of the buffer just initialised.
    EXPECT_EQ(after[2], 16);
    EXPECT_EQ(after[3], 16);
    second->release();
}

TEST_F(BufferTest, ReleasingTheTargetReturnsDrawingToTheWindow)
{
    ASSERT_TRUE(m_pBuffer->init(BUFFER_MODE_TEXTURE, 16, 16));
    OpenGLBufferC* second = static_cast<OpenGLBufferC*>(m_pDevice->create_buffer());
    ASSERT_TRUE(second->init(BUFFER_MODE_TEXTURE, 8, 8));
    EXPECT_EQ(m_pDevice->set_render_target(m_pBuffer), nullptr);
    EXPECT_EQ(m_pDevice->set_render_target(second), m_pBuffer) << "the previous target comes back";
    // The buffer is released while it is the target. Drawing goes back to the window, not to
    // m_pBuffer, although that was the target before and still exists.
    second->release();
    EXPECT_EQ(m_pDevice->get_render_target(), nullptr);
    GLint framebuffer = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(static_cast<GLuint>(framebuffer), m_pDevice->get_surface()->get_framebuffer());
}

} // namespace
