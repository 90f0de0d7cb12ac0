// The setup dialog the player shows before loading: the production's picture
// and a column with "play", "exit", the "Fullscreen" check box and the list
// of screen resolutions. setup_dialog() is modal: it returns when the user
// plays, exits or closes the window. Main thread only.
//
// A driver callback lets tests work the dialog without a human: it is called
// whenever the dialog has drawn a few frames with no input left to apply (on
// Windows: whenever its message queue was found empty twice in a row), and
// its clicks and keys go through the window's event queue like a user's.
//
// Back ends: setup_dialog.cpp (SDL and Dear ImGui), setup_dialog_win32.cpp
// (modal dialog 102 of the program's resources, dialogs.rc).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "resources/dialog_picture.h"
#include "shell/dialog_capture.h"
#include "shell/resolution_table.h"

namespace zx {

// What setup_dialog() returns; the values of the platform's dialog results.
constexpr int32_t DIALOG_IDOK = 1;
constexpr int32_t DIALOG_IDCANCEL = 2;
constexpr int32_t DIALOG_FAILED = -1; // the window could not be opened

// Control identifiers of the dialog.
constexpr int32_t CONTROL_PLAY = 1;
constexpr int32_t CONTROL_EXIT = 2;
constexpr int32_t CONTROL_FULLSCREEN = 1000;
constexpr int32_t CONTROL_RESOLUTION = 1003;

// Dialog 102's size in dialog units.
constexpr int32_t SETUP_DIALOG_WIDTH = 220;
constexpr int32_t SETUP_DIALOG_HEIGHT = 146;

// The tests' hands and eyes on a running dialog. Input is queued and applied
// in later frames; the state getters describe the last frame drawn.
class SetupDialogProbeC {
public:
    virtual ~SetupDialogProbeC() = default;

    // How many times the driver was called before this call.
    virtual int32_t step() const = 0;

    // Mouse press and release at the centre of a control's layout rectangle
    // (CONTROL_PLAY, CONTROL_EXIT, CONTROL_FULLSCREEN, CONTROL_RESOLUTION).
    virtual void click(int32_t control) = 0;
    // Mouse press and release on an entry of the open drop-down list; false
    // (and nothing pushed) when the list is not open.
    virtual bool click_list_entry(int32_t index) = 0;
    virtual void press_enter() = 0;
    virtual void press_escape() = 0;
    // The window manager's close request (the title bar's close box).
    virtual void request_close() = 0;
    // Reads the next frame back before it is shown; see capture().
    virtual void request_capture() = 0;

    virtual bool fullscreen_ticked() const = 0;
    virtual bool list_enabled() const = 0;
    virtual bool list_open() const = 0;
    virtual int32_t selection() const = 0;
    virtual std::string caption() const = 0;
    virtual void window_size(int32_t* width, int32_t* height) const = 0;
    // The last frame read back, or null when none was asked for yet.
    virtual const DialogCaptureC* capture() const = 0;
};

using SetupDialogDriverF = std::function<void(SetupDialogProbeC&)>;

struct SetupDialogOptionsC {
    std::string m_sTitle = "kestrune";
    DialogPictureC m_rPicture;
    // Entry preselected in the list; outside 0..8 none is.
    int32_t m_i32Resolution = DEFAULT_RESOLUTION;
    SetupDialogDriverF m_fDriver;
};

struct SetupResultC {
    int32_t m_i32Result = DIALOG_FAILED;
    bool m_bFullscreen = false;
    int32_t m_i32Resolution = -1; // the list's selection, -1 when none
    std::string m_sError;         // why the window could not be opened
};

// Shows the dialog until it is left. "play" (or Enter) gives DIALOG_IDOK with
// the state of "Fullscreen" and the list's selection, which is read even
// while the list is disabled; "exit", Escape and closing the window give
// DIALOG_IDCANCEL. "Fullscreen" starts ticked; unticking it disables the
// list.
SetupResultC setup_dialog(const SetupDialogOptionsC& options);

} // namespace zx
