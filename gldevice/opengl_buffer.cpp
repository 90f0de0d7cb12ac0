/*
 * Keeps an off-screen picture in a rendering context of its own and hands it out as a texture or
 * as pixels read back. `init` gets a context from the device's surface, builds the framebuffer
 * there and then lets the device make its drawing context current again. A frame runs through
 * `begin_draw`, the caller's drawing and `flush`; `bind_texture` then works in the context that
 * shows the picture. A framebuffer name of zero means there is no buffer, and `begin_draw`,
 * `flush` and `read_pixels` return at once. `release_buffer` deletes the OpenGL objects through
 * the surface, while `detach_device` only forgets them.
 */
#include "gldevice/opengl_buffer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <string>

#include "foundation/chunk_status.h"
#include "foundation/debug_sink.h"
#include "gldevice/gl_device.h"
#include "gldevice/gl_framebuffer_api.h"
#include "gldevice/gl_surface.h"
#include "gldevice/gl_viewport.h"

namespace {

// Pending OpenGL errors go to the debug sink only.
void report_gl_error(const char* text)
{
    // Each glGetError call takes one recorded error, so a second pending one is left for the next
    // caller.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        const char* name = reinterpret_cast<const char*>(gluErrorString(error));
        // gluErrorString gives null for a code it does not know, and a null pointer must not be
        // appended to a std::string.
        zx::debug_output(std::string(text) + " " + (name ? name : "unknown error") + "\n");
    }
}

struct PixelFormatC {
    GLenum m_eFormat;
    GLenum m_eType;
};

// Translates a pixel code into the format and type pair that glReadPixels takes. For an unknown
// code `out` is left unwritten, so the result has to be tested before the pair is used.
bool pixel_format(int32_t code, PixelFormatC* out)
{
    switch (code) {
    case PIXELS_RGB: *out = {GL_RGB, GL_UNSIGNED_BYTE}; return true;
    case PIXELS_RGBA: *out = {GL_RGBA, GL_UNSIGNED_BYTE}; return true;
    case PIXELS_ALPHA: *out = {GL_ALPHA, GL_UNSIGNED_BYTE}; return true;
    // Depth is read as four-byte floats, the other formats as bytes: a 10 x 10 buffer needs 400
    // bytes for depth but 300 for RGB.
    case PIXELS_DEPTH: *out = {GL_DEPTH_COMPONENT, GL_FLOAT}; return true;
    case PIXELS_STENCIL: *out = {GL_STENCIL_INDEX, GL_UNSIGNED_BYTE}; return true;
    default: return false;
    }
}

} // namespace

OpenGLBufferC::OpenGLBufferC()
{
    m_pView = new GLViewportC();
    set_state(1);
}

// Delegating first means the viewport exists before the device learns of the buffer.
OpenGLBufferC::OpenGLBufferC(GLDeviceC* device) : OpenGLBufferC()
{
    m_pDevice = device;
    if (m_pDevice)
        m_pDevice->register_buffer(this);
}

// The OpenGL objects go first, while `m_pDevice` still leads to the surface that can delete them.
// After `detach_device` the pointer is null and only the viewport is left to give back.
OpenGLBufferC::~OpenGLBufferC()
{
    release_buffer();
    if (m_pDevice)
        m_pDevice->unregister_buffer(this);
    release_block(m_pView);
}

OpenGLBufferC* OpenGLBufferC::create()
{
    return new OpenGLBufferC();
}

// The pointer handed out is the buffer's own viewport, and no reference is added here.
DeviceBaseC* OpenGLBufferC::get_interface(const FamilyIdentC& family)
{
    return family == FamilyIdentC(FAMILY_VIEWPORT) ? m_pView : nullptr;
}

// Neither `save` nor `load` touches the stream, so size, mode and picture are not kept.
int32_t OpenGLBufferC::save(ChunkWriterC*)
{
    return CHUNK_OK;
}

int32_t OpenGLBufferC::load(ChunkReaderC*)
{
    return CHUNK_OK;
}

void OpenGLBufferC::set_device(GraphicsDeviceBaseC* device)
{
    // The class id is tested before the cast. Null or another kind of device becomes null here,
    // which detaches the buffer from its present device.
    GLDeviceC* gl = device && device->get_class_id() == CLASSID_OPENGL_DEVICE ? dynamic_cast<GLDeviceC*>(device)
                                                                             : nullptr;
    // Setting the same device again keeps the framebuffer and its picture.
    if (gl == m_pDevice)
        return;
    // This has to run before `m_pDevice` changes: the context must be deleted through the surface
    // it came from.
    release_buffer();
    if (m_pDevice)
        m_pDevice->unregister_buffer(this);
    m_pDevice = gl;
    if (m_pDevice)
        m_pDevice->register_buffer(this);
}

