// Framebuffer-object entry points, fetched at run time through the surface's
// proc-address lookup: the vendor-neutral OpenGL library does not export
// them. One process-wide table, loaded by the first surface or buffer that
// needs it; the pointers are context-independent dispatch stubs. Main thread.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

class GLSurfaceC;

struct GLFramebufferApiC {
    PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebuffer_texture_2d = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage = nullptr;

    bool is_loaded() const { return m_bLoaded; }
    bool m_bLoaded = false;
};

// The table; is_loaded() is false until load_framebuffer_api succeeded.
const GLFramebufferApiC& get_framebuffer_api();

// True when the current context has framebuffer objects (OpenGL 3.0, or the
// ARB extension, or the EXT extension with packed depth-stencil). Needed
// because the dispatch library hands out a stub for any name it is asked.
bool context_has_framebuffer_objects();

// With the surface's context current: checks the context, then fetches every
// entry point through the surface (core names first, then the EXT names);
// true when the context has them and all were found. Looked up again after a
// failure.
bool load_framebuffer_api(GLSurfaceC* surface);

// Binds `framebuffer` for drawing and reading when the table is loaded.
void bind_framebuffer_if_loaded(GLuint framebuffer);
