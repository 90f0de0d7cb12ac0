// The OpenGL driver in a real SDL window on the display this test is given
// (scripts/test runs it under Xvfb): title and size, Escape and close, resize,
// frames read back, full screen with the display's own modes.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "foundation/message_sink.h"
#include "gldevice/gl_device.h"
#include "gldevice/gl_device_window.h"
#include "gldevice/gl_viewport.h"
#include "gl_test_support.h"

namespace {

// Opens real windows and follows a device through opening, input, resizing, full screen and
// signals. open makes the device and stores it for TearDown; pump_until then dispatches messages,
// since changes of the window reach the device that way, some time after they were asked for.
// Tests therefore wait for a condition first and check the values afterwards. The display mode and
// the shared context belong to the whole process, so a test has to give both back before the next
// one starts.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here leaves out the test body, but TearDown still runs, with m_pDevice null.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            GTEST_SKIP() << "no display: run under xvfb-run";
        // The choice is static and outlives a test, so it is made again before every one. It has
        // to stand before init_device.
        GLDeviceC::set_surface_kind(GLSurfaceKindE::WINDOW);
    }
    void TearDown() override { release_block(m_pDevice); }

    // Stores the device even when init_device fails, so that TearDown can release it. The pointer
    // is overwritten without a look at the old one: a test that opens several devices must release
    // the previous one first. The layout and viewport boxes are set before the device is
    // initialised.
    bool open(int32_t mode, int32_t layoutW, int32_t layoutH, int32_t w, int32_t h, int32_t bpp = 0)
    {
        m_pDevice = new GLDeviceC();
        const Box2C box({0, 0}, {static_cast<float>(layoutW), static_cast<float>(layoutH)});
        m_pDevice->get_view()->set_viewport(box);
        m_pDevice->get_view()->set_layout(box);
        return m_pDevice->init_device(nullptr, nullptr, 123, mode, w, h, bpp, nullptr);
    }

    // Dispatches messages until `done` holds (checked after each pass), for
    // at most three seconds; returns every message id seen.
    std::vector<uint32_t> pump_until(const std::function<bool(const std::vector<uint32_t>&)>& done)
    {
        // Running out of time is not reported as a failure, so callers have to check the result
        // themselves. The steady clock keeps the limit independent of changes to the system time.
        std::vector<uint32_t> seen;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            uint32_t id = 0;
            // Empties the queue before the condition is tested, so `done` sees whole batches,
            // along with the ids of all earlier passes.
            while (m_pDevice->get_window()->peek_message(&id))
                seen.push_back(id);
            if (done(seen))
                break;
            // Leaves the window system time to answer instead of spinning on an empty queue.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return seen;
    }

    static bool contains(const std::vector<uint32_t>& ids, uint32_t id)
    {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    static DisplayModeC current_mode()
    {
        DisplayModeC m;
        // ASSERT_TRUE would not compile here, since it returns without a value.
        EXPECT_TRUE(get_sdl_backend()->get_current_display_mode(&m));
        return m;
    }

    GLDeviceC* m_pDevice = nullptr;
};