// On success the buffer's context stays current, and switching back is up to the caller. A missing
// context is refused here because the headless surfaces take null to mean their own context.
bool OpenGLBufferC::make_current()
{
    GLSurfaceC* surface = m_pDevice ? m_pDevice->get_surface() : nullptr;
    return m_pContext && surface && surface->make_context_current(m_pContext);
}

// With nothing held this only zeroes the names and sets the state, so it can be called repeatedly.
// When the device has no surface any more, the names are dropped without OpenGL calls.
void OpenGLBufferC::release_buffer()
{
    GLSurfaceC* surface = m_pDevice ? m_pDevice->get_surface() : nullptr;
    if (m_pContext && surface) {
        // Framebuffer objects belong to the context that made them.
        const GLFramebufferApiC& api = get_framebuffer_api();
        // Each context numbers its framebuffers separately, so deleting name 1 with the window's
        // context current could hit the window's framebuffer instead.
        if (api.is_loaded() && surface->make_context_current(m_pContext)) {
            if (m_uiFramebuffer)
                api.delete_framebuffers(1, &m_uiFramebuffer);
            if (m_uiColorBuffer)
                api.delete_renderbuffers(1, &m_uiColorBuffer);
            if (m_uiDepthStencil)
                api.delete_renderbuffers(1, &m_uiDepthStencil);
            if (m_uiTexture)
                glDeleteTextures(1, &m_uiTexture);
        }
        surface->delete_shared_context(m_pContext);
        m_pContext = nullptr;
        // The context just deleted may have been the current one, so the device has to choose
        // again.
        m_pDevice->make_drawing_context_current();
    }
    m_pContext = nullptr;
    m_uiFramebuffer = m_uiColorBuffer = m_uiDepthStencil = m_uiTexture = 0;
    set_state(1);
}

// Clearing `m_pDevice` also keeps the destructor from calling `unregister_buffer` on a driver that
// no longer exists.
void OpenGLBufferC::detach_device()
{
    m_pContext = nullptr;
    m_uiFramebuffer = m_uiColorBuffer = m_uiDepthStencil = m_uiTexture = 0;
    m_pDevice = nullptr;
    set_state(1);
}

bool OpenGLBufferC::init(int32_t mode, int32_t width, int32_t height)
{
    set_state(1);
    GLSurfaceC* surface = m_pDevice ? m_pDevice->get_surface() : nullptr;
    // A context must be current before the limits can be queried or the framebuffer functions
    // loaded.
    if (!surface || !m_pDevice->make_context_current() || !load_framebuffer_api(surface)) {
        zx::debug_output("OpenGLBufferC::init() no framebuffer objects\n");
        return false;
    }
    const GLFramebufferApiC& api = get_framebuffer_api();
    // The old buffer goes before the new size is checked, so a refused size also costs the
    // previous picture.
    release_buffer();
    // Buffers may be made in the middle of a frame: whatever was being drawn
    // into is current again at the end.
    m_pDevice->make_context_current();
    // The limits start at zero, so a query that fails leaves a limit no positive size can pass.
    GLint viewportLimit[2] = {0, 0};
    GLint renderbufferLimit = 0;
    GLint textureLimit = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportLimit);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferLimit);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureLimit);
    // With a viewport limit of 16384 and a renderbuffer limit of 8192, a buffer of 10000 x 100 is
    // refused in either mode, since the depth-stencil part is always a renderbuffer. The texture
    // limit counts in texture mode only.
    if (!is_surface_size_allowed(width, height) || width > viewportLimit[0] || height > viewportLimit[1] ||
        width > renderbufferLimit || height > renderbufferLimit ||
        (mode == BUFFER_MODE_TEXTURE && (width > textureLimit || height > textureLimit))) {
        zx::debug_printf("OpenGLBufferC::init() a buffer of %d x %d is not possible\n", width, height);
        m_pDevice->make_drawing_context_current();
        return false;
    }
    m_pContext = surface->create_shared_context();
    if (!m_pContext || !surface->make_context_current(m_pContext)) {
        zx::debug_output("OpenGLBufferC::init() no rendering context for the buffer\n");
        // `release_buffer` copes with a null context, so one path serves both failures.
        release_buffer();
        m_pDevice->make_drawing_context_current();
        return false;
    }
    // Older errors are drained so that the check after the setup sees only what the setup caused.
    while (glGetError() != GL_NO_ERROR) {
    }

    api.gen_framebuffers(1, &m_uiFramebuffer);
    api.bind_framebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
    // The colour has no alpha bits: destination alpha counts as one while
    // drawing, and a picture shown from the texture is as opaque as the same
    // frame drawn in place, whatever was blended into it.
    if (mode == BUFFER_MODE_TEXTURE) {
        glGenTextures(1, &m_uiTexture);
        glBindTexture(GL_TEXTURE_2D, m_uiTexture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // The default minifying filter expects mipmaps. Only level 0 is made here, so without this
        // the texture would be incomplete and could not be shown.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        // Unbound so that drawing into the framebuffer never samples the texture it is writing to.
        glBindTexture(GL_TEXTURE_2D, 0);
        api.framebuffer_texture_2d(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_uiTexture, 0);
    } else {
        api.gen_renderbuffers(1, &m_uiColorBuffer);
        api.bind_renderbuffer(GL_RENDERBUFFER, m_uiColorBuffer);
        api.renderbuffer_storage(GL_RENDERBUFFER, GL_RGB8, width, height);
        api.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uiColorBuffer);
    }
    // One packed renderbuffer is attached twice below, once for depth and once for stencil.
    api.gen_renderbuffers(1, &m_uiDepthStencil);
    api.bind_renderbuffer(GL_RENDERBUFFER, m_uiDepthStencil);
    api.renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    api.bind_renderbuffer(GL_RENDERBUFFER, 0);
    api.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uiDepthStencil);
    api.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uiDepthStencil);
    // The framebuffer stays bound in the buffer's context: nothing else is
    // ever drawn there.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);

    // Both results are needed: the status tells whether the attachments fit together, the error
    // whether a call on the way, such as a storage request, failed.
    const GLenum status = api.check_framebuffer_status(GL_FRAMEBUFFER);
    const GLenum error = glGetError();
    if (status != GL_FRAMEBUFFER_COMPLETE || error != GL_NO_ERROR) {
        zx::debug_printf("OpenGLBufferC::init() framebuffer not usable (status 0x%04x, error 0x%04x)\n", status,
                         error);
        release_buffer();
        m_pDevice->make_drawing_context_current();
        return false;
    }
    report_gl_error("OpenGLBufferC::init() [done]");
    m_pDevice->make_drawing_context_current();
    // Viewport size and mode change only on success. `begin_draw` and `read_pixels` take the
    // buffer's size from this viewport.
    m_pView->set_dimension(0, 0, width, height);
    m_iMode = mode;
    set_state(0);
    return true;
}

