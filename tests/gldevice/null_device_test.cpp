// The tests' null graphics device as a back end of its own: what it keeps
// (sizes, render target, buffers), what it refuses as the OpenGL driver
// does, and the record of calls the other tests assert on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/call_record.h"
#include "tests/support/null_buffer.h"
#include "tests/support/null_device.h"

namespace {

using zxtest::NullBufferC;
using zxtest::NullDeviceC;
using zxtest::calls_of;
using zxtest::take_calls;

using LinesT = std::vector<std::string>;

// Drives a null device and its buffers, then compares the text lines they leave in a call record
// shared by the whole test program. The fixture empties that record around the test body, since
// exact list comparisons would fail on lines left by another test. Within a test, take_calls hands
// out the lines and empties the record, while calls_of picks lines by subject and leaves them
// there. Buffers come from the device, but the test that asked for one must release it.
class NullDeviceTest : public ::testing::Test {
protected:
    // TearDown runs before m_rDevice is destroyed, so whatever that destruction records is still
    // there for this clear to remove.
    void SetUp() override { zxtest::call_record().clear(); }
    void TearDown() override { zxtest::call_record().clear(); }

    // The cast relies on the null device making its buffers as NullBufferC. The call itself is
    // recorded too, as "device create_buffer".
    NullBufferC* buffer() { return static_cast<NullBufferC*>(m_rDevice.create_buffer()); }

