// The Windows setup dialog (template 102 of the program) under a real dialog
// manager: its controls as the template lays them out, its caption as wide
// text and its picture (its behaviour, worked with posted clicks and keys as
// a user's arrive: tests/shell/setup_dialog_behaviour_test.cpp).
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "foundation/utf16.h"
#include "shell/dialog_layout.h"
#include "shell/setup_dialog.h"
#include "tests/shell/dialog_test_support.h"

namespace zx {
namespace {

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

RECT rect_in_dialog(HWND dialog, HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST(SetupDialogWin32Test, TemplateHasTheControlsTextsSizesAndFontOfTheLayout)
{
    const SetupResultC result = run_dialog({}, {[](SetupDialogProbeC& p) {
        HWND dialog = thread_dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(text_of(dialog), L"kestrune");
        EXPECT_EQ(p.caption(), "kestrune");

        RECT client{};
        GetClientRect(dialog, &client);
        const RECT whole = units(dialog, 0, 0, 220, 146);
        EXPECT_EQ(client.right, whole.right);
        EXPECT_EQ(client.bottom, whole.bottom);
        int32_t width = 0, height = 0;
        p.window_size(&width, &height);
        EXPECT_EQ(width, whole.right);
        EXPECT_EQ(height, whole.bottom);

        HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
        LOGFONTW face{};
        ASSERT_NE(font, nullptr);
        ASSERT_NE(GetObjectW(font, sizeof(face), &face), 0);
        EXPECT_EQ(std::wstring(face.lfFaceName), L"Arial");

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
            EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)) & 0x0F, c.m_uiType);
            EXPECT_TRUE(IsWindowEnabled(control));
            // The dialog manager scales position and size each on its own.
            const RECT at = units(dialog, c.m_rRect.m_i32X, c.m_rRect.m_i32Y, 0, 0);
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
            wchar_t entry[32] = {};
            SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
            EXPECT_EQ(entry, utf8_to_wide(RESOLUTIONS[static_cast<size_t>(i)].m_pText));
        }

        // The picture keeps the left 171 x 146 units even without bitmap 196.
        HWND picture = GetDlgItem(dialog, 1100);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(class_of(picture), L"Static");
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(picture, GWL_STYLE)) & SS_TYPEMASK,
                  static_cast<DWORD>(SS_BITMAP));
        const RECT want = units(dialog, 0, 0, 171, 146);
        const RECT got = rect_in_dialog(dialog, picture);
        EXPECT_EQ(got.right - got.left, want.right - want.left);
        EXPECT_EQ(got.bottom - got.top, want.bottom - want.top);
        p.press_escape();
    }});
    EXPECT_EQ(result.m_i32Result, DIALOG_IDCANCEL);
}

TEST(SetupDialogWin32Test, TakesTheCaptionFromTheTitleInUtf8)
{
    SetupDialogOptionsC options;
    options.m_sTitle = "k\xC3\xA9strune \xE2\x80\x94 2";
    std::wstring seen;
    std::string caption;
    run_dialog(options, {[&](SetupDialogProbeC& p) {
        seen = text_of(thread_dialog());
        caption = p.caption();
        p.press_escape();
    }});
    EXPECT_EQ(seen, L"k\u00E9strune \u2014 2");
    EXPECT_EQ(caption, options.m_sTitle);
}

// A given picture is stretched over the picture area, upright; without one
// (and this test program carries no bitmap 196) a dark square stands there.
TEST(SetupDialogWin32Test, ShowsThePictureOrADarkSquareOnTheLeft)
{
    const std::vector<uint8_t> rgb = quadrant_picture();
    const RgbT DARK{24, 24, 28};
    struct CaseC {
        const char* m_pName;
        DialogPictureC m_rPicture;
        std::array<RgbT, 4> m_rQuadrants; // TL, TR, BL, BR
    };
    const CaseC cases[] = {
        {"picture", {rgb.data(), 256, 256, rgb.size()}, QUADRANT_PICTURE_COLOURS},
        {"none", {}, {{DARK, DARK, DARK, DARK}}},
        {"short data", {rgb.data(), 256, 256, rgb.size() - 1}, {{DARK, DARK, DARK, DARK}}},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_pName);
        EXPECT_EQ(picture_quadrants(c.m_rPicture), c.m_rQuadrants);
    }
}

} // namespace
} // namespace zx