TEST_F(WindowTest, OpensWithItsTitleAndClientSize)
{
    // Read before opening, because the new window's title carries the counter's value from before
    // it was made.
    const int32_t counter = GLDeviceC::get_window_counter();
    ASSERT_TRUE(open(DEVICE_MODE_WINDOW, 320, 240, 320, 240));
    EXPECT_FALSE(m_pDevice->is_headless());
    EXPECT_EQ(m_pDevice->get_surface()->get_title(), "Zorbanex Player " + std::to_string(counter));
    int32_t w = 0;
    int32_t h = 0;
    m_pDevice->get_surface()->get_drawable_size(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(m_pDevice->get_view()->get_width(), 320);
    // A count of one also shows that earlier tests gave back their share of the context.
    EXPECT_EQ(get_sdl_backend()->get_shared_context().m_i32Count, 1);
    EXPECT_NE(get_sdl_backend()->get_shared_context().m_pMainGLRC, nullptr);
}

TEST_F(WindowTest, EscapeAndCloseAskToQuitWithoutClosingTheWindow)
{
    ASSERT_TRUE(open(DEVICE_MODE_WINDOW, 320, 240, 320, 240));
    struct CaseC {
        const char* m_pName;
        SurfaceEventC m_rEvent;
        uint32_t m_ui32Before;
    };
    // Both events must end in a quit request, with the message named last in the row arriving
    // ahead of it. The two rows share one window, so the first request must not have closed it.
    const CaseC cases[] = {
        {"escape", {SurfaceEventE::KEY_DOWN, SURFACE_KEY_ESCAPE, 0}, DEVICE_MSG_CHAR},
        {"close", {SurfaceEventE::CLOSE, 0, 0}, DEVICE_MSG_CLOSE},
    };
    for (const CaseC& c : cases) {
        ASSERT_TRUE(m_pDevice->get_surface()->simulate_event(c.m_rEvent));
        const std::vector<uint32_t> seen =
            pump_until([](const std::vector<uint32_t>& ids) { return contains(ids, WM_DEVICE_QUIT); });
        ASSERT_TRUE(contains(seen, WM_DEVICE_QUIT)) << c.m_pName;
        const auto before = std::find(seen.begin(), seen.end(), c.m_ui32Before);
        // If the earlier message is missing, find returns the end, its distance is the full length
        // of the list, and the comparison fails as it should.
        EXPECT_LT(before - seen.begin(), std::find(seen.begin(), seen.end(), WM_DEVICE_QUIT) - seen.begin())
            << c.m_pName;
        ASSERT_TRUE(m_pDevice->get_surface()->is_open()) << c.m_pName;
        // rfind limited to position 0 asks whether the title starts with this text; the number
        // after it is left open.
        EXPECT_EQ(m_pDevice->get_surface()->get_title().rfind("Zorbanex Player ", 0), 0u);
    }
    // A key that is not Escape asks for nothing.
    ASSERT_TRUE(m_pDevice->get_surface()->simulate_event({SurfaceEventE::KEY_DOWN, 'q', 0}));
    // Waiting for the key's own message gives the absence of a quit request its meaning: the key
    // has been handled by then.
    const std::vector<uint32_t> seen =
        pump_until([](const std::vector<uint32_t>& ids) { return contains(ids, DEVICE_MSG_KEYDOWN); });
    EXPECT_TRUE(contains(seen, DEVICE_MSG_KEYDOWN));
    EXPECT_FALSE(contains(seen, WM_DEVICE_QUIT));
}

TEST_F(WindowTest, ResizingTheWindowFitsTheLayout)
{
    ASSERT_TRUE(open(DEVICE_MODE_WINDOW, 640, 480, 640, 480));
    ASSERT_TRUE(m_pDevice->get_surface()->simulate_event({SurfaceEventE::RESIZE, 400, 600}));
    // The event is acted on while messages are dispatched, so the view's new height is the sign
    // that the layout has been fitted.
    pump_until([this](const std::vector<uint32_t>&) { return m_pDevice->get_view()->get_height() == 600; });
    EXPECT_EQ(m_pDevice->get_view()->get_width(), 400);
    EXPECT_EQ(m_pDevice->get_view()->get_height(), 600);
    // The width decides the scale: 400 / 640 = 0.625 pixels per unit. At that scale 600 pixels
    // show 960 units, 480 more than the layout has, and half of them go to each side: -240 to 720.
    EXPECT_EQ(m_pDevice->get_view()->get_viewport()->m_rFirst, Vec2C(0, -240));
    EXPECT_EQ(m_pDevice->get_view()->get_viewport()->m_rSecond, Vec2C(640, 720));
}

TEST_F(WindowTest, FramesAreReadBeforeTheSwap)
{
    ASSERT_TRUE(open(DEVICE_MODE_WINDOW, 64, 32, 64, 32));
    m_pDevice->activate();
    const ColorC red{1, 0, 0, 1};
    m_pDevice->clear(CLEAR_COLOR, &red, 1.0f, 0);
    std::vector<uint8_t> pixels;
    int32_t w = 0;
    int32_t h = 0;
    // Without capture: the back buffer, before flip.
    ASSERT_TRUE(m_pDevice->read_frame(&pixels, &w, &h));
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 32);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);

    // With capture: flip keeps the frame it swaps away.
    m_pDevice->set_frame_capture(true);
    // A different colour from the first frame, so a stale copy of the red one would be caught.
    const ColorC green{0, 1, 0, 1};
    m_pDevice->clear(CLEAR_COLOR, &green, 1.0f, 0);
    // After a swap the back buffer's content is undefined, so the read below depends on the copy
    // that flip kept.
    m_pDevice->flip();
    ASSERT_TRUE(m_pDevice->read_frame(&pixels, &w, &h));
    ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
    // Looks at the green byte of every pixel; it was 0 in the red frame.
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i + 1], 255) << "pixel " << i / 4;
}

