// Headless back end of GLSurfaceC: a compatibility-profile context per
// surface without any window (headless_context.h: EGL or WGL), and a
// framebuffer object with an RGBA colour and a depth-24/stencil-8
// renderbuffer of the requested size standing in for the window. A frame is
// finished with glFinish and its pixels stay readable until the next one.
// Full screen switches a stand-in display whose modes tests can set.
//
// Process-wide state: `m_rMainGLRC` (the context every surface's context
// shares with) and its count, the stand-in display. Main thread only.
#include <GL/gl.h>

#include <cstdio>
#include <deque>
#include <string>

#include "foundation/debug_sink.h"
#include "gldevice/gl_framebuffer_api.h"
#include "gldevice/gl_surface.h"
#include "gldevice/headless_context.h"

namespace headless_context = zx::headless_context;

namespace {

// The modes that the backend reports. Only the current one follows full screen; list and desktop
// change through `set_headless_display`.
struct HeadlessDisplayC {
    std::vector<DisplayModeC> m_rModes{{1920, 1080, 32, 60}};
    DisplayModeC m_rDesktop{1920, 1080, 32, 60};
    DisplayModeC m_rCurrent{1920, 1080, 32, 60};
};

class HeadlessBackendC final : public GLSurfaceBackendC {
public:
    const char* get_name() override { return headless_context::name(); }
    bool initialize(std::string* error) override;
    GLSurfaceC* create_surface() override;
    std::vector<DisplayModeC> list_display_modes() override { return m_rDisplay.m_rModes; }
    bool get_current_display_mode(DisplayModeC* mode) override
    {
        *mode = m_rDisplay.m_rCurrent;
        return true;
    }
    bool get_desktop_display_mode(DisplayModeC* mode) override
    {
        *mode = m_rDisplay.m_rDesktop;
        return true;
    }
    int32_t get_desktop_bits_per_pixel() override { return m_rDisplay.m_rDesktop.m_i32BitsPerPixel; }
    SharedContextInfoC get_shared_context() override { return {m_rMainGLRC, m_i32ShareCount}; }

    // Lives from the first surface's `open` to the last one's `close`, and serves only as the
    // context to share with.
    void* m_rMainGLRC = nullptr;
    // One for each surface holding a context; a buffer's extra context does not count.
    int32_t m_i32ShareCount = 0;
    HeadlessDisplayC m_rDisplay;
};

HeadlessBackendC s_rBackend;

bool HeadlessBackendC::initialize(std::string* error)
{
    return headless_context::initialize(error);
}

// Draws into a framebuffer object where a window would be. A non-null `m_pContext` means open, and
// the framebuffer and renderbuffer names belong to that period only.
class HeadlessSurfaceC final : public GLSurfaceC {
public:
    // An open surface that is deleted still has to leave the shared count, which `close` sees to.
    ~HeadlessSurfaceC() override { close(); }

    bool open(const SurfaceParamsC& params) override;
    void close() override;
    bool is_open() override { return m_pContext != nullptr; }
    bool make_current() override;
    void* get_context() override { return m_pContext; }
    uint32_t get_framebuffer() override { return m_uiFramebuffer; }
    // Nothing is exchanged: after the wait the finished frame is simply still in the framebuffer.
    void swap() override
    {
        if (make_current())
            glFinish();
    }
    void* get_proc_address(const char* name) override
    {
        return headless_context::proc_address(name);
    }
    void get_drawable_size(int32_t* width, int32_t* height) override
    {
        *width = m_rRect.m_i32Width;
        *height = m_rRect.m_i32Height;
    }
    void* create_shared_context() override;
    bool make_context_current(void* context) override;
    void delete_shared_context(void* context) override;
    void* get_current_context() override { return headless_context::current(); }
    bool poll_event(SurfaceEventC* event) override;
    bool simulate_event(const SurfaceEventC& event) override;
    bool enter_fullscreen(const DisplayModeC& mode) override;
    void leave_fullscreen() override;
    bool is_fullscreen() override { return m_bFullscreen; }
    SurfaceRectC get_window_rect() override { return m_rRect; }
    void set_window_rect(const SurfaceRectC& rect) override;
    void show() override {}
    std::string get_title() override { return m_sTitle; }
    void set_title(const std::string& title) override { m_sTitle = title; }
    void set_cursor_visible(bool) override {}

private:
    bool allocate_storage(int32_t width, int32_t height);
    void fail(const std::string& text);

