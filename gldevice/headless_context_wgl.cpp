// WGL back end of the headless contexts: one hidden window whose device
// context every context is made current with; drawing goes only into
// framebuffer objects, so the window is never shown and never drawn to.
#include "gldevice/headless_context.h"

#include <windows.h>

#include <GL/gl.h>

#include <cstdio>

#include "foundation/debug_sink.h"

namespace zx::headless_context {

namespace {

const wchar_t* const WINDOW_CLASS = L"ZorbanexHeadless";
// The window and its device context stay open for the life of the process, since contexts are
// created from this device context and made current with it.
HWND s_hWnd = nullptr;
HDC s_hDC = nullptr;
bool s_bTried = false;
bool s_bReady = false;
std::string s_sError;

// Must follow the failing call directly, before another Windows call replaces the last error.
std::string win32_error_text(const char* what)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s (Windows error %lu)", what, GetLastError());
    return text;
}

bool open_window()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    // Gives the window a private device context, so the handle from GetDC can be kept and retains
    // its pixel format.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = WINDOW_CLASS;
    // A class that is already registered under this name is accepted and used as it is.
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        s_sError = win32_error_text("cannot register the hidden window's class");
        return false;
    }
    // Created without WS_VISIBLE, so it stays hidden. The 16 by 16 size does not limit rendering,
    // which goes to framebuffer objects with sizes of their own.
    s_hWnd = CreateWindowExW(0, WINDOW_CLASS, L"", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, instance, nullptr);
    if (!s_hWnd) {
        s_sError = win32_error_text("cannot create the hidden window");
        return false;
    }
    s_hDC = GetDC(s_hWnd);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    // ChoosePixelFormat returns the nearest match, not necessarily an exact one. The format must
    // be set before wglCreateContext can succeed on this device context, and Windows lets a
    // window's format be set only once.
    const int format = ChoosePixelFormat(s_hDC, &pfd);
    if (format == 0 || !SetPixelFormat(s_hDC, format, &pfd)) {
        s_sError = win32_error_text("set pixel format failed.");
        return false;
    }
    return true;
}

} // namespace

const char* name()
{
    return "wgl";
}

bool initialize(std::string* error)
{
    if (!s_bTried) {
        // Marked before the attempt, so a failed window is not tried again and the first reason is
        // repeated.
        s_bTried = true;
        s_bReady = open_window();
    }
    if (!s_bReady && error)
        *error = s_sError;
    return s_bReady;
}

void* create(void* share, const char* what)
{
    // All contexts come from the same device context and thus have the same pixel format, which
    // list sharing relies on.
    HGLRC context = wglCreateContext(s_hDC);
    // Sharing must be set up before the new context owns any object.
    if (context && share && !wglShareLists(static_cast<HGLRC>(share), context)) {
        // A context that cannot share would lack the caller's textures and display lists, so it is
        // deleted and reported like a failed creation.
        wglDeleteContext(context);
        context = nullptr;
    }
    if (!context) {
        const std::string step = *what ? std::string(what) + " wglCreateContext failed." : "wglCreateContext failed.";
        zx::debug_output(win32_error_text(step.c_str()) + "\n");
    }
    return context;
}

void destroy(void* context)
{
    // If the context is current on the calling thread, wglDeleteContext releases it first.
    if (context)
        wglDeleteContext(static_cast<HGLRC>(context));
}

bool make_current(void* context)
{
    // A null context goes with a null device context, which releases whatever is current on this
    // thread.
    return wglMakeCurrent(context ? s_hDC : nullptr, static_cast<HGLRC>(context)) != FALSE;
}

void* current()
{
    return wglGetCurrentContext();
}

void* proc_address(const char* name)
{
    // Core 1.1 entry points come only from opengl32.dll itself.
    void* p = reinterpret_cast<void*>(wglGetProcAddress(name));
    // wglGetProcAddress reports failure not only with null but, in some drivers, with 1, 2, 3 or
    // -1. Testing for null alone would let such a value be called as a function.
    const auto bad = reinterpret_cast<intptr_t>(p);
    if (bad == 0 || bad == 1 || bad == 2 || bad == 3 || bad == -1)
        p = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"opengl32.dll"), name));
    return p;
}

} // namespace zx::headless_context
