/*
 * Runs the player's OpenGL device: it chooses a window or headless back end, opens a surface,
 * switches between window and full screen, and draws to the window or an off-screen buffer.
 * Opening and mode changes end in set_size, which fits the layout to the drawing area and sets the
 * OpenGL viewport. OpenGL calls act on the current context, so the window's context is made
 * current before its state is touched. The current render target redirects the viewport interface,
 * context selection and flip. Closing frees the buffers' OpenGL objects before their window goes.
 */
#include "gldevice/gl_device.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/chunk_status.h"
#include "foundation/debug_sink.h"
#include "foundation/message_sink.h"
#include "gldevice/gl_device_window.h"
#include "gldevice/gl_draw_helper.h"
#include "gldevice/gl_framebuffer_api.h"
#include "gldevice/gl_viewport.h"
#include "gldevice/opengl_buffer.h"

namespace {

constexpr const char* TEXT_NO_MODE = "Could not find proper display settigs for fullscreen display.";
constexpr const char* TEXT_MODE_FAILED = "Cannot change to requested fullscreen display mode.";
constexpr const char* CAPTION_FULLSCREEN = "Error!";

// Process-wide, like the two values below: it applies to each device, and a change is seen at the
// next back end choice, not by a window already open.
GLSurfaceKindE s_eSurfaceKind = GLSurfaceKindE::AUTO;
bool s_bClassRegistered = false;
int32_t s_i32WindowCounter = 0;

bool env_is(const char* name, const char* value)
{
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

bool env_set(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

// The back end init_device uses now, initialised; none when it cannot be had.
GLSurfaceBackendC* choose_backend()
{
    GLSurfaceKindE kind = s_eSurfaceKind;
    // The environment variable counts only while the kind is AUTO; a kind set by code wins over
    // it.
    if (kind == GLSurfaceKindE::AUTO && env_is("ZORBANEX_HEADLESS", "1"))
        kind = GLSurfaceKindE::HEADLESS;
#ifdef _WIN32
    const bool haveDisplay = true; // a desktop always exists
#else
    const bool haveDisplay = env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
#endif
    std::string error;
    GLSurfaceBackendC* backend = nullptr;
    // An explicit request for a window never falls back to headless: the user is told why and the
    // call fails. AUTO tries the window system first and falls through to headless when there is
    // no display or it cannot start.
    if (kind == GLSurfaceKindE::WINDOW) {
        if (!haveDisplay) {
            zx::show_message("Error",
                             "Cannot open an OpenGL window: there is no display (DISPLAY and WAYLAND_DISPLAY "
                             "are not set).",
                             zx::MessageIconE::ERROR);
            return nullptr;
        }
        if (!get_sdl_backend()->initialize(&error)) {
            zx::show_message("Error", "Cannot open an OpenGL window: " + error, zx::MessageIconE::ERROR);
            return nullptr;
        }
        backend = get_sdl_backend();
    } else if (kind == GLSurfaceKindE::AUTO && haveDisplay && get_sdl_backend()->initialize(&error)) {
        backend = get_sdl_backend();
    } else {
        // The text is filled only if the window system was tried and failed; with no display,
        // headless is chosen without a note.
        if (!error.empty())
            zx::debug_output("no window system (" + error + "), drawing headless\n");
        if (!get_headless_backend()->initialize(&error)) {
            zx::debug_output("headless OpenGL unavailable: " + error + "\n");
            return nullptr;
        }
        backend = get_headless_backend();
    }
    // The line is logged once per process, however many devices or windows are opened.
    if (!s_bClassRegistered) {
        s_bClassRegistered = true;
        zx::debug_output("class ok\n");
    }
    return backend;
}

} // namespace

GLDeviceC::GLDeviceC()
{
    m_pView = new GLViewportC();
    m_pGUIDraw = new GLDrawHelperC(this);
}

GLDeviceC::~GLDeviceC()
{
    // The window goes first, while the buffers are still listed, so that their OpenGL objects are
    // released in a live context. Detaching then tells buffers that outlive the device that it is
    // gone.
    if (m_pSurface)
        close_device();
    for (OpenGLBufferC* b : m_rBuffers)
        b->detach_device();
    m_rBuffers.clear();
    release_block(m_pView);
    release_block(m_pGUIDraw);
}

GLDeviceC* GLDeviceC::create()
{
    return new GLDeviceC();
}

DeviceBaseC* GLDeviceC::get_interface(const FamilyIdentC& family)
{
    // While a buffer is the render target, callers get that buffer's viewport instead of the
    // window's. A pointer fetched before a target change may therefore belong to the other
    // surface.
    if (family == FamilyIdentC(FAMILY_VIEWPORT))
        return m_pTarget ? m_pTarget->get_interface(family) : m_pView;
    if (family == FamilyIdentC(FAMILY_GUI_DRAW))
        return m_pGUIDraw;
    return nullptr;
}

int32_t GLDeviceC::save(ChunkWriterC*)
{
    // The device stores nothing in a chunk; saving and loading succeed without touching the
    // stream.
    return CHUNK_OK;
}

int32_t GLDeviceC::load(ChunkReaderC*)
{
    return CHUNK_OK;
}

// ---- window ----

bool GLDeviceC::init_device(void*, void*, int32_t, int32_t mode, int32_t width, int32_t height,
                            int32_t bitsPerPixel, DeviceNotifyC* notify)
{
    // Opening again replaces the present window. It is closed before the new one is attempted, so
    // a failed call leaves the device without a window.
    if (m_pSurface)
        close_device();
    GLSurfaceBackendC* backend = choose_backend();
    if (!backend)
        return false;
    if (mode == DEVICE_MODE_CHILD || mode == DEVICE_MODE_CHILD_VIEW) {
        zx::debug_printf("init_device: mode %d needs a parent window, which this platform has not.\n", mode);
        return false;
    }
    if (mode == DEVICE_MODE_WINDOW || mode == DEVICE_MODE_FULLSCREEN) {
        if (!is_surface_size_allowed(width, height)) {
            zx::debug_printf("init_device: a window of %d x %d is not possible.\n", width, height);
            return false;
        }
        char title[256];
        // The number is the count of earlier successful calls, so the first window is titled with
        // 0. Failed attempts do not use up a number.
        std::snprintf(title, sizeof title, "Zorbanex Player %d", s_i32WindowCounter);
        SurfaceParamsC params;
        params.m_sTitle = title;
        params.m_i32Width = width;
        params.m_i32Height = height;
        params.m_bPopup = mode == DEVICE_MODE_FULLSCREEN;
        GLSurfaceC* surface = backend->create_surface();
        if (!surface->open(params)) {
            delete surface;
            return false;
        }
        // The limit can be asked for only once a context exists, hence after the surface is open.
        // Until the members are set below, the surface is a local that each failing path must
        // delete.
        GLint limits[2] = {0, 0};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, limits);
        if (width > limits[0] || height > limits[1]) {
            zx::debug_printf("init_device: %d x %d exceeds the OpenGL limit of %d x %d.\n", width, height,
                             limits[0], limits[1]);
            delete surface;
            return false;
        }
        m_pBackend = backend;
        m_pSurface = surface;
        m_pWindow = new GLDeviceWindowC(this, surface);
        // Set before the size is applied, because set_size decides on letterboxing by the mode.
        m_iMode = mode;
        if (mode == DEVICE_MODE_WINDOW) {
            m_pSurface->show();
            set_size(0, 0, width, height);
        } else if (!init_fullscreen(width, height, bitsPerPixel)) {
            // The members already own the surface here, so the failure path goes through
            // destroy_window, not a plain delete.
            destroy_window();
            m_iMode = 0;
            return false;
        }
    }
    ++s_i32WindowCounter;
    m_iMode = mode;
    m_pNotify = notify;
    return true;
}

bool GLDeviceC::pick_display_mode(int32_t width, int32_t height, int32_t bitsPerPixel, DisplayModeC* mode)
{
    // Zero bits per pixel means the desktop's own depth.
    if (bitsPerPixel == 0)
        bitsPerPixel = m_pBackend->get_desktop_bits_per_pixel();
    std::vector<DisplayModeC> modes = m_pBackend->list_display_modes();
    DisplayModeC desktop;
    // With an unknown desktop the refresh rate is 0, which sorts the highest rate first, and the
    // fallback mode has size 0 x 0, left to the size check at the end to judge.
    if (!m_pBackend->get_desktop_display_mode(&desktop))
        desktop = {};
    sort_display_modes(modes, desktop.m_i32RefreshRate);
    *mode = pick_fullscreen_mode(modes, desktop, width, height, bitsPerPixel);
    return is_surface_size_allowed(mode->m_i32Width, mode->m_i32Height);
}

bool GLDeviceC::init_fullscreen(int32_t width, int32_t height, int32_t bitsPerPixel)
{
    DisplayModeC mode;
    if (!pick_display_mode(width, height, bitsPerPixel, &mode)) {
        zx::show_message(CAPTION_FULLSCREEN, TEXT_NO_MODE, zx::MessageIconE::NONE);
        return false;
    }
    if (!m_pSurface->enter_fullscreen(mode)) {
        zx::show_message(CAPTION_FULLSCREEN, TEXT_MODE_FAILED, zx::MessageIconE::NONE);
        return false;
    }
    m_pSurface->show();
    m_pSurface->make_current();
    // set_windowed on a window that started full screen gives a window of
    // the requested size, shrunk at the same aspect where the screen is
    // smaller.
    m_rSavedRect = {0, 0, width, height};
    DisplayModeC desktop;
    // A window larger than the desktop is scaled to fit: 1600 x 1200 on a 1280 x 720 desktop is
    // remembered as 960 x 720.
    if (m_pBackend->get_desktop_display_mode(&desktop) &&
        (width > desktop.m_i32Width || height > desktop.m_i32Height)) {
        const FrameRectC fit = letterbox(desktop.m_i32Width, desktop.m_i32Height, width, height);
        m_rSavedRect = {0, 0, fit.m_i32Width, fit.m_i32Height};
    }
    m_iSavedMode = DEVICE_MODE_WINDOW;
    m_rDisplayMode = mode;
    // The chosen size must be stored before set_size, which takes the frame's aspect from it. The
    // display mode may have another size.
    m_i32ChosenWidth = width;
    m_i32ChosenHeight = height;
    set_size(0, 0, mode.m_i32Width, mode.m_i32Height);
    m_bDisplayChanged = true;
    return true;
}

void GLDeviceC::destroy_window()
{
    if (!m_pSurface)
        return;
    // Buffers live in this window's context: free them while it exists.
    m_pSurface->make_current();
    for (OpenGLBufferC* b : m_rBuffers)
        b->release_buffer();
    // The target belongs to a context that is going away; dropping it keeps later calls from
    // drawing into a released buffer.
    m_pTarget = nullptr;
    // The window object was built on the surface, so it is deleted before the surface is closed
    // and freed.
    delete m_pWindow;
    m_pWindow = nullptr;
    m_pSurface->close();
    delete m_pSurface;
    m_pSurface = nullptr;
    m_rLastFrame.clear();
}

void GLDeviceC::close_device()
{
    // The display gets its mode back while the surface still exists to do it.
    if (m_bDisplayChanged && m_pSurface)
        m_pSurface->leave_fullscreen();
    m_bDisplayChanged = false;
    destroy_window();
}

bool GLDeviceC::set_fullscreen(int32_t width, int32_t height, int32_t bitsPerPixel)
{
    if (!m_pSurface)
        return false;
    DisplayModeC mode;
    if (!pick_display_mode(width, height, bitsPerPixel, &mode)) {
        zx::show_message(CAPTION_FULLSCREEN, TEXT_NO_MODE, zx::MessageIconE::NONE);
        return false;
    }
    // Taken before the switch, since afterwards the window has its full-screen rectangle.
    const SurfaceRectC rect = m_pSurface->get_window_rect();
    if (!m_pSurface->enter_fullscreen(mode)) {
        zx::show_message(CAPTION_FULLSCREEN, TEXT_MODE_FAILED, zx::MessageIconE::NONE);
        return false;
    }
    m_bDisplayChanged = true;
    m_rDisplayMode = mode;
    // Saved only when coming from another mode. Going from one full-screen size to a second one
    // keeps the window rectangle of the first switch, so set_windowed still returns to the real
    // window.
    if (m_iMode != DEVICE_MODE_FULLSCREEN) {
        m_rSavedViewport = *m_pView->get_viewport();
        m_iSavedMode = m_iMode;
        m_rSavedRect = rect;
    }
    // The mode and the chosen size must be in place before set_size, or the frame would fill the
    // display without regard to its aspect.
    m_iMode = DEVICE_MODE_FULLSCREEN;
    m_i32ChosenWidth = width;
    m_i32ChosenHeight = height;
    m_pSurface->show();
    m_pSurface->make_current();
    set_size(0, 0, mode.m_i32Width, mode.m_i32Height);
    return true;
}

bool GLDeviceC::set_windowed()
{
    if (!m_pSurface)
        return true;
    if (m_bDisplayChanged)
        m_pSurface->leave_fullscreen();
    m_bDisplayChanged = false;
    m_i32ChosenWidth = 0;
    m_i32ChosenHeight = 0;
    // A saved mode of 0 means no full-screen switch has stored one, and the present mode stays.
    // Restoring it before the final set_size turns the letterboxing off.
    if (m_iSavedMode != 0)
        m_iMode = m_iSavedMode;
    SurfaceRectC r = m_rSavedRect;
    // An empty saved rectangle cannot be applied, so the window keeps the one it has.
    if (r.m_i32Width <= 0 || r.m_i32Height <= 0)
        r = m_pSurface->get_window_rect();
    m_pSurface->set_window_rect(r);
    m_pSurface->make_current();
    m_pView->set_dimension(0, 0, r.m_i32Width, r.m_i32Height);
    if (m_iSavedMode != 0)
        m_pView->set_viewport(m_rSavedViewport);
    m_pSurface->show();
    // Refits the layout to the restored size and sets the OpenGL viewport, so the context must be
    // current by now.
    set_size(0, 0, r.m_i32Width, r.m_i32Height);
    return true;
}

void GLDeviceC::set_size(int32_t x, int32_t y, int32_t width, int32_t height)
{
    GLViewportC* v = m_pView;
    m_bLetterboxed = false;
    if (m_iMode == DEVICE_MODE_FULLSCREEN && m_i32ChosenWidth > 0 && m_i32ChosenHeight > 0) {
        // The frame keeps the chosen aspect whatever mode the display is in.
        const FrameRectC frame = letterbox(width, height, m_i32ChosenWidth, m_i32ChosenHeight);
        // Remembered for clear, which has to paint the bars. An exact fit needs none.
        m_bLetterboxed = frame.m_i32Width != width || frame.m_i32Height != height;
        x += frame.m_i32X;
        y += frame.m_i32Y;
        width = frame.m_i32Width;
        height = frame.m_i32Height;
    }
    if (m_iMode == DEVICE_MODE_CHILD) {
        // The layout keeps its scale and stays centred.
        const Vec2C d = v->delta_client_to_layout(
            {(width - v->get_width()) * 0.5f, (height - v->get_height()) * 0.5f});
        Box2C box = *v->get_viewport();
        box.m_rFirst = box.m_rFirst - d;
        box.m_rSecond = box.m_rSecond + d;
        v->set_viewport(box);
    } else if (width > 0 && height > 0) {
        // The whole layout, centred, with bars on two sides.
        const Box2C& layout = *v->get_layout();
        const float bw = std::abs(layout.m_rSecond.x - layout.m_rFirst.x);
        const float bh = std::abs(layout.m_rSecond.y - layout.m_rFirst.y);
        float cw = 0.0f;
        float ch = 0.0f;
        // The smaller scale decides, so that the whole layout fits. A 100 x 100 layout in a 200 x
        // 100 window has scales 2 and 1: cw becomes 200, ch stays 100, and the viewport runs from
        // (-50, 0) to (150, 100).
        if (width / bw < height / bh) {
            cw = bw;
            ch = height * bw / width;
        } else {
            cw = width * bh / height;
            ch = bh;
        }
        const float ox = cw / 2 - bw / 2;
        const float oy = ch / 2 - bh / 2;
        v->set_viewport(Box2C({-ox, -oy}, {cw - ox, ch - oy}));
    }
    // Every caller but the letterbox passes 0, 0: the drawing area starts
    // at the window's corner.
    if (m_pSurface)
        glViewport(x, y, width, height);
    // Stored even without a surface; activate later sets the OpenGL viewport from these values.
    v->set_dimension(x, y, width, height);
}

void GLDeviceC::handle_message(const DeviceMessageC& message)
{
    if (m_iMode == DEVICE_MODE_CHILD)
        return;
    switch (message.m_ui32Id) {
    case DEVICE_MSG_SIZE:
        // Resizing calls OpenGL, so the message is dropped when the context cannot be made
        // current. In full screen the reported size is letterboxed again.
        if (m_pSurface && m_pSurface->make_current())
            set_size(0, 0, message.m_i32A, message.m_i32B);
        break;
    case DEVICE_MSG_CHAR:
        // Character 27, Escape in ASCII, asks for the same quit as closing the window.
        if (message.m_i32A == 27 && m_pWindow)
            m_pWindow->post_message(WM_DEVICE_QUIT);
        break;
    case DEVICE_MSG_CLOSE:
        // The window stays open: the run loop ends and the player tears down.
        if (m_pWindow)
            m_pWindow->post_message(WM_DEVICE_QUIT);
        break;
    default:
        break;
    }
}

void GLDeviceC::set_title(const std::string& title)
{
    if (m_pSurface)
        m_pSurface->set_title(title);
}

DeviceWindowC* GLDeviceC::get_window()
{
    return m_pWindow;
}

GLSurfaceC* GLDeviceC::get_surface()
{
    return m_pSurface;
}

void* GLDeviceC::get_gl_context()
{
    return m_pSurface ? m_pSurface->get_context() : nullptr;
}

bool GLDeviceC::make_context_current()
{
    return m_pSurface && m_pSurface->make_current();
}

bool GLDeviceC::make_drawing_context_current()
{
    // A target with its own context takes precedence; one without draws in the window's context.
    if (m_pTarget && m_pTarget->get_context())
        return m_pTarget->make_current();
    return make_context_current();
}

bool GLDeviceC::is_headless() const
{
    // Compares with the back end of the last window opened, so the answer outlives closing that
    // window.
    return m_pBackend == get_headless_backend();
}

void GLDeviceC::set_cursor_visible(bool visible)
{
    if (m_pSurface)
        m_pSurface->set_cursor_visible(visible);
}

void GLDeviceC::set_surface_kind(GLSurfaceKindE kind)
{
    s_eSurfaceKind = kind;
}

GLSurfaceKindE GLDeviceC::get_surface_kind()
{
    return s_eSurfaceKind;
}

int32_t GLDeviceC::get_desktop_bits_per_pixel()
{
    // Choosing a back end may initialise it, even before a window is opened. The depth is 32 when
    // none is available.
    GLSurfaceBackendC* backend = choose_backend();
    return backend ? backend->get_desktop_bits_per_pixel() : 32;
}

int32_t GLDeviceC::get_window_counter()
{
    return s_i32WindowCounter;
}

// ---- frame ----

void GLDeviceC::activate()
{
    if (!m_pSurface || !m_pSurface->make_current())
        return;
    // Puts back what drawing elsewhere may have changed: the surface's framebuffer, the viewport
    // rectangle and the matrices that the view applies.
    bind_framebuffer_if_loaded(m_pSurface->get_framebuffer());
    glViewport(m_pView->get_x(), m_pView->get_y(), m_pView->get_width(), m_pView->get_height());
    m_pView->apply();
}

void GLDeviceC::clear(uint32_t flags, const ColorC* color, float depth, int32_t stencil)
{
    GLbitfield mask = 0;
    if (flags & CLEAR_COLOR) {
        const ColorC c = color ? *color : ColorC();
        glClearColor(c.r, c.g, c.b, c.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & CLEAR_DEPTH) {
        glClearDepth(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & CLEAR_STENCIL) {
        glClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // A clear always covers the whole window, whatever scissor an effect left.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (m_bLetterboxed && !m_pTarget) {
        // The window is the frame; the bars around it are black.
        GLint saved[4] = {0, 0, 0, 0};
        // The scissor box and clear colour are overwritten for the bars. The colour returns before
        // the frame's own clear, the box after it, so callers see no change.
        glGetIntegerv(GL_SCISSOR_BOX, saved);
        GLfloat color[4] = {0, 0, 0, 0};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(color[0], color[1], color[2], color[3]);
        glScissor(m_pView->get_x(), m_pView->get_y(), m_pView->get_width(), m_pView->get_height());
        glEnable(GL_SCISSOR_TEST);
        if (mask)
            glClear(mask);
        glScissor(saved[0], saved[1], saved[2], saved[3]);
        if (!scissor)
            glDisable(GL_SCISSOR_TEST);
        return;
    }
    glDisable(GL_SCISSOR_TEST);
    if (mask)
        glClear(mask);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

void GLDeviceC::push_state()
{
    // Depth writing is switched on before the attributes are saved, so the matching pop_state
    // brings it back on.
    glDepthMask(GL_TRUE);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void GLDeviceC::pop_state()
{
    glDepthMask(GL_FALSE);
    // The attribute stack is restored before the matrices, which lie on stacks of their own. Each
    // push_state needs one pop_state, and the modelview matrix is selected at the end.
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void GLDeviceC::flip()
{
    if (m_pTarget) {
        m_pTarget->flush();
        return;
    }
    if (!m_pSurface)
        return;
    // Headless frames are not copied here: read_frame reads them from the surface when asked.
    if (m_bFrameCapture && !is_headless()) {
        // The back buffer is undefined after the swap: keep a copy first.
        m_pSurface->get_drawable_size(&m_i32LastFrameWidth, &m_i32LastFrameHeight);
        read_window_pixels(&m_rLastFrame, m_i32LastFrameWidth, m_i32LastFrameHeight);
    }
    m_pSurface->swap();
}

void GLDeviceC::read_window_pixels(std::vector<uint8_t>* pixels, int32_t width, int32_t height)
{
    // Filled with zeros first, so a failed read still gives a buffer of the requested size, 4
    // bytes per pixel.
    pixels->assign(static_cast<size_t>(width) * height * 4, 0);
    if (!m_pSurface || !m_pSurface->make_current() || width <= 0 || height <= 0)
        return;
    const GLFramebufferApiC& api = get_framebuffer_api();
    const GLuint framebuffer = m_pSurface->get_framebuffer();
    GLint previousRead = 0;
    GLint previousBuffer = 0;
    // Asked for before the framebuffer is switched, as the read buffer belongs to the bound
    // framebuffer. It is put back below after the old binding.
    glGetIntegerv(GL_READ_BUFFER, &previousBuffer);
    if (api.is_loaded()) {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
        api.bind_framebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    }
    // A framebuffer object has no back buffer, so its first colour attachment is read; framebuffer
    // 0 is the window itself.
    glReadBuffer(framebuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    // Saves the caller's pack settings. Rows are then written tightly from the start of the array,
    // bottom row first as OpenGL delivers them.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    glPopClientAttrib();
    if (api.is_loaded())
        api.bind_framebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glReadBuffer(static_cast<GLenum>(previousBuffer));
}

bool GLDeviceC::read_frame(std::vector<uint8_t>* rgba, int32_t* width, int32_t* height, bool topRowFirst)
{
    if (!m_pSurface || !rgba)
        return false;
    int32_t w = 0;
    int32_t h = 0;
    // The copy exists only after a captured flip; before that the live back buffer is read.
    if (m_bFrameCapture && !is_headless() && !m_rLastFrame.empty()) {
        w = m_i32LastFrameWidth;
        h = m_i32LastFrameHeight;
        *rgba = m_rLastFrame;
    } else {
        m_pSurface->get_drawable_size(&w, &h);
        read_window_pixels(rgba, w, h);
    }
    if (topRowFirst) {
        // Swaps rows from both ends inwards. With 5 rows, 0 and 4 change places, then 1 and 3, and
        // row 2 stays.
        const size_t row = static_cast<size_t>(w) * 4;
        for (int32_t y = 0; y < h / 2; ++y)
            std::swap_ranges(rgba->begin() + y * row, rgba->begin() + (y + 1) * row,
                             rgba->begin() + (h - 1 - y) * row);
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}

bool GLDeviceC::configure()
{
    if (!make_context_current())
        return false;
    auto text = [](GLenum name) {
        // glGetString returns null on an error, which would be invalid for std::string, so it
        // becomes empty text.
        const char* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s ? s : "");
    };
    std::string extensions = text(GL_EXTENSIONS);
    std::string lines;
    for (char c : extensions) {
        if (c == ' ')
            lines += "\r\n";
        else
            lines += c;
    }
    zx::debug_output("VENDOR:\r\n" + text(GL_VENDOR) + "\r\n\r\nRENDERER:\r\n" + text(GL_RENDERER) +
                     "\r\n\r\nVERSION:\r\n" + text(GL_VERSION) + "\r\n\r\nEXTENSIONS:\r\n" + lines + "\n");
    return true;
}

// ---- off-screen buffers ----

RenderBufferBaseC* GLDeviceC::create_buffer()
{
    return new OpenGLBufferC(this);
}

RenderBufferBaseC* GLDeviceC::set_render_target(RenderBufferBaseC* buffer)
{
    // Null ends off-screen drawing. The full activate is needed when the old target shared the
    // window's context, and also when there was no target.
    if (!buffer) {
        OpenGLBufferC* previous = m_pTarget;
        m_pTarget = nullptr;
        // The buffer was drawn in a context of its own and the window's
        // state is as it was: its context only becomes current again.
        if (previous && previous->get_context() && make_context_current())
            return nullptr;
        activate();
        return nullptr;
    }
    // A buffer of another class is refused and the present target stays. Null is also the answer
    // when no target was set before, so it does not by itself mean failure.
    if (buffer->get_class_id() != CLASSID_OPENGL_BUFFER)
        return nullptr;
    OpenGLBufferC* target = dynamic_cast<OpenGLBufferC*>(buffer);
    if (!target)
        return nullptr;
    OpenGLBufferC* previous = m_pTarget;
    m_pTarget = target;
    target->begin_draw();
    return previous;
}

void GLDeviceC::register_buffer(OpenGLBufferC* buffer)
{
    // A buffer may register repeatedly; one entry keeps it from being released twice when the
    // window closes.
    if (std::find(m_rBuffers.begin(), m_rBuffers.end(), buffer) == m_rBuffers.end())
        m_rBuffers.push_back(buffer);
}

void GLDeviceC::unregister_buffer(OpenGLBufferC* buffer)
{
    std::erase(m_rBuffers, buffer);
    // The target pointer must not outlive its buffer, so drawing returns to the window at once.
    if (m_pTarget == buffer) {
        m_pTarget = nullptr;
        activate();
    }
}
