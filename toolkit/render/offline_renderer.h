// Draws a loaded document's frames without a display, exactly as playback
// draws them: the player's own devices initialised through init_devices on
// the headless surface, effects and importables told that drawing starts,
// then each frame through PlayerC::draw_frame (clear to the layout colour,
// state pushed, layers, state popped) and read back from the framebuffer.
//
// The renderer borrows the player; finish() (or the destructor) tears the
// document down as the end of a playback does, after which the player holds
// no document. No music is opened: frame times come from the caller. Main
// thread only, like all OpenGL work.
#pragma once

#include <cstdint>
#include <vector>

class GLDeviceC;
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
    GLDeviceC* m_pDevice = nullptr;
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    bool m_bStarted = false;
};

} // namespace zx::tools
