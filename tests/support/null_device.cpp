// The null twin of the OpenGL device: see null_device.h.
#include "tests/support/null_device.h"

#include <algorithm>

#include "tests/support/call_record.h"
#include "tests/support/null_buffer.h"

namespace zxtest {

NullDeviceC::NullDeviceC(ClassIdentC id) : m_rId(id) {}

NullDeviceC::~NullDeviceC()
{
    // Buffers may outlive the device, and their destructor and set_device call forget_buffer on
    // whatever device they still hold. detach_device just clears that pointer and leaves
    // m_rBuffers alone, so the list doesn't change under this loop.
    for (NullBufferC* buffer : m_rBuffers)
        buffer->detach_device();
    record_call("~device");
}

const char* NullDeviceC::get_class_name()
{
    return m_rId == CLASSID_OPENGL_DEVICE ? "OpenGL Device Driver" : "Null Device";
}

namespace {

void record(const char* call, const std::string& arguments = {}) { record_call("device", call, arguments); }

} // namespace

DeviceBaseC* NullDeviceC::get_interface(const FamilyIdentC& family)
{
    // The answer depends on the target at the time of the call. A viewport pointer fetched earlier
    // does not follow a later set_render_target, so callers have to ask again.
    if (family == FamilyIdentC(FAMILY_VIEWPORT))
        return m_pTarget ? m_pTarget->get_interface(family) : &m_rView;
    if (family == FamilyIdentC(FAMILY_GUI_DRAW))
        return &m_rDraw;
    return nullptr;
}

bool NullDeviceC::init_device(void*, void*, int32_t, int32_t mode, int32_t width, int32_t height,
                              int32_t bitsPerPixel, DeviceNotifyC*)
{
    record("init_device", number_text({double(mode), double(width), double(height), double(bitsPerPixel)}));
    // This changes the drawing area but not the viewport box. A 1280 wide area over the starting
    // 640 wide box therefore gives 0.5 layout units per pixel.
    m_rView.set_area(0, 0, width, height);
    return true;
}

void NullDeviceC::close_device() { record("close_device"); }
void NullDeviceC::flip() { record("flip"); }
void NullDeviceC::activate() { record("activate"); }

bool NullDeviceC::configure()
{
    record("configure");
    return true;
}

bool NullDeviceC::set_fullscreen(int32_t width, int32_t height, int32_t bitsPerPixel)
{
    record("set_fullscreen", number_text({double(width), double(height), double(bitsPerPixel)}));
    return true;
}

bool NullDeviceC::set_windowed()
{
    record("set_windowed");
    return true;
}

void NullDeviceC::clear(uint32_t flags, const ColorC* color, float depth, int32_t stencil)
{
    // A null colour is recorded as a default ColorC, so the record doesn't tell it from that same
    // colour passed explicitly.
    const ColorC c = color ? *color : ColorC{};
    record("clear", number_text({double(flags), c.r, c.g, c.b, c.a, depth, double(stencil)}));
}

void NullDeviceC::begin_draw() { record("begin_draw"); }
void NullDeviceC::end_draw() { record("end_draw"); }
void NullDeviceC::push_state() { record("push_state"); }
void NullDeviceC::pop_state() { record("pop_state"); }

void NullDeviceC::set_size(int32_t x, int32_t y, int32_t width, int32_t height)
{
    record("set_size", number_text({double(x), double(y), double(width), double(height)}));
    m_rView.set_area(x, y, width, height);
}

RenderBufferBaseC* NullDeviceC::create_buffer()
{
    record("create_buffer");
    // The buffer's constructor registers it with this device, so it isn't added to m_rBuffers
    // here.
    return new NullBufferC(this);
}

RenderBufferBaseC* NullDeviceC::set_render_target(RenderBufferBaseC* buffer)
{
    auto* target = dynamic_cast<NullBufferC*>(buffer);
    // The cast also gives null for a null buffer, which is a valid request to draw to the device
    // itself. Testing buffer first keeps that case apart from a buffer of another class, which is
    // refused.
    if (buffer && (!target || target->get_device() != this)) {
        record("set_render_target refused");
        // Null is also the answer when no target was set before, so the return value alone doesn't
        // show a refusal; the record does.
        return nullptr;
    }
    record("set_render_target", target ? target->get_name() : "none");
    NullBufferC* previous = m_pTarget;
    m_pTarget = target;
    return previous;
}

void NullDeviceC::forget_buffer(NullBufferC* buffer)
{
    // Erasing removes every entry equal to the pointer and does nothing if there is none. Clearing
    // the target as well makes get_interface fall back to the device's own viewport instead of
    // following a pointer to a buffer that has left.
    std::erase(m_rBuffers, buffer);
    if (m_pTarget == buffer)
        m_pTarget = nullptr;
}

namespace {

class NullDeviceDescC : public PluginClass::ClassDescC {
public:
    // The default constructor argument gives the device the same class id that get_class_id below
    // answers; the two have to stay equal for the registered id to match the object made.
    SharedBlockC* create() override { return new NullDeviceC(); }
    int32_t get_class_type() override { return PluginClass::CLASS_TYPE_DEVICE; }
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_DEVICE; }
    FamilyIdentC get_super_class_id() override { return FAMILY_GRAPHICS_DEVICE; }
    const char* get_name() override { return "OpenGL Device Driver"; }
    const char* get_description() override { return "Null twin of the OpenGL Device Driver"; }
    const char* get_author() override { return ""; }
    const char* get_rights_notice() override { return ""; }
    const char* get_web_address() override { return ""; }
    const char* get_help_file() override { return ""; }
    int32_t get_extension_count() override { return 0; }
    const char* get_extension(int32_t) override { return nullptr; }
    int32_t get_required_device_count() override { return 0; }
    // The count above is 0, so the index is ignored and any request gets the null id.
    const ClassIdentC* get_required_device(int32_t) override { return &CLASSID_NULL; }
};

} // namespace

PluginClass::ClassDescC* null_device_desc()
{
    // Built at the first call, so it is ready even when that call comes from another static
    // object's constructor.
    static NullDeviceDescC s_rDesc;
    return &s_rDesc;
}

} // namespace zxtest
