// The viewer's overlay: see overlay.h.
#include "viewer/overlay.h"

#include "device/draw_helper_base.h"
#include "device/graphics_device_base.h"
#include "device/viewport_base.h"

namespace zx::viewer {

namespace {
// Latin-1 console fonts shipped with the kbd and console-setup packages.
const char* const FONT_FILES[] = {
    "/usr/share/consolefonts/Lat15-Fixed16.psf.gz",
    "/usr/share/consolefonts/Lat15-Terminus16.psf.gz",
    "/usr/share/consolefonts/default8x16.psf.gz",
    "/usr/share/kbd/consolefonts/default8x16.psfu.gz",
};
} // namespace

// Tries the fonts in list order and stops at the first that loads. `*why` is written only on
// failure, and must not be null then. Until this succeeds, prepare does nothing and draw shows
// nothing.
bool OverlayC::load_font(std::string* why)
{
    std::string tried;
    for (const char* file : FONT_FILES) {
        const FontStatusE status = m_rFont.load_file(file);
        if (status == FontStatusE::OK)
            return true;
        // Each file is listed with its own reason, so the final message explains every failed
        // attempt.
        tried += std::string(tried.empty() ? "" : ", ") + file + " (" + font_status_text(status) + ")";
    }
    *why = "no console font for the overlay: tried " + tried;
    return false;
}

void OverlayC::prepare(GraphicsDeviceBaseC* device)
{
    auto* helper = device ? static_cast<DrawHelperBaseC*>(device->get_interface(FAMILY_GUI_DRAW)) : nullptr;
    // Returning early for a helper already prepared makes this cheap enough for draw to call on
    // each frame. A different helper is given the font again.
    if (!helper || !m_rFont.is_loaded() || helper == m_pPrepared)
        return;
    helper->use_font(&m_rFont);
    m_pPrepared = helper;
}

void OverlayC::draw(GraphicsDeviceBaseC* device, const std::vector<std::string>& lines,
                    const std::vector<std::string>& errorLines)
{
    prepare(device);
    auto* helper = device ? static_cast<DrawHelperBaseC*>(device->get_interface(FAMILY_GUI_DRAW)) : nullptr;
    auto* view = device ? static_cast<ViewportBaseC*>(device->get_interface(FAMILY_VIEWPORT)) : nullptr;
    // After prepare, a helper that still differs from m_pPrepared means that no font is loaded.
    if (!helper || !view || helper != m_pPrepared)
        return;
    const Box2C box = *view->get_viewport();
    const float lineHeight = static_cast<float>(m_rFont.get_height() + 2);
    const ColorC shadow{0.0f, 0.0f, 0.0f, 1.0f};
    const ColorC white{1.0f, 1.0f, 1.0f, 1.0f};
    const ColorC red{1.0f, 0.35f, 0.35f, 1.0f};
    // From here on nothing returns early, so the push and the begin are each matched at the end.
    device->push_state();
    helper->begin_gui_draw();
    // y grows upwards, so the first line sits below the top edge and later ones subtract. With the
    // top at 600 and a font 16 high, lines start at 576, 558 and so on.
    float y = box.m_rSecond.y - 6.0f - lineHeight;
    const auto put = [&](const std::string& text, const ColorC& colour) {
        const Vec2C back(box.m_rFirst.x + 9.0f, y - 1.0f);
        const Vec2C front(box.m_rFirst.x + 8.0f, y);
        // The shadow goes first, one unit right and down, so that the coloured text lies over it.
        helper->set_color(&shadow);
        helper->draw_text(&back, text.c_str());
        helper->set_color(&colour);
        helper->draw_text(&front, text.c_str());
        y -= lineHeight;
    };
    for (const std::string& line : lines)
        put(line, white);
    // y carries on from the lines above, so the errors follow directly beneath them.
    for (const std::string& line : errorLines)
        put(line, red);
    helper->end_gui_draw();
    device->pop_state();
}

} // namespace zx::viewer
