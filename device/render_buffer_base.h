// Off-screen buffer family interface. Slots 14 to 18. The 32-bit state of
// DeviceBaseC is the buffer's not-initialised mark (1 until `init` succeeds).
#pragma once

#include "device/device_base.h"

class GraphicsDeviceBaseC;

// Formats of `read_pixels`.
constexpr int32_t PIXELS_RGB = 1;
constexpr int32_t PIXELS_RGBA = 2;
constexpr int32_t PIXELS_ALPHA = 3;
constexpr int32_t PIXELS_DEPTH = 4;
constexpr int32_t PIXELS_STENCIL = 5;

class RenderBufferBaseC : public DeviceBaseC {
public:
    FamilyIdentC get_super_class_id() override { return FAMILY_BUFFER; } // slot 5

    virtual void set_device(GraphicsDeviceBaseC* device) = 0;             // slot 14
    virtual bool init(int32_t mode, int32_t width, int32_t height) = 0;   // slot 15
    virtual void flush() = 0;                                             // slot 16
    virtual void bind_texture(DeviceBaseC* device, uint32_t flags) = 0;   // slot 17
    virtual void read_pixels(int32_t format, void* destination) = 0;      // slot 18
};
