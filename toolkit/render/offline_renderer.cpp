// Headless frames of a document, drawn as playback draws them: see
// offline_renderer.h.
#include "toolkit/render/offline_renderer.h"

#include "document/scene.h"
#include "gldevice/gl_device.h"
#include "player/playback.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

OfflineRendererC::OfflineRendererC(PlayerC& player) : m_rPlayer(player) {}

OfflineRendererC::~OfflineRendererC() { finish(); }

// Any earlier run is ended first. A throw below leaves the new playback in m_pPlayback, where
// finish() or the destructor ends it.
void OfflineRendererC::start(int32_t width, int32_t height)
{
    finish();
    m_pPlayback = std::make_unique<PlaybackC>(m_rPlayer);
    PlaybackSetupC setup;
    setup.m_i32Width = width;
    setup.m_i32Height = height;
    setup.m_bMusic = false;
    // Only the surface made here is headless; the choice is given back at once.
    const GLSurfaceKindE previous = GLDeviceC::get_surface_kind();
    GLDeviceC::set_surface_kind(GLSurfaceKindE::HEADLESS);
    const PlaybackInitE started = m_pPlayback->init(setup);
    GLDeviceC::set_surface_kind(previous);
    switch (started) {
    case PlaybackInitE::STARTED: break;
    case PlaybackInitE::NO_DOCUMENT: throw ToolErrorC("no document to draw");
    case PlaybackInitE::DEVICE_FAILED: throw ToolErrorC("the document's graphics device could not start");
    case PlaybackInitE::NO_GRAPHICS_DEVICE: throw ToolErrorC("the document has no OpenGL device driver to draw with");
    }
    // Borrowed from the playback, which is why finish() clears it first. The cast gives null for
    // another kind of graphics device.
    m_pDevice = dynamic_cast<GLDeviceC*>(m_pPlayback->graphics());
    if (!m_pDevice)
        throw ToolErrorC("the document has no OpenGL device driver to draw with");
    // The pixels are thrown away; only the size is wanted, which a request of 0 x 0 does not tell.
    std::vector<uint8_t> probe;
    // The surface's real size, which the frames read back have.
    m_pDevice->activate();
    if (!m_pDevice->read_frame(&probe, &m_i32Width, &m_i32Height, false))
        throw ToolErrorC("the document's graphics device has no surface");
}

// Needs a start() that succeeded, as read() does: before it, and after finish(), both pointers are
// null.
void OfflineRendererC::draw(int32_t ticks) { m_pPlayback->draw_frame(ticks); }

void OfflineRendererC::read(std::vector<uint8_t>* rgba)
{
    // A frame of another size is an error, so that width() and height() hold for every frame
    // handed out.
    int32_t w = 0;
    int32_t h = 0;
    if (!m_pDevice->read_frame(rgba, &w, &h, false) || w != m_i32Width || h != m_i32Height)
        throw ToolErrorC("cannot read the frame back");
}

// May be called repeatedly; without a playback it does nothing more.
void OfflineRendererC::finish()
{
    m_pDevice = nullptr;
    if (m_pPlayback)
        m_pPlayback->end();
    m_pPlayback.reset();
}

} // namespace zx::tools