    void* m_pContext = nullptr;
    GLuint m_uiFramebuffer = 0;
    GLuint m_uiColor = 0;
    GLuint m_uiDepthStencil = 0;
    // `allocate_storage` writes the size once the storage exists; the position has no effect on
    // drawing.
    SurfaceRectC m_rRect;
    std::string m_sTitle;
    bool m_bFullscreen = false;
    // Pending events, oldest at the front.
    std::deque<SurfaceEventC> m_rEvents;
};

// The way out of `open` after the surface has been counted: `close` deletes what exists so far and
// takes the count back.
void HeadlessSurfaceC::fail(const std::string& text)
{
    zx::debug_output(text + "\n");
    close();
}

// Builds context, storage and framebuffer in that order and leaves them current, bound and
// cleared. An open surface is closed first. If a step fails, what this call made is taken down
// again.
bool HeadlessSurfaceC::open(const SurfaceParamsC& params)
{
    close();
    HeadlessBackendC& b = s_rBackend;
    if (!b.initialize(nullptr))
        return false;
    // Made only when missing, so later surfaces join the same share group.
    if (!b.m_rMainGLRC) {
        b.m_rMainGLRC = headless_context::create(nullptr, "m_rMainGLRC");
        if (!b.m_rMainGLRC)
            return false;
    }
    // Sharing through the main context keeps common textures and lists usable when one of several
    // surfaces closes.
    m_pContext = headless_context::create(b.m_rMainGLRC, "");
    if (!m_pContext) {
        // At a count of 0 the main context has no user and is removed; otherwise open surfaces
        // still depend on it.
        if (b.m_i32ShareCount <= 0) {
            headless_context::destroy(b.m_rMainGLRC);
            b.m_rMainGLRC = nullptr;
        }
        return false;
    }
    // Must come before the first `fail`, since `close` always subtracts one for a surface with a
    // context.
    ++b.m_i32ShareCount;
    m_sTitle = params.m_sTitle;
    if (!headless_context::make_current(m_pContext)) {
        fail(std::string(headless_context::name()) + " make current failed");
        return false;
    }
    // Needs the context made current above, and has to precede the first use of the framebuffer
    // functions.
    if (!load_framebuffer_api(this)) {
        fail("framebuffer objects are missing.");
        return false;
    }
    const GLFramebufferApiC& api = get_framebuffer_api();
    api.gen_framebuffers(1, &m_uiFramebuffer);
    api.gen_renderbuffers(1, &m_uiColor);
    api.gen_renderbuffers(1, &m_uiDepthStencil);
    // The renderbuffers become real objects when this call first binds them, and only then can
    // they be attached below.
    if (!allocate_storage(params.m_i32Width, params.m_i32Height)) {
        fail("surface size not possible.");
        return false;
    }
    api.bind_framebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
    api.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uiColor);
    api.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uiDepthStencil);
    api.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uiDepthStencil);
    if (api.check_framebuffer_status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        fail("framebuffer incomplete.");
        return false;
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // A new window starts black, as a window system's would.
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    zx::debug_output("Device Create\n");
    return true;
}