    NullDeviceC m_rDevice;
};

TEST_F(NullDeviceTest, RecordsEveryDeviceCallWithItsArguments)
{
    // Binary fractions, so the record shows them exactly as 0.5 0.25 0.125.
    const ColorC grey{0.5f, 0.25f, 0.125f, 1.0f};
    ASSERT_TRUE(m_rDevice.init_device(nullptr, nullptr, 0, DEVICE_MODE_WINDOW, 320, 200, 32, nullptr));
    m_rDevice.begin_draw();
    // Recorded as the combined flags (3), the four colour components, the depth 1 and the stencil
    // 0.
    m_rDevice.clear(CLEAR_COLOR | CLEAR_DEPTH, &grey, 1.0f, 0);
    m_rDevice.push_state();
    m_rDevice.pop_state();
    m_rDevice.end_draw();
    m_rDevice.flip();
    EXPECT_TRUE(m_rDevice.set_fullscreen(640, 480, 16));
    EXPECT_TRUE(m_rDevice.set_windowed());
    m_rDevice.close_device();
    EXPECT_EQ(take_calls(), (LinesT{"device init_device 2 320 200 32", "device begin_draw",
                                    "device clear 3 0.5 0.25 0.125 1 1 0", "device push_state", "device pop_state",
                                    "device end_draw", "device flip", "device set_fullscreen 640 480 16",
                                    "device set_windowed", "device close_device"}));
}

TEST_F(NullDeviceTest, ViewportConvertsBetweenLayoutAndPixels)
{
    ASSERT_TRUE(m_rDevice.init_device(nullptr, nullptr, 0, DEVICE_MODE_WINDOW, 320, 240, 32, nullptr));
    auto* view = static_cast<ViewportBaseC*>(m_rDevice.get_interface(FAMILY_VIEWPORT));
    ASSERT_EQ(view, m_rDevice.get_view());
    EXPECT_EQ(view->get_width(), 320);
    EXPECT_EQ(view->get_height(), 240);
    // 640 x 480 layout units now fall on 320 x 240 pixels, half a pixel per unit: (740 - 100) *
    // 0.5 = 320. The two delta conversions leave out the (100, 50) offset.
    view->set_viewport(Box2C({100, 50}, {740, 530}));
    EXPECT_EQ(view->layout_to_client({100, 50}), Vec2C(0, 0));
    EXPECT_EQ(view->client_to_layout({320, 240}), Vec2C(740, 530));
    EXPECT_EQ(view->delta_layout_to_client({640, 480}), Vec2C(320, 240));
    EXPECT_EQ(view->delta_client_to_layout({5, 5}), Vec2C(10, 10));
    // An area without pixels converts to 0 instead of dividing by it.
    m_rDevice.set_size(0, 0, 0, 0);
    EXPECT_EQ(view->layout_to_client({740, 530}), Vec2C(0, 0));
    // The conversions and size queries add no line under this subject.
    EXPECT_EQ(calls_of({"viewport"}), LinesT{"viewport set_viewport 100 50 740 530"});
}

TEST_F(NullDeviceTest, BuffersInitialiseWithinTheLimitAndHandOutTheirViewport)
{
    struct CaseC {
        int32_t m_i32Width, m_i32Height;
        bool m_bInitialised;
    };
    // The largest side accepted by default is 2048; one pixel more, zero or a negative side is
    // refused, and the buffer then stays in state 1.
    const CaseC cases[] = {{256, 128, true}, {2048, 2048, true}, {2049, 16, false}, {16, 0, false}, {-4, 16, false}};
    for (const CaseC& c : cases) {
        NullBufferC* b = buffer();
        EXPECT_EQ(b->get_state(), 1);
        EXPECT_EQ(b->init(1, c.m_i32Width, c.m_i32Height), c.m_bInitialised) << c.m_i32Width << "x" << c.m_i32Height;
        EXPECT_EQ(b->get_state(), c.m_bInitialised ? 0 : 1);
        if (c.m_bInitialised) {
            auto* view = static_cast<ViewportBaseC*>(b->get_interface(FAMILY_VIEWPORT));
            EXPECT_EQ(view->get_width(), c.m_i32Width);
            EXPECT_EQ(view->get_height(), c.m_i32Height);
        }
        b->release();
    }
    // With the limit at 64, a width of 128 is enough for a refusal although the height of 16 fits.
    m_rDevice.set_buffer_limit(64);
    NullBufferC* b = buffer();
    EXPECT_FALSE(b->init(1, 128, 16));
    // One made through `create` has no device, like the OpenGL buffer.
    NullBufferC* loose = b->create();
    b->release();
    EXPECT_FALSE(loose->init(1, 16, 16));
    loose->set_device(&m_rDevice);
    EXPECT_TRUE(loose->init(1, 16, 16));
    loose->release();
}

// The call returns the previous target, but also null when it refuses a buffer. The return value
// alone therefore cannot tell a refusal from "no target before", which is why the current target
// is read back as well.
TEST_F(NullDeviceTest, RenderTargetTakesOnlyItsOwnBuffers)
{
    NullBufferC* own = buffer();
    ASSERT_TRUE(own->init(1, 64, 32));
    NullDeviceC other;
    auto* foreign = static_cast<NullBufferC*>(other.create_buffer());
    ASSERT_TRUE(foreign->init(1, 8, 8));
    // Drops the lines of creating and initialising the buffers, so that the list below starts at
    // the first target change.
    take_calls();

    EXPECT_EQ(m_rDevice.set_render_target(own), nullptr);
    EXPECT_EQ(m_rDevice.get_interface(FAMILY_VIEWPORT), own->get_interface(FAMILY_VIEWPORT));
    EXPECT_EQ(m_rDevice.set_render_target(foreign), nullptr);
    EXPECT_EQ(m_rDevice.get_render_target(), own) << "a refused buffer changes nothing";
    EXPECT_EQ(m_rDevice.set_render_target(nullptr), own);
    EXPECT_EQ(m_rDevice.get_interface(FAMILY_VIEWPORT), m_rDevice.get_view());
    EXPECT_EQ(take_calls(), (LinesT{"device set_render_target buffer 64x32", "device set_render_target refused",
                                    "device set_render_target none"}));

    // A target that goes is no longer drawn into.
    EXPECT_EQ(m_rDevice.set_render_target(own), nullptr);
    // Released while it is still the target: the device has to forget it, or it would keep a
    // dangling pointer.
    own->release();
    EXPECT_EQ(m_rDevice.get_render_target(), nullptr);
    foreign->release();
    // The subject is a line's first word, so "device set_render_target buffer 64x32" is not among
    // these.
    EXPECT_EQ(calls_of({"buffer"}), (LinesT{"~buffer 64x32", "~buffer 8x8"}));
}

TEST_F(NullDeviceTest, ReadPixelsGivesZerosOfTheFormatsSize)
{
    NullBufferC* b = buffer();
    ASSERT_TRUE(b->init(1, 2, 2));
    // Filled with 0xAB so that zeros can come from read_pixels alone. The 17th byte is a guard
    // just past the largest read.
    std::vector<uint8_t> pixels(2 * 2 * 4 + 1, 0xAB);
    b->read_pixels(PIXELS_RGB, pixels.data());
    // 2 x 2 pixels of 3 bytes, with no padding at the end of a row.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), 12);
    b->read_pixels(PIXELS_RGBA, pixels.data());
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), 16);
    EXPECT_EQ(pixels.back(), 0xAB);
    b->release();
}

