// The device interface base and its four families: what a device object
// answers by default, before any driver overrides anything.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/chunk_status.h"
#include "device/device_base.h"
#include "device/draw_helper_base.h"
#include "device/graphics_device_base.h"
#include "device/render_buffer_base.h"
#include "device/viewport_base.h"

namespace {

// Each stub implements only the abstract slots, with empty bodies.
#define ZX_STUB_IDENTITY(Class, a, b)                                   \
    Class* create() override { return new Class; }                      \
    ClassIdentC get_class_id() override { return {a, b}; }              \
    const char* get_class_name() override { return #Class; }            \
    int32_t save(ChunkWriterC*) override { return CHUNK_OK; }           \
    int32_t load(ChunkReaderC*) override { return CHUNK_OK; }

// The only stub derived straight from DeviceBaseC. It has to answer get_super_class_id itself, and
// its value is none of the family constants the test asks about. The other four stubs leave that
// method alone, so the test sees what their family bases report.
class PlainDeviceC : public DeviceBaseC {
public:
    // Expands to the five identity and storage methods. The second number differs in each stub, so
    // no two of them share a class id, and the stringised class name is what a failing check
    // prints.
    ZX_STUB_IDENTITY(PlainDeviceC, 1, 1)
    FamilyIdentC get_super_class_id() override { return 0x7E57F000; }
};

// The one case expected to say true from is_device. The stub does not override that method, so the
// answer comes from its base.
class StubGraphicsDeviceC : public GraphicsDeviceBaseC {
public:
    ZX_STUB_IDENTITY(StubGraphicsDeviceC, 1, 2)
    bool init_device(void*, void*, int32_t, int32_t, int32_t, int32_t, int32_t, DeviceNotifyC*) override { return false; }
    void close_device() override {}
    void flip() override {}
    void activate() override {}
    DeviceWindowC* get_window() override { return nullptr; }
    bool configure() override { return false; }
    bool set_fullscreen(int32_t, int32_t, int32_t) override { return false; }
    bool set_windowed() override { return false; }
    void clear(uint32_t, const ColorC*, float, int32_t) override {}
    void begin_draw() override {}
    void end_draw() override {}
    void push_state() override {}
    void pop_state() override {}
    void set_size(int32_t, int32_t, int32_t, int32_t) override {}
    RenderBufferBaseC* create_buffer() override { return nullptr; }
    RenderBufferBaseC* set_render_target(RenderBufferBaseC*) override { return nullptr; }
};

// The coordinate conversions hand their argument back unchanged.
class StubViewportC : public ViewportBaseC {
public:
    ZX_STUB_IDENTITY(StubViewportC, 1, 3)
    void set_perspective(const Box2C&, float, float, float, float) override {}
    void set_ortho(const Box2C&, float, float, float, float, float, float) override {}
    void set_ortho_pixel(const Box2C&, float, float) override {}
    Vec2C client_to_layout(const Vec2C& p) override { return p; }
    Vec2C layout_to_client(const Vec2C& p) override { return p; }
    Vec2C delta_client_to_layout(const Vec2C& d) override { return d; }
    Vec2C delta_layout_to_client(const Vec2C& d) override { return d; }
    // Both box getters point at the same member, so a write through one shows through the other,
    // and the pointer is good only while the stub lives.
    Box2C* get_viewport() override { return &m_rBox; }
    Box2C* get_layout() override { return &m_rBox; }
    int32_t get_width() override { return 0; }
    int32_t get_height() override { return 0; }
    float get_pixel_aspect() override { return 1.0f; }
    void set_pixel_aspect(float) override {}
    void set_dimension(int32_t, int32_t, int32_t, int32_t) override {}
    void set_viewport(const Box2C&) override {}
    void set_layout(const Box2C&) override {}
    void apply() override {}

private:
    Box2C m_rBox;
};

class StubDrawHelperC : public DrawHelperBaseC {
public:
    ZX_STUB_IDENTITY(StubDrawHelperC, 1, 4)
    void fill_layout(const ColorC*) override {}
    void begin_gui_draw() override {}
    void end_gui_draw() override {}
    void use_font(const BitmapFontC*) override {}
    void draw_text(const Vec2C*, const char*) override {}
    void set_color(const ColorC*) override {}
    void set_point_size(float) override {}
    void draw_line(const Vec2C*, const Vec2C*) override {}
    void draw_point(const Vec2C*) override {}
    void draw_grid(float, float, float) override {}
    void draw_selection_box(const Vec2C*, const Vec2C*) override {}
    void draw_box(const Vec2C*, const Vec2C*) override {}
    void draw_marker(const Vec2C*, float) override {}
};

class StubBufferC : public RenderBufferBaseC {
public:
    ZX_STUB_IDENTITY(StubBufferC, 1, 5)
    void set_device(GraphicsDeviceBaseC*) override {}
    bool init(int32_t, int32_t, int32_t) override { return false; }
    void flush() override {}
    void bind_texture(DeviceBaseC*, uint32_t) override {}
    void read_pixels(int32_t, void*) override {}
};

// One row of the test: an object owned through its base pointer, and the two answers that differ
// between families.
struct DeviceCaseC {
    std::unique_ptr<DeviceBaseC> m_pObject;
    // Expected result of get_super_class_id.
    uint32_t m_ui32Family;
    bool m_bIsDevice;
};

// Builds new objects on each call, which the check for a starting state of 0 relies on.
std::vector<DeviceCaseC> device_cases()
{
    // Filled by push_back because an initialiser list would copy its elements, and a row holding a
    // unique_ptr can only be moved.
    std::vector<DeviceCaseC> cases;
    // The number must equal the one PlainDeviceC returns.
    cases.push_back({std::make_unique<PlainDeviceC>(), 0x7E57F000, false});
    cases.push_back({std::make_unique<StubGraphicsDeviceC>(), FAMILY_GRAPHICS_DEVICE, true});
    cases.push_back({std::make_unique<StubViewportC>(), FAMILY_VIEWPORT, false});
    cases.push_back({std::make_unique<StubDrawHelperC>(), FAMILY_GUI_DRAW, false});
    cases.push_back({std::make_unique<StubBufferC>(), FAMILY_BUFFER, false});
    return cases;
}

TEST(DeviceBaseTest, DefaultsOfEveryFamily)
{
    // Includes each object's own family, so the default get_interface has to answer null even
    // there. FAMILY_NULL and FAMILY_EFFECT have no row of their own and are asked about as well.
    const uint32_t families[] = {FAMILY_NULL, FAMILY_GRAPHICS_DEVICE, FAMILY_VIEWPORT, FAMILY_GUI_DRAW,
                                 FAMILY_BUFFER, FAMILY_EFFECT};
    // The loop keeps the returned vector alive until it ends, so the raw pointer taken below stays
    // valid for the whole body.
    for (DeviceCaseC& c : device_cases()) {
        DeviceBaseC* d = c.m_pObject.get();
        SCOPED_TRACE(d->get_class_name());
        EXPECT_EQ(d->get_super_class_id(), FamilyIdentC(c.m_ui32Family));
        EXPECT_EQ(d->is_device(), c.m_bIsDevice);
        EXPECT_EQ(d->get_state(), 0);
        EXPECT_EQ(d->get_block_flag(), 1);
        for (uint32_t family : families)
            EXPECT_EQ(d->get_interface(family), nullptr) << family;

        // A negative value shows that the state is kept with its sign.
        d->set_state(-7);
        EXPECT_EQ(d->get_state(), -7);
        // A sibling made by `create` starts over.
        DeviceBaseC* sibling = d->create();
        // The original holds -7 by now, so 0 proves that the sibling did not take over its state.
        EXPECT_EQ(sibling->get_state(), 0);
        EXPECT_EQ(sibling->get_class_id(), d->get_class_id());
        // No unique_ptr holds the sibling, so it must be given up by hand, once and after its last
        // use.
        sibling->release();
    }
}

} // namespace
