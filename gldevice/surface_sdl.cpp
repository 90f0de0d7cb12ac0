// Window back end of GLSurfaceC: an SDL2 window with a compatibility-profile
// OpenGL context (24 depth and 8 stencil bits, double-buffered), SDL's event
// queue turned into surface events, SDL's display modes for full screen.
// Every window's context is created with SDL_GL_SHARE_WITH_CURRENT_CONTEXT
// while `m_rMainGLRC` is current: that extra context, made with the first
// window, holds the display lists and textures all windows share, and goes
// with the last window.
//
// A changed display mode is given back by leave_fullscreen, by close, and -
// should the program end without tearing down - by an exit handler and by
// handlers of SIGINT, SIGTERM and SIGHUP (installed with the first full
// screen) that leave full screen, shut SDL down and re-raise the signal with
// its default action; with no mode to give back the signal goes to whatever
// handled it before. SDL's own signal handlers stay off (start_sdl_video).
//
// Process-wide state: the list of open surfaces (events are routed by window
// id), the shared context and its count. Main thread only.
#include <SDL2/SDL.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <string>

#include "foundation/debug_sink.h"
#include "gldevice/gl_surface.h"
#include "gldevice/sdl_video.h"
#include "gldevice/swap_sync.h"

namespace {

// SDL's codes of the keys without a character, and the surface's own.
constexpr struct {
    SDL_Keycode m_iSdl;
    int32_t m_i32Surface;
} KEY_TABLE[] = {
    {SDLK_LEFT, SURFACE_KEY_LEFT},       {SDLK_RIGHT, SURFACE_KEY_RIGHT},
    {SDLK_UP, SURFACE_KEY_UP},           {SDLK_DOWN, SURFACE_KEY_DOWN},
    {SDLK_PAGEUP, SURFACE_KEY_PAGE_UP},  {SDLK_PAGEDOWN, SURFACE_KEY_PAGE_DOWN},
    {SDLK_HOME, SURFACE_KEY_HOME},       {SDLK_END, SURFACE_KEY_END},
};

int32_t surface_key(SDL_Keycode key)
{
    for (const auto& k : KEY_TABLE)
        if (k.m_iSdl == key)
            return k.m_i32Surface;
    return key;
}

SDL_Keycode platform_key(int32_t key)
{
    for (const auto& k : KEY_TABLE)
        if (k.m_i32Surface == key)
            return k.m_iSdl;
    return key;
}

class SDLSurfaceC;

// Pixel size in bits as a Windows display reports it (32 for XRGB8888).
int32_t bits_per_pixel(Uint32 format)
{
    const int32_t bits = SDL_BITSPERPIXEL(format);
    const int32_t bytes = SDL_BYTESPERPIXEL(format) * 8;
    return bytes > bits ? bytes : bits;
}

class SDLBackendC final : public GLSurfaceBackendC {
public:
    const char* get_name() override { return "sdl"; }
    bool initialize(std::string* error) override;
    GLSurfaceC* create_surface() override;
    std::vector<DisplayModeC> list_display_modes() override;
    bool get_current_display_mode(DisplayModeC* mode) override;
    bool get_desktop_display_mode(DisplayModeC* mode) override;
    int32_t get_desktop_bits_per_pixel() override;
    SharedContextInfoC get_shared_context() override { return {m_rMainGLRC, m_i32ShareCount}; }

    void pump_events();
    SDLSurfaceC* find_surface(Uint32 windowId);

    SDL_GLContext m_rMainGLRC = nullptr;
    int32_t m_i32ShareCount = 0;
    std::vector<SDLSurfaceC*> m_rSurfaces;

private:
    bool m_bTried = false;
    bool m_bReady = false;
    std::string m_sError;
};

SDLBackendC s_rBackend;

class SDLSurfaceC final : public GLSurfaceC {
public:
    ~SDLSurfaceC() override { close(); }

