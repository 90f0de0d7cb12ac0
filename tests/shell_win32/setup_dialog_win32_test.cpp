// The Windows setup dialog (template 102 of the program) under a real dialog
// manager: its controls as the template lays them out, and every way through
// it worked with posted clicks and keys, as a user's arrive.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "foundation/utf16.h"
#include "shell/dialog_layout.h"
#include "shell/setup_dialog.h"

namespace zx {
namespace {

using StepF = std::function<void(SetupDialogProbeC&)>;

// Shows the dialog and plays the steps, one for each call of the driver, with probe.step() as the
// index. Given two steps, indices 0 and 1 run them; index 2 means that the dialog should have
// ended by now, so the test fails and the dialog is asked to close instead of waiting for a user.
// The options are taken by value, so the driver set here does not show up in the caller's object.
SetupResultC run_dialog(SetupDialogOptionsC options, std::vector<StepF> steps)
{
    // The steps are captured by reference, which holds because the parameter lives until
    // setup_dialog has returned with the result.
    options.m_fDriver = [&steps](SetupDialogProbeC& probe) {
        const size_t step = static_cast<size_t>(probe.step());
        if (step < steps.size()) {
            steps[step](probe);
            return;
        }
        // ADD_FAILURE records the failure without returning, so the close request below still goes
        // out.
        ADD_FAILURE() << "the dialog is still open after step " << steps.size();
        probe.request_close();
    };
    return setup_dialog(options);
}

// The dialog this thread shows: the driver runs on the dialog's thread.
HWND thread_dialog()
{
    // Stays null when the thread has no dialog window; the caller has to check.
    HWND found = nullptr;
    // A Windows callback cannot be a lambda with captures, so the address of found travels through
    // the LPARAM.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM out) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            // #32770 is the window class Windows gives to dialog boxes; other windows of the
            // thread are passed over.
            if (std::wstring(name) != L"#32770")
                return TRUE;
            *reinterpret_cast<HWND*>(out) = window;
            // Ends the enumeration at the first match.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Holds up to 63 characters and the ending null; longer text is cut. The zeroed buffer makes a
// window without text give an empty string.
std::wstring text_of(HWND window)
{
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

std::wstring class_of(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Turns dialog units into pixels. The scale follows the dialog's font, 4 units to its average
// character width and 8 to its height, so expected sizes are worked out from the live dialog and
// not written as numbers. With a font of 6 x 13 pixels, 220 x 146 units become 330 x 237 pixels.
RECT units(HWND dialog, int x, int y, int width, int height)
{
    RECT r{x, y, x + width, y + height};
    MapDialogRect(dialog, &r);
    return r;
}

RECT rect_in_dialog(HWND dialog, HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    // A null source window means screen coordinates. The RECT is passed as two points, its top
    // left and bottom right corners, hence the count of 2.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// One step holds all the checks, since the windows exist only while the dialog is open. It ends
// with Escape, so the result must be the cancelling one.
TEST(SetupDialogWin32Test, TemplateHasTheControlsTextsSizesAndFontOfTheLayout)
{
    const SetupResultC result = run_dialog({}, {[](SetupDialogProbeC& p) {
        HWND dialog = thread_dialog();
        // A failing ASSERT leaves just this lambda, before the Escape at its end; the driver's
        // next call then finds no step left and closes the dialog.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(text_of(dialog), L"kestrune");
        EXPECT_EQ(p.caption(), "kestrune");

        RECT client{};
        GetClientRect(dialog, &client);
        // The template's 220 x 146 units are the client area, without caption and border.
        const RECT whole = units(dialog, 0, 0, 220, 146);
        EXPECT_EQ(client.right, whole.right);
        EXPECT_EQ(client.bottom, whole.bottom);
        int32_t width = 0, height = 0;
        p.window_size(&width, &height);
        // The probe reports the client size as well, not the outer size of the window.
        EXPECT_EQ(width, whole.right);
        EXPECT_EQ(height, whole.bottom);

        HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
        LOGFONTW face{};
        // WM_GETFONT answers null when a window uses the system font, which would mean that the
        // template's font was not applied.
        ASSERT_NE(font, nullptr);
        ASSERT_NE(GetObjectW(font, sizeof(face), &face), 0);
        EXPECT_EQ(std::wstring(face.lfFaceName), L"Arial");

        // One expected control: its id in the template, window class, text, type and place in
        // dialog units.
        struct ControlC {
            int m_iId;
            const wchar_t* m_pClass;
            const wchar_t* m_pText;
            DWORD m_uiType; // the style's type bits
            DialogRectC m_rRect;
        };
        const ControlC controls[] = {
            {1, L"Button", L"play", BS_DEFPUSHBUTTON, DIALOG_PLAY_RECT},
            {2, L"Button", L"exit", BS_PUSHBUTTON, DIALOG_EXIT_RECT},
            {1000, L"Button", L"Fullscreen", BS_AUTOCHECKBOX, DIALOG_FULLSCREEN_RECT},
            {1003, L"ComboBox", L"800 x 600", CBS_DROPDOWNLIST, DIALOG_LIST_RECT},
        };
        for (const ControlC& c : controls) {
            SCOPED_TRACE(c.m_iId);
            HWND control = GetDlgItem(dialog, c.m_iId);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(class_of(control), c.m_pClass);
            EXPECT_EQ(text_of(control), c.m_pText);
            // The low four bits hold the button type, and the combo box type fits in them too;
            // flags such as visible or tab stop lie above and are masked off.
            EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)) & 0x0F, c.m_uiType);
            EXPECT_TRUE(IsWindowEnabled(control));
            // The dialog manager scales position and size each on its own.
            const RECT at = units(dialog, c.m_rRect.m_i32X, c.m_rRect.m_i32Y, 0, 0);
            // Scaling the right edge directly could differ by a pixel. At 7 pixels to 4 units, x 2
            // and width 2 both round from 3.5 to 4, which puts the edge at 8, while an edge at 4
            // units scales to 7.
            const RECT size = units(dialog, 0, 0, c.m_rRect.m_i32Width, c.m_rRect.m_i32Height);
            const RECT got = rect_in_dialog(dialog, control);
            EXPECT_EQ(got.left, at.left);
            EXPECT_EQ(got.top, at.top);
            EXPECT_EQ(got.right - got.left, size.right);
            if (c.m_iId != 1003) { // a closed list is as high as its font makes it
                EXPECT_EQ(got.bottom - got.top, size.bottom);
            }
        }

        HWND list = GetDlgItem(dialog, 1003);
        ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 9);
        for (int i = 0; i < 9; ++i) {
            // CB_GETLBTEXT is given no buffer length, so the array must hold the longest entry;
            // "1280 x 1024" needs 12 characters with its null.
            wchar_t entry[32] = {};
            SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
            // Entry i must be RESOLUTIONS[i], because the selected position is what the dialog
            // returns as the resolution index.
            EXPECT_EQ(entry, utf8_to_wide(RESOLUTIONS[static_cast<size_t>(i)].m_pText));
        }

        // The picture keeps the left 171 x 146 units even without bitmap 196.
        HWND picture = GetDlgItem(dialog, 1100);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(class_of(picture), L"Static");
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(picture, GWL_STYLE)) & SS_TYPEMASK, static_cast<DWORD>(SS_BITMAP));
        const RECT want = units(dialog, 0, 0, 171, 146);
        const RECT got = rect_in_dialog(dialog, picture);
        EXPECT_EQ(got.right - got.left, want.right - want.left);
        EXPECT_EQ(got.bottom - got.top, want.bottom - want.top);
        p.press_escape();
    }});
    EXPECT_EQ(result.m_i32Result, DIALOG_IDCANCEL);
}

