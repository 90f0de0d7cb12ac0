// The window both shell dialogs are drawn in: an SDL2 window with its own
// compatibility-profile OpenGL context and its own Dear ImGui context, the
// dialog picture on the left and a column of controls on the right, laid out
// in dialog units.
//
// Input is fed to ImGui from the window's SDL events, never from the global
// mouse state, so a click pushed into the event queue (tests, under Xvfb)
// takes exactly the road of a user's click. A frame applies at most one
// button or key change, so a press and its release always land in different
// frames, as ImGui needs to see a click.
//
// Main thread only, except wake(), which any thread may call. One window at a
// time: ImGui's current context is process-wide.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resources/dialog_picture.h"
#include "shell/dialog_capture.h"
#include "shell/dialog_layout.h"

namespace zx {

// A dialog unit is 2 x 7/3 pixels: the 256 x 256 picture stays square, and
// today's default fonts fit the 45-unit column of controls.
int32_t dialog_x_pixels(int32_t units);
int32_t dialog_y_pixels(int32_t units);

// The column of controls both dialogs show. The setup dialog works them; the
// loading window shows them disabled, "Fullscreen" unticked and the list
// empty, as a dialog without a procedure leaves them.
struct DialogControlsC {
    bool m_bEnabled = true;
    bool m_bListEntries = true;
    bool m_bFullscreen = true;
    int32_t m_i32Selection = -1;
    bool m_bCloseList = false; // closes the open list in this frame

    // Set by draw_dialog_controls().
    bool m_bPlayPressed = false;
    bool m_bExitPressed = false;
    bool m_bListOpen = false;
    std::vector<std::array<float, 4>> m_rEntryRects; // x0, y0, x1, y1 in pixels
};

// Draws the column into the current frame (between begin_frame() and
// end_frame()); the list is enabled only while "Fullscreen" is ticked.
void draw_dialog_controls(DialogControlsC& controls);

// Draws the loading window's "loading..." and a bar filled to progress (0..1).
void draw_loading_status(float progress);

// What a frame's input asked of the dialog beyond ImGui's own handling.
enum class DialogCommandE { NONE, ENTER, ESCAPE, CLOSE };

class DialogWindowC {
public:
    DialogWindowC();
    ~DialogWindowC();
    DialogWindowC(const DialogWindowC&) = delete;
    DialogWindowC& operator=(const DialogWindowC&) = delete;

    // Opens and shows the window, size in dialog units. False when there is
    // no display or a step fails; error() says which.
    bool open(const std::string& title, int32_t width_units, int32_t height_units,
              const DialogPictureC& picture);
    // Closes the window and gives the thread back the OpenGL context that was
    // current before open().
    void close();
    bool is_open() const;
    const std::string& error() const { return m_sError; }

    // Moves the window's waiting events into the input queue, first waiting
    // up to timeout_ms for one when none is waiting (0: no wait).
    void pump(int32_t timeout_ms);
    // Any thread: ends a pump() that is waiting.
    void wake();
    bool input_pending() const;
    // Frames drawn since input was last applied.
    int32_t quiet_frames() const { return m_i32QuietFrames; }

    // Starts a frame: applies queued input, begins ImGui's frame and the
    // full-window panel and draws the picture. Returns the command met.
    DialogCommandE begin_frame();
    // Renders, reads the frame back when a capture was asked for, shows it.
    void end_frame();

    // Pushes a user's input into the window's event queue: a mouse press and
    // release at a point in pixels, a key, the window manager's close request.
    void push_click(int32_t x, int32_t y);
    void push_key(DialogCommandE key);
    void push_close();

    void request_capture() { m_bCaptureNext = true; }
    const DialogCaptureC* capture() const;

    std::string caption() const;
    void size(int32_t* width, int32_t* height) const;

private:
    struct ImplC;
    std::unique_ptr<ImplC> m_pImpl;
    std::string m_sError;
    int32_t m_i32QuietFrames = 0;
    bool m_bCaptureNext = false;
};

} // namespace zx