    bool open(const SurfaceParamsC& params) override;
    void close() override;
    bool is_open() override { return m_pContext != nullptr; }
    bool make_current() override;
    void* get_context() override { return m_pContext; }
    uint32_t get_framebuffer() override { return 0; }
    void swap() override
    {
        if (make_current())
            SDL_GL_SwapWindow(m_pWindow);
    }
    void* get_proc_address(const char* name) override { return SDL_GL_GetProcAddress(name); }
    void get_drawable_size(int32_t* width, int32_t* height) override;
    void* create_shared_context() override;
    bool make_context_current(void* context) override;
    void delete_shared_context(void* context) override;
    void* get_current_context() override { return SDL_GL_GetCurrentContext(); }
    bool poll_event(SurfaceEventC* event) override;
    bool simulate_event(const SurfaceEventC& event) override;
    bool enter_fullscreen(const DisplayModeC& mode) override;
    void leave_fullscreen() override;
    bool is_fullscreen() override { return m_bFullscreen; }
    SurfaceRectC get_window_rect() override;
    void set_window_rect(const SurfaceRectC& rect) override;
    void show() override;
    std::string get_title() override { return m_pWindow ? SDL_GetWindowTitle(m_pWindow) : ""; }
    void set_title(const std::string& title) override
    {
        if (m_pWindow)
            SDL_SetWindowTitle(m_pWindow, title.c_str());
    }
    void set_cursor_visible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    Uint32 get_window_id() const { return m_ui32WindowId; }
    SDL_Window* get_sdl_window() const { return m_pWindow; }
    void push(const SurfaceEventC& event) { m_rEvents.push_back(event); }

private:
    SDL_Window* m_pWindow = nullptr;
    SDL_GLContext m_pContext = nullptr;
    Uint32 m_ui32WindowId = 0;
    bool m_bFullscreen = false;
    std::deque<SurfaceEventC> m_rEvents;
};

// ---- leaving full screen when the program ends without tearing down ----

bool s_bHandlersInstalled = false;

// True when a display mode had to be given back.
bool restore_display_now()
{
    bool changed = false;
    for (SDLSurfaceC* s : s_rBackend.m_rSurfaces) {
        if (s->is_fullscreen()) {
            SDL_SetWindowFullscreen(s->get_sdl_window(), 0);
            changed = true;
        }
    }
    if (changed)
        SDL_Quit();
    return changed;
}

void on_exit_restore()
{
    restore_display_now();
}

// Windows gives the display mode back itself when a process ends, however
// it ends; elsewhere a signal must do it.
#ifndef _WIN32
constexpr int HANDLED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction s_rPreviousActions[3];

void on_signal_restore(int signal)
{
    for (size_t i = 0; i < std::size(HANDLED_SIGNALS); ++i) {
        if (HANDLED_SIGNALS[i] != signal)
            continue;
        struct sigaction ours;
        sigaction(signal, nullptr, &ours);
        if (restore_display_now()) {
            // SDL is gone now: whatever handled the signal before (SDL's own
            // turns it into a quit event) could not end the program any more.
            std::signal(signal, SIG_DFL);
            std::raise(signal);
            return;
        }
        // Nothing to give back: the signal takes its usual course (the
        // action runs at once, as ours is not deferred), then ours returns.
        sigaction(signal, &s_rPreviousActions[i], nullptr);
        std::raise(signal);
        sigaction(signal, &ours, nullptr);
        return;
    }
}

#endif

void install_restore_handlers()
{
    if (s_bHandlersInstalled)
        return;
    s_bHandlersInstalled = true;
    std::atexit(on_exit_restore);
#ifndef _WIN32
    for (size_t i = 0; i < std::size(HANDLED_SIGNALS); ++i) {
        sigaction(HANDLED_SIGNALS[i], nullptr, &s_rPreviousActions[i]);
        // A signal the program ignores (nohup) stays ignored.
        if (!(s_rPreviousActions[i].sa_flags & SA_SIGINFO) && s_rPreviousActions[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = on_signal_restore;
        action.sa_flags = SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(HANDLED_SIGNALS[i], &action, nullptr);
    }
#endif
}

// ---- back end ----

bool SDLBackendC::initialize(std::string* error)
{
    if (!m_bTried) {
        m_bTried = true;
        m_bReady = zx::start_sdl_video(&m_sError);
    }
    if (!m_bReady && error)
        *error = m_sError;
    return m_bReady;
}

GLSurfaceC* SDLBackendC::create_surface()
{
    return new SDLSurfaceC();
}

std::vector<DisplayModeC> SDLBackendC::list_display_modes()
{
    std::vector<DisplayModeC> modes;
    if (!m_bReady)
        return modes;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) == 0)
            modes.push_back({m.w, m.h, bits_per_pixel(m.format), m.refresh_rate});
    }
    return modes;
}