// The title goes in as UTF-8 and is read twice: from the window as wide text, and through the
// probe as UTF-8 again.
TEST(SetupDialogWin32Test, TakesTheCaptionFromTheTitleInUtf8)
{
    SetupDialogOptionsC options;
    // The space before the 2 is needed, as a hex escape would otherwise take the digit in.
    options.m_sTitle = "k\xC3\xA9strune \xE2\x80\x94 2";
    std::wstring seen;
    std::string caption;
    run_dialog(options, {[&](SetupDialogProbeC& p) {
        seen = text_of(thread_dialog());
        caption = p.caption();
        p.press_escape();
    }});
    // Each accented letter or dash must be one wide character here, not two or three made from its
    // single bytes.
    EXPECT_EQ(seen, L"k\u00E9strune \u2014 2");
    EXPECT_EQ(caption, options.m_sTitle);
}

// Every way out of the dialog, from its initial state.
TEST(SetupDialogWin32Test, LeavesByPlayEnterExitEscapeAndClose)
{
    struct CaseC {
        const char* m_pName;
        StepF m_fAction;
        int32_t m_i32Result;
    };
    const CaseC cases[] = {
        {"play", [](SetupDialogProbeC& p) { p.click(CONTROL_PLAY); }, DIALOG_IDOK},
        {"Enter", [](SetupDialogProbeC& p) { p.press_enter(); }, DIALOG_IDOK},
        {"exit", [](SetupDialogProbeC& p) { p.click(CONTROL_EXIT); }, DIALOG_IDCANCEL},
        {"Escape", [](SetupDialogProbeC& p) { p.press_escape(); }, DIALOG_IDCANCEL},
        {"close box", [](SetupDialogProbeC& p) { p.request_close(); }, DIALOG_IDCANCEL},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_pName);
        // Each case opens its own dialog and has one step, so an action that fails to end it is
        // reported by run_dialog on the next call.
        const SetupResultC result = run_dialog({}, {c.m_fAction});
        EXPECT_EQ(result.m_i32Result, c.m_i32Result);
        // The ticked box and index 3 are expected after a cancel too, so a caller has to look at
        // m_i32Result to tell playing from leaving.
        EXPECT_TRUE(result.m_bFullscreen);
        EXPECT_EQ(result.m_i32Resolution, 3);
        EXPECT_TRUE(result.m_sError.empty());
    }
}