// Leaves the buffer's context current on return, so the drawing that follows lands in the buffer.
void OpenGLBufferC::begin_draw()
{
    if (!m_uiFramebuffer || !make_current())
        return;
    // The buffer's own texture may still be bound in this context, and reading a texture while
    // drawing into it gives undefined results.
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_1D, 0);
    get_framebuffer_api().bind_framebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
    glViewport(0, 0, m_pView->get_width(), m_pView->get_height());
    m_pView->apply();
}

// glFinish acts on the current context, so the buffer's context is selected first and stays
// current afterwards.
void OpenGLBufferC::flush()
{
    if (!m_uiFramebuffer || !make_current())
        return;
    // The frame was drawn into the texture itself: nothing to copy. Another
    // context sees a shared texture's new content only once the commands
    // that changed it have completed, so the frame is finished, not just
    // flushed.
    glFinish();
}

// Binds in whichever context is current, which works because texture names are shared. Outside
// texture mode `m_uiTexture` is zero and nothing happens.
void OpenGLBufferC::bind_texture(DeviceBaseC* device, uint32_t)
{
    if (!device || device->get_class_id() != CLASSID_OPENGL_DEVICE || !m_uiTexture)
        return;
    // Reporting before the bind keeps an older error from being blamed on it.
    report_gl_error("OpenGLBufferC::bind_texture [has tex ID]");
    glBindTexture(GL_TEXTURE_2D, m_uiTexture);
    report_gl_error("OpenGLBufferC::bind_texture [bind]");
    // The environment mode belongs to the context's texture unit, not to the texture, so the value
    // `init` set in the buffer's context does not reach this one.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void OpenGLBufferC::read_pixels(int32_t format, void* destination)
{
    PixelFormatC f;
    // `make_current` is tested last, so a refused request leaves the current context as it was.
    if (!m_uiFramebuffer || !destination || !pixel_format(format, &f) || !make_current())
        return;
    // The buffer's context reads from nothing but the buffer.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // The pack settings are saved here and put back after the read, so the values below do not
    // outlast the call.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    // Rows follow each other without padding. At the default alignment of 4, an RGB row of 5
    // pixels would take 16 bytes instead of 15 and overrun a destination sized for width x height
    // pixels.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Row 0 is the bottom row in OpenGL, so the picture arrives bottom row first.
    glReadPixels(0, 0, m_pView->get_width(), m_pView->get_height(), f.m_eFormat, f.m_eType, destination);
    glPopClientAttrib();
    m_pDevice->make_drawing_context_current();
}
