// Setup dialog: the modal loop over a DialogWindowC. Enter plays and Escape
// exits, as the default and cancel buttons of a dialog do; while the list is
// dropped down they only fold it up.
#include "shell/setup_dialog.h"

#include "shell/dialog_window_sdl.h"

namespace zx {

namespace {

// Frames drawn after input before the dialog counts as settled: a click
// lands over two frames and an opened list positions itself in the next one.
constexpr int32_t SETTLE_FRAMES = 3;
// How long a settled dialog without a driver sleeps waiting for input.
constexpr int32_t IDLE_WAIT_MS = 100;

// Holds only references and a step count. Its getters read the same controls object the loop hands
// to draw_dialog_controls, and its input goes through the window's queue, so a click shows in the
// getters only after later frames have run.
class ProbeC final : public SetupDialogProbeC {
public:
    ProbeC(DialogWindowC& window, const DialogControlsC& controls)
        : m_rWindow(window), m_rControls(controls)
    {
    }

    int32_t m_i32Step = 0;

    int32_t step() const override { return m_i32Step; }

    void click(int32_t control) override
    {
        const DialogRectC* rect = nullptr;
        switch (control) {
        case CONTROL_PLAY: rect = &DIALOG_PLAY_RECT; break;
        case CONTROL_EXIT: rect = &DIALOG_EXIT_RECT; break;
        case CONTROL_FULLSCREEN: rect = &DIALOG_FULLSCREEN_RECT; break;
        case CONTROL_RESOLUTION: rect = &DIALOG_LIST_RECT; break;
        default: return;
        }
        // Position and size are converted to pixels separately, and the halving is done in pixels:
        // a left edge of 300 and a width of 75 give x = 337.
        m_rWindow.push_click(dialog_x_pixels(rect->m_i32X) + dialog_x_pixels(rect->m_i32Width) / 2,
                            dialog_y_pixels(rect->m_i32Y) + dialog_y_pixels(rect->m_i32Height) / 2);
    }

    bool click_list_entry(int32_t index) override
    {
        // The entry rectangles are only used while the list is open; the index is checked against
        // their number, so a negative or too large one pushes nothing.
        if (!m_rControls.m_bListOpen || index < 0 ||
            index >= static_cast<int32_t>(m_rControls.m_rEntryRects.size()))
            return false;
        // Elements 0 and 2 are averaged for x, 1 and 3 for y, then truncated: 10 and 31 give 20.
        const auto& r = m_rControls.m_rEntryRects[static_cast<size_t>(index)];
        m_rWindow.push_click(static_cast<int32_t>((r[0] + r[2]) * 0.5f),
                             static_cast<int32_t>((r[1] + r[3]) * 0.5f));
        return true;
    }

    void press_enter() override { m_rWindow.push_key(DialogCommandE::ENTER); }
    void press_escape() override { m_rWindow.push_key(DialogCommandE::ESCAPE); }
    void request_close() override { m_rWindow.push_close(); }
    void request_capture() override { m_rWindow.request_capture(); }

    bool fullscreen_ticked() const override { return m_rControls.m_bFullscreen; }
    // The list has no enabled flag of its own; it follows the check box.
    bool list_enabled() const override { return m_rControls.m_bFullscreen; }
    bool list_open() const override { return m_rControls.m_bListOpen; }
    int32_t selection() const override { return m_rControls.m_i32Selection; }
    std::string caption() const override { return m_rWindow.caption(); }
    void window_size(int32_t* width, int32_t* height) const override { m_rWindow.size(width, height); }
    const DialogCaptureC* capture() const override { return m_rWindow.capture(); }

private:
    DialogWindowC& m_rWindow;
    const DialogControlsC& m_rControls;
};

} // namespace

SetupResultC setup_dialog(const SetupDialogOptionsC& options)
{
    SetupResultC result;
    DialogWindowC window;
    // On failure the result keeps its defaults, DIALOG_FAILED and selection -1, and gains only the
    // error text.
    if (!window.open(options.m_sTitle, SETUP_DIALOG_WIDTH, SETUP_DIALOG_HEIGHT, options.m_rPicture)) {
        result.m_sError = window.error();
        return result;
    }

    DialogControlsC controls;
    controls.m_bFullscreen = true;
    controls.m_i32Selection = initial_selection(options.m_i32Resolution);
    ProbeC probe(window, controls);

    // Zero means the dialog is still running, which works because none of the DIALOG_ results is
    // 0.
    int32_t outcome = 0;
    while (outcome == 0) {
        const bool settled = !window.input_pending() && window.quiet_frames() >= SETTLE_FRAMES;
        // Sleeping is limited to a settled dialog without a driver. With a driver, the loop keeps
        // drawing so that the quiet frames it waits for add up.
        window.pump(settled && !options.m_fDriver ? IDLE_WAIT_MS : 0);

        const DialogCommandE command = window.begin_frame();
        switch (command) {
        case DialogCommandE::ENTER:
            // With the list open the key is used up here: outcome stays 0 and the close request
            // reaches draw_dialog_controls in this same frame.
            if (controls.m_bListOpen)
                controls.m_bCloseList = true;
            else
                outcome = DIALOG_IDOK;
            break;
        case DialogCommandE::ESCAPE:
            if (controls.m_bListOpen)
                controls.m_bCloseList = true;
            else
                outcome = DIALOG_IDCANCEL;
            break;
        case DialogCommandE::CLOSE:
            outcome = DIALOG_IDCANCEL;
            break;
        case DialogCommandE::NONE:
            break;
        }
        draw_dialog_controls(controls);
        // A key or close request from this frame takes precedence over a button, and "play" over
        // "exit".
        if (outcome == 0 && controls.m_bPlayPressed)
            outcome = DIALOG_IDOK;
        if (outcome == 0 && controls.m_bExitPressed)
            outcome = DIALOG_IDCANCEL;
        // Reached even when the outcome is decided, so each begin_frame has its end_frame.
        window.end_frame();

        // Tested afresh instead of reusing settled, since this frame may have taken in new input.
        // The step is raised after the call, so the driver sees 0 the first time.
        if (outcome == 0 && options.m_fDriver && !window.input_pending() &&
            window.quiet_frames() >= SETTLE_FRAMES) {
            options.m_fDriver(probe);
            ++probe.m_i32Step;
        }
    }

    result.m_i32Result = outcome;
    result.m_bFullscreen = controls.m_bFullscreen;
    result.m_i32Resolution = controls.m_i32Selection;
    return result;
}

} // namespace zx
