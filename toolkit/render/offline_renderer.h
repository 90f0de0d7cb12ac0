// Draws a loaded document's frames without a display, exactly as playback
// draws them: the playback core (player/playback.h) opens the player's own
// devices on the headless surface and tells effects and importables that
// drawing starts; each frame is then stepped through its draw_frame (clear
// to the layout colour, state pushed, layers, state popped) and read back
// from the framebuffer.
//
// The renderer borrows the player; finish() (or the destructor) tears the
// document down as the end of a playback does, after which the player holds
// no document. No music is opened and no clock runs: frame times come from
// the caller (the virtual clock of frame_clock.h). Main thread only, like
// all OpenGL work.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class GLDeviceC;
class PlaybackC;
class PlayerC;

namespace zx::tools {

class OfflineRendererC {
public:
    explicit OfflineRendererC(PlayerC& player);
    ~OfflineRendererC();
    OfflineRendererC(const OfflineRendererC&) = delete;
    OfflineRendererC& operator=(const OfflineRendererC&) = delete;

    // Opens the document's graphics devices headless at width x height
    // (0 x 0: the layout size) and sends the start notification. Throws
    // ToolErrorC when there is no document, a device fails (after the
    // engine's "Error" message) or the graphics device is not the OpenGL
    // driver, whose frames alone can be read back.
    void start(int32_t width, int32_t height);

    // The frame at document time `ticks`.
    void draw(int32_t ticks);
    // The last frame drawn as RGBA, bottom row first (OpenGL's order).
    void read(std::vector<uint8_t>* rgba);

    int32_t width() const { return m_i32Width; }
    int32_t height() const { return m_i32Height; }

    void finish();

private:
    PlayerC& m_rPlayer;
    std::unique_ptr<PlaybackC> m_pPlayback;
    GLDeviceC* m_pDevice = nullptr;
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
};

} // namespace zx::tools