TEST(SetupDialogWin32Test, UntickingFullscreenDisablesTheListAndPlaysWindowed)
{
    const SetupResultC result = run_dialog({}, {
        [](SetupDialogProbeC& p) { p.click(CONTROL_FULLSCREEN); },
        [](SetupDialogProbeC& p) {
            EXPECT_FALSE(p.fullscreen_ticked());
            EXPECT_FALSE(p.list_enabled());
            // Clicked on purpose while disabled; the next step checks that nothing opened.
            p.click(CONTROL_RESOLUTION);
        },
        [](SetupDialogProbeC& p) {
            EXPECT_FALSE(p.list_open()); // a disabled list does not drop down
            EXPECT_FALSE(p.click_list_entry(6));
            p.press_enter(); // still plays: the default button answers
        },
    });
    EXPECT_EQ(result.m_i32Result, DIALOG_IDOK);
    EXPECT_FALSE(result.m_bFullscreen);
    EXPECT_EQ(result.m_i32Resolution, 3); // still read while disabled
}

// Ticking the box again must give back a list that works, not just one that looks enabled.
TEST(SetupDialogWin32Test, PicksAnEntryOfTheListOnceFullscreenIsTickedAgain)
{
    const SetupResultC result = run_dialog({}, {
        [](SetupDialogProbeC& p) { p.click(CONTROL_FULLSCREEN); },
        [](SetupDialogProbeC& p) { p.click(CONTROL_FULLSCREEN); },
        [](SetupDialogProbeC& p) {
            EXPECT_TRUE(p.fullscreen_ticked());
            EXPECT_TRUE(p.list_enabled());
            p.click(CONTROL_RESOLUTION);
        },
        [](SetupDialogProbeC& p) {
            ASSERT_TRUE(p.list_open());
            // Picking an entry also folds the list up, which the next step checks along with the
            // selection.
            EXPECT_TRUE(p.click_list_entry(7));
        },
        [](SetupDialogProbeC& p) {
            EXPECT_FALSE(p.list_open());
            EXPECT_EQ(p.selection(), 7);
            p.click(CONTROL_PLAY);
        },
    });
    EXPECT_EQ(result.m_i32Result, DIALOG_IDOK);
    EXPECT_TRUE(result.m_bFullscreen);
    EXPECT_EQ(result.m_i32Resolution, 7);
}

// While the list is dropped down, Escape and Enter only fold it up.
TEST(SetupDialogWin32Test, EscapeAndEnterFoldAnOpenListFirst)
{
    // The list is opened twice, folded by Escape and then by Enter. The third key, an Enter on the
    // closed list, is the one that plays; index 3 at the end shows that folding changed no
    // selection.
    const SetupResultC result = run_dialog({}, {
        [](SetupDialogProbeC& p) { p.click(CONTROL_RESOLUTION); },
        [](SetupDialogProbeC& p) {
            ASSERT_TRUE(p.list_open());
            p.press_escape();
        },
        [](SetupDialogProbeC& p) {
            EXPECT_FALSE(p.list_open());
            p.click(CONTROL_RESOLUTION);
        },
        [](SetupDialogProbeC& p) {
            ASSERT_TRUE(p.list_open());
            p.press_enter();
        },
        [](SetupDialogProbeC& p) {
            EXPECT_FALSE(p.list_open());
            p.press_enter();
        },
    });
    EXPECT_EQ(result.m_i32Result, DIALOG_IDOK);
    EXPECT_EQ(result.m_i32Resolution, 3);
}