// Sizes the colour and depth-stencil renderbuffers together, with the surface's context current.
// Since it works on the renderbuffers alone, `set_window_rect` can call it later without attaching
// them again.
bool HeadlessSurfaceC::allocate_storage(int32_t width, int32_t height)
{
    if (!is_surface_size_allowed(width, height))
        return false;
    // If a query fails its limit stays 0 and the size is refused.
    GLint viewportLimit[2] = {0, 0};
    GLint renderbufferLimit = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportLimit);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferLimit);
    // Both limits apply: where viewports may be 16384 wide but renderbuffers 8192, a width of 9000
    // is turned down.
    if (width > viewportLimit[0] || height > viewportLimit[1] || width > renderbufferLimit ||
        height > renderbufferLimit)
        return false;
    const GLFramebufferApiC& api = get_framebuffer_api();
    // Clears old errors, so that the test after the storage calls speaks for those calls alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    api.bind_renderbuffer(GL_RENDERBUFFER, m_uiColor);
    api.renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    api.bind_renderbuffer(GL_RENDERBUFFER, m_uiDepthStencil);
    api.renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    api.bind_renderbuffer(GL_RENDERBUFFER, 0);
    if (glGetError() != GL_NO_ERROR)
        return false;
    // Recorded last, so a refused size never shows up in `get_drawable_size`.
    m_rRect.m_i32Width = width;
    m_rRect.m_i32Height = height;
    return true;
}

// Returns at once when there is no context, which lets `open` and the destructor call it in either
// state. Events still waiting are dropped.
void HeadlessSurfaceC::close()
{
    if (!m_pContext)
        return;
    HeadlessBackendC& b = s_rBackend;
    // Done while the surface still counts as open, so that the display returns to its desktop
    // mode.
    if (m_bFullscreen)
        leave_fullscreen();
    const GLFramebufferApiC& api = get_framebuffer_api();
    // Deleting by name acts on the current context, so this surface's must be the one.
    if (api.is_loaded() && headless_context::make_current(m_pContext)) {
        if (m_uiFramebuffer)
            api.delete_framebuffers(1, &m_uiFramebuffer);
        if (m_uiColor)
            api.delete_renderbuffers(1, &m_uiColor);
        if (m_uiDepthStencil)
            api.delete_renderbuffers(1, &m_uiDepthStencil);
    }
    m_uiFramebuffer = m_uiColor = m_uiDepthStencil = 0;
    // The context is let go before it is destroyed, so none that is about to vanish stays current.
    headless_context::make_current(nullptr);
    headless_context::destroy(m_pContext);
    m_pContext = nullptr;
    --b.m_i32ShareCount;
    // Closing one of two surfaces takes the count from 2 to 1 and leaves the main context alone;
    // closing the other reaches 0 and removes it.
    if (b.m_i32ShareCount <= 0) {
        b.m_i32ShareCount = 0;
        headless_context::destroy(b.m_rMainGLRC);
        b.m_rMainGLRC = nullptr;
    }
    m_rEvents.clear();
    m_rRect = SurfaceRectC();
    zx::debug_output("Device Destroy\n");
}

// False for a closed surface. When the context is already current no switch is made.
bool HeadlessSurfaceC::make_current()
{
    if (!m_pContext)
        return false;
    if (headless_context::current() == m_pContext)
        return true;
    return headless_context::make_current(m_pContext);
}

// Returns a context that shares with this surface, or null when closed. It is the caller's to hand
// back through `delete_shared_context`; `close` does not know of it.
void* HeadlessSurfaceC::create_shared_context()
{
    if (!m_pContext)
        return nullptr;
    return headless_context::create(m_pContext, "buffer");
}

bool HeadlessSurfaceC::make_context_current(void* context)
{
    // Null means the surface's own context, so callers need no separate call to return to it.
    if (!context)
        return make_current();
    if (headless_context::current() == context)
        return true;
    return headless_context::make_current(context);
}

void HeadlessSurfaceC::delete_shared_context(void* context)
{
    if (!context)
        return;
    // A context in use is first replaced by the surface's own, or by none when that cannot be made
    // current.
    if (headless_context::current() == context && !make_current())
        headless_context::make_current(nullptr);
    headless_context::destroy(context);
}

// Takes one event per call, so callers repeat until it returns false.
bool HeadlessSurfaceC::poll_event(SurfaceEventC* event)
{
    if (m_rEvents.empty())
        return false;
    *event = m_rEvents.front();
    m_rEvents.pop_front();
    return true;
}

