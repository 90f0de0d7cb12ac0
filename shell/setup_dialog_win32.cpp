// Windows back end of the setup dialog: modal dialog 102 from the program's
// resources. The dialog manager gives Enter to the default button "play"
// (IDOK) and Escape to "exit" (IDCANCEL); a dropped-down list takes both
// itself and only folds up, and the close box becomes IDCANCEL too.
//
// The test driver runs from a timer: a tick finds the queue empty only once
// the previous step's input and everything it set off are handled, and two
// such ticks in a row count as settled.
#include "shell/setup_dialog.h"

#include <windows.h>

#include <string>

#include "foundation/utf16.h"
#include "shell/dialog_resources.h"
#include "shell/dialog_win32.h"

namespace zx {

// The portable constants, the resource script's identifiers and the Windows results are used
// interchangeably below: the dialog manager reports Enter and Escape as IDOK and IDCANCEL, and the
// WM_COMMAND cases must catch them.
static_assert(CONTROL_PLAY == ZX_CONTROL_PLAY && CONTROL_PLAY == IDOK);
static_assert(CONTROL_EXIT == ZX_CONTROL_EXIT && CONTROL_EXIT == IDCANCEL);
static_assert(CONTROL_FULLSCREEN == ZX_CONTROL_FULLSCREEN);
static_assert(CONTROL_RESOLUTION == ZX_CONTROL_RESOLUTION);
static_assert(DIALOG_IDOK == IDOK && DIALOG_IDCANCEL == IDCANCEL);

namespace {

constexpr UINT_PTR DRIVER_TIMER = 1;
constexpr UINT DRIVER_TICK_MS = 20;
// Counted in timer ticks, so a driver step comes roughly 40 ms after the previous one at the
// earliest.
constexpr int32_t SETTLED_TICKS = 2;

// Declared ahead because the probe refers to the state that contains it; the methods that need its
// members are defined after it.
struct SetupStateC;

class ProbeC final : public SetupDialogProbeC {
public:
    explicit ProbeC(SetupStateC& state) : m_rState(state) {}

    int32_t step() const override;
    void click(int32_t control) override;
    bool click_list_entry(int32_t index) override;
    void press_enter() override { press(VK_RETURN); }
    void press_escape() override { press(VK_ESCAPE); }
    void request_close() override;
    void request_capture() override;

    bool fullscreen_ticked() const override;
    bool list_enabled() const override;
    bool list_open() const override;
    int32_t selection() const override;
    std::string caption() const override;
    void window_size(int32_t* width, int32_t* height) const override;
    const DialogCaptureC* capture() const override;

private:
    void press(WPARAM key) const;
    SetupStateC& m_rState;
};

// Everything one run of the dialog shares between the window procedure, the timer and the probe.
// The probe and the window both keep this object's address, so it must neither move nor be copied
// while the dialog runs.
struct SetupStateC {
    const SetupDialogOptionsC* m_pOptions = nullptr;
    SetupResultC m_rResult;
    HWND m_hDialog = nullptr;
    DialogPictureBitmapC m_rPicture;
    ProbeC m_rProbe{*this};
    int32_t m_i32Step = 0;
    int32_t m_i32QuietTicks = 0;
    // Keeps a timer tick from calling the driver again if the driver itself lets messages be
    // dispatched.
    bool m_bInDriver = false;
    bool m_bCaptureNext = false;
    bool m_bCaptured = false;
    DialogCaptureC m_rCapture;

