// Graphics device family interface: what the run loop and the effects ask of
// a device driver. Slots 14 to 29, binding for plug-ins.
#pragma once

#include "device/device_base.h"
#include "foundation/types.h"

// Declares the abstract driver interface on top of DeviceBaseC. It answers two identity questions
// itself and leaves the rest pure virtual, so a concrete driver has to implement these methods and
// the base's remaining pure ones. The order of declaration fixes the slots, so moving or inserting
// a virtual method here shifts the ones after it.
class DeviceNotifyC;
class DeviceWindowC;
class RenderBufferBaseC;

// Consecutive values, not bits: they name alternatives and must not be combined with |.
constexpr int32_t DEVICE_MODE_CHILD = 1;
constexpr int32_t DEVICE_MODE_WINDOW = 2;
constexpr int32_t DEVICE_MODE_FULLSCREEN = 3;
constexpr int32_t DEVICE_MODE_CHILD_VIEW = 4;

// Bits of `clear`.
constexpr uint32_t CLEAR_COLOR = 0x1;
// Each flag has its own bit, so they combine with |: colour, depth and stencil together are 0x7.
constexpr uint32_t CLEAR_DEPTH = 0x2;
constexpr uint32_t CLEAR_STENCIL = 0x4;

class GraphicsDeviceBaseC : public DeviceBaseC {
public:
    FamilyIdentC get_super_class_id() override { return FAMILY_GRAPHICS_DEVICE; } // slot 5
    // The base answers false, so this lets code holding only a DeviceBaseC pointer tell a device
    // from the interfaces a driver hands out.
    bool is_device() override { return true; }                                    // slot 8

    virtual bool init_device(void* instance, void* parentWindow, int32_t childId, int32_t mode,
                             int32_t width, int32_t height, int32_t bitsPerPixel,
                             DeviceNotifyC* notify) = 0;                         // slot 14
    virtual void close_device() = 0;                                             // slot 15
    virtual void flip() = 0;                                                     // slot 16
    virtual void activate() = 0;                                                 // slot 17
    virtual DeviceWindowC* get_window() = 0;                                     // slot 18
    virtual bool configure() = 0;                                                // slot 19
    virtual bool set_fullscreen(int32_t width, int32_t height, int32_t bitsPerPixel) = 0; // slot 20
    virtual bool set_windowed() = 0;                                             // slot 21
    virtual void clear(uint32_t flags, const ColorC* color, float depth, int32_t stencil) = 0; // slot 22
    virtual void begin_draw() = 0;                                               // slot 23
    virtual void end_draw() = 0;                                                 // slot 24
    virtual void push_state() = 0;                                               // slot 25
    virtual void pop_state() = 0;                                                // slot 26
    virtual void set_size(int32_t x, int32_t y, int32_t width, int32_t height) = 0; // slot 27
    virtual RenderBufferBaseC* create_buffer() = 0;                              // slot 28
    virtual RenderBufferBaseC* set_render_target(RenderBufferBaseC* buffer) = 0; // slot 29
};