bool HeadlessSurfaceC::simulate_event(const SurfaceEventC& event)
{
    if (!is_open())
        return false;
    // The event is not queued as given: `set_window_rect` does the resize and queues its own event
    // with the resulting size. True is returned even when the size is unchanged or refused.
    if (event.m_eType == SurfaceEventE::RESIZE) {
        SurfaceRectC r = m_rRect;
        r.m_i32Width = event.m_i32A;
        r.m_i32Height = event.m_i32B;
        set_window_rect(r);
        return true;
    }
    m_rEvents.push_back(event);
    // For these codes the character event is added at once, so a single simulated key press with 9
    // yields KEY_DOWN 9 and then CHAR 9.
    if (event.m_eType == SurfaceEventE::KEY_DOWN &&
        (event.m_i32A == SURFACE_KEY_ESCAPE || event.m_i32A == 13 || event.m_i32A == 9 || event.m_i32A == 8))
        m_rEvents.push_back({SurfaceEventE::CHAR, event.m_i32A, 0});
    return true;
}

// Position first, then size if it differs. The caller's current context is put back at the end,
// because a resize may come while a buffer is being drawn.
void HeadlessSurfaceC::set_window_rect(const SurfaceRectC& rect)
{
    if (!is_open())
        return;
    m_rRect.m_i32X = rect.m_i32X;
    m_rRect.m_i32Y = rect.m_i32Y;
    // Without a change of size the storage and its picture are kept.
    if (rect.m_i32Width == m_rRect.m_i32Width && rect.m_i32Height == m_rRect.m_i32Height)
        return;
    // The framebuffer binding of the caller's context is left alone: only
    // the storage behind the attachments changes.
    void* previous = headless_context::current();
    if (!make_current())
        return;
    const bool resized = allocate_storage(rect.m_i32Width, rect.m_i32Height);
    // With no context current beforehand there is nothing to return to, and the surface's own
    // remains.
    if (previous != m_pContext && previous)
        headless_context::make_current(previous);
    if (resized)
        m_rEvents.push_back({SurfaceEventE::RESIZE, m_rRect.m_i32Width, m_rRect.m_i32Height});
}

bool HeadlessSurfaceC::enter_fullscreen(const DisplayModeC& mode)
{
    if (!is_open() || !is_surface_size_allowed(mode.m_i32Width, mode.m_i32Height))
        return false;
    s_rBackend.m_rDisplay.m_rCurrent = mode;
    m_bFullscreen = true;
    set_window_rect({0, 0, mode.m_i32Width, mode.m_i32Height});
    // The resize reports no result of its own, so the recorded size is compared with the one asked
    // for.
    return m_rRect.m_i32Width == mode.m_i32Width && m_rRect.m_i32Height == mode.m_i32Height;
}

// Does not resize: after full screen at 1280 x 720 the surface is still that size until the caller
// sets a rectangle.
void HeadlessSurfaceC::leave_fullscreen()
{
    if (!m_bFullscreen)
        return;
    s_rBackend.m_rDisplay.m_rCurrent = s_rBackend.m_rDisplay.m_rDesktop;
    m_bFullscreen = false;
}

// Returns a surface that is not open yet; the caller owns it.
GLSurfaceC* HeadlessBackendC::create_surface()
{
    return new HeadlessSurfaceC();
}

} // namespace

// Points to a static object that lives as long as the program, so callers do not free it.
GLSurfaceBackendC* get_headless_backend()
{
    return &s_rBackend;
}

// Sets list and desktop mode and resets the current mode to the desktop's, without touching open
// surfaces or sending events.
void set_headless_display(const std::vector<DisplayModeC>& modes, const DisplayModeC& desktop)
{
    s_rBackend.m_rDisplay.m_rModes = modes;
    s_rBackend.m_rDisplay.m_rDesktop = desktop;
    s_rBackend.m_rDisplay.m_rCurrent = desktop;
}
