// GLDeviceC: the OpenGL graphics device driver. Owns one drawing surface (an
// SDL window, or a headless framebuffer of exactly the requested size when
// there is no display or when asked for), its message queue, the viewport
// that maps the document's layout onto the surface's pixels and the GUI
// drawing interface. Switches the display into a full-screen mode when asked
// and gives it back on close, on set_windowed, in the destructor, and (through
// the window back end) when the program ends or is interrupted without
// tearing down. Creates off-screen buffers and can redirect drawing into one.
//
// Full-screen modes are listed in ascending size order and searched from the
// first one: the first mode with the requested bits per pixel and at least
// the requested size wins when it has exactly that size (bits per pixel 0
// means the desktop's), at the desktop's refresh rate when that size offers
// it, else at its highest. Where the display has no mode of that size, full
// screen stays in the display's own mode and the frame is letterboxed at the
// requested aspect: the viewport is the box, so every effect draws inside
// it, and clear paints the bars black.
//
// Modes 1 and 4 (child windows) need a native parent window, which no caller
// on this platform has: init_device refuses them with a debug text and false.
// A surface that cannot be created makes init_device answer false.
//
// Created by the class registry (GLDeviceDescC), owned by the document's
// device set; the viewport and GUI drawing interface are owned by the
// driver; buffers it creates belong to the caller and are told when the
// driver's context goes away. Main thread only, like all OpenGL work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/device_window.h"
#include "device/graphics_device_base.h"
#include "gldevice/display_mode.h"
#include "gldevice/gl_surface.h"

class GLDeviceWindowC;
class GLDrawHelperC;
class GLViewportC;
class OpenGLBufferC;
struct DeviceMessageC;

class GLDeviceC : public GraphicsDeviceBaseC {
public:
    GLDeviceC();
    ~GLDeviceC() override;                                                 // slot 4

    GLDeviceC* create() override;                                          // slot 0
    ClassIdentC get_class_id() override { return CLASSID_OPENGL_DEVICE; }  // slot 6
    const char* get_class_name() override { return "OpenGL Device Driver"; } // slot 7
    DeviceBaseC* get_interface(const FamilyIdentC& family) override;      // slot 11
    int32_t save(ChunkWriterC* writer) override;                           // slot 12
    int32_t load(ChunkReaderC* reader) override;                           // slot 13

    bool init_device(void* instance, void* parentWindow, int32_t childId, int32_t mode, int32_t width,
                     int32_t height, int32_t bitsPerPixel, DeviceNotifyC* notify) override; // slot 14
    void close_device() override;                                          // slot 15
    void flip() override;                                                  // slot 16
    void activate() override;                                              // slot 17
    DeviceWindowC* get_window() override;                                  // slot 18
    // Writes the OpenGL vendor, renderer, version and extension list to the
    // debug sink instead of showing a dialog; true when a context exists.
    bool configure() override;                                             // slot 19
    bool set_fullscreen(int32_t width, int32_t height, int32_t bitsPerPixel) override; // slot 20
    bool set_windowed() override;                                          // slot 21
    void clear(uint32_t flags, const ColorC* color, float depth, int32_t stencil) override; // slot 22
    void begin_draw() override {}                                          // slot 23
    void end_draw() override {}                                            // slot 24
    void push_state() override;                                            // slot 25
    void pop_state() override;                                             // slot 26
    void set_size(int32_t x, int32_t y, int32_t width, int32_t height) override; // slot 27
    RenderBufferBaseC* create_buffer() override;                           // slot 28
    // A buffer that is not an OpenGLBufferC is refused: nothing changes and
    // the answer is none. None after a buffer makes the window's context
    // current again and nothing more: the buffer was drawn in its own
    // context, so the window's state is what it was. None otherwise
    // activates the window.
    RenderBufferBaseC* set_render_target(RenderBufferBaseC* buffer) override; // slot 29
    // The window's surface and its rendering context (the device context and
    // rendering context of the Windows driver).
    virtual GLSurfaceC* get_surface();                                     // slot 30
    virtual void* get_gl_context();                                        // slot 31

    // The window procedure: size changes, Escape and close requests.
    void handle_message(const DeviceMessageC& message);

    // Which back end later init_device calls use (AUTO by default). Tools and
    // tests choose here; ZORBANEX_HEADLESS=1 chooses headless under AUTO.
    static void set_surface_kind(GLSurfaceKindE kind);
    static GLSurfaceKindE get_surface_kind();
    // Bits per pixel of the desktop of the back end init_device would use.
    static int32_t get_desktop_bits_per_pixel();
    // Windows created so far in this process (the number in the next title).
    static int32_t get_window_counter();

    // The last finished frame of the window as RGBA, 4 bytes a pixel, top row
    // first unless asked otherwise. Headless: the framebuffer, which keeps
    // the frame after flip. Window: the copy flip took before swapping when
    // frame capture is on, else the back buffer as it is now (call it before
    // flip). False without a window.
    bool read_frame(std::vector<uint8_t>* rgba, int32_t* width, int32_t* height, bool topRowFirst = true);
    void set_frame_capture(bool capture) { m_bFrameCapture = capture; }

    bool is_headless() const;
    int32_t get_mode() const { return m_iMode; }
    bool is_display_changed() const { return m_bDisplayChanged; }
    // The display mode full screen was entered with.
    const DisplayModeC& get_display_mode() const { return m_rDisplayMode; }
    GLViewportC* get_view() { return m_pView; }
    OpenGLBufferC* get_render_target() { return m_pTarget; }
    void set_cursor_visible(bool visible);
    void set_title(const std::string& title);
    // True while full screen shows the frame inside bars.
    bool is_letterboxed() const { return m_bLetterboxed; }

    // Makes the window's context current without touching the framebuffer
    // binding; false without a window.
    bool make_context_current();
    // Makes the context drawing goes to current: the render target's own,
    // or the window's when there is none.
    bool make_drawing_context_current();
    // Buffers created here are told before the window's context goes.
    void register_buffer(OpenGLBufferC* buffer);
    void unregister_buffer(OpenGLBufferC* buffer);

private:
    bool init_fullscreen(int32_t width, int32_t height, int32_t bitsPerPixel);
    bool pick_display_mode(int32_t width, int32_t height, int32_t bitsPerPixel, DisplayModeC* mode);
    void destroy_window();
    void read_window_pixels(std::vector<uint8_t>* pixels, int32_t width, int32_t height);

    GLSurfaceC* m_pSurface = nullptr;     // the window, its device and rendering context
    GLDeviceWindowC* m_pWindow = nullptr; // the window's message queue
    GLSurfaceBackendC* m_pBackend = nullptr;
    SurfaceRectC m_rSavedRect;
    int32_t m_iSavedMode = 0;
    Box2C m_rSavedViewport;
    int32_t m_iMode = 0;
    bool m_bDisplayChanged = false;
    DisplayModeC m_rDisplayMode;
    // The size full screen was asked for, whose aspect the frame keeps; 0 in a window.
    int32_t m_i32ChosenWidth = 0;
    int32_t m_i32ChosenHeight = 0;
    bool m_bLetterboxed = false;
    GLViewportC* m_pView = nullptr;
    GLDrawHelperC* m_pGUIDraw = nullptr;
    DeviceNotifyC* m_pNotify = nullptr;
    OpenGLBufferC* m_pTarget = nullptr;
    std::vector<OpenGLBufferC*> m_rBuffers;
    bool m_bFrameCapture = false;
    std::vector<uint8_t> m_rLastFrame; // bottom row first
    int32_t m_i32LastFrameWidth = 0;
    int32_t m_i32LastFrameHeight = 0;
};
