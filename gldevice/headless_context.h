// Rendering contexts without a window, under the headless surface
// (surface_headless.cpp): the one platform-bound piece of it. One back end
// per platform: headless_context_egl.cpp (EGL on Mesa's surfaceless
// platform) and headless_context_wgl.cpp (WGL on a hidden window).
// Every context is an OpenGL compatibility-profile context that draws only
// into framebuffer objects. Main thread only.
#pragma once
#include <string>

namespace zx::headless_context {

// The platform's name for the back end ("egl", "wgl").
const char* name();
// Once per process; later calls repeat the first answer. On failure `error`
// receives the reason.
bool initialize(std::string* error);
// A new context sharing display lists and textures with `share` (none when
// null); null on failure, after a debug line that starts with `what`.
void* create(void* share, const char* what);
void destroy(void* context);
// Makes `context` current on this thread; null releases the current one.
bool make_current(void* context);
void* current();
void* proc_address(const char* name);

} // namespace zx::headless_context
