// The pieces of a playback: devices initialised, effects and importables
// told that drawing starts, frames drawn, everything torn down in order; and
// `run`, the player's one playback, a loop around the playback core's step
// (playback.h) until the scene's length or the quit message. Main thread
// only; the loop is also the window's message pump.
#include "player/player.h"

#include "device/graphics_device_base.h"
#include "device/viewport_base.h"
#include "document/device_set.h"
#include "document/file_handle.h"
#include "document/import_list.h"
#include "document/importable.h"
#include "document/scene.h"
#include "foundation/frame_time.h"
#include "foundation/message_sink.h"
#include "player/playback.h"

#include <utility>

bool PlayerC::begin_run()
{
    if (!m_pScene || !m_pFileList || !m_pDeviceSet)
        return false;
    delete m_pFrameTime;
    m_pFrameTime = new FrameTimeC(m_pScene->get_beats_per_min(), m_pScene->get_tick_rate_factor(),
                                  m_pScene->get_label_factor());
    m_rDeviceNotify.set_scene(m_pScene);
    m_rDeviceNotify.set_file_list(m_pFileList);
    m_rDeviceNotify.set_device_set(m_pDeviceSet);
    return true;
}

bool PlayerC::init_devices(int32_t width, int32_t height, bool fullScreen)
{
    const int32_t w = width > 0 ? width : m_pScene->get_width();
    const int32_t h = height > 0 ? height : m_pScene->get_height();
    // Bits per pixel 0: the device takes the desktop's depth itself, which
    // keeps the engine free of display queries.
    const int32_t bpp = 0;
    for (int32_t i = 0; i < m_pDeviceSet->get_device_count(); ++i) {
        DeviceBaseC* d = m_pDeviceSet->get_device(i);
        if (!d || d->get_super_class_id() != FamilyIdentC(FAMILY_GRAPHICS_DEVICE))
            continue;
        auto* g = static_cast<GraphicsDeviceBaseC*>(d);
        if (auto* view = static_cast<ViewportBaseC*>(g->get_interface(FAMILY_VIEWPORT))) {
            const Box2C box(Vec2C(0, 0), Vec2C(static_cast<float>(m_pScene->get_width()),
                                                static_cast<float>(m_pScene->get_height())));
            view->set_viewport(box);
            view->set_layout(box);
        }
        if (fullScreen) {
            if (m_i32FullScreenWidth == 0 || m_i32FullScreenHeight == 0) {
                m_i32FullScreenWidth = w;
                m_i32FullScreenHeight = h;
            }
            if (!g->init_device(m_pInstance, nullptr, 123, DEVICE_MODE_FULLSCREEN, m_i32FullScreenWidth,
                                m_i32FullScreenHeight, bpp, &m_rDeviceNotify)) {
                zx::show_message("Error", "Could not initialise graphics device (init fullscreen).",
                                 zx::MessageIconE::NONE);
                return false;
            }
        } else if (!g->init_device(m_pInstance, nullptr, 123, DEVICE_MODE_WINDOW, w, h, bpp,
                                   &m_rDeviceNotify)) {
            zx::show_message("Error", "Could not initialise graphics device (init windowed).",
                             zx::MessageIconE::NONE);
            return false;
        }
    }
    return true;
}

void PlayerC::notify_start()
{
    FrameTimeC frameTime(m_pScene->get_beats_per_min(), m_pScene->get_tick_rate_factor(),
                         m_pScene->get_label_factor());
    m_pScene->initialize(NOTIFY_START, m_pDeviceSet, &frameTime);
    for (int32_t i = 0; i < m_pFileList->get_file_count(); ++i) {
        FileHandleC* h = m_pFileList->get_file(i);
        if (ImportableC* imp = h ? h->get_importable() : nullptr)
            imp->initialize(NOTIFY_START, m_pDeviceSet, &frameTime);
    }
}

GraphicsDeviceBaseC* PlayerC::get_graphics_device()
{
    if (!m_pDeviceSet)
        return nullptr;
    return static_cast<GraphicsDeviceBaseC*>(m_pDeviceSet->query_interface_by_kind(FAMILY_GRAPHICS_DEVICE));
}

void PlayerC::compose_frame(GraphicsDeviceBaseC* g, int32_t ticks, const AfterLayersF& afterLayers)
{
    m_pFrameTime->set_frame_tag(1);
    g->activate();
    g->begin_draw();
    // 15: every bit set, so a device clears every buffer it has.
    g->clear(15, m_pScene->get_layout_color(), 1.0f, 0);
    g->push_state();
    m_pScene->draw_layers(ticks, m_pDeviceSet, m_pFrameTime);
    g->pop_state();
    if (afterLayers)
        afterLayers(g);
    g->end_draw();
}

void PlayerC::draw_frame(GraphicsDeviceBaseC* g, int32_t ticks, const AfterLayersF& afterLayers)
{
    compose_frame(g, ticks, afterLayers);
    g->flip();
}

void PlayerC::swap_devices(PlayerC& other)
{
    std::swap(m_pDeviceSet, other.m_pDeviceSet);
    m_rDeviceNotify.set_device_set(m_pDeviceSet);
    other.m_rDeviceNotify.set_device_set(other.m_pDeviceSet);
}

void PlayerC::end_run()
{
    release_block(m_pScene);
    release_block(m_pFileList);
    // Deleting the set releases its devices: windows close and a changed
    // display mode is restored.
    delete m_pDeviceSet;
    m_pDeviceSet = nullptr;
    delete m_pFrameTime;
    m_pFrameTime = nullptr;
    m_rDeviceNotify.set_scene(nullptr);
    m_rDeviceNotify.set_file_list(nullptr);
    m_rDeviceNotify.set_device_set(nullptr);
}

int32_t PlayerC::run()
{
    PlaybackC playback(*this);
    PlaybackSetupC setup;
    setup.m_bFullScreen = m_bFullScreen;
    if (playback.init(setup) != PlaybackInitE::STARTED)
        return -1;
    playback.prepare();
    playback.start(0);
    while (playback.step() != PlaybackStepE::END) {
    }
    playback.end();
    return 0;
}