bool SDLBackendC::get_current_display_mode(DisplayModeC* mode)
{
    SDL_DisplayMode m;
    if (!m_bReady || SDL_GetCurrentDisplayMode(0, &m) != 0)
        return false;
    *mode = {m.w, m.h, bits_per_pixel(m.format), m.refresh_rate};
    return true;
}

bool SDLBackendC::get_desktop_display_mode(DisplayModeC* mode)
{
    SDL_DisplayMode m;
    if (!m_bReady || SDL_GetDesktopDisplayMode(0, &m) != 0)
        return false;
    *mode = {m.w, m.h, bits_per_pixel(m.format), m.refresh_rate};
    return true;
}

int32_t SDLBackendC::get_desktop_bits_per_pixel()
{
    SDL_DisplayMode m;
    if (!m_bReady || SDL_GetDesktopDisplayMode(0, &m) != 0)
        return 32;
    return bits_per_pixel(m.format);
}

SDLSurfaceC* SDLBackendC::find_surface(Uint32 windowId)
{
    for (SDLSurfaceC* s : m_rSurfaces) {
        if (s->get_window_id() == windowId)
            return s;
    }
    // Input without a window (no focus yet) goes to a sole window.
    return windowId == 0 && m_rSurfaces.size() == 1 ? m_rSurfaces.front() : nullptr;
}

// Takes every waiting SDL event and hands it to the surface it belongs to.
void SDLBackendC::pump_events()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        SDLSurfaceC* s = nullptr;
        switch (e.type) {
        case SDL_QUIT:
            for (SDLSurfaceC* each : m_rSurfaces)
                each->push({SurfaceEventE::CLOSE, 0, 0});
            break;
        case SDL_WINDOWEVENT:
            if (!(s = find_surface(e.window.windowID)))
                break;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                s->push({SurfaceEventE::CLOSE, 0, 0});
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                int32_t w = 0;
                int32_t h = 0;
                s->get_drawable_size(&w, &h);
                s->push({SurfaceEventE::RESIZE, w, h});
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (!(s = find_surface(e.key.windowID)))
                break;
            const int32_t key = surface_key(e.key.keysym.sym);
            const bool down = e.type == SDL_KEYDOWN;
            const int32_t mods = ((e.key.keysym.mod & KMOD_SHIFT) ? SURFACE_MOD_SHIFT : 0) |
                                 ((e.key.keysym.mod & KMOD_CTRL) ? SURFACE_MOD_CTRL : 0);
            s->push({down ? SurfaceEventE::KEY_DOWN : SurfaceEventE::KEY_UP, key, mods});
            // Control characters come from keys, not from text input.
            if (down && (key == SDLK_ESCAPE || key == SDLK_RETURN || key == SDLK_TAB || key == SDLK_BACKSPACE))
                s->push({SurfaceEventE::CHAR, key, 0});
            break;
        }
        case SDL_TEXTINPUT: {
            if (!(s = find_surface(e.text.windowID)))
                break;
            // UTF-8 to code points; those past Latin-1 have no character code.
            const unsigned char* p = reinterpret_cast<const unsigned char*>(e.text.text);
            while (*p) {
                int32_t cp = *p++;
                if (cp >= 0xC0 && cp < 0xE0 && (*p & 0xC0) == 0x80)
                    cp = ((cp & 0x1F) << 6) | (*p++ & 0x3F);
                else if (cp >= 0x80)
                    while ((*p & 0xC0) == 0x80)
                        ++p;
                if (cp < 0x100)
                    s->push({SurfaceEventE::CHAR, cp, 0});
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if ((s = find_surface(e.motion.windowID)))
                s->push({SurfaceEventE::MOUSE_MOVE, e.motion.x, e.motion.y});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if ((s = find_surface(e.button.windowID)) &&
                (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT))
                s->push({e.type == SDL_MOUSEBUTTONDOWN ? SurfaceEventE::BUTTON_DOWN : SurfaceEventE::BUTTON_UP,
                         e.button.button, 0});
            break;
        default:
            break;
        }
    }
}

