// The playback core: a loaded document played frame by frame on its
// graphics device. The shipped player (PlayerC::run), the author's viewer
// and offline rendering all draw through it, so a frame is drawn one way.
//
//   init     frame time, music opened (unless offline), devices initialised,
//            NOTIFY_START to effects and importables, the graphics device
//   prepare  frames drawn unseen before the first (frame_preparation.cpp)
//   start    the clock (playback_clock.h) started at a tick
//   step     one pass: a waiting window message taken, or one frame drawn
//            at the clock's time; END at the quit message or the end
//   end      music stopped, document and devices released, music closed
//
// The player's blocking loop is a loop around step; a host that must give
// control back every frame (a browser's main loop) calls step once a turn.
// Offline rendering skips the clock and draws at times of its own
// (draw_frame). A driver's additions (keys, a time of its own, an overlay)
// come in through PlaybackHooksC.
//
// The player given to the constructor is borrowed. Its device notifier is
// the one the devices are given at init, so it must outlive end(). A
// reloaded document comes in as a freshly loaded player (swap_player),
// which takes over the running devices; the document it replaces is
// released. The destructor ends a playback that was started and not ended.
// Main thread only, like all OpenGL work.
#pragma once

#include <cstdint>
#include <optional>

#include "player/music_transport.h"
#include "player/playback_clock.h"
#include "player/player.h"

class DeviceNotifyC;
class DeviceWindowC;
class GraphicsDeviceBaseC;

struct PlaybackSetupC {
    // Window size (0: the scene's) and full screen (at the player's
    // full-screen size).
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    bool m_bFullScreen = false;
    // The music opened before the devices and closed at the end. Off for
    // offline frames, whose times come from their caller.
    bool m_bMusic = true;
};

enum class PlaybackInitE {
    STARTED,
    NO_DOCUMENT,
    // A device failed to initialise, after the engine's "Error" message.
    DEVICE_FAILED,
    NO_GRAPHICS_DEVICE,
};

enum class PlaybackStepE {
    MESSAGE, // a window message was taken
    FRAME,   // a frame was drawn and shown
    END,     // the quit message, or the time says the playback is over
};

// What a driver adds to each step; the shipped player adds nothing.
class PlaybackHooksC {
public:
    virtual ~PlaybackHooksC() = default;
    // A message step took from the window (keys for the viewer); the quit
    // message ends the playback after this.
    virtual void on_message(uint32_t message, DeviceWindowC* window);
    // The tick to draw, given the clock's; none ends the playback. The
    // player's rule: the clock's tick until it reaches the scene's length.
    virtual std::optional<int32_t> frame_time(int32_t clockTicks, int32_t length);
    // Drawn after the layers, before the frame is shown.
    virtual void after_layers(GraphicsDeviceBaseC* device, int32_t ticks);
};

class PlaybackC {
public:
    // `lookup` finds the sound library's seek call (music_transport.h); the
    // shipped player gives none.
    explicit PlaybackC(PlayerC& player, const zx::SoundSymbolLookupF& lookup = nullptr);
    ~PlaybackC();
    PlaybackC(const PlaybackC&) = delete;
    PlaybackC& operator=(const PlaybackC&) = delete;

    // On failure the music is closed again and the document stays in the
    // player.
    PlaybackInitE init(const PlaybackSetupC& setup);
    void prepare();
    void start(int32_t ticks);
    PlaybackStepE step(PlaybackHooksC* hooks = nullptr);
    // One frame at `ticks` (PlayerC::draw_frame on the graphics device).
    void draw_frame(int32_t ticks, const AfterLayersF& afterLayers = nullptr);
    // The document of `loaded` in place of the one playing, on the devices
    // running, at the same clock time (the clock takes its tempo); false,
    // changing nothing, when it holds no document.
    bool swap_player(PlayerC& loaded);
    void end();

    PlayerC& player() { return *m_pPlayer; }
    GraphicsDeviceBaseC* graphics() { return m_pDevice; }
    // After start.
    PlaybackClockC& clock() { return *m_oClock; }
    const PlaybackClockC& clock() const { return *m_oClock; }

private:
    double scene_ticks_per_second() const;

    PlayerC* m_pPlayer;
    MusicTransportC m_rMusic;
    std::optional<PlaybackClockC> m_oClock;
    GraphicsDeviceBaseC* m_pDevice = nullptr;
    DeviceNotifyC* m_pDeviceNotify = nullptr; // the one the devices were given
    bool m_bMusic = false;
    bool m_bRunning = false;
};
