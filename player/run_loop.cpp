// The player's one playback: devices initialised, effects and importables
// told that drawing starts, the music (or the timer) started, frames drawn at
// the document time the clock gives until the scene's length or the quit
// message, then everything torn down in order. Main thread only; the run
// loop is also the window's message pump. The pieces are public so that
// offline rendering draws frames exactly as playback does.
#include "player/player.h"

#include "document/device_set.h"
#include "document/file_handle.h"
#include "document/importable.h"
#include "document/import_list.h"
#include "document/scene.h"
#include "foundation/frame_time.h"
#include "foundation/message_sink.h"
#include "device/device_window.h"
#include "device/graphics_device_base.h"
#include "device/viewport_base.h"
#include "player/music.h"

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

void PlayerC::draw_frame(GraphicsDeviceBaseC* g, int32_t ticks)
{
    m_pFrameTime->set_frame_tag(1);
    g->activate();
    g->begin_draw();
    // 15: every bit set, so a device clears every buffer it has.
    g->clear(15, m_pScene->get_layout_color(), 1.0f, 0);
    g->push_state();
    m_pScene->draw_layers(ticks, m_pDeviceSet, m_pFrameTime);
    g->pop_state();
    g->end_draw();
    g->flip();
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
    if (!begin_run())
        return -1;
    // Without music the timer drives the playback, so the result is ignored.
    zx::open_music(m_pMusicData, m_ui32MusicSize, m_sMusicFileName.c_str());
    // Before -1 the music and the sound library close, in that order: the
    // library's audio thread must not outlive them into the program's exit.
    if (!init_devices(0, 0, m_bFullScreen)) {
        zx::close_music();
        return -1;
    }
    notify_start();
    GraphicsDeviceBaseC* g = get_graphics_device();
    if (!g) {
        zx::close_music();
        return -1;
    }
    prepare_frames(g);

    const double tps =
        FrameTimeC::playback_ticks_per_second(m_pScene->get_beats_per_min(), m_pScene->get_tick_rate_factor());
    if (!zx::start_clock()) {
        m_i32TimerStartTicks = 0;
        m_f64TicksPerSecond = tps;
        m_i64TimerBaseMs = zx::read_timer_ms() -
                           static_cast<int64_t>(m_i32TimerStartTicks * 1000.0 / m_f64TicksPerSecond);
    }
    const int32_t length = m_pScene->get_length();
    zx::read_timer_ms();

    DeviceWindowC* window = g->get_window();
    uint32_t lastMessage = 0;
    for (;;) {
        uint32_t message = 0;
        if (window && window->peek_message(&message)) {
            lastMessage = message;
        } else {
            const int64_t ms = zx::get_position_ms(m_i64TimerBaseMs);
            const int32_t t = FrameTimeC::ms_to_ticks(ms, tps);
            if (t >= length)
                break;
            draw_frame(g, t);
        }
        if (lastMessage == WM_DEVICE_QUIT)
            break;
    }

    zx::stop_music();
    end_run();
    zx::close_music();
    return 0;
}
