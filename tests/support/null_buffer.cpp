// The null device's off-screen buffers: see null_buffer.h.
#include "tests/support/null_buffer.h"

#include <cstring>

#include "tests/support/call_record.h"
#include "tests/support/null_device.h"

namespace zxtest {

namespace {

// An unlisted format counts as 0 bytes, so the memset in read_pixels then writes nothing.
size_t bytes_per_pixel(int32_t format)
{
    switch (format) {
    case PIXELS_RGB: return 3;
    case PIXELS_RGBA: return 4;
    case PIXELS_ALPHA: return 1;
    case PIXELS_DEPTH: return 4; // a float each
    case PIXELS_STENCIL: return 1;
    default: return 0;
    }
}

} // namespace

NullBufferC::NullBufferC() : m_rView("buffer 0x0 viewport") { set_state(1); }

NullBufferC::NullBufferC(NullDeviceC* device) : NullBufferC()
{
    m_pDevice = device;
    if (m_pDevice)
        m_pDevice->register_buffer(this);
}

// The device holds plain pointers to its buffers, in its list and as its render target, so it has
// to be told before this one goes. If the device went first, detach_device has cleared m_pDevice
// and there is nobody to tell.
NullBufferC::~NullBufferC()
{
    if (m_pDevice)
        m_pDevice->forget_buffer(this);
    record_call("~" + m_sName);
}

DeviceBaseC* NullBufferC::get_interface(const FamilyIdentC& family)
{
    return family == FamilyIdentC(FAMILY_VIEWPORT) ? &m_rView : nullptr;
}

void NullBufferC::set_device(GraphicsDeviceBaseC* device)
{
    // The cast gives null both for a null device and for one of another class, so both are
    // recorded as "refused".
    NullDeviceC* taken = dynamic_cast<NullDeviceC*>(device);
    record_call(m_sName, "set_device", taken ? "taken" : "refused");
    // Setting the same device again keeps the state and avoids a second entry in the device's
    // list.
    if (taken == m_pDevice)
        return;
    if (m_pDevice)
        m_pDevice->forget_buffer(this);
    m_pDevice = taken;
    if (m_pDevice)
        m_pDevice->register_buffer(this);
    // A change of device undoes an earlier init: until the next one succeeds, read_pixels leaves
    // its destination untouched.
    set_state(1);
}

bool NullBufferC::init(int32_t mode, int32_t width, int32_t height)
{
    // Size and names change before the check, so a failed init is recorded under the size asked
    // for.
    m_i32Mode = mode;
    m_i32Width = width;
    m_i32Height = height;
    m_sName = "buffer " + std::to_string(width) + "x" + std::to_string(height);
    m_rView.set_name(m_sName + " viewport");
    record_call(m_sName, "init", std::to_string(mode));
    // Without a device the limit is 0, which any positive side exceeds. With a limit of 2048, a
    // side of 2048 passes and 2049 fails.
    const int32_t limit = m_pDevice ? m_pDevice->get_buffer_limit() : 0;
    if (width <= 0 || height <= 0 || width > limit || height > limit) {
        set_state(1);
        return false;
    }
    m_rView.reset(width, height);
    set_state(0);
    return true;
}

void NullBufferC::flush() { record_call(m_sName, "flush"); }

void NullBufferC::bind_texture(DeviceBaseC*, uint32_t flags)
{
    record_call(m_sName, "bind_texture", std::to_string(flags));
}

void NullBufferC::read_pixels(int32_t format, void* destination)
{
    record_call(m_sName, "read_pixels", std::to_string(format));
    // The destination must hold the whole buffer with no padding between rows: 4 x 2 in PIXELS_RGB
    // clears 3 * 4 * 2 = 24 bytes.
    if (get_state() == 0 && destination)
        std::memset(destination, 0, bytes_per_pixel(format) * size_t(m_i32Width) * size_t(m_i32Height));
}

} // namespace zxtest