// ---- surface ----

bool SDLSurfaceC::open(const SurfaceParamsC& params)
{
    close();
    SDLBackendC& b = s_rBackend;
    if (!b.initialize(nullptr))
        return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);

    const Uint32 flags = SDL_WINDOW_OPENGL | (params.m_bPopup ? SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN
                                                              : SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    const int pos = params.m_bPopup ? 0 : SDL_WINDOWPOS_CENTERED;
    m_pWindow = SDL_CreateWindow(params.m_sTitle.c_str(), pos, pos, params.m_i32Width, params.m_i32Height, flags);
    if (!m_pWindow) {
        zx::debug_output(std::string("set pixel format failed. (SDL_CreateWindow: ") + SDL_GetError() + ")\n");
        return false;
    }
    m_ui32WindowId = SDL_GetWindowID(m_pWindow);

    if (!b.m_rMainGLRC) {
        b.m_rMainGLRC = SDL_GL_CreateContext(m_pWindow);
        if (!b.m_rMainGLRC) {
            zx::debug_output(std::string("m_rMainGLRC SDL_GL_CreateContext failed. (") + SDL_GetError() + ")\n");
            SDL_DestroyWindow(m_pWindow);
            m_pWindow = nullptr;
            return false;
        }
    }
    // The new context shares with whatever context is current while it is made.
    SDL_GL_MakeCurrent(m_pWindow, b.m_rMainGLRC);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    m_pContext = SDL_GL_CreateContext(m_pWindow);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!m_pContext) {
        zx::debug_output(std::string("SDL_GL_CreateContext failed. (") + SDL_GetError() + ")\n");
        SDL_GL_MakeCurrent(m_pWindow, nullptr);
        if (b.m_i32ShareCount <= 0) {
            SDL_GL_DeleteContext(b.m_rMainGLRC);
            b.m_rMainGLRC = nullptr;
        }
        SDL_DestroyWindow(m_pWindow);
        m_pWindow = nullptr;
        return false;
    }
    ++b.m_i32ShareCount;
    b.m_rSurfaces.push_back(this);
    if (SDL_GL_MakeCurrent(m_pWindow, m_pContext) != 0) {
        zx::debug_output(std::string("SDL_GL_MakeCurrent failed (") + SDL_GetError() + ")\n");
        close();
        return false;
    }
    // Frames take their time from the music; waiting for the refresh only
    // keeps a swap from tearing the picture.
    const bool wanted = vsync_wanted_by_environment();
    const int32_t interval =
        apply_swap_sync(wanted, [](int32_t i) { return SDL_GL_SetSwapInterval(i) == 0; });
    zx::debug_printf("Swap interval %d (vsync %s)\n", interval,
                     wanted ? (interval != 0 ? "on" : "refused by the driver") : "off by ZORBANEX_VSYNC");
    zx::debug_output("Device Create\n");
    return true;
}

