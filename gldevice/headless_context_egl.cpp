// EGL back end of the headless contexts: Mesa's surfaceless platform, so no
// display and no window system are needed.
#include "gldevice/headless_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "foundation/debug_sink.h"

namespace zx::headless_context {

namespace {

// Set by initialize and used by the calls below, so initialize must have succeeded before a
// context is created.
EGLDisplay s_pDisplay = EGL_NO_DISPLAY;
EGLConfig s_pConfig = nullptr;
bool s_bTried = false;
bool s_bReady = false;
std::string s_sError;

// eglGetError also resets the error it returns, so this must run right after the failing call and
// only once for it. Text beyond 95 characters is cut off.
std::string egl_error_text(const char* what)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
    return text;
}

} // namespace

const char* name()
{
    return "egl";
}

bool initialize(std::string* error)
{
    if (!s_bTried) {
        // Set before the attempt, so a failure is remembered too and later calls return the stored
        // reason without trying again.
        s_bTried = true;
        // An extension function, so it is looked up at run time instead of being linked.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLint major = 0;
        EGLint minor = 0;
        EGLint count = 0;
        // The sizes are minimums, not exact values. No pbuffer is created here; contexts are made
        // current without any surface.
        const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
        // Each step needs the one before it, so the chain stops at the first failure and keeps
        // that step's message.
        if (!getPlatformDisplay) {
            s_sError = "EGL has no eglGetPlatformDisplayEXT";
        } else if ((s_pDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                                    nullptr)) == EGL_NO_DISPLAY) {
            s_sError = egl_error_text("no surfaceless EGL display");
        } else if (!eglInitialize(s_pDisplay, &major, &minor)) {
            s_sError = egl_error_text("eglInitialize failed");
        } else if (!eglBindAPI(EGL_OPENGL_API)) {
            // EGL starts out with OpenGL ES as its current API; without this call,
            // eglCreateContext would not make desktop OpenGL contexts.
            s_sError = egl_error_text("eglBindAPI(EGL_OPENGL_API) failed");
        } else if (!eglChooseConfig(s_pDisplay, configAttribs, &s_pConfig, 1, &count) || count < 1) {
            // eglChooseConfig can succeed while matching nothing, hence the separate test of the
            // count.
            s_sError = egl_error_text("set pixel format failed.");
        } else {
            s_bReady = true;
        }
    }
    if (!s_bReady && error)
        *error = s_sError;
    return s_bReady;
}

void* create(void* share, const char* what)
{
    const EGLint attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                              EGL_NONE};
    EGLContext context =
        eglCreateContext(s_pDisplay, s_pConfig, share ? static_cast<EGLContext>(share) : EGL_NO_CONTEXT, attribs);
    if (context == EGL_NO_CONTEXT) {
        // An empty `what` adds no leading space to the message; null is not allowed, because the
        // first character is read.
        const std::string step = *what ? std::string(what) + " eglCreateContext failed." : "eglCreateContext failed.";
        zx::debug_output(egl_error_text(step.c_str()) + "\n");
        return nullptr;
    }
    return context;
}

void destroy(void* context)
{
    // EGL puts off destroying a context that is still current until it is released.
    if (context)
        eglDestroyContext(s_pDisplay, static_cast<EGLContext>(context));
}

bool make_current(void* context)
{
    // Passing no surface for drawing and reading leaves the context without a default framebuffer,
    // so a framebuffer object must be bound before drawing.
    return eglMakeCurrent(s_pDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE,
                          context ? static_cast<EGLContext>(context) : EGL_NO_CONTEXT) == EGL_TRUE;
}

void* current()
{
    EGLContext context = eglGetCurrentContext();
    return context == EGL_NO_CONTEXT ? nullptr : context;
}

void* proc_address(const char* name)
{
    // EGL may return a non-null pointer even for a function the context lacks, so a found address
    // does not prove support.
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

} // namespace zx::headless_context
