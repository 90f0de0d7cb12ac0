// The Linux setup dialog under Xvfb: its size and caption, and its picture
// read back from a frame (its behaviour: setup_dialog_behaviour_test.cpp).
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "shell/dialog_window_sdl.h"
#include "shell/display.h"
#include "shell/setup_dialog.h"
#include "tests/support/setup_dialog_steps.h"

namespace zx {
namespace {

class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!display_available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
};

TEST_F(SetupDialogTest, OpensCaptionedWithTheTitleAtItsSizeAndPlaysTheDefaults)
{
    const SetupResultC result = run_dialog({}, {
        [](SetupDialogProbeC& p) {
            EXPECT_EQ(p.caption(), "kestrune");
            int32_t width = 0, height = 0;
            p.window_size(&width, &height);
            EXPECT_EQ(width, 440);  // 220 units
            EXPECT_EQ(height, 341); // 146 units
            EXPECT_TRUE(p.fullscreen_ticked());
            EXPECT_TRUE(p.list_enabled());
            EXPECT_FALSE(p.list_open());
            EXPECT_EQ(p.selection(), 3);
            p.click(CONTROL_PLAY);
        },
    });
    EXPECT_EQ(result.m_i32Result, DIALOG_IDOK);
    EXPECT_TRUE(result.m_bFullscreen);
    EXPECT_EQ(result.m_i32Resolution, 3);
}

// The picture fills the left of the window, upright; without a usable one a
// dark square stands in its place.
TEST_F(SetupDialogTest, ShowsThePictureOnTheLeft)
{
    // Quadrants: red top left, green top right, blue bottom left, white bottom right.
    constexpr int32_t SIDE = 256;
    std::vector<uint8_t> rgb(SIDE * SIDE * 3);
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x) {
            uint8_t* p = &rgb[static_cast<size_t>((y * SIDE + x) * 3)];
            const bool right = x >= SIDE / 2, bottom = y >= SIDE / 2;
            p[0] = (!right && !bottom) || (right && bottom) ? 255 : 0;
            p[1] = (right && !bottom) || (right && bottom) ? 255 : 0;
            p[2] = (!right && bottom) || (right && bottom) ? 255 : 0;
        }

    struct CaseC {
        const char* m_pName;
        DialogPictureC m_rPicture;
        std::array<std::array<uint8_t, 3>, 4> m_rQuadrants; // TL, TR, BL, BR
    };
    const std::array<uint8_t, 3> DARK{24, 24, 28};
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
        DialogCaptureC frame;
        run_dialog(options, {
            [](SetupDialogProbeC& p) { p.request_capture(); },
            [&frame](SetupDialogProbeC& p) {
                ASSERT_NE(p.capture(), nullptr);
                frame = *p.capture();
                p.press_escape();
            },
        });
        ASSERT_EQ(frame.m_i32Width, 440);
        ASSERT_EQ(frame.m_i32Height, 341);
        // Picture area 342 x 341 pixels; sample the quadrants' centres.
        const int32_t xs[] = {85, 256}, ys[] = {85, 256};
        for (int32_t q = 0; q < 4; ++q) {
            const size_t at = static_cast<size_t>((ys[q / 2] * frame.m_i32Width + xs[q % 2]) * 3);
            const std::array<uint8_t, 3> seen{frame.m_rRgb[at], frame.m_rRgb[at + 1],
                                              frame.m_rRgb[at + 2]};
            EXPECT_EQ(seen, c.m_rQuadrants[static_cast<size_t>(q)]) << "quadrant " << q;
        }
    }
}

} // namespace
} // namespace zx
