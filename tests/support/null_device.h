// NullDeviceC: the null twin of the OpenGL graphics device driver. It opens
// no window and draws nothing, so documents load, run and draw frames
// without a display; instead every call made on it, its viewport, its GUI
// drawing and its buffers goes to the call record (call_record.h) as
// "device <call> <arguments>", "viewport ...", "gui ...", "buffer WxH ...",
// in order, so tests assert what was asked of the device. It keeps what the
// OpenGL driver keeps that callers read back: the drawing area's size (from
// init_device and set_size), the render target, whose viewport it hands out
// in place of its own while one is set, and the buffers it made, which fail
// to initialise above its buffer limit as they would on a small driver.
//
// By default it stands in for the OpenGL driver: it answers that driver's
// class id, and null_device_desc() registers it under that id, so a
// document naming the OpenGL device loads onto it. Made with another id it
// is a graphics device of another class. Created by the registry or the
// test, owned by the device set or the test; main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classes/class_desc.h"
#include "device/graphics_device_base.h"
#include "tests/support/null_draw_helper.h"
#include "tests/support/null_viewport.h"

namespace zxtest {

class NullBufferC;

class NullDeviceC : public GraphicsDeviceBaseC {
public:
    explicit NullDeviceC(ClassIdentC id = CLASSID_OPENGL_DEVICE);
    ~NullDeviceC() override;                                              // slot 4

    NullDeviceC* create() override { return new NullDeviceC(m_rId); }     // slot 0
    ClassIdentC get_class_id() override { return m_rId; }                 // slot 6
    const char* get_class_name() override;                                // slot 7
    DeviceBaseC* get_interface(const FamilyIdentC& family) override;     // slot 11
    int32_t save(ChunkWriterC*) override { return 0; }                    // slot 12
    int32_t load(ChunkReaderC*) override { return 0; }                    // slot 13

    bool init_device(void* instance, void* parentWindow, int32_t childId, int32_t mode, int32_t width,
                     int32_t height, int32_t bitsPerPixel, DeviceNotifyC* notify) override; // slot 14
    void close_device() override;                                         // slot 15
    void flip() override;                                                 // slot 16
    void activate() override;                                             // slot 17
    DeviceWindowC* get_window() override { return nullptr; }              // slot 18
    bool configure() override;                                            // slot 19
    bool set_fullscreen(int32_t width, int32_t height, int32_t bitsPerPixel) override; // slot 20
    bool set_windowed() override;                                         // slot 21
    void clear(uint32_t flags, const ColorC* color, float depth, int32_t stencil) override; // slot 22
    void begin_draw() override;                                           // slot 23
    void end_draw() override;                                             // slot 24
    void push_state() override;                                           // slot 25
    void pop_state() override;                                            // slot 26
    void set_size(int32_t x, int32_t y, int32_t width, int32_t height) override; // slot 27
    RenderBufferBaseC* create_buffer() override;                          // slot 28
    // Only its own buffers are taken: another is refused, nothing changes
    // and the answer is none. The answer is the target before.
    RenderBufferBaseC* set_render_target(RenderBufferBaseC* buffer) override; // slot 29

    NullViewportC* get_view() { return &m_rView; }
    NullDrawHelperC* get_gui_draw() { return &m_rDraw; }
    NullBufferC* get_render_target() const { return m_pTarget; }
    // The largest side a buffer of this device takes (2048 unless set).
    int32_t get_buffer_limit() const { return m_i32BufferLimit; }
    void set_buffer_limit(int32_t side) { m_i32BufferLimit = side; }
    // Buffers tell their device when they take it and when they leave it.
    void register_buffer(NullBufferC* buffer) { m_rBuffers.push_back(buffer); }
    void forget_buffer(NullBufferC* buffer);

private:
    ClassIdentC m_rId;
    NullViewportC m_rView;
    NullDrawHelperC m_rDraw;
    NullBufferC* m_pTarget = nullptr;
    std::vector<NullBufferC*> m_rBuffers;
    int32_t m_i32BufferLimit = 2048;
};

// The descriptor that registers NullDeviceC as the OpenGL driver; one for
// the whole program, never deleted.
PluginClass::ClassDescC* null_device_desc();

} // namespace zxtest