// Full screen takes the chosen size where the display has it, else stays in
// the display's own mode (Xvfb has one) and letterboxes the frame at the
// chosen aspect: read back before the swap, the whole frame shows inside
// black bars, whether the chosen size is smaller or larger than the screen.
// Close gives the desktop back.
TEST_F(WindowTest, FullScreenShowsTheWholeFrameAtTheChosenAspect)
{
    std::string error;
    // No device exists yet, and the mode lists below are asked of the backend directly.
    ASSERT_TRUE(get_sdl_backend()->initialize(&error)) << error;
    std::vector<DisplayModeC> modes = get_sdl_backend()->list_display_modes();
    ASSERT_FALSE(modes.empty());
    DisplayModeC desktop;
    // Kept from before the first change, as the mode that every closing must bring back.
    ASSERT_TRUE(get_sdl_backend()->get_desktop_display_mode(&desktop));
    sort_display_modes(modes, desktop.m_i32RefreshRate);
    const int32_t bpp = GLDeviceC::get_desktop_bits_per_pixel();
    EXPECT_EQ(bpp, get_sdl_backend()->get_desktop_bits_per_pixel());
    struct {
        int32_t width, height;
    } sizes[] = {{640, 480}, {1600, 1200}, {1600, 900}, {5000, 4000}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        // The expectation comes from the same two functions for mode and frame, given the
        // display's real modes, so the test holds on displays of any size. What it checks is that
        // the device carries their answer out.
        const DisplayModeC expected = pick_fullscreen_mode(modes, desktop, size.width, size.height, bpp);
        const FrameRectC frame = letterbox(expected.m_i32Width, expected.m_i32Height, size.width, size.height);

        ASSERT_TRUE(open(DEVICE_MODE_FULLSCREEN, size.width, size.height, size.width, size.height, 0));
        EXPECT_EQ(m_pDevice->get_mode(), DEVICE_MODE_FULLSCREEN);
        EXPECT_TRUE(m_pDevice->is_display_changed());
        EXPECT_EQ(m_pDevice->get_display_mode(), expected);
        EXPECT_TRUE(m_pDevice->get_surface()->is_fullscreen());
        const DisplayModeC now = current_mode();
        EXPECT_EQ(now.m_i32Width, expected.m_i32Width);
        EXPECT_EQ(now.m_i32Height, expected.m_i32Height);
        // The window may get its full-screen size later than the call returns, and the view can be
        // judged once the drawable has it.
        pump_until([&](const std::vector<uint32_t>&) {
            int32_t w = 0;
            int32_t h = 0;
            m_pDevice->get_surface()->get_drawable_size(&w, &h);
            return w == expected.m_i32Width && h == expected.m_i32Height;
        });
        GLViewportC* v = m_pDevice->get_view();
        EXPECT_EQ((FrameRectC{v->get_x(), v->get_y(), v->get_width(), v->get_height()}), frame);
        // The window system hands the context its new size at a swap: the
        // frames after the first ones are the ones to look at.
        for (int i = 0; i < 3; ++i) {
            // Corners of 8 units stay visible when the frame is shrunk: on a 1280 x 1024 display,
            // for example, 5000 x 4000 units are scaled by 0.256 and a corner still covers about 2
            // pixels.
            gltest::draw_layout_frame(m_pDevice, size.width, size.height, 8.0f);
            m_pDevice->flip();
        }
        gltest::draw_layout_frame(m_pDevice, size.width, size.height, 8.0f);
        // Read before the flip, while the drawn frame is still in the back buffer.
        const gltest::FrameC f = gltest::grab(m_pDevice);
        EXPECT_EQ(f.m_i32Width, expected.m_i32Width);
        EXPECT_EQ(f.m_i32Height, expected.m_i32Height);
        gltest::expect_whole_frame_in_black_bars(f, *v);
        m_pDevice->flip();

        // Closing alone must give everything back; the device object is still alive for the checks
        // that follow.
        m_pDevice->close_device();
        EXPECT_FALSE(m_pDevice->is_display_changed());
        EXPECT_EQ(m_pDevice->get_window(), nullptr);
        EXPECT_EQ(current_mode(), desktop);
        EXPECT_EQ(get_sdl_backend()->get_shared_context().m_i32Count, 0);
        EXPECT_EQ(get_sdl_backend()->get_shared_context().m_pMainGLRC, nullptr);
        release_block(m_pDevice);
        // The next open overwrites the pointer, and after the last round TearDown would otherwise
        // release the same device twice.
        m_pDevice = nullptr;
    }
}

