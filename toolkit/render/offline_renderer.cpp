// Headless frames of a document, drawn as playback draws them: see
// offline_renderer.h.
#include "toolkit/render/offline_renderer.h"

#include "document/scene.h"
#include "gldevice/gl_device.h"
#include "player/player.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

OfflineRendererC::OfflineRendererC(PlayerC& player) : m_rPlayer(player) {}

OfflineRendererC::~OfflineRendererC() { finish(); }

void OfflineRendererC::start(int32_t width, int32_t height)
{
    finish();
    if (!m_rPlayer.begin_run())
        throw ToolErrorC("no document to draw");
    m_bStarted = true;
    // Only the surface made here is headless; the choice is given back at once.
    const GLSurfaceKindE previous = GLDeviceC::get_surface_kind();
    GLDeviceC::set_surface_kind(GLSurfaceKindE::HEADLESS);
    const bool opened = m_rPlayer.init_devices(width, height, false);
    GLDeviceC::set_surface_kind(previous);
    if (!opened)
        throw ToolErrorC("the document's graphics device could not start");
    m_pDevice = dynamic_cast<GLDeviceC*>(m_rPlayer.get_graphics_device());
    if (!m_pDevice)
        throw ToolErrorC("the document has no OpenGL device driver to draw with");
    m_rPlayer.notify_start();
    std::vector<uint8_t> probe;
    // The surface's real size, which the frames read back have.
    m_pDevice->activate();
    if (!m_pDevice->read_frame(&probe, &m_i32Width, &m_i32Height, false))
        throw ToolErrorC("the document's graphics device has no surface");
}

void OfflineRendererC::draw(int32_t ticks) { m_rPlayer.draw_frame(m_pDevice, ticks); }

void OfflineRendererC::read(std::vector<uint8_t>* rgba)
{
    int32_t w = 0;
    int32_t h = 0;
    if (!m_pDevice->read_frame(rgba, &w, &h, false) || w != m_i32Width || h != m_i32Height)
        throw ToolErrorC("cannot read the frame back");
}

void OfflineRendererC::finish()
{
    if (!m_bStarted)
        return;
    m_bStarted = false;
    m_pDevice = nullptr;
    m_rPlayer.end_run();
}

} // namespace zx::tools
