// The viewer's overlay: a few lines of text in the top left corner of the
// window, drawn after the frame with the device's own bitmap text (the GUI
// drawing interface and a console font from the system's font folder), in
// white on a black shadow; error lines in red. The font's display lists are
// made once, by prepare, before the first frame. Main thread, with the
// device's context current.
#pragma once

#include <string>
#include <vector>

#include "gldevice/bitmap_font.h"

class DrawHelperBaseC;
class GraphicsDeviceBaseC;

namespace zx::viewer {

class OverlayC {
public:
    // Loads the font; false with `*why` when no usable font was found (the
    // viewer then runs without an overlay).
    bool load_font(std::string* why);
    // Makes the font's display lists on the device's drawing interface.
    void prepare(GraphicsDeviceBaseC* device);
    // Draws the lines over the frame drawn so far, leaving the OpenGL state
    // as it found it.
    void draw(GraphicsDeviceBaseC* device, const std::vector<std::string>& lines,
              const std::vector<std::string>& errorLines);

private:
    BitmapFontC m_rFont;
    DrawHelperBaseC* m_pPrepared = nullptr;
};

} // namespace zx::viewer