void SDLSurfaceC::close()
{
    if (!m_pWindow)
        return;
    SDLBackendC& b = s_rBackend;
    leave_fullscreen();
    if (m_pContext) {
        SDL_GL_MakeCurrent(m_pWindow, nullptr);
        SDL_GL_DeleteContext(m_pContext);
        m_pContext = nullptr;
        --b.m_i32ShareCount;
        if (b.m_i32ShareCount <= 0) {
            b.m_i32ShareCount = 0;
            SDL_GL_DeleteContext(b.m_rMainGLRC);
            b.m_rMainGLRC = nullptr;
        }
    }
    std::erase(b.m_rSurfaces, this);
    SDL_DestroyWindow(m_pWindow);
    m_pWindow = nullptr;
    m_ui32WindowId = 0;
    m_rEvents.clear();
    zx::debug_output("Device Destroy\n");
}

bool SDLSurfaceC::make_current()
{
    if (!m_pContext)
        return false;
    if (SDL_GL_GetCurrentContext() == m_pContext && SDL_GL_GetCurrentWindow() == m_pWindow)
        return true;
    return SDL_GL_MakeCurrent(m_pWindow, m_pContext) == 0;
}

void* SDLSurfaceC::create_shared_context()
{
    if (!m_pContext)
        return nullptr;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    // The new context shares with whatever context is current while it is made.
    if (SDL_GL_MakeCurrent(m_pWindow, m_pContext) != 0)
        return nullptr;
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext context = SDL_GL_CreateContext(m_pWindow);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (!context)
        zx::debug_output(std::string("buffer SDL_GL_CreateContext failed. (") + SDL_GetError() + ")\n");
    if (previous && previousWindow)
        SDL_GL_MakeCurrent(previousWindow, previous);
    else
        SDL_GL_MakeCurrent(m_pWindow, m_pContext);
    return context;
}

bool SDLSurfaceC::make_context_current(void* context)
{
    if (!context)
        return make_current();
    if (!m_pWindow)
        return false;
    if (SDL_GL_GetCurrentContext() == context && SDL_GL_GetCurrentWindow() == m_pWindow)
        return true;
    return SDL_GL_MakeCurrent(m_pWindow, static_cast<SDL_GLContext>(context)) == 0;
}

