// OpenGLBufferC: an off-screen render target with a rendering context of its
// own that shares display lists and textures with the driver's window
// context, a framebuffer object made in that context - a colour attachment
// and a depth-24/stencil-8 renderbuffer - and its own viewport sized to the
// buffer. Because the context is its own, nothing the window's drawing left
// behind (masks, blending, culling, lighting, bound textures, matrices)
// reaches the buffer's clear or what is drawn into it, and drawing into the
// buffer changes no state of the window's context. In texture mode (mode 1)
// the colour attachment is an RGB texture of the buffer's size: frames are
// drawn straight into it, `flush` finishes them so that the window's context
// sees them, and `bind_texture` shows the last frame. Other modes draw into a
// colour renderbuffer. Neither has alpha bits: alpha reads and blends as one.
// Contexts without framebuffer objects get no buffers: `init` fails.
//
// The state value of DeviceBaseC is the not-initialised mark: 1 until an
// `init` succeeds, and again after `release_buffer`.
//
// Ownership: created by GLDeviceC::create_buffer for the caller, who gives it
// back with `release`; it owns its viewport. The driver frees the buffer's
// OpenGL objects when its window goes and forgets the buffer when it is
// destroyed itself. Main thread, like the driver.
#pragma once

#include <cstdint>

#include "device/render_buffer_base.h"

class GLDeviceC;
class GLViewportC;

constexpr int32_t BUFFER_MODE_TEXTURE = 1;

class OpenGLBufferC : public RenderBufferBaseC {
public:
    OpenGLBufferC();
    explicit OpenGLBufferC(GLDeviceC* device);
    ~OpenGLBufferC() override;                                            // slot 4

    OpenGLBufferC* create() override;                                     // slot 0
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_BUFFER; } // slot 6
    const char* get_class_name() override { return "OpenGLBuffer"; }     // slot 7
    DeviceBaseC* get_interface(const FamilyIdentC& family) override;     // slot 11
    int32_t save(ChunkWriterC* writer) override;                          // slot 12
    int32_t load(ChunkReaderC* reader) override;                          // slot 13

    // Only an OpenGL driver is taken; anything else leaves the buffer
    // without a device. Releases what the buffer held in the old one.
    void set_device(GraphicsDeviceBaseC* device) override;                // slot 14
    bool init(int32_t mode, int32_t width, int32_t height) override;      // slot 15
    void flush() override;                                                // slot 16
    void bind_texture(DeviceBaseC* device, uint32_t flags) override;      // slot 17
    // Formats PIXELS_RGB .. PIXELS_STENCIL; the destination holds width x
    // height pixels of the format's size. Other codes read nothing.
    void read_pixels(int32_t format, void* destination) override;         // slot 18
    virtual void begin_draw();                                            // slot 19

    void release_buffer();
    // The driver is being destroyed: its objects are gone already.
    void detach_device();

    GLDeviceC* get_device() const { return m_pDevice; }
    uint32_t get_texture() const { return m_uiTexture; }
    uint32_t get_framebuffer() const { return m_uiFramebuffer; }
    // The buffer's own rendering context; none before a successful init.
    void* get_context() const { return m_pContext; }
    // Makes the buffer's context current; false without one.
    bool make_current();
    int32_t get_mode() const { return m_iMode; }

private:
    GLDeviceC* m_pDevice = nullptr;
    GLViewportC* m_pView = nullptr;
    void* m_pContext = nullptr;    // the pixel buffer's rendering context
    uint32_t m_uiFramebuffer = 0;  // stands where the pixel buffer stood
    uint32_t m_uiColorBuffer = 0;  // colour renderbuffer outside texture mode
    uint32_t m_uiDepthStencil = 0;
    int32_t m_iMode = 0;
    uint32_t m_uiTexture = 0;
};
