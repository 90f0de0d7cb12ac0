// The OpenGL driver on the headless surface: initialisation, the shared
// context, clearing, state saving, letterboxing, the window's messages,
// full screen on the stand-in display, frames read back.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/debug_sink.h"
#include "foundation/message_sink.h"
#include "gl_test_support.h"
#include "gldevice/gl_device_window.h"
#include "tests/support/test_program.h"

namespace {

using gltest::draw_layout_frame;
using gltest::expect_whole_frame_in_black_bars;
using gltest::FrameC;
using gltest::grab;
using gltest::HeadlessDeviceTest;
using gltest::rgba;

using DeviceTest = HeadlessDeviceTest;

// ---- initialisation ----

TEST_F(DeviceTest, WindowModeGivesAFramebufferOfExactlyTheRequestedSize)
{
    // Besides an ordinary size these are the smallest possible window and one with two odd sides,
    // where rounding or row padding would show.
    const std::pair<int32_t, int32_t> sizes[] = {{64, 48}, {1, 1}, {333, 77}};
    for (const auto& [w, h] : sizes) {
        // The number is read before opening because the title carries the old value, and a
        // successful open then raises it by one.
        const int32_t counter = GLDeviceC::get_window_counter();
        GLDeviceC* d = open(w, h);
        ASSERT_NE(d->get_window(), nullptr);
        EXPECT_TRUE(d->is_headless());
        EXPECT_EQ(d->get_mode(), DEVICE_MODE_WINDOW);
        EXPECT_EQ(d->get_surface()->get_title(), "Zorbanex Player " + std::to_string(counter));
        EXPECT_EQ(GLDeviceC::get_window_counter(), counter + 1);
        EXPECT_EQ(d->get_view()->get_width(), w);
        EXPECT_EQ(d->get_view()->get_height(), h);
        const FrameC f = grab(d);
        EXPECT_EQ(f.m_i32Width, w);
        EXPECT_EQ(f.m_i32Height, h);
        // Four bytes per pixel without padding: 64 x 48 gives 12,288 bytes.
        EXPECT_EQ(f.m_rPixels.size(), static_cast<size_t>(w) * h * 4);
        release_block(m_pDevice);
    }
}

TEST_F(DeviceTest, DebugTextsOfCreationAndDestruction)
{
    // "class ok" comes once per process: look at a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, and the threadsafe style starts the program anew for it,
    // so no earlier test has used up the one "class ok". The child answers through its exit code,
    // which is 0 only if all four texts match. Both releasing a device and closing it must write
    // "Device Destroy".
    EXPECT_EXIT(
        {
            GLDeviceC::set_surface_kind(GLSurfaceKindE::HEADLESS);
            zx::DebugCaptureC capture;
            GLDeviceC* a = open(8, 8);
            const bool first = capture.text() == "class ok\nDevice Create\n";
            capture.clear();
            GLDeviceC* b = open(8, 8);
            const bool second = capture.text() == "Device Create\n";
            capture.clear();
            b->release();
            const bool destroyed = capture.text() == "Device Destroy\n";
            capture.clear();
            a->close_device();
            const bool closed = capture.text() == "Device Destroy\n" && !a->get_window();
            std::exit(first && second && destroyed && closed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DeviceTest, WindowsShareOneMainContextThatGoesWithTheLast)
{
    GLSurfaceBackendC* egl = get_headless_backend();
    // No main context exists before the first window opens.
    EXPECT_EQ(egl->get_shared_context().m_pMainGLRC, nullptr);
    GLDeviceC* a = open(8, 8);
    const SharedContextInfoC first = egl->get_shared_context();
    ASSERT_NE(first.m_pMainGLRC, nullptr);
    EXPECT_EQ(first.m_i32Count, 1);
    // The main context is a separate one, not the first window's own. That is why the first window
    // can go while the others keep sharing.
    EXPECT_NE(first.m_pMainGLRC, a->get_gl_context());

    GLDeviceC* b = open(8, 8);
    EXPECT_EQ(egl->get_shared_context().m_pMainGLRC, first.m_pMainGLRC);
    // The second window joins the same main context, and the count follows the number of open
    // windows.
    EXPECT_EQ(egl->get_shared_context().m_i32Count, 2);
    EXPECT_NE(a->get_gl_context(), b->get_gl_context());

    // A texture made in one window's context is seen by the other.
    ASSERT_TRUE(a->make_context_current());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The commands must be complete before another context looks for the texture.
    glFinish();
    ASSERT_TRUE(b->make_context_current());
    EXPECT_TRUE(glIsTexture(texture));

    a->release();
    // The fixture's pointer has to name the window that is still open, since the release below
    // goes through it.
    m_pDevice = b;
    EXPECT_EQ(egl->get_shared_context().m_pMainGLRC, first.m_pMainGLRC);
    EXPECT_EQ(egl->get_shared_context().m_i32Count, 1);
    release_block(m_pDevice);
    // The last window takes the main context with it, and the backend is back where the test
    // began.
    EXPECT_EQ(egl->get_shared_context().m_pMainGLRC, nullptr);
    EXPECT_EQ(egl->get_shared_context().m_i32Count, 0);
}

TEST_F(DeviceTest, ImpossibleSizesFailWithoutAWindow)
{
    struct CaseC {
        int32_t m_i32Mode;
        int32_t m_i32Width;
        int32_t m_i32Height;
    };
    // Each row gives mode, width and height. 16385 x 10 is a small area and fails for its side,
    // while 9000 x 9000 fails with shorter sides but 81,000,000 pixels. The rows with mode 3 show
    // that zero and negative sizes are refused there too.
    const CaseC cases[] = {{2, 0, 48},     {2, 64, 0},        {2, -1, 48},      {2, 64, -480},
                           {2, 16385, 10}, {2, 9000, 9000},   {3, 0, 0},        {3, -640, 480}};
    // The recorder lives through all cases: a refused size returns false without showing the user
    // a message.
    zx::MessageRecorderC messages;
    for (const CaseC& c : cases) {
        const int32_t counter = GLDeviceC::get_window_counter();
        GLDeviceC d;
        EXPECT_FALSE(d.init_device(nullptr, nullptr, 123, c.m_i32Mode, c.m_i32Width, c.m_i32Height, 32, nullptr))
            << c.m_i32Width << " x " << c.m_i32Height;
        EXPECT_EQ(d.get_window(), nullptr);
        EXPECT_EQ(d.get_mode(), 0);
        // A failed init uses up no window number, so the next title does not skip one.
        EXPECT_EQ(GLDeviceC::get_window_counter(), counter);
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(DeviceTest, ChildModesAreRefusedAndUnknownModesOpenNothing)
{
    zx::DebugCaptureC capture;
    // Both child modes get a null parent here, so init returns false and the reason goes to the
    // debug text.
    for (int32_t mode : {DEVICE_MODE_CHILD, DEVICE_MODE_CHILD_VIEW}) {
        GLDeviceC d;
        EXPECT_FALSE(d.init_device(nullptr, nullptr, 123, mode, 64, 48, 32, nullptr));
        EXPECT_EQ(d.get_window(), nullptr);
    }
    EXPECT_NE(capture.text().find("needs a parent window"), std::string::npos);
    // The counter is read after the refused modes so that the difference below belongs to mode 9
    // alone.
    const int32_t counter = GLDeviceC::get_window_counter();
    GLDeviceC d;
    // An unknown mode counts as success: init returns true, keeps the mode and raises the window
    // counter, yet no window exists. A caller therefore cannot take true as proof of a window.
    EXPECT_TRUE(d.init_device(nullptr, nullptr, 123, 9, 64, 48, 32, nullptr));
    EXPECT_EQ(d.get_window(), nullptr);
    EXPECT_EQ(d.get_mode(), 9);
    EXPECT_EQ(GLDeviceC::get_window_counter(), counter + 1);
}

TEST_F(DeviceTest, SecondInitReplacesTheWindow)
{
    GLDeviceC* d = open(32, 32);
    ASSERT_TRUE(d->init_device(nullptr, nullptr, 123, DEVICE_MODE_WINDOW, 20, 10, 32, nullptr));
    // A count of 1 and not 2 shows that the first window was given up before or while the second
    // was made.
    EXPECT_EQ(get_headless_backend()->get_shared_context().m_i32Count, 1);
    EXPECT_EQ(grab(d).m_i32Width, 20);
}

// Runs with DISPLAY, WAYLAND_DISPLAY and ZORBANEX_HEADLESS unset, restoring
// them afterwards.
class NoDisplayTest : public HeadlessDeviceTest {
protected:
    void SetUp() override
    {
        HeadlessDeviceTest::SetUp();
        // An unset variable is kept as nullopt, apart from one set to an empty text, so each can
        // be restored as it was. The value is copied into a string because getenv's pointer may
        // not survive a change of the environment.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "ZORBANEX_HEADLESS"}) {
            const char* v = std::getenv(name);
            m_rSaved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
            zxtest::set_environment(name, std::nullopt);
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_rSaved)
            zxtest::set_environment(name, value);
        // The tests of this class choose AUTO or WINDOW, and that choice is static. It has to go
        // back to HEADLESS or later tests would inherit it.
        GLDeviceC::set_surface_kind(GLSurfaceKindE::HEADLESS);
        HeadlessDeviceTest::TearDown();
    }
    // The names are string literals, so keeping bare pointers to them is enough.
    std::vector<std::pair<const char*, std::optional<std::string>>> m_rSaved;
};

// Windows always has its desktop: no variable names a display there.
#ifndef _WIN32
TEST_F(NoDisplayTest, AutomaticChoiceDrawsHeadless)
{
    // With none of the three variables set, the automatic choice finds no display and falls back
    // to headless.
    GLDeviceC::set_surface_kind(GLSurfaceKindE::AUTO);
    GLDeviceC* d = open(16, 8);
    EXPECT_TRUE(d->is_headless());
    EXPECT_EQ(grab(d).m_i32Width, 16);
}

TEST_F(NoDisplayTest, AskedForAWindowWithoutADisplayFailsWithAMessage)
{
    // An explicit wish for a window must not fall back silently as AUTO does: init fails and one
    // message says why.
    GLDeviceC::set_surface_kind(GLSurfaceKindE::WINDOW);
    zx::MessageRecorderC messages;
    GLDeviceC d;
    EXPECT_FALSE(d.init_device(nullptr, nullptr, 123, DEVICE_MODE_WINDOW, 64, 48, 32, nullptr));
    EXPECT_EQ(d.get_window(), nullptr);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].m_sCaption, "Error");
    EXPECT_EQ(messages.messages()[0].m_sText,
              "Cannot open an OpenGL window: there is no display (DISPLAY and WAYLAND_DISPLAY are not set).");
}
#endif

TEST_F(NoDisplayTest, HeadlessCanBeAskedForThroughTheEnvironment)
{
    // Even with a display there, ZORBANEX_HEADLESS=1 keeps the automatic choice headless.
#ifndef _WIN32
    zxtest::set_environment("DISPLAY", ":12345");
#endif
    // SetUp has removed this variable, and TearDown restores whatever it held before, so setting
    // it here does not reach other tests.
    zxtest::set_environment("ZORBANEX_HEADLESS", "1");
    GLDeviceC::set_surface_kind(GLSurfaceKindE::AUTO);
    GLDeviceC* d = open(16, 8);
    EXPECT_TRUE(d->is_headless());
}

// ---- clear, state ----

TEST_F(DeviceTest, ClearSelectsBuffersByBit)
{
    struct CaseC {
        uint32_t m_ui32Flags;
        bool m_bColor;
        bool m_bDepth;
        bool m_bStencil;
    };
    // The bits 1, 2 and 4 select colour, depth and stencil. Higher bits are ignored: 0xF acts like
    // 0x7, and 0x8 clears nothing.
    const CaseC cases[] = {{0x1, true, false, false}, {0x2, false, true, false}, {0x4, false, false, true},
                           {0x7, true, true, true},   {0xF, true, true, true},   {0x8, false, false, false},
                           {0x0, false, false, false}};
    GLDeviceC* d = open(16, 16);
    const ColorC grey{0.2f, 0.2f, 0.2f, 1.0f};
    const ColorC blue{0.0f, 0.0f, 1.0f, 1.0f};
    for (const CaseC& c : cases) {
        // All three planes first get known values, so what the second clear leaves alone can be
        // recognised. With flags 0x2, for instance, the colour stays 51 (0.2 x 255) and the
        // stencil 3, while the depth becomes 1.0.
        d->clear(0x7, &grey, 0.5f, 3);
        d->clear(c.m_ui32Flags, &blue, 1.0f, 9);
        EXPECT_EQ(grab(d).at(8, 8), c.m_bColor ? rgba(0, 0, 255) : rgba(51, 51, 51)) << c.m_ui32Flags;
        EXPECT_NEAR(gltest::depth_at(8, 8), c.m_bDepth ? 1.0f : 0.5f, 1e-6) << c.m_ui32Flags;
        EXPECT_EQ(gltest::stencil_at(8, 8), c.m_bStencil ? 9 : 3) << c.m_ui32Flags;
    }
}

TEST_F(DeviceTest, ClearCoversTheWholeWindowAndKeepsTheScissorSetting)
{
    GLDeviceC* d = open(16, 16);
    const ColorC red{1, 0, 0, 1};
    // activate applied the view's initial one-pixel scissor.
    ASSERT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    d->clear(CLEAR_STENCIL, &red, 1.0f, 5);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The scissor admits a single pixel, yet the far corner is cleared too. So clear must suspend
    // the scissor while it works and restore it afterwards.
    EXPECT_EQ(gltest::stencil_at(15, 15), 5);
    d->clear(CLEAR_COLOR, &red, 1.0f, 0);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(grab(d).marked(rgba(255, 0, 0)).empty());
    glDisable(GL_SCISSOR_TEST);
    d->clear(CLEAR_COLOR, &red, 1.0f, 0);
    // The restored setting is the one found on entry: a scissor that was off must not come back
    // on.
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(DeviceTest, ActivateAppliesTheViewsOnePixelScissorBeforeAnyProjection)
{
    GLDeviceC* d = open(16, 16);
    const ColorC black{0, 0, 0, 1};
    d->clear(CLEAR_COLOR, &black, 1.0f, 0);
    glColor3f(1, 1, 1);
    // No projection has been set, so a square from -1 to 1 covers the whole window and only the
    // scissor can hold it back.
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    // Of the 256 pixels of the window just the one at the origin may differ from black.
    const std::set<std::pair<int32_t, int32_t>> expected = {{0, 0}};
    EXPECT_EQ(grab(d).marked(rgba(0, 0, 0)), expected);
}

TEST_F(DeviceTest, PushAndPopStateRestoreAttributesAndMatrices)
{
    GLDeviceC* d = open(16, 16);
    // The matrices are read before the push, to be compared with what pop_state brings back.
    GLfloat projection[16];
    GLfloat modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);

    // Everything up to pop_state disturbs something that the push has to have saved: enable flags,
    // the depth mask, the colour and two matrices.
    d->push_state();
    glEnable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);
    glColor3f(0.5f, 0.25f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glTranslatef(3, 4, 5);
    glMatrixMode(GL_MODELVIEW);
    glScalef(2, 2, 2);
    // The mode is left on the texture matrix on purpose: pop_state has to restore the right stacks
    // whatever mode is current.
    glMatrixMode(GL_TEXTURE);
    d->pop_state();

    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // Starting from GL_FALSE means the query itself has to deliver the true value.
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask) << "the mask pushed (true) comes back";
    GLint matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    GLfloat after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    // The values are compared exactly, since a matrix taken back from a stack has gone through no
    // arithmetic.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], projection[i]);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], modelview[i]);
    // A push and pop that do not match would leave a stack overflow or underflow error here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- letterboxing ----

TEST_F(DeviceTest, SetSizeShowsTheWholeLayoutCentred)
{
    // m_rExpected is the part of layout space that the window shows, which may reach beyond the
    // layout on two sides.
    struct CaseC {
        int32_t m_i32Width;
        int32_t m_i32Height;
        Box2C m_rExpected;
    };
    // The layout is 640 x 480. At 400 x 600 the width decides: 640 / 400 = 1.6 units per pixel, so
    // 600 pixels show 960 units, and the spare 480 are split into -240 and 720. At 1000 x 400 the
    // height decides: 1.2 units per pixel make 1200 units across, hence -280 to 920. The last two
    // sizes share the layout's aspect and need no bars.
    const CaseC cases[] = {
        {400, 600, Box2C({0, -240}, {640, 720})},
        {1000, 400, Box2C({-280, 0}, {920, 480})},
        {640, 480, Box2C({0, 0}, {640, 480})},
        {320, 240, Box2C({0, 0}, {640, 480})},
    };
    for (const CaseC& c : cases) {
        // Through init_device, as the player opens its window...
        GLDeviceC* d = open(640, 480, c.m_i32Width, c.m_i32Height);
        EXPECT_EQ(d->get_view()->get_viewport()->m_rFirst, c.m_rExpected.m_rFirst) << c.m_i32Width;
        EXPECT_EQ(d->get_view()->get_viewport()->m_rSecond, c.m_rExpected.m_rSecond) << c.m_i32Width;
        release_block(m_pDevice);
    }
    // One window passes through all the sizes in turn. Each box therefore has to be worked out
    // from the layout, because starting from the previous, already widened box would add up the
    // bars.
    GLDeviceC* d = open(640, 480);
    for (const CaseC& c : cases) {
        // ...and on a window that exists.
        d->set_size(0, 0, c.m_i32Width, c.m_i32Height);
        EXPECT_EQ(d->get_view()->get_viewport()->m_rFirst, c.m_rExpected.m_rFirst) << c.m_i32Width;
        EXPECT_EQ(d->get_view()->get_viewport()->m_rSecond, c.m_rExpected.m_rSecond) << c.m_i32Width;
        EXPECT_EQ(d->get_view()->get_width(), c.m_i32Width);
        EXPECT_EQ(d->get_view()->get_height(), c.m_i32Height);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        // OpenGL's own viewport must follow too, or drawing would still be scaled to the old size.
        EXPECT_EQ(viewport[2], c.m_i32Width);
        EXPECT_EQ(viewport[3], c.m_i32Height);
    }
}

// ---- messages ----

TEST_F(DeviceTest, EscapeAndCloseAskToQuitAndLeaveTheWindowOpen)
{
    struct CaseC {
        const char* m_pName;
        SurfaceEventC m_rEvent;
        std::vector<uint32_t> m_rMessages;
    };
    // One event may yield several messages, and their order counts. Escape (27) is reported as a
    // key, then as a character, and only then as the request to quit. An ordinary key-down such as
    // 'q' yields no character message, since characters come as events of their own.
    const std::vector<CaseC> cases = {
        {"escape", {SurfaceEventE::KEY_DOWN, 27, 0}, {DEVICE_MSG_KEYDOWN, DEVICE_MSG_CHAR, WM_DEVICE_QUIT}},
        {"close", {SurfaceEventE::CLOSE, 0, 0}, {DEVICE_MSG_CLOSE, WM_DEVICE_QUIT}},
        {"other character", {SurfaceEventE::CHAR, 'x', 0}, {DEVICE_MSG_CHAR}},
        {"other key", {SurfaceEventE::KEY_DOWN, 'q', 0}, {DEVICE_MSG_KEYDOWN}},
        {"mouse", {SurfaceEventE::BUTTON_DOWN, 3, 0}, {DEVICE_MSG_RBUTTONDOWN}},
    };
    GLDeviceC* d = open(32, 32);
    for (const CaseC& c : cases) {
        // The event is fed to the surface, and drain then returns the messages that came out of
        // it, in order.
        ASSERT_TRUE(d->get_surface()->simulate_event(c.m_rEvent));
        EXPECT_EQ(drain(d), c.m_rMessages) << c.m_pName;
        // Quitting is only a request to the program: neither escape nor close may destroy the
        // window by itself.
        ASSERT_NE(d->get_window(), nullptr);
        EXPECT_TRUE(d->get_surface()->is_open());
    }
    // A posted message comes back unchanged.
    d->get_window()->post_message(WM_DEVICE_QUIT);
    EXPECT_EQ(drain(d), std::vector<uint32_t>{WM_DEVICE_QUIT});
    EXPECT_EQ(grab(d).m_i32Width, 32);
}

TEST_F(DeviceTest, ResizeMessageFitsTheLayoutToTheNewSize)
{
    GLDeviceC* d = open(640, 480);
    ASSERT_TRUE(d->get_surface()->simulate_event({SurfaceEventE::RESIZE, 400, 600}));
    EXPECT_EQ(drain(d), std::vector<uint32_t>{DEVICE_MSG_SIZE});
    EXPECT_EQ(d->get_view()->get_width(), 400);
    EXPECT_EQ(d->get_view()->get_height(), 600);
    // This is the same sum as for set_size: 400 x 600 shows 960 units of height, of which 240 lie
    // above the layout.
    EXPECT_EQ(d->get_view()->get_viewport()->m_rFirst, Vec2C(0, -240));
    const FrameC f = grab(d);
    EXPECT_EQ(f.m_i32Width, 400);
    EXPECT_EQ(f.m_i32Height, 600);
}

// ---- full screen on the headless stand-in display ----

class FullscreenTest : public HeadlessDeviceTest {
protected:
    void SetUp() override
    {
        HeadlessDeviceTest::SetUp();
        // The display offers 640 x 480 at 16 bits only, and the two larger sizes at 32. The
        // fallback cases below depend on that gap.
        set_headless_display({{640, 480, 16, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}}, DESKTOP);
    }
    void TearDown() override
    {
        HeadlessDeviceTest::TearDown();
        // The display's modes outlast a single test, so an ordinary desktop is put back once the
        // base class has finished with its part.
        set_headless_display({{1920, 1080, 32, 60}}, {1920, 1080, 32, 60});
    }
    // The mode is asked of the backend and not of the device, so a test can compare what the
    // driver claims with what the display does.
    static DisplayModeC current_mode()
    {
        DisplayModeC m;
        get_headless_backend()->get_current_display_mode(&m);
        return m;
    }
    // View and layout get the chosen size before init_device, because a letterboxed frame takes
    // its aspect from them. The result goes into m_bOpened, since some tests expect failure and
    // still need the device. A caller that loops has to release the previous device first, as
    // m_pDevice is overwritten.
    GLDeviceC* open_fullscreen(int32_t w, int32_t h, int32_t bpp)
    {
        m_pDevice = new GLDeviceC();
        const Box2C box({0, 0}, {static_cast<float>(w), static_cast<float>(h)});
        m_pDevice->get_view()->set_viewport(box);
        m_pDevice->get_view()->set_layout(box);
        m_bOpened = m_pDevice->init_device(nullptr, nullptr, 123, DEVICE_MODE_FULLSCREEN, w, h, bpp, nullptr);
        return m_pDevice;
    }
    // These values equal the third mode of the list, so returning to the desktop is a mode the
    // display offers.
    static constexpr DisplayModeC DESKTOP{1024, 768, 32, 60};
    bool m_bOpened = false;
};

// The chosen size where the display offers it; otherwise the display's own
// mode with the frame letterboxed at the chosen aspect (the view is the
// box, at once and after the window's own size arrives). Close gives the
// desktop back.
TEST_F(FullscreenTest, InitTakesTheChosenSizeOrLetterboxesInTheDisplaysModeAndCloseRestores)
{
    struct CaseC {
        int32_t m_i32Width;
        int32_t m_i32Height;
        int32_t m_i32Bpp;
        DisplayModeC m_rExpected;
        FrameRectC m_rFrame;
    };
    // Where size and depth are not offered together, the desktop's 1024 x 768 is used and the
    // frame is scaled into it. For 900 x 700 the height decides: 900 x 768 / 700 is about 987
    // wide, leaving 37 columns and so x = 18. For 1600 x 900 the width decides: 900 x 0.64 = 576
    // rows, with 96 above. 640 x 480 at 32 bits has the desktop's aspect and fills it.
    const CaseC cases[] = {
        {800, 600, 32, {800, 600, 32, 60}, {0, 0, 800, 600}},
        {800, 600, 0, {800, 600, 32, 60}, {0, 0, 800, 600}}, // the desktop's 32 bits
        {640, 480, 16, {640, 480, 16, 60}, {0, 0, 640, 480}},
        {640, 480, 32, DESKTOP, {0, 0, 1024, 768}},          // only larger modes: the same aspect
        {900, 700, 32, DESKTOP, {18, 0, 987, 768}},
        {1600, 900, 32, DESKTOP, {0, 96, 1024, 576}},        // larger than every mode
        {640, 480, 24, DESKTOP, {0, 0, 1024, 768}},          // a depth the display lacks
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(std::to_string(c.m_i32Width) + "x" + std::to_string(c.m_i32Height) + "@" +
                     std::to_string(c.m_i32Bpp));
        GLDeviceC* d = open_fullscreen(c.m_i32Width, c.m_i32Height, c.m_i32Bpp);
        ASSERT_TRUE(m_bOpened);
        EXPECT_EQ(d->get_mode(), DEVICE_MODE_FULLSCREEN);
        // This holds even when the mode taken is the desktop's own: it tells that full screen has
        // been entered, not that the numbers differ.
        EXPECT_TRUE(d->is_display_changed());
        EXPECT_EQ(d->get_display_mode(), c.m_rExpected);
        EXPECT_EQ(current_mode(), c.m_rExpected);
        // The lambda reads the view anew at each call, so the same check can run before and after
        // the size message is handled.
        const auto view_frame = [d] {
            GLViewportC* v = d->get_view();
            return FrameRectC{v->get_x(), v->get_y(), v->get_width(), v->get_height()};
        };
        EXPECT_EQ(view_frame(), c.m_rFrame);
        drain(d);
        EXPECT_EQ(view_frame(), c.m_rFrame);
        // Letterboxed means that the frame is smaller than the mode. A chosen size scaled up to
        // fill the whole screen does not count.
        EXPECT_EQ(d->is_letterboxed(), c.m_rFrame.m_i32Width != c.m_rExpected.m_i32Width ||
                                           c.m_rFrame.m_i32Height != c.m_rExpected.m_i32Height);
        draw_layout_frame(d, c.m_i32Width, c.m_i32Height, 4.0f);
        const FrameC f = grab(d);
        // The frame read back is the whole screen, bars included, not just the box of the view.
        EXPECT_EQ(f.m_i32Width, c.m_rExpected.m_i32Width);
        EXPECT_EQ(f.m_i32Height, c.m_rExpected.m_i32Height);
        expect_whole_frame_in_black_bars(f, *d->get_view());
        d->close_device();
        EXPECT_FALSE(d->is_display_changed());
        EXPECT_EQ(d->get_window(), nullptr);
        EXPECT_EQ(current_mode(), DESKTOP);
        release_block(m_pDevice);
    }
}

TEST_F(FullscreenTest, ChosenSizeKeepsTheDesktopRateOrTheHighest)
{
    // A monitor offering 144, 120, 60 and 24 Hz at each size, listed lowest first.
    std::vector<DisplayModeC> modes;
    // With the slowest rate listed first, a driver that took the first matching mode would end up
    // at 24 Hz and fail.
    for (int32_t hz : {24, 60, 120, 144}) {
        modes.push_back({1280, 720, 32, hz});
        modes.push_back({1920, 1080, 32, hz});
    }
    struct CaseC {
        int32_t m_i32DesktopRate;
        int32_t m_i32Expected;
    };
    // The desktop's rate is kept wherever the size offers it, even 24 Hz with faster ones to be
    // had. The modes have no 75 Hz, and 0 names no rate, so both cases take the highest, 144.
    for (const CaseC& c : {CaseC{60, 60}, CaseC{144, 144}, CaseC{24, 24}, CaseC{75, 144}, CaseC{0, 144}}) {
        set_headless_display(modes, {1920, 1080, 32, c.m_i32DesktopRate});
        GLDeviceC* d = open_fullscreen(1280, 720, 32);
        ASSERT_TRUE(m_bOpened);
        EXPECT_EQ(d->get_display_mode(), (DisplayModeC{1280, 720, 32, c.m_i32Expected}))
            << "desktop at " << c.m_i32DesktopRate << " Hz";
        release_block(m_pDevice);
    }
}

TEST_F(FullscreenTest, DestructorRestoresTheDisplay)
{
    open_fullscreen(800, 600, 32);
    ASSERT_TRUE(m_bOpened);
    EXPECT_EQ(current_mode(), (DisplayModeC{800, 600, 32, 60}));
    // close_device is not called here: releasing the device has to restore the mode on its own.
    release_block(m_pDevice);
    EXPECT_EQ(current_mode(), DESKTOP);
}

// Only a display that reports no usable mode of its own leaves full screen
// nothing to take.
TEST_F(FullscreenTest, NoModeAtAllShowsTheErrorAndTakesTheWindowDown)
{
    // The list of modes is empty and the desktop has a zero or negative side, so there is neither
    // a mode to pick nor one to fall back on.
    for (const DisplayModeC& desktop : {DisplayModeC{0, 0, 32, 60}, DisplayModeC{-1, 768, 32, 60}}) {
        set_headless_display({}, desktop);
        zx::MessageRecorderC messages;
        zx::DebugCaptureC capture;
        const int32_t counter = GLDeviceC::get_window_counter();
        GLDeviceC* d = open_fullscreen(640, 480, 32);
        EXPECT_FALSE(m_bOpened);
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].m_sCaption, "Error!");
        EXPECT_EQ(messages.messages()[0].m_sText, "Could not find proper display settigs for fullscreen display.");
        EXPECT_EQ(messages.messages()[0].m_eIcon, zx::MessageIconE::NONE);
        // The window is created before the search for a mode fails, so both texts appear, one
        // right after the other.
        EXPECT_NE(capture.text().find("Device Create\nDevice Destroy\n"), std::string::npos);
        EXPECT_EQ(d->get_window(), nullptr);
        EXPECT_FALSE(d->is_display_changed());
        // As with a refused size, the failed attempt uses up no window number.
        EXPECT_EQ(GLDeviceC::get_window_counter(), counter);
        release_block(m_pDevice);
    }
}

TEST_F(FullscreenTest, ExistingWindowGoesFullScreenAndBack)
{
    GLDeviceC* d = open(300, 200);
    // The box is copied, because get_viewport points at the live one, which full screen is about
    // to change.
    const Box2C savedBox = *d->get_view()->get_viewport();
    // 300 x 200 is no mode of this display: its own, letterboxed at 3:2.
    ASSERT_TRUE(d->set_fullscreen(300, 200, 0));
    EXPECT_EQ(d->get_mode(), DEVICE_MODE_FULLSCREEN);
    EXPECT_TRUE(d->is_display_changed());
    EXPECT_EQ(current_mode(), DESKTOP);
    drain(d);
    EXPECT_TRUE(d->is_letterboxed());
    EXPECT_EQ(d->get_view()->get_x(), 0);
    // The width decides: 1024 / 300 is about 3.41, which makes 200 rows into 683. Of the 85 rows
    // left over, 42 lie above the frame.
    EXPECT_EQ(d->get_view()->get_y(), 42);
    EXPECT_EQ(d->get_view()->get_width(), 1024);
    EXPECT_EQ(d->get_view()->get_height(), 683);
    draw_layout_frame(d, 300, 200, 2.0f);
    expect_whole_frame_in_black_bars(grab(d), *d->get_view());

    ASSERT_TRUE(d->set_windowed());
    EXPECT_EQ(d->get_mode(), DEVICE_MODE_WINDOW);
    EXPECT_FALSE(d->is_display_changed());
    EXPECT_FALSE(d->is_letterboxed());
    EXPECT_EQ(current_mode(), DESKTOP);
    // The view is compared only after the window's messages are handled, among them those about
    // its changed size.
    drain(d);
    EXPECT_EQ(d->get_view()->get_x(), 0);
    EXPECT_EQ(d->get_view()->get_y(), 0);
    EXPECT_EQ(d->get_view()->get_width(), 300);
    EXPECT_EQ(d->get_view()->get_height(), 200);
    // Not only the size but also the visible part of the layout returns to what it was before full
    // screen.
    EXPECT_EQ(d->get_view()->get_viewport()->m_rFirst, savedBox.m_rFirst);
    EXPECT_EQ(d->get_view()->get_viewport()->m_rSecond, savedBox.m_rSecond);
    const FrameC f = grab(d);
    EXPECT_EQ(f.m_i32Width, 300);
    EXPECT_EQ(f.m_i32Height, 200);

    // A size the display has: as before, no bars.
    ASSERT_TRUE(d->set_fullscreen(800, 600, 0));
    // A depth of 0 stands for the desktop's, so the mode with 32 bits is taken.
    EXPECT_EQ(current_mode(), (DisplayModeC{800, 600, 32, 60}));
    drain(d);
    EXPECT_FALSE(d->is_letterboxed());
    EXPECT_EQ(d->get_view()->get_width(), 800);
    EXPECT_EQ(grab(d).m_i32Width, 800);
}

// Leaving a full screen the window started in gives a window of the chosen
// size, shrunk at its aspect when the screen is smaller.
TEST_F(FullscreenTest, WindowedAfterStartingFullScreenFitsTheScreen)
{
    // The last two numbers are the window expected afterwards. 900 x 700 fits the screen and is
    // kept, although it is no display mode. 1600 x 900 is scaled by 1024 / 1600 = 0.64 to 1024 x
    // 576, and 1024 x 1536 by 768 / 1536 = 0.5 to 512 x 768.
    struct {
        int32_t width, height, windowW, windowH;
    } cases[] = {{800, 600, 800, 600}, {900, 700, 900, 700}, {1600, 900, 1024, 576}, {1024, 1536, 512, 768}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        GLDeviceC* d = open_fullscreen(c.width, c.height, 32);
        ASSERT_TRUE(m_bOpened);
        // Unlike in the test before, there is no earlier window size to go back to, so the chosen
        // size has to serve.
        ASSERT_TRUE(d->set_windowed());
        drain(d);
        const FrameC f = grab(d);
        EXPECT_EQ(f.m_i32Width, c.windowW);
        EXPECT_EQ(f.m_i32Height, c.windowH);
        EXPECT_EQ(d->get_view()->get_width(), c.windowW);
        release_block(m_pDevice);
    }
}

TEST_F(FullscreenTest, SetFullscreenNeedsAWindow)
{
    zx::MessageRecorderC messages;
    GLDeviceC none;
    EXPECT_FALSE(none.set_fullscreen(640, 480, 32)) << "no window";
    // The refusal is silent, and the display must not have been switched on the way.
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_EQ(current_mode(), DESKTOP);
}

// ---- frames ----

TEST_F(DeviceTest, FrameReadsBackInEitherRowOrderAfterFlip)
{
    GLDeviceC* d = open(4, 6);
    const ColorC black{0, 0, 0, 1};
    const ColorC red{1, 0, 0, 1};
    d->clear(CLEAR_COLOR, &black, 1.0f, 0);
    // This scissor covers the two bottom rows. The driver's clear passes over it and makes all six
    // rows red; the plain glClear further down obeys it and turns just those two green.
    glScissor(0, 0, 4, 2);
    d->clear(CLEAR_COLOR, &red, 1.0f, 0);
    // The clear ignores the scissor; draw the bottom rows instead.
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    d->flip();

    std::vector<uint8_t> top;
    std::vector<uint8_t> bottom;
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_TRUE(d->read_frame(&top, &w, &h));
    // Width and height may be left out by passing null pointers. The last argument asks for the
    // bottom row first.
    ASSERT_TRUE(d->read_frame(&bottom, nullptr, nullptr, false));
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 6);
    // The sixth row starts at byte 5 x 4 x 4 = 80, with 4 pixels of 4 bytes to a row.
    const size_t lastRow = static_cast<size_t>(5) * 4 * 4;
    EXPECT_EQ(top[1], 0) << "top row first: the first row is red";
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[lastRow + 1], 255) << "the last row is green";
    // In this order the first row is green and the last one red, the reverse of the checks on the
    // other copy.
    EXPECT_EQ(bottom[1], 255);
    EXPECT_EQ(bottom[lastRow + 0], 255);
    EXPECT_EQ(bottom[lastRow + 1], 0);

    GLDeviceC closed;
    // A device that never opened a window has no frame to give and reports false.
    EXPECT_FALSE(closed.read_frame(&top, &w, &h));
}

