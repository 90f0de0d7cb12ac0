// NullBufferC: an off-screen buffer of the null graphics device. Holds no
// pixels: drawing into it draws nothing and `read_pixels` reads zeros. Like
// the OpenGL buffer its state is the not-initialised mark (1 until an
// `init` succeeds) and it owns a viewport sized to it; `init` fails without
// a device, for a side of 0 or less, and for a side above the device's
// buffer limit. Every call goes to the call record under the buffer's name,
// "buffer WxH" with the size of its last `init` ("buffer 0x0" before), its
// viewport's as "buffer WxH viewport", its destruction as "~buffer WxH".
//
// Created by NullDeviceC::create_buffer for the caller, who gives it back
// with `release`; a device that goes first leaves its buffers without one.
#pragma once

#include <cstdint>
#include <string>

#include "device/render_buffer_base.h"
#include "tests/support/null_viewport.h"

namespace zxtest {

class NullDeviceC;

class NullBufferC : public RenderBufferBaseC {
public:
    NullBufferC();
    explicit NullBufferC(NullDeviceC* device);
    ~NullBufferC() override;                                               // slot 4

    NullBufferC* create() override { return new NullBufferC(); }           // slot 0
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_BUFFER; }  // slot 6
    const char* get_class_name() override { return "Null Buffer"; }       // slot 7
    DeviceBaseC* get_interface(const FamilyIdentC& family) override;      // slot 11
    int32_t save(ChunkWriterC*) override { return 0; }                    // slot 12
    int32_t load(ChunkReaderC*) override { return 0; }                    // slot 13

    // Only a null device is taken; anything else leaves the buffer without one.
    void set_device(GraphicsDeviceBaseC* device) override;                // slot 14
    bool init(int32_t mode, int32_t width, int32_t height) override;      // slot 15
    void flush() override;                                                // slot 16
    void bind_texture(DeviceBaseC* device, uint32_t flags) override;      // slot 17
    void read_pixels(int32_t format, void* destination) override;         // slot 18

    const std::string& get_name() const { return m_sName; }
    NullDeviceC* get_device() const { return m_pDevice; }
    int32_t get_mode() const { return m_i32Mode; }
    // The device is going: the buffer stays, without one.
    void detach_device() { m_pDevice = nullptr; }

private:
    NullDeviceC* m_pDevice = nullptr;
    NullViewportC m_rView;
    std::string m_sName = "buffer 0x0";
    int32_t m_i32Mode = 0;
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
};

} // namespace zxtest