void SDLSurfaceC::delete_shared_context(void* context)
{
    if (!context)
        return;
    if (SDL_GL_GetCurrentContext() == context && !make_current())
        SDL_GL_MakeCurrent(m_pWindow, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

void SDLSurfaceC::get_drawable_size(int32_t* width, int32_t* height)
{
    int w = 0;
    int h = 0;
    if (m_pWindow)
        SDL_GL_GetDrawableSize(m_pWindow, &w, &h);
    *width = w;
    *height = h;
}

bool SDLSurfaceC::poll_event(SurfaceEventC* event)
{
    if (!m_pWindow)
        return false;
    s_rBackend.pump_events();
    if (m_rEvents.empty())
        return false;
    *event = m_rEvents.front();
    m_rEvents.pop_front();
    return true;
}

bool SDLSurfaceC::simulate_event(const SurfaceEventC& event)
{
    if (!m_pWindow)
        return false;
    SDL_Event e;
    SDL_zero(e);
    switch (event.m_eType) {
    case SurfaceEventE::RESIZE:
        SDL_SetWindowSize(m_pWindow, event.m_i32A, event.m_i32B);
        return true;
    case SurfaceEventE::CLOSE:
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        e.window.windowID = m_ui32WindowId;
        break;
    case SurfaceEventE::KEY_DOWN:
    case SurfaceEventE::KEY_UP:
        e.type = event.m_eType == SurfaceEventE::KEY_DOWN ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = m_ui32WindowId;
        e.key.state = event.m_eType == SurfaceEventE::KEY_DOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = platform_key(event.m_i32A);
        e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
        e.key.keysym.mod = static_cast<Uint16>(((event.m_i32B & SURFACE_MOD_SHIFT) ? KMOD_LSHIFT : 0) |
                                               ((event.m_i32B & SURFACE_MOD_CTRL) ? KMOD_LCTRL : 0));
        break;
    case SurfaceEventE::CHAR:
        e.type = SDL_TEXTINPUT;
        e.text.windowID = m_ui32WindowId;
        e.text.text[0] = static_cast<char>(event.m_i32A & 0x7F);
        break;
    case SurfaceEventE::MOUSE_MOVE:
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = m_ui32WindowId;
        e.motion.x = event.m_i32A;
        e.motion.y = event.m_i32B;
        break;
    case SurfaceEventE::BUTTON_DOWN:
    case SurfaceEventE::BUTTON_UP:
        e.type = event.m_eType == SurfaceEventE::BUTTON_DOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = m_ui32WindowId;
        e.button.button = static_cast<Uint8>(event.m_i32A);
        break;
    }
    return SDL_PushEvent(&e) == 1;
}

bool SDLSurfaceC::enter_fullscreen(const DisplayModeC& mode)
{
    if (!m_pWindow)
        return false;
    // The display's own record of the mode (with its pixel format) is what SDL needs.
    const int display = SDL_GetWindowDisplayIndex(m_pWindow) < 0 ? 0 : SDL_GetWindowDisplayIndex(m_pWindow);
    const int count = SDL_GetNumDisplayModes(display);
    SDL_DisplayMode chosen;
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(display, i, &m) == 0 && m.w == mode.m_i32Width && m.h == mode.m_i32Height &&
            bits_per_pixel(m.format) == mode.m_i32BitsPerPixel &&
            (mode.m_i32RefreshRate == 0 || m.refresh_rate == mode.m_i32RefreshRate)) {
            chosen = m;
            found = true;
        }
    }
    if (!found || SDL_SetWindowDisplayMode(m_pWindow, &chosen) != 0)
        return false;
    install_restore_handlers();
    // Without a window manager (Xvfb, kiosks) nothing resizes the window to
    // the mode, while SDL reports the mode's size as the drawable's: the
    // window covers the display itself first.
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display, &bounds) != 0)
        bounds = {0, 0, 0, 0};
    SDL_SetWindowPosition(m_pWindow, bounds.x, bounds.y);
    SDL_SetWindowSize(m_pWindow, mode.m_i32Width, mode.m_i32Height);
    if (SDL_SetWindowFullscreen(m_pWindow, SDL_WINDOW_FULLSCREEN) != 0) {
        zx::debug_output(std::string("SDL_SetWindowFullscreen failed (") + SDL_GetError() + ")\n");
        return false;
    }
    m_bFullscreen = true;
    return true;
}

void SDLSurfaceC::leave_fullscreen()
{
    if (!m_bFullscreen || !m_pWindow)
        return;
    SDL_SetWindowFullscreen(m_pWindow, 0);
    m_bFullscreen = false;
}

SurfaceRectC SDLSurfaceC::get_window_rect()
{
    SurfaceRectC r;
    if (m_pWindow) {
        SDL_GetWindowPosition(m_pWindow, &r.m_i32X, &r.m_i32Y);
        SDL_GetWindowSize(m_pWindow, &r.m_i32Width, &r.m_i32Height);
    }
    return r;
}

void SDLSurfaceC::set_window_rect(const SurfaceRectC& rect)
{
    if (!m_pWindow || !is_surface_size_allowed(rect.m_i32Width, rect.m_i32Height))
        return;
    SDL_SetWindowPosition(m_pWindow, rect.m_i32X, rect.m_i32Y);
    SDL_SetWindowSize(m_pWindow, rect.m_i32Width, rect.m_i32Height);
}

void SDLSurfaceC::show()
{
    if (!m_pWindow)
        return;
    SDL_ShowWindow(m_pWindow);
    SDL_RaiseWindow(m_pWindow);
}

} // namespace

GLSurfaceBackendC* get_sdl_backend()
{
    return &s_rBackend;
}