TEST_F(DeviceTest, ConfigureWritesTheOpenGLInformation)
{
    GLDeviceC closed;
    // The information comes from a live context, so a device without a window has nothing to
    // write.
    EXPECT_FALSE(closed.configure());
    open(8, 8);
    zx::DebugCaptureC capture;
    EXPECT_TRUE(m_pDevice->configure());
    const std::string text = capture.text();
    // Searching backwards from position 0 finds the text only at the very start, so nothing may
    // come before the vendor heading.
    EXPECT_EQ(text.rfind("VENDOR:\r\n", 0), 0u);
    const size_t renderer = text.find("\r\n\r\nRENDERER:\r\n");
    const size_t version = text.find("\r\n\r\nVERSION:\r\n");
    const size_t extensions = text.find("\r\n\r\nEXTENSIONS:\r\n");
    ASSERT_NE(renderer, std::string::npos);
    ASSERT_NE(version, std::string::npos);
    ASSERT_NE(extensions, std::string::npos);
    EXPECT_LT(renderer, version);
    EXPECT_LT(version, extensions);
    // OpenGL's classic extension list is separated by spaces, so a remaining space would mean an
    // entry that was not put on its own line.
    EXPECT_EQ(text.find(' ', extensions), std::string::npos) << "one extension per line";
    // The line breaks on both sides make this match a whole entry and not part of a longer name.
    EXPECT_NE(text.find("\r\nGL_ARB_framebuffer_object\r\n", extensions), std::string::npos);
}

} // namespace