    HWND list() const { return GetDlgItem(m_hDialog, ZX_CONTROL_RESOLUTION); }
};

// Mouse press and release at a point of the dialog's client area, posted to
// the window a click there would reach: disabled controls let it through to
// the dialog, as they do a real click.
void post_click(HWND dialog, POINT at)
{
    HWND target = ChildWindowFromPointEx(dialog, at, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
    if (!target)
        target = dialog;
    // Mouse messages carry coordinates of the receiving window: a point at (210, 60) in the dialog
    // becomes (10, 10) in a control whose client area starts at (200, 50).
    POINT local = at;
    MapWindowPoints(dialog, target, &local, 1);
    const LPARAM where = MAKELPARAM(local.x, local.y);
    // Posted rather than sent, so the click waits in the queue, where drive() sees it as
    // unfinished work.
    PostMessageW(target, WM_MOUSEMOVE, 0, where);
    PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(target, WM_LBUTTONUP, 0, where);
}

void read_controls(SetupStateC& s)
{
    // Asks the live controls, so this must run while the dialog's windows still exist. A disabled
    // list still reports its selection.
    s.m_rResult.m_bFullscreen = IsDlgButtonChecked(s.m_hDialog, ZX_CONTROL_FULLSCREEN) == BST_CHECKED;
    const LRESULT selection = SendMessageW(s.list(), CB_GETCURSEL, 0, 0);
    s.m_rResult.m_i32Resolution = selection == CB_ERR ? -1 : static_cast<int32_t>(selection);
}

void capture_client(SetupStateC& s)
{
    // Forces the dialog and its children to paint before returning, so the copy below doesn't pick
    // up stale content.
    RedrawWindow(s.m_hDialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client{};
    GetClientRect(s.m_hDialog, &client);
    const int32_t width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down: row 0 is the top line, and the copy loop needs
    // no flipping.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC window_dc = GetDC(s.m_hDialog);
    HDC memory_dc = CreateCompatibleDC(window_dc);
    HBITMAP bitmap = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory_dc && bitmap && bits) {
        HGDIOBJ old = SelectObject(memory_dc, bitmap);
        BitBlt(memory_dc, 0, 0, width, height, window_dc, 0, 0, SRCCOPY);
        // GDI may batch its drawing; the copy must be finished before the pixels are read directly
        // through bits.
        GdiFlush();
        SelectObject(memory_dc, old);
        // Bitmap rows are padded to a multiple of 4 bytes: a width of 101 needs 303 bytes and
        // occupies 304. The captured picture has no padding, so its rows are 303 bytes apart.
        const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
        DialogCaptureC& c = s.m_rCapture;
        c.m_i32Width = width;
        c.m_i32Height = height;
        c.m_rRgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        for (int32_t y = 0; y < height; ++y) {
            const auto* row = static_cast<const uint8_t*>(bits) + stride * static_cast<size_t>(y);
            uint8_t* out = c.m_rRgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
            for (int32_t x = 0; x < width; ++x) {
                // The bitmap stores blue, green, red; the capture wants red first.
                out[x * 3 + 0] = row[x * 3 + 2];
                out[x * 3 + 1] = row[x * 3 + 1];
                out[x * 3 + 2] = row[x * 3 + 0];
            }
        }
        s.m_bCaptured = true;
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory_dc)
        DeleteDC(memory_dc);
    ReleaseDC(s.m_hDialog, window_dc);
}

void drive(SetupStateC& s)
{
    if (s.m_bInDriver)
        return;
    // Anything still queued (input, posted messages, painting) is the last
    // step's work in progress.
    if (HIWORD(GetQueueStatus(QS_ALLINPUT & ~QS_TIMER)) != 0) {
        s.m_i32QuietTicks = 0;
        return;
    }
    // Quiet ticks must be consecutive: quiet, busy, quiet, quiet reaches the driver on the fourth
    // tick.
    if (++s.m_i32QuietTicks < SETTLED_TICKS)
        return;
    // Taken just before the driver call, so a capture requested in one step is ready for the
    // driver in the next.
    if (s.m_bCaptureNext) {
        s.m_bCaptureNext = false;
        capture_client(s);
    }
    s.m_bInDriver = true;
    s.m_pOptions->m_fDriver(s.m_rProbe);
    s.m_bInDriver = false;
    // Raised after the call, so step() gives the number of earlier calls; clearing the quiet count
    // then makes the next step wait for two new quiet ticks.
    ++s.m_i32Step;
    s.m_i32QuietTicks = 0;
}

// Common exit for buttons, keys and the close box. The controls are read before EndDialog, and the
// result passed on is 1 or 2, which setup_dialog() can tell from the failure values 0 and -1.
void end_dialog(SetupStateC& s, int32_t result)
{
    read_controls(s);
    s.m_rResult.m_i32Result = result;
    KillTimer(s.m_hDialog, DRIVER_TIMER);
    EndDialog(s.m_hDialog, result);
}

void init_dialog(SetupStateC& s)
{
    const SetupDialogOptionsC& options = *s.m_pOptions;
    CheckDlgButton(s.m_hDialog, ZX_CONTROL_FULLSCREEN, BST_CHECKED);
    set_window_text_utf8(s.m_hDialog, options.m_sTitle);
    HWND list = s.list();
    for (size_t i = 0; i < RESOLUTIONS.size(); ++i) {
        const std::wstring text = utf8_to_wide(RESOLUTIONS[i].m_pText);
        // Inserting at an explicit position bypasses any sorting by the list, so an entry's
        // position stays its index in RESOLUTIONS.
        SendMessageW(list, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // A selection of -1 clears the list's choice.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(initial_selection(options.m_i32Resolution)), 0);
    s.m_rPicture.show(s.m_hDialog, options.m_rPicture);
    if (options.m_fDriver)
        SetTimer(s.m_hDialog, DRIVER_TIMER, DRIVER_TICK_MS, nullptr);
}

INT_PTR CALLBACK setup_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_INITDIALOG) {
        // The lparam of WM_INITDIALOG is the state address given to DialogBoxParamW. It is stored
        // in the window for later messages, and the handle is set first because init_dialog works
        // through it.
        auto* s = reinterpret_cast<SetupStateC*>(lparam);
        SetWindowLongPtrW(dialog, DWLP_USER, lparam);
        s->m_hDialog = dialog;
        init_dialog(*s);
        return TRUE;
    }
    auto* s = reinterpret_cast<SetupStateC*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // Some messages arrive before WM_INITDIALOG, when no state is stored yet; they get the default
    // handling.
    if (!s)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        // Zero is the code of a button click and of the dialog manager's Enter and Escape; the
        // list's own notifications have other codes and are passed over.
        if (HIWORD(wparam) != 0)
            return FALSE;
        switch (LOWORD(wparam)) {
        case ZX_CONTROL_PLAY: end_dialog(*s, DIALOG_IDOK); return TRUE;
        case ZX_CONTROL_EXIT: end_dialog(*s, DIALOG_IDCANCEL); return TRUE;
        case ZX_CONTROL_FULLSCREEN:
            // Disabling the list leaves its selection in place, so it is still returned when the
            // dialog ends.
            EnableWindow(s->list(), IsDlgButtonChecked(dialog, ZX_CONTROL_FULLSCREEN) == BST_CHECKED);
            return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE:
        end_dialog(*s, DIALOG_IDCANCEL);
        return TRUE;
    case WM_TIMER:
        if (wparam != DRIVER_TIMER)
            return FALSE;
        drive(*s);
        return TRUE;
    default:
        return FALSE;
    }
}

int32_t ProbeC::step() const { return m_rState.m_i32Step; }

void ProbeC::click(int32_t control)
{
    const DialogRectC* rect = nullptr;
    switch (control) {
    case CONTROL_PLAY: rect = &DIALOG_PLAY_RECT; break;
    case CONTROL_EXIT: rect = &DIALOG_EXIT_RECT; break;
    case CONTROL_FULLSCREEN: rect = &DIALOG_FULLSCREEN_RECT; break;
    case CONTROL_RESOLUTION: rect = &DIALOG_LIST_RECT; break;
    default: return;
    }
    const RECT r = dialog_rect_pixels(m_rState.m_hDialog, *rect);
    post_click(m_rState.m_hDialog, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

bool ProbeC::click_list_entry(int32_t index)
{
    // The drop-down window exists even while folded up, so its handle alone would not show that
    // the list is closed.
    if (!list_open())
        return false;
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (!GetComboBoxInfo(m_rState.list(), &info) || !info.hwndList)
        return false;
    RECT item{}, client{};
    // The rectangle is in the drop-down's client coordinates; an index past the last entry gives
    // LB_ERR.
    if (SendMessageW(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&item)) == LB_ERR)
        return false;
    GetClientRect(info.hwndList, &client);
    const POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    if (!PtInRect(&client, at))
        return false; // scrolled out of sight
    const LPARAM where = MAKELPARAM(at.x, at.y);
    // Posted straight to the drop-down, which is a popup outside the dialog's children and so out
    // of post_click's reach.
    PostMessageW(info.hwndList, WM_MOUSEMOVE, 0, where);
    PostMessageW(info.hwndList, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(info.hwndList, WM_LBUTTONUP, 0, where);
    return true;
}

void ProbeC::press(WPARAM key) const
{
    // Keys go to the focused control, as from a keyboard, but only if it belongs to this dialog;
    // otherwise the dialog itself gets them.
    HWND focus = GetFocus();
    if (!focus || (focus != m_rState.m_hDialog && !IsChild(m_rState.m_hDialog, focus)))
        focus = m_rState.m_hDialog;
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    // The low word is the repeat count 1 and the scan code starts at bit 16. The release also sets
    // bits 30 and 31, key was down and is going up: scan code 0x1C gives 0x001C0001, then
    // 0xC01C0001.
    PostMessageW(focus, WM_KEYDOWN, key, static_cast<LPARAM>(1 | (scan << 16)));
    PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(1 | (scan << 16) | (3u << 30)));
}

// Enters as the title bar's close box does and reaches the procedure as WM_CLOSE.
void ProbeC::request_close() { PostMessageW(m_rState.m_hDialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

void ProbeC::request_capture() { m_rState.m_bCaptureNext = true; }

bool ProbeC::fullscreen_ticked() const
{
    return IsDlgButtonChecked(m_rState.m_hDialog, ZX_CONTROL_FULLSCREEN) == BST_CHECKED;
}

bool ProbeC::list_enabled() const { return IsWindowEnabled(m_rState.list()) != FALSE; }

bool ProbeC::list_open() const { return SendMessageW(m_rState.list(), CB_GETDROPPEDSTATE, 0, 0) != FALSE; }

int32_t ProbeC::selection() const
{
    const LRESULT selection = SendMessageW(m_rState.list(), CB_GETCURSEL, 0, 0);
    return selection == CB_ERR ? -1 : static_cast<int32_t>(selection);
}

std::string ProbeC::caption() const { return window_text_utf8(m_rState.m_hDialog); }

void ProbeC::window_size(int32_t* width, int32_t* height) const
{
    // A client rectangle starts at (0, 0), so right and bottom are the width and height.
    RECT client{};
    GetClientRect(m_rState.m_hDialog, &client);
    *width = client.right;
    *height = client.bottom;
}

const DialogCaptureC* ProbeC::capture() const
{
    // Points into the state: a later capture overwrites the picture, and it is gone once
    // setup_dialog() returns.
    return m_rState.m_bCaptured ? &m_rState.m_rCapture : nullptr;
}

} // namespace

SetupResultC setup_dialog(const SetupDialogOptionsC& options)
{
    SetupStateC state;
    state.m_pOptions = &options;
    // Runs its own message loop until EndDialog, so the state on this stack outlives every use by
    // the window.
    const INT_PTR outcome = DialogBoxParamW(dialog_module(), MAKEINTRESOURCEW(ZX_DIALOG_SETUP), nullptr,
                                            setup_procedure, reinterpret_cast<LPARAM>(&state));
    if (outcome == -1 || outcome == 0) {
        SetupResultC failed;
        failed.m_sError = last_error_text("dialog 102 could not be created");
        return failed;
    }
    return state.m_rResult;
}

} // namespace zx