TEST_F(NullDeviceTest, DeviceGoingFirstLeavesItsBuffersWithoutOne)
{
    auto* device = new NullDeviceC();
    auto* b = static_cast<NullBufferC*>(device->create_buffer());
    ASSERT_EQ(b->get_device(), device);
    // The buffer outlives its device here and must not point to it any more.
    device->release();
    EXPECT_EQ(b->get_device(), nullptr);
    EXPECT_FALSE(b->init(1, 16, 16));
    b->release();
    // The refused init is recorded all the same, and the buffer reports that 16x16 size when it
    // goes.
    EXPECT_EQ(take_calls(), (LinesT{"device create_buffer", "~device", "buffer 16x16 init 1", "~buffer 16x16"}));
}

TEST_F(NullDeviceTest, StandsInForTheOpenGLDriverUnlessMadeAsAnother)
{
    PluginClass::ClassDescC* desc = zxtest::null_device_desc();
    EXPECT_EQ(desc->get_class_id(), CLASSID_OPENGL_DEVICE);
    EXPECT_EQ(desc->get_super_class_id(), FamilyIdentC(FAMILY_GRAPHICS_DEVICE));
    EXPECT_EQ(desc->get_class_type(), PluginClass::CLASS_TYPE_DEVICE);
    SharedBlockC* made = desc->create();
    // The class id says OpenGL driver, so the dynamic type is what proves that a null device was
    // made.
    auto* device = dynamic_cast<NullDeviceC*>(made);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->get_class_id(), CLASSID_OPENGL_DEVICE);
    EXPECT_STREQ(device->get_class_name(), "OpenGL Device Driver");
    made->release();

    // A device given another id goes by its own name, and create passes the id on to the sibling.
    NullDeviceC other(ClassIdentC(0, 20000));
    NullDeviceC* sibling = other.create();
    EXPECT_EQ(sibling->get_class_id(), ClassIdentC(0, 20000));
    EXPECT_STREQ(sibling->get_class_name(), "Null Device");
    sibling->release();
}

TEST(CallRecord, SelectsLinesBySubjectAndCanBeTurnedOff)
{
    zxtest::call_record() = {"device flip", "~device", "viewport apply", "render A 1", "devices x"};
    EXPECT_EQ(calls_of({"device"}), (LinesT{"device flip", "~device"}));
    // Lines come back in the order they were recorded, not in the order the subjects are given.
    // "devices x" is not selected for "device", because the whole word has to match, apart from a
    // leading "~".
    EXPECT_EQ(calls_of({"render", "viewport"}), (LinesT{"viewport apply", "render A 1"}));
    zxtest::set_recording(false);
    zxtest::record_call("gui end_gui_draw");
    // The switch is shared by the whole program; left off, it would leave later tests with an
    // empty record.
    zxtest::set_recording(true);
    EXPECT_EQ(take_calls().size(), 5u);
    EXPECT_TRUE(zxtest::call_record().empty());
    // 0.1f prints as 0.1 rather than with the digits of its nearest binary value.
    EXPECT_EQ(zxtest::number_text({1.5, -2, 0.1f}), "1.5 -2 0.1");
}

} // namespace
