// The narrow platform interface under the OpenGL driver: one drawing surface
// (a window with its own OpenGL context, or a headless framebuffer standing
// in for one), its input events, and the display it covers in full screen.
// Two back ends implement it, one file each: surface_sdl.cpp (an SDL2 window)
// and surface_headless.cpp (a context without a window, EGL or WGL, and an
// off-screen framebuffer as the "window"). Every context a back end creates shares display lists and
// textures with one process-wide context, `m_rMainGLRC`, created with the
// first surface and deleted with the last.
//
// Ownership: the driver owns its surface; back ends are process-wide
// singletons. Threading: main thread only, like all OpenGL work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gldevice/display_mode.h"

// Which back end a driver opens its surface with. AUTO takes the headless one
// when ZORBANEX_HEADLESS=1, when neither DISPLAY nor WAYLAND_DISPLAY is set,
// or when the window system cannot be initialised.
enum class GLSurfaceKindE { AUTO, WINDOW, HEADLESS };

// Largest drawing area a surface or an off-screen buffer accepts, whatever
// the OpenGL limits say: sizes come from documents, and a document asking
// for more must fail instead of allocating gigabytes.
constexpr int32_t MAX_SURFACE_SIDE = 16384;
constexpr int64_t MAX_SURFACE_PIXELS = 8192LL * 8192LL;

inline bool is_surface_size_allowed(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && width <= MAX_SURFACE_SIDE && height <= MAX_SURFACE_SIDE &&
           static_cast<int64_t>(width) * height <= MAX_SURFACE_PIXELS;
}

enum class SurfaceEventE { CLOSE, KEY_DOWN, KEY_UP, CHAR, RESIZE, MOUSE_MOVE, BUTTON_DOWN, BUTTON_UP };

// One input event of a surface. Keys carry their character code where they
// have one (Escape is 27) and the platform's key code otherwise; a key that
// types a control character (Escape, Return, Tab, Backspace) is followed by a
// CHAR event with that character, as a translated Windows key is.
struct SurfaceEventC {
    SurfaceEventE m_eType = SurfaceEventE::CLOSE;
    int32_t m_i32A = 0; // key, character, new width, x, or button (1 left, 3 right)
    int32_t m_i32B = 0; // new height or y
};

constexpr int32_t SURFACE_KEY_ESCAPE = 27;
// Keys without a character, the same on every back end.
constexpr int32_t SURFACE_KEY_LEFT = 0x10001;
constexpr int32_t SURFACE_KEY_RIGHT = 0x10002;
constexpr int32_t SURFACE_KEY_UP = 0x10003;
constexpr int32_t SURFACE_KEY_DOWN = 0x10004;
constexpr int32_t SURFACE_KEY_PAGE_UP = 0x10005;
constexpr int32_t SURFACE_KEY_PAGE_DOWN = 0x10006;
constexpr int32_t SURFACE_KEY_HOME = 0x10007;
constexpr int32_t SURFACE_KEY_END = 0x10008;
// Modifier bits in m_i32B of KEY_DOWN and KEY_UP.
constexpr int32_t SURFACE_MOD_SHIFT = 1;
constexpr int32_t SURFACE_MOD_CTRL = 2;

struct SurfaceRectC {
    int32_t m_i32X = 0;
    int32_t m_i32Y = 0;
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
};

struct SurfaceParamsC {
    std::string m_sTitle;
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    // Borderless window, hidden until full screen is entered.
    bool m_bPopup = false;
};

class GLSurfaceC {
public:
    virtual ~GLSurfaceC() = default;

    // Creates the window and its context (compatibility profile, 24 depth
    // and 8 stencil bits) and makes the context current. On failure the
    // debug sink names the step, nothing stays open, and the answer is false.
    virtual bool open(const SurfaceParamsC& params) = 0;
    // Deletes the context (and the shared one with the last surface), then
    // the window. Leaves full screen first. "Device Destroy\n" when open.
    virtual void close() = 0;
    virtual bool is_open() = 0;

    // Makes this surface's context current (nothing when it already is).
    virtual bool make_current() = 0;
    // Opaque handle of this surface's own rendering context.
    virtual void* get_context() = 0;
    // The framebuffer the window is drawn through: 0 for the window system's
    // own, an object name for the headless stand-in.
    virtual uint32_t get_framebuffer() = 0;
    // Ends a frame: swaps the window's buffers (in step with the display's
    // refresh, swap_sync.h), or finishes the headless frame so that its
    // pixels can be read, never waiting.
    virtual void swap() = 0;
    virtual void* get_proc_address(const char* name) = 0;
    virtual void get_drawable_size(int32_t* width, int32_t* height) = 0;

    // A rendering context of its own for an off-screen buffer: it shares
    // display lists and textures with this surface's context, starts with
    // OpenGL's defaults and draws only into framebuffer objects made in it.
    // Not current after the call; none on failure.
    virtual void* create_shared_context() = 0;
    // Makes `context` (this surface's own when none) current, with this
    // surface's drawable where the platform needs one.
    virtual bool make_context_current(void* context) = 0;
    // Deletes a context made by create_shared_context; when it is current,
    // this surface's own context becomes current first.
    virtual void delete_shared_context(void* context) = 0;
    // The context current on this thread, whoever made it current.
    virtual void* get_current_context() = 0;

    // Takes the next waiting input event of this surface, pumping the
    // platform's queue first; false when none is waiting.
    virtual bool poll_event(SurfaceEventC* event) = 0;
    // Test and tool hook: feeds an input through the platform's own event
    // queue, as a user would (a RESIZE really resizes the window).
    virtual bool simulate_event(const SurfaceEventC& event) = 0;

    // Switches the display to `mode` and covers it with this window.
    virtual bool enter_fullscreen(const DisplayModeC& mode) = 0;
    // Restores the display mode; the window keeps its place in the stack.
    virtual void leave_fullscreen() = 0;
    virtual bool is_fullscreen() = 0;

    virtual SurfaceRectC get_window_rect() = 0;
    virtual void set_window_rect(const SurfaceRectC& rect) = 0;
    virtual void show() = 0;
    virtual std::string get_title() = 0;
    virtual void set_title(const std::string& title) = 0;
    virtual void set_cursor_visible(bool visible) = 0;
};

struct SharedContextInfoC {
    const void* m_pMainGLRC = nullptr;
    int32_t m_i32Count = 0;
};

// One platform back end: its process-wide set-up, its surfaces, its display.
class GLSurfaceBackendC {
public:
    virtual ~GLSurfaceBackendC() = default;
    virtual const char* get_name() = 0;
    // Once per process; later calls repeat the first answer. On failure
    // `error` receives the platform's reason.
    virtual bool initialize(std::string* error) = 0;
    virtual GLSurfaceC* create_surface() = 0;
    // Full-screen modes of the display, in the platform's own order.
    virtual std::vector<DisplayModeC> list_display_modes() = 0;
    virtual bool get_current_display_mode(DisplayModeC* mode) = 0;
    // The display's own mode, the one the desktop uses, whatever full screen
    // changed it to.
    virtual bool get_desktop_display_mode(DisplayModeC* mode) = 0;
    virtual int32_t get_desktop_bits_per_pixel() = 0;
    virtual SharedContextInfoC get_shared_context() = 0;
};

GLSurfaceBackendC* get_sdl_backend();
GLSurfaceBackendC* get_headless_backend();

// The headless back end's stand-in display: the modes it offers and the
// desktop mode it starts in (by default one mode, 1920 x 1080 at 32 bits).
void set_headless_display(const std::vector<DisplayModeC>& modes, const DisplayModeC& desktop);
