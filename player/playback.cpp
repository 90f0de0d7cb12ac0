// The playback core: see playback.h.
#include "player/playback.h"

#include "device/device_window.h"
#include "device/graphics_device_base.h"
#include "document/scene.h"
#include "foundation/frame_time.h"
#include "player/device_notify.h"
#include "player/music.h"

// Runs a loaded player from init to end, with hooks that can replace the time drawn and add to the
// picture. A step passes the clock's tick through frame_time and hands the result to draw_frame,
// with after_layers wrapped as a callback. A successful init must come before step, which uses the
// device pointer unchecked. The running flag, set last in init, decides whether swap_player and
// end act at all.
void PlaybackHooksC::on_message(uint32_t, DeviceWindowC*) {}

std::optional<int32_t> PlaybackHooksC::frame_time(int32_t clockTicks, int32_t length)
{
    // With a length of 100, ticks 0 to 99 are drawn and 100 ends the playback.
    if (clockTicks >= length)
        return std::nullopt;
    return clockTicks;
}

void PlaybackHooksC::after_layers(GraphicsDeviceBaseC*, int32_t) {}

PlaybackC::PlaybackC(PlayerC& player, const zx::SoundSymbolLookupF& lookup) : m_pPlayer(&player), m_rMusic(lookup)
{
}

PlaybackC::~PlaybackC() { end(); }

double PlaybackC::scene_ticks_per_second() const
{
    // Read from the current player on each call, so after a swap it gives the new scene's tempo.
    const SceneC* scene = m_pPlayer->get_scene();
    return FrameTimeC::playback_ticks_per_second(scene->get_beats_per_min(), scene->get_tick_rate_factor());
}

PlaybackInitE PlaybackC::init(const PlaybackSetupC& setup)
{
    // Comes before the music and the devices, so this return has nothing to undo.
    if (!m_pPlayer->begin_run())
        return PlaybackInitE::NO_DOCUMENT;
    m_bMusic = setup.m_bMusic;
    // Without music the timer drives the playback, so the result is ignored.
    if (m_bMusic)
        zx::open_music(m_pPlayer->get_music_data(), m_pPlayer->get_music_size(),
                       m_pPlayer->get_music_file_name().c_str());
    // On failure the music and the sound library close, in that order: the
    // library's audio thread must not outlive them into the program's exit.
    PlaybackInitE result = PlaybackInitE::STARTED;
    if (!m_pPlayer->init_devices(setup.m_i32Width, setup.m_i32Height, setup.m_bFullScreen)) {
        result = PlaybackInitE::DEVICE_FAILED;
    } else {
        m_pPlayer->notify_start();
        m_pDevice = m_pPlayer->get_graphics_device();
        if (!m_pDevice)
            result = PlaybackInitE::NO_GRAPHICS_DEVICE;
    }
    // The running flag is still false here, so end() would do nothing; the music has to be closed
    // on this path.
    if (result != PlaybackInitE::STARTED) {
        if (m_bMusic)
            zx::close_music();
        m_bMusic = false;
        return result;
    }
    m_pDeviceNotify = m_pPlayer->get_device_notify();
    m_bRunning = true;
    return result;
}

void PlaybackC::prepare() { m_pPlayer->prepare_frames(m_pDevice); }

void PlaybackC::start(int32_t ticks)
{
    // Each start builds a new clock, dropping the state of an earlier one.
    m_oClock.emplace(m_rMusic, scene_ticks_per_second());
    m_oClock->start(ticks);
}

PlaybackStepE PlaybackC::step(PlaybackHooksC* hooks)
{
    PlaybackHooksC none;
    if (!hooks)
        hooks = &none;
    DeviceWindowC* window = m_pDevice->get_window();
    uint32_t message = 0;
    // One message is taken per call and no frame is drawn with it, so waiting messages are worked
    // off before the next frame.
    if (window && window->peek_message(&message)) {
        hooks->on_message(message, window);
        return message == WM_DEVICE_QUIT ? PlaybackStepE::END : PlaybackStepE::MESSAGE;
    }
    // Started at the first frame unless the caller did so before, so time spent in init and
    // prepare does not count as playback.
    if (!m_oClock)
        start(0);
    const std::optional<int32_t> t = hooks->frame_time(m_oClock->now(), m_pPlayer->get_scene()->get_length());
    if (!t)
        return PlaybackStepE::END;
    // The overlay gets the tick chosen by the hook, the same one the layers are drawn at, which
    // may differ from the clock's.
    draw_frame(*t, [hooks, t](GraphicsDeviceBaseC* g) { hooks->after_layers(g, *t); });
    return PlaybackStepE::FRAME;
}

void PlaybackC::draw_frame(int32_t ticks, const AfterLayersF& afterLayers)
{
    m_pPlayer->draw_frame(m_pDevice, ticks, afterLayers);
}

bool PlaybackC::swap_player(PlayerC& loaded)
{
    // begin_run is tested last, so a refusal by the first two tests leaves the loaded player
    // untouched.
    if (!m_bRunning || &loaded == m_pPlayer || !loaded.begin_run())
        return false;
    // Must precede end_run, which would otherwise release the devices still running.
    loaded.swap_devices(*m_pPlayer);
    // The document leaves while the registry that made it is still there,
    // and takes the new document's unopened devices with it.
    m_pPlayer->end_run();
    m_pPlayer = &loaded;
    // The devices keep the notifier they were given at init, so that object is pointed at the new
    // document instead of being replaced, and before notify_start runs.
    m_pDeviceNotify->set_scene(loaded.get_scene());
    m_pDeviceNotify->set_file_list(loaded.get_file_list());
    m_pDeviceNotify->set_device_set(loaded.get_device_set());
    loaded.notify_start();
    m_pDevice = loaded.get_graphics_device();
    // Without a clock nothing is lost: start reads the tempo from the new player.
    if (m_oClock)
        m_oClock->set_ticks_per_second(scene_ticks_per_second());
    return true;
}

void PlaybackC::end()
{
    if (!m_bRunning)
        return;
    // Cleared first, so a second call, such as the destructor's after an explicit end, returns at
    // once.
    m_bRunning = false;
    if (m_bMusic)
        zx::stop_music();
    m_pPlayer->end_run();
    if (m_bMusic)
        zx::close_music();
    m_bMusic = false;
    m_pDevice = nullptr;
    m_pDeviceNotify = nullptr;
}
