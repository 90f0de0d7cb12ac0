// Headless back end of GLSurfaceC: EGL on Mesa's surfaceless platform (no
// display, no window system), a compatibility-profile context per surface,
// and a framebuffer object with an RGBA colour and a depth-24/stencil-8
// renderbuffer of the requested size standing in for the window. A frame is
// finished with glFinish and its pixels stay readable until the next one.
// Full screen switches a stand-in display whose modes tests can set.
//
// Process-wide state: the EGL display and config, `m_rMainGLRC` (the context
// every surface's context shares with) and its count, the stand-in display.
// Main thread only.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>
#include <deque>
#include <string>

#include "foundation/debug_sink.h"
#include "gldevice/gl_framebuffer_api.h"
#include "gldevice/gl_surface.h"

namespace {

// eglGetError reports on the latest EGL call and resets the code, so this must run straight after
// the call that failed. Text beyond 95 characters is cut.
std::string egl_error_text(const char* what)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
    return text;
}

// The pretend display. Entering full screen overwrites the current mode, and leaving it copies the
// desktop mode back.
struct HeadlessDisplayC {
    std::vector<DisplayModeC> m_rModes{{1920, 1080, 32, 60}};
    DisplayModeC m_rDesktop{1920, 1080, 32, 60};
    DisplayModeC m_rCurrent{1920, 1080, 32, 60};
};

// The one backend object, `s_rBackend`, serves every surface in this namespace. Its fields are
// public because the surfaces themselves create and destroy the main context and keep the count.
class EGLBackendC final : public GLSurfaceBackendC {
public:
    const char* get_name() override { return "egl"; }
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
    // Gives no context and a count of 0 while no surface is open.
    SharedContextInfoC get_shared_context() override { return {m_rMainGLRC, m_i32ShareCount}; }

    EGLDisplay m_pDisplay = EGL_NO_DISPLAY;
    EGLConfig m_pConfig = nullptr;
    // Made by the first surface to open and destroyed with the last to close. It is never made
    // current here; it only holds the share group together.
    EGLContext m_rMainGLRC = EGL_NO_CONTEXT;
    // Counts surfaces that hold a context. Contexts from `create_shared_context` are not included.
    int32_t m_i32ShareCount = 0;
    HeadlessDisplayC m_rDisplay;

private:
    // Set on the first attempt, whatever its outcome, so EGL is started at most once.
    bool m_bTried = false;
    bool m_bReady = false;
    std::string m_sError;
};

EGLBackendC s_rBackend;

// Runs the EGL start-up once and remembers the result. Later calls return the same answer and the
// stored text, so a failed start is not tried again in this process.
bool EGLBackendC::initialize(std::string* error)
{
    if (!m_bTried) {
        m_bTried = true;
        // This is an extension function, so its address has to be asked for at run time.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLint major = 0;
        EGLint minor = 0;
        EGLint count = 0;
        // The surface type is named because its default asks for window support, which a platform
        // without windows does not offer. The bit sizes are minimums.
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
        // Each step needs the one before it, and the first failure ends the chain with its own
        // text. Binding the OpenGL API matters because EGL otherwise creates OpenGL ES contexts;
        // the binding holds for the calling thread.
        if (!getPlatformDisplay) {
            m_sError = "EGL has no eglGetPlatformDisplayEXT";
        } else if ((m_pDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                                    nullptr)) == EGL_NO_DISPLAY) {
            m_sError = egl_error_text("no surfaceless EGL display");
        } else if (!eglInitialize(m_pDisplay, &major, &minor)) {
            m_sError = egl_error_text("eglInitialize failed");
        } else if (!eglBindAPI(EGL_OPENGL_API)) {
            m_sError = egl_error_text("eglBindAPI(EGL_OPENGL_API) failed");
        } else if (!eglChooseConfig(m_pDisplay, configAttribs, &m_pConfig, 1, &count) || count < 1) {
            // eglChooseConfig can succeed without finding a match, so a count of 0 lands here too,
            // and the code printed may then be EGL's success value 0x3000.
            m_sError = egl_error_text("set pixel format failed.");
        } else {
            m_bReady = true;
        }
    }
    if (!m_bReady && error)
        *error = m_sError;
    return m_bReady;
}

// A surface without a window: a context, a framebuffer made in it and a queue of events.
// `m_pContext` marks it as open, and the OpenGL names mean something only while that is set.
class EGLSurfaceC final : public GLSurfaceC {
public:
    // Closing here keeps the backend's count right when an owner deletes an open surface.
    ~EGLSurfaceC() override { close(); }