TEST_F(WindowTest, ExistingWindowGoesFullScreenAndBack)
{
    ASSERT_TRUE(open(DEVICE_MODE_WINDOW, 320, 240, 320, 240));
    // A plain window leaves the display's mode alone, so the current mode is the desktop's.
    const DisplayModeC desktop = current_mode();
    ASSERT_TRUE(m_pDevice->set_fullscreen(320, 240, 0));
    EXPECT_EQ(m_pDevice->get_mode(), DEVICE_MODE_FULLSCREEN);
    // Taken from the device, because the display need not have a 320 x 240 mode.
    const DisplayModeC mode = m_pDevice->get_display_mode();
    pump_until([&](const std::vector<uint32_t>&) { return m_pDevice->get_view()->get_width() == mode.m_i32Width; });
    EXPECT_EQ(m_pDevice->get_view()->get_width(), mode.m_i32Width);

    ASSERT_TRUE(m_pDevice->set_windowed());
    EXPECT_EQ(m_pDevice->get_mode(), DEVICE_MODE_WINDOW);
    EXPECT_FALSE(m_pDevice->is_display_changed());
    EXPECT_FALSE(m_pDevice->get_surface()->is_fullscreen());
    int32_t w = 0;
    int32_t h = 0;
    // Waits for the drawable and the view together, as one can follow the other. w and h live
    // outside the lambda, so the checks below use the last size seen.
    pump_until([&](const std::vector<uint32_t>&) {
        m_pDevice->get_surface()->get_drawable_size(&w, &h);
        return w == 320 && h == 240 && m_pDevice->get_view()->get_width() == 320;
    });
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(m_pDevice->get_view()->get_width(), 320);
    EXPECT_EQ(current_mode(), desktop);
}

// The type that the C++ standard lets a signal handler write and the interrupted code read.
volatile std::sig_atomic_t s_iOwnHandlerCalls = 0;

void own_handler(int)
{
    s_iOwnHandlerCalls = s_iOwnHandlerCalls + 1;
}

// The handler is installed before the device starts, so the device finds it as the previous one.
// Exit codes name the outcome: 3 for a failed setup, 4 for a program that went on after the signal
// in full screen, 5 for a wrong count or a closed window, 7 for success. The signal is raised
// twice to show that the handler stays in place after its first call.
TEST_F(WindowTest, SignalsGoToThePreviousHandlerUnlessTheDisplayIsChanged)
{
    // In this style the child starts the test program afresh instead of going on from a fork, so
    // it does not inherit the parent's threads or display connection. GoogleTest restores the flag
    // after the test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Full screen: the display is given back and the program ends, even
    // though a handler of its own would have let it go on.
    EXPECT_EXIT(
        {
            std::signal(SIGINT, own_handler);
            GLDeviceC::set_surface_kind(GLSurfaceKindE::WINDOW);
            GLDeviceC* d = new GLDeviceC();
            if (!d->init_device(nullptr, nullptr, 123, DEVICE_MODE_FULLSCREEN, 640, 480, 0, nullptr))
                std::exit(3);
            std::raise(SIGINT);
            std::exit(4);
        },
        ::testing::KilledBySignal(SIGINT), "");
    // Back in a window: the program's own handler runs, and keeps running.
    EXPECT_EXIT(
        {
            std::signal(SIGINT, own_handler);
            GLDeviceC::set_surface_kind(GLSurfaceKindE::WINDOW);
            GLDeviceC* d = new GLDeviceC();
            if (!d->init_device(nullptr, nullptr, 123, DEVICE_MODE_WINDOW, 320, 240, 0, nullptr) ||
                !d->set_fullscreen(320, 240, 0) || !d->set_windowed())
                std::exit(3);
            std::raise(SIGINT);
            std::raise(SIGINT);
            std::exit(s_iOwnHandlerCalls == 2 && d->get_surface()->is_open() ? 7 : 5);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST_F(WindowTest, AutomaticChoiceTakesTheWindowWhenADisplayExists)
{
    // Replaces the choice made in SetUp. The variable is removed as well, so that a value
    // inherited from the shell cannot influence the automatic choice.
    GLDeviceC::set_surface_kind(GLSurfaceKindE::AUTO);
    unsetenv("ZORBANEX_HEADLESS");
    ASSERT_TRUE(open(DEVICE_MODE_WINDOW, 32, 32, 32, 32));
    EXPECT_FALSE(m_pDevice->is_headless());
}

} // namespace
