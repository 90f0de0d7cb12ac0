// The dialogs' picture when the program carries bitmap 196, as a packed
// player does: this test program links the dialog templates together with
// an 8 x 8 bitmap in four quadrants. A picture the caller gives still wins.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <vector>

#include "shell/loading_window.h"
#include "tests/shell/dialog_test_support.h"

namespace zx {
namespace {

// Quadrants of data/quadrants-8x8.bmp: yellow, cyan, magenta, black.
const std::array<RgbT, 4> TEMPLATE_QUADRANTS{{{255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {0, 0, 0}}};

TEST(TemplatePictureWin32Test, ShowsBitmap196UnlessAUsablePictureIsGiven)
{
    const std::vector<uint8_t> rgb = quadrant_picture();
    struct CaseC {
        const char* m_pName;
        DialogPictureC m_rPicture;
        std::array<RgbT, 4> m_rQuadrants;
    };
    const CaseC cases[] = {
        {"none", {}, TEMPLATE_QUADRANTS},
        {"short data", {rgb.data(), 256, 256, rgb.size() - 1}, TEMPLATE_QUADRANTS},
        {"picture", {rgb.data(), 256, 256, rgb.size()}, QUADRANT_PICTURE_COLOURS},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_pName);
        EXPECT_EQ(picture_quadrants(c.m_rPicture), c.m_rQuadrants);
    }
}

TEST(TemplatePictureWin32Test, LoadingWindowShowsBitmap196Too)
{
    RgbT top_left{};
    run_with_loading_window("kestrune picture", {}, [&top_left](const ProgressF&) -> int32_t {
        HWND dialog = FindWindowW(L"#32770", L"kestrune picture");
        if (!dialog)
            return 1;
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        const RECT area = units(dialog, 0, 0, 171, 146);
        HDC dc = GetDC(dialog);
        const COLORREF c = GetPixel(dc, area.right / 4, area.bottom / 4);
        ReleaseDC(dialog, dc);
        top_left = RgbT{GetRValue(c), GetGValue(c), GetBValue(c)};
        return 0;
    });
    EXPECT_EQ(top_left, TEMPLATE_QUADRANTS[0]);
}

} // namespace
} // namespace zx