    bool open(const SurfaceParamsC& params) override;
    void close() override;
    bool is_open() override { return m_pContext != EGL_NO_CONTEXT; }
    bool make_current() override;
    void* get_context() override { return m_pContext; }
    uint32_t get_framebuffer() override { return m_uiFramebuffer; }
    // There are no two buffers to exchange. Waiting for the commands to complete is enough, and
    // the picture stays in the framebuffer.
    void swap() override
    {
        if (make_current())
            glFinish();
    }
    // A non-null address does not prove that the function is supported, since eglGetProcAddress
    // may return one for names the driver lacks.
    void* get_proc_address(const char* name) override
    {
        return reinterpret_cast<void*>(eglGetProcAddress(name));
    }
    void get_drawable_size(int32_t* width, int32_t* height) override
    {
        *width = m_rRect.m_i32Width;
        *height = m_rRect.m_i32Height;
    }
    void* create_shared_context() override;
    bool make_context_current(void* context) override;
    void delete_shared_context(void* context) override;
    void* get_current_context() override { return eglGetCurrentContext(); }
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

    EGLContext m_pContext = EGL_NO_CONTEXT;
    GLuint m_uiFramebuffer = 0;
    GLuint m_uiColor = 0;
    GLuint m_uiDepthStencil = 0;
    // Width and height are the size of the storage and change only with it. The position is merely
    // stored.
    SurfaceRectC m_rRect;
    std::string m_sTitle;
    bool m_bFullscreen = false;
    // Filled by `simulate_event` and `set_window_rect`, emptied from the front by `poll_event`.
    std::deque<SurfaceEventC> m_rEvents;
};

// Ends a failed `open` once the context exists. Callers build the text beforehand, because the EGL
// calls in `close` would replace the error code.
void EGLSurfaceC::fail(const std::string& text)
{
    zx::debug_output(text + "\n");
    close();
}

// Opens the surface, closing it first if it was open. On success its context is current with the
// framebuffer bound and cleared; on failure it is closed again and the count is as it was before
// this attempt.
bool EGLSurfaceC::open(const SurfaceParamsC& params)
{
    close();
    EGLBackendC& b = s_rBackend;
    if (!b.initialize(nullptr))
        return false;
    const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // The first surface also creates the main context, which shares with nothing itself.
    if (b.m_rMainGLRC == EGL_NO_CONTEXT) {
        b.m_rMainGLRC = eglCreateContext(b.m_pDisplay, b.m_pConfig, EGL_NO_CONTEXT, contextAttribs);
        if (b.m_rMainGLRC == EGL_NO_CONTEXT) {
            zx::debug_output(egl_error_text("m_rMainGLRC eglCreateContext failed.") + "\n");
            return false;
        }
    }
    // Sharing with the main context rather than with another surface lets surfaces close in
    // whatever order they like.
    m_pContext = eglCreateContext(b.m_pDisplay, b.m_pConfig, b.m_rMainGLRC, contextAttribs);
    if (m_pContext == EGL_NO_CONTEXT) {
        zx::debug_output(egl_error_text("eglCreateContext failed.") + "\n");
        // A count of 0 means no other surface uses the main context, so it goes again. With others
        // open it has to stay.
        if (b.m_i32ShareCount <= 0) {
            eglDestroyContext(b.m_pDisplay, b.m_rMainGLRC);
            b.m_rMainGLRC = EGL_NO_CONTEXT;
        }
        return false;
    }
    // Counted directly after creation, because from here on each failure goes through `close`,
    // which counts down.
    ++b.m_i32ShareCount;
    m_sTitle = params.m_sTitle;
    // No EGL surface is attached for drawing or reading; the framebuffer object below takes that
    // place.
    if (!eglMakeCurrent(b.m_pDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, m_pContext)) {
        fail(egl_error_text("eglMakeCurrent failed"));
        return false;
    }
    if (!load_framebuffer_api(this)) {
        fail("framebuffer objects are missing.");
        return false;
    }
    const GLFramebufferApiC& api = get_framebuffer_api();
    api.gen_framebuffers(1, &m_uiFramebuffer);
    api.gen_renderbuffers(1, &m_uiColor);
    api.gen_renderbuffers(1, &m_uiDepthStencil);
    // Generating a renderbuffer only reserves its name. The first bind, inside `allocate_storage`,
    // makes it an object that can be attached, so this comes before the attaching.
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

// Gives both renderbuffers storage of the new size and records that size only on success. The
// surface's context must be current. The framebuffer itself is not touched, so existing
// attachments stay valid.
bool EGLSurfaceC::allocate_storage(int32_t width, int32_t height)
{
    if (!is_surface_size_allowed(width, height))
        return false;
    // Zeros make a failed query refuse the size rather than let it through.
    GLint viewportLimit[2] = {0, 0};
    GLint renderbufferLimit = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportLimit);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferLimit);
    if (width > viewportLimit[0] || height > viewportLimit[1] || width > renderbufferLimit ||
        height > renderbufferLimit)
        return false;
    const GLFramebufferApiC& api = get_framebuffer_api();
    // Errors from earlier calls would otherwise be taken for a failed allocation below.
    while (glGetError() != GL_NO_ERROR) {
    }
    api.bind_renderbuffer(GL_RENDERBUFFER, m_uiColor);
    api.renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    api.bind_renderbuffer(GL_RENDERBUFFER, m_uiDepthStencil);
    api.renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    api.bind_renderbuffer(GL_RENDERBUFFER, 0);
    if (glGetError() != GL_NO_ERROR)
        return false;
    m_rRect.m_i32Width = width;
    m_rRect.m_i32Height = height;
    return true;
}

