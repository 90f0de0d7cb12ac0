/*
 * Fills one file-local table of framebuffer entry points and hands it out read-only. Loading first
 * asks the current context whether it supports framebuffer objects, then fetches the names into a
 * local table, which replaces the shared one only when complete. Readers therefore see either null
 * pointers or a full set, and the bind helper simply does nothing before that.
 */
#include "gldevice/gl_framebuffer_api.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "gldevice/gl_surface.h"

namespace {

GLFramebufferApiC s_rApi;

// Tries the plain name, then the same name with EXT appended: glGenFramebuffers, then
// glGenFramebuffersEXT. When both fail, `out` receives null.
template <class F>
bool fetch(GLSurfaceC* surface, const char* name, F* out)
{
    void* p = surface->get_proc_address(name);
    if (!p)
        p = surface->get_proc_address((std::string(name) + "EXT").c_str());
    *out = reinterpret_cast<F>(p);
    return p != nullptr;
}

// Matches whole space-separated words, because strstr alone would also accept a longer extension
// name that merely begins with the token. A null list yields false.
bool has_token(const char* list, const char* token)
{
    const size_t n = std::strlen(token);
    for (const char* p = list; p && (p = std::strstr(p, token)) != nullptr; p += n) {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[n] == '\0' || p[n] == ' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

} // namespace

bool context_has_framebuffer_objects()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version)
        return false;
    // atoi stops at the first dot, so "4.6.0" gives 4 and passes, while "2.1" gives 2 and falls
    // through to the extensions.
    if (std::atoi(version) >= 3)
        return true;
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return has_token(ext, "GL_ARB_framebuffer_object") ||
           (has_token(ext, "GL_EXT_framebuffer_object") && has_token(ext, "GL_EXT_packed_depth_stencil"));
}

const GLFramebufferApiC& get_framebuffer_api()
{
    return s_rApi;
}

bool load_framebuffer_api(GLSurfaceC* surface)
{
    // Tested before the loaded flag, so a full table still yields false under a context without
    // framebuffer objects.
    if (!surface || !context_has_framebuffer_objects())
        return false;
    if (s_rApi.m_bLoaded)
        return true;
    GLFramebufferApiC api;
    bool ok = fetch(surface, "glGenFramebuffers", &api.gen_framebuffers);
    ok = fetch(surface, "glDeleteFramebuffers", &api.delete_framebuffers) && ok;
    ok = fetch(surface, "glBindFramebuffer", &api.bind_framebuffer) && ok;
    ok = fetch(surface, "glCheckFramebufferStatus", &api.check_framebuffer_status) && ok;
    ok = fetch(surface, "glFramebufferTexture2D", &api.framebuffer_texture_2d) && ok;
    ok = fetch(surface, "glFramebufferRenderbuffer", &api.framebuffer_renderbuffer) && ok;
    ok = fetch(surface, "glGenRenderbuffers", &api.gen_renderbuffers) && ok;
    ok = fetch(surface, "glDeleteRenderbuffers", &api.delete_renderbuffers) && ok;
    ok = fetch(surface, "glBindRenderbuffer", &api.bind_renderbuffer) && ok;
    ok = fetch(surface, "glRenderbufferStorage", &api.renderbuffer_storage) && ok;
    if (!ok)
        return false;
    api.m_bLoaded = true;
    s_rApi = api;
    return true;
}

void bind_framebuffer_if_loaded(GLuint framebuffer)
{
    if (s_rApi.m_bLoaded)
        s_rApi.bind_framebuffer(GL_FRAMEBUFFER, framebuffer);
}