TEST(SetupDialogWin32Test, PreselectsTheCurrentResolutionIndexOrNothing)
{
    struct CaseC {
        int32_t m_i32Current;
        int32_t m_i32Returned;
    };
    // 0 and 8 are the first and last entries. -1 and 9 fall just outside the nine, so the list
    // starts without a selection and -1 comes back for both.
    for (const CaseC c : {CaseC{0, 0}, CaseC{8, 8}, CaseC{-1, -1}, CaseC{9, -1}}) {
        SCOPED_TRACE(c.m_i32Current);
        SetupDialogOptionsC options;
        options.m_i32Resolution = c.m_i32Current;
        const SetupResultC result = run_dialog(options, {[](SetupDialogProbeC& p) { p.press_enter(); }});
        EXPECT_EQ(result.m_i32Result, DIALOG_IDOK);
        EXPECT_EQ(result.m_i32Resolution, c.m_i32Returned);
    }
}

// A given picture is stretched over the picture area, upright; without one
// (and this test program carries no bitmap 196) a dark square stands there.
TEST(SetupDialogWin32Test, ShowsThePictureOrADarkSquareOnTheLeft)
{
    // The test picture has a different colour in each quadrant, so a picture shown upside down,
    // mirrored or with red and blue swapped gives a wrong sample.
    constexpr int32_t SIDE = 256;
    std::vector<uint8_t> rgb(SIDE * SIDE * 3);
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x) {
            // Rows run from the top, three bytes a pixel without padding: x 128, y 0 starts at
            // byte 384.
            uint8_t* px = &rgb[static_cast<size_t>((y * SIDE + x) * 3)];
            const bool right = x >= SIDE / 2, bottom = y >= SIDE / 2;
            // Red is set top left and bottom right, green on the right, blue at the bottom; bottom
            // right gets all three and is white.
            px[0] = (!right && !bottom) || (right && bottom) ? 255 : 0;
            px[1] = right ? 255 : 0;
            px[2] = bottom ? 255 : 0;
        }
    using RgbT = std::array<uint8_t, 3>;
    struct CaseC {
        const char* m_pName;
        DialogPictureC m_rPicture;
        std::array<RgbT, 4> m_rQuadrants; // TL, TR, BL, BR
    };
    const RgbT DARK{24, 24, 28};
    // The full picture is 256 x 256 x 3 = 196608 bytes. One byte less and the picture is not used
    // at all, so all four samples are dark.
    const CaseC cases[] = {
        {"picture", {rgb.data(), SIDE, SIDE, rgb.size()},
         {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}}},
        {"none", {}, {{DARK, DARK, DARK, DARK}}},
        {"short data", {rgb.data(), SIDE, SIDE, rgb.size() - 1}, {{DARK, DARK, DARK, DARK}}},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_pName);
        SetupDialogOptionsC options;
        options.m_rPicture = c.m_rPicture;
        // The frame and the picture area are kept outside the steps, as the samples are taken
        // after the dialog has closed.
        DialogCaptureC frame;
        RECT area{};
        // Capturing takes two steps: the first asks for a frame, the second reads it.
        run_dialog(options, {
            [](SetupDialogProbeC& p) { p.request_capture(); },
            [&](SetupDialogProbeC& p) {
                ASSERT_NE(p.capture(), nullptr);
                frame = *p.capture();
                // Has to be worked out before Escape, while there is still a dialog to scale by.
                area = units(thread_dialog(), 0, 0, 171, 146);
                p.press_escape();
            },
        });
        int32_t width = 0, height = 0;
        // The frame must be wider than the picture, as the controls stand to its right. Stopping
        // here also keeps the sample points below from being looked up in a frame too small for
        // them.
        ASSERT_GT(frame.m_i32Width, area.right);
        ASSERT_GE(frame.m_i32Height, area.bottom);
        width = area.right;
        height = area.bottom;
        // Quarter points lie in the middle of the quadrants, away from the seams where stretching
        // may blend colours. An area of 257 x 237 is sampled at x 64 and 192, y 59 and 177.
        const int32_t xs[] = {width / 4, width * 3 / 4}, ys[] = {height / 4, height * 3 / 4};
        for (int32_t q = 0; q < 4; ++q) {
            // q / 2 picks the row and q % 2 the column, in the order of m_rQuadrants: q 2 takes
            // ys[1] and xs[0], bottom left. Rows are as long as the whole frame, not the picture.
            const size_t at = static_cast<size_t>((ys[q / 2] * frame.m_i32Width + xs[q % 2]) * 3);
            const RgbT seen{frame.m_rRgb[at], frame.m_rRgb[at + 1], frame.m_rRgb[at + 2]};
            EXPECT_EQ(seen, c.m_rQuadrants[static_cast<size_t>(q)]) << "quadrant " << q;
        }
    }
}

} // namespace
} // namespace zx
