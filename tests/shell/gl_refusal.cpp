// An OpenGL library that refuses every rendering context: the system's GLX
// with its three context-creating calls answering none. SDL loads it in
// place of libGL when SDL_OPENGL_LIBRARY names it, so windows still open but
// no OpenGL context can be had, as on a machine whose driver is broken.
#include <GL/glx.h>
#include <dlfcn.h>

#include <cstring>

namespace {

GLXContext refuse_attribs(Display*, GLXFBConfig, GLXContext, Bool, const int*) { return nullptr; }

__GLXextFuncPtr system_proc_address(const char* entry, const GLubyte* name)
{
    static void* s_pGlx = dlopen("libGLX.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!s_pGlx)
        return nullptr;
    auto real = reinterpret_cast<__GLXextFuncPtr (*)(const GLubyte*)>(dlsym(s_pGlx, entry));
    return real ? real(name) : nullptr;
}

extern "C" GLXContext glXCreateContext(Display*, XVisualInfo*, GLXContext, Bool);
extern "C" GLXContext glXCreateNewContext(Display*, GLXFBConfig, int, GLXContext, Bool);

__GLXextFuncPtr proc_address(const char* entry, const GLubyte* name)
{
    const char* n = reinterpret_cast<const char*>(name);
    if (std::strcmp(n, "glXCreateContextAttribsARB") == 0)
        return reinterpret_cast<__GLXextFuncPtr>(&refuse_attribs);
    if (std::strcmp(n, "glXCreateContext") == 0)
        return reinterpret_cast<__GLXextFuncPtr>(&glXCreateContext);
    if (std::strcmp(n, "glXCreateNewContext") == 0)
        return reinterpret_cast<__GLXextFuncPtr>(&glXCreateNewContext);
    return system_proc_address(entry, name);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) GLXContext glXCreateContext(Display*, XVisualInfo*, GLXContext, Bool)
{
    return nullptr;
}

__attribute__((visibility("default"))) GLXContext glXCreateNewContext(Display*, GLXFBConfig, int, GLXContext, Bool)
{
    return nullptr;
}

__attribute__((visibility("default"))) __GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name)
{
    return proc_address("glXGetProcAddressARB", name);
}

__attribute__((visibility("default"))) __GLXextFuncPtr glXGetProcAddress(const GLubyte* name)
{
    return proc_address("glXGetProcAddress", name);
}

} // extern "C"