// Gives back what `open` made, in reverse. Without a context it returns at once, so `open`, `fail`
// and the destructor can all call it without asking first.
void EGLSurfaceC::close()
{
    if (m_pContext == EGL_NO_CONTEXT)
        return;
    EGLBackendC& b = s_rBackend;
    if (m_bFullscreen)
        leave_fullscreen();
    const GLFramebufferApiC& api = get_framebuffer_api();
    // The names can be deleted only with this surface's context current.
    if (api.is_loaded() && eglMakeCurrent(b.m_pDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, m_pContext)) {
        if (m_uiFramebuffer)
            api.delete_framebuffers(1, &m_uiFramebuffer);
        if (m_uiColor)
            api.delete_renderbuffers(1, &m_uiColor);
        if (m_uiDepthStencil)
            api.delete_renderbuffers(1, &m_uiDepthStencil);
    }
    m_uiFramebuffer = m_uiColor = m_uiDepthStencil = 0;
    // EGL puts off destroying a context that is still current, so it is let go first.
    eglMakeCurrent(b.m_pDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(b.m_pDisplay, m_pContext);
    m_pContext = EGL_NO_CONTEXT;
    --b.m_i32ShareCount;
    // With two surfaces open the first close takes the count from 2 to 1 and the main context
    // stays; the second takes it to 0 and destroys it. The next `open` makes a new one.
    if (b.m_i32ShareCount <= 0) {
        b.m_i32ShareCount = 0;
        eglDestroyContext(b.m_pDisplay, b.m_rMainGLRC);
        b.m_rMainGLRC = EGL_NO_CONTEXT;
    }
    m_rEvents.clear();
    m_rRect = SurfaceRectC();
    zx::debug_output("Device Destroy\n");
}

bool EGLSurfaceC::make_current()
{
    if (m_pContext == EGL_NO_CONTEXT)
        return false;
    // Switching contexts flushes the old one, so the call is left out when nothing would change.
    if (eglGetCurrentContext() == m_pContext)
        return true;
    return eglMakeCurrent(s_rBackend.m_pDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, m_pContext) == EGL_TRUE;
}

// The new context shares objects with this surface but starts with default state, and it is not
// made current. The caller must return it through `delete_shared_context`, as `close` keeps no
// list of such contexts.
void* EGLSurfaceC::create_shared_context()
{
    if (m_pContext == EGL_NO_CONTEXT)
        return nullptr;
    const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(s_rBackend.m_pDisplay, s_rBackend.m_pConfig, m_pContext, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        zx::debug_output(egl_error_text("buffer eglCreateContext failed.") + "\n");
        return nullptr;
    }
    return context;
}

bool EGLSurfaceC::make_context_current(void* context)
{
    // Null selects the surface's own context.
    if (!context)
        return make_current();
    if (eglGetCurrentContext() == context)
        return true;
    return eglMakeCurrent(s_rBackend.m_pDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
}

void EGLSurfaceC::delete_shared_context(void* context)
{
    if (!context)
        return;
    // A current context would not be destroyed at once, so the surface's own takes its place, or
    // none if that fails.
    if (eglGetCurrentContext() == context && !make_current())
        eglMakeCurrent(s_rBackend.m_pDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(s_rBackend.m_pDisplay, context);
}

// Hands out the oldest event first. When the queue is empty, `event` is left as it was.
bool EGLSurfaceC::poll_event(SurfaceEventC* event)
{
    if (m_rEvents.empty())
        return false;
    *event = m_rEvents.front();
    m_rEvents.pop_front();
    return true;
}

// Feeds events in as if a window system had sent them; a closed surface takes none.
bool EGLSurfaceC::simulate_event(const SurfaceEventC& event)
{
    if (!is_open())
        return false;
    // A resize is carried out instead of queued. `set_window_rect` queues the event itself once
    // the storage has changed, so a request for the present size returns true but adds no event.
    if (event.m_eType == SurfaceEventE::RESIZE) {
        SurfaceRectC r = m_rRect;
        r.m_i32Width = event.m_i32A;
        r.m_i32Height = event.m_i32B;
        set_window_rect(r);
        return true;
    }
    m_rEvents.push_back(event);
    // These four keys are followed by a character event with the same code: a key press with 13
    // queues KEY_DOWN 13, then CHAR 13. Other keys need a CHAR event sent separately.
    if (event.m_eType == SurfaceEventE::KEY_DOWN &&
        (event.m_i32A == SURFACE_KEY_ESCAPE || event.m_i32A == 13 || event.m_i32A == 9 || event.m_i32A == 8))
        m_rEvents.push_back({SurfaceEventE::CHAR, event.m_i32A, 0});
    return true;
}

// Moves the surface and, if the size differs, reallocates its storage. The position is taken even
// when the new size is refused.
void EGLSurfaceC::set_window_rect(const SurfaceRectC& rect)
{
    if (!is_open())
        return;
    m_rRect.m_i32X = rect.m_i32X;
    m_rRect.m_i32Y = rect.m_i32Y;
    // A plain move ends here, with no reallocation and no event.
    if (rect.m_i32Width == m_rRect.m_i32Width && rect.m_i32Height == m_rRect.m_i32Height)
        return;
    // The framebuffer binding of the caller's context is left alone: only
    // the storage behind the attachments changes.
    EGLContext previous = eglGetCurrentContext();
    // The storage calls act on the current context, which may be a buffer's in the middle of its
    // drawing.
    if (!make_current())
        return;
    const bool resized = allocate_storage(rect.m_i32Width, rect.m_i32Height);
    // Puts the caller's context back. If none was current before, the surface's own stays current.
    if (previous != m_pContext && previous != EGL_NO_CONTEXT)
        eglMakeCurrent(s_rBackend.m_pDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, previous);
    // Reported only after a successful change, with the size now in force.
    if (resized)
        m_rEvents.push_back({SurfaceEventE::RESIZE, m_rRect.m_i32Width, m_rRect.m_i32Height});
}

bool EGLSurfaceC::enter_fullscreen(const DisplayModeC& mode)
{
    if (!is_open() || !is_surface_size_allowed(mode.m_i32Width, mode.m_i32Height))
        return false;
    s_rBackend.m_rDisplay.m_rCurrent = mode;
    m_bFullscreen = true;
    set_window_rect({0, 0, mode.m_i32Width, mode.m_i32Height});
    // `set_window_rect` returns nothing, so success is read from the recorded size: after asking
    // for 1280 x 720 it must be exactly that.
    return m_rRect.m_i32Width == mode.m_i32Width && m_rRect.m_i32Height == mode.m_i32Height;
}

// Restores the display mode only. The surface keeps its full-screen size until `set_window_rect`
// gives it another.
void EGLSurfaceC::leave_fullscreen()
{
    if (!m_bFullscreen)
        return;
    s_rBackend.m_rDisplay.m_rCurrent = s_rBackend.m_rDisplay.m_rDesktop;
    m_bFullscreen = false;
}

// The surface comes back closed and belongs to the caller.
GLSurfaceC* EGLBackendC::create_surface()
{
    return new EGLSurfaceC();
}

} // namespace

// The object is static, so it must not be deleted. EGL is not started until `initialize` or a
// surface's `open`.
GLSurfaceBackendC* get_egl_backend()
{
    return &s_rBackend;
}

void set_headless_display(const std::vector<DisplayModeC>& modes, const DisplayModeC& desktop)
{
    s_rBackend.m_rDisplay.m_rModes = modes;
    s_rBackend.m_rDisplay.m_rDesktop = desktop;
    s_rBackend.m_rDisplay.m_rCurrent = desktop;
}
