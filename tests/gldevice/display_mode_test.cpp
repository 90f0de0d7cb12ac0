// The full-screen mode rule: ascending order with the default refresh rate
// first, search from the first entry, first large-enough mode of the
// requested depth wins.
#include <gtest/gtest.h>

#include "gldevice/display_mode.h"

namespace {

DisplayModeC mode(int32_t w, int32_t h, int32_t bpp, int32_t hz = 60)
{
    return {w, h, bpp, hz};
}

TEST(DisplayModeTest, SortsAscendingBySizeThenDepthThenTheDefaultRate)
{
    std::vector<DisplayModeC> modes = {mode(1280, 1024, 32), mode(800, 600, 32, 75), mode(800, 600, 16),
                                       mode(640, 480, 32), mode(800, 600, 32, 60), mode(800, 480, 32)};
    sort_display_modes(modes);
    const std::vector<DisplayModeC> expected = {mode(640, 480, 32), mode(800, 480, 32), mode(800, 600, 16),
                                                mode(800, 600, 32, 75), mode(800, 600, 32, 60),
                                                mode(1280, 1024, 32)};
    EXPECT_EQ(modes, expected);
}

TEST(DisplayModeTest, ARateMonitorKeepsTheDesktopRateElseTheHighest)
{
    // The rates of one size as a display lists them, lowest first.
    const std::vector<DisplayModeC> listed = {mode(1920, 1080, 32, 24), mode(1920, 1080, 32, 60),
                                              mode(1920, 1080, 32, 120), mode(1920, 1080, 32, 144)};
    struct CaseC {
        int32_t m_i32Desktop;
        std::vector<int32_t> m_rOrder;
    };
    const CaseC cases[] = {
        {0, {144, 120, 60, 24}},  // unknown: highest first
        {60, {60, 144, 120, 24}}, // the desktop's rate, then from the highest down
        {144, {144, 120, 60, 24}},
        {24, {24, 144, 120, 60}},
        {75, {144, 120, 60, 24}}, // not offered at this size
    };
    for (const CaseC& c : cases) {
        std::vector<DisplayModeC> modes = listed;
        sort_display_modes(modes, c.m_i32Desktop);
        std::vector<int32_t> order;
        for (const DisplayModeC& m : modes)
            order.push_back(m.m_i32RefreshRate);
        EXPECT_EQ(order, c.m_rOrder) << "desktop at " << c.m_i32Desktop << " Hz";
        EXPECT_EQ(find_display_mode(modes, 1920, 1080, 32), 0);
    }
}

struct SearchCaseC {
    const char* m_pName;
    int32_t m_i32Width;
    int32_t m_i32Height;
    int32_t m_i32Bpp;
    int32_t m_i32Expected;
};

TEST(DisplayModeTest, FirstLargeEnoughModeOfTheDepthWins)
{
    // Already in ascending order, as the driver searches them.
    const std::vector<DisplayModeC> modes = {mode(640, 480, 16), mode(640, 480, 32), mode(800, 600, 32),
                                             mode(1024, 768, 16), mode(1024, 768, 32)};
    const SearchCaseC cases[] = {
        {"exact match at index 0 is taken", 640, 480, 16, 0},
        {"exact match of the depth", 640, 480, 32, 1},
        {"first larger, not the closest", 700, 500, 32, 2},
        {"smaller request still takes the first fitting", 320, 200, 32, 1},
        {"width alone too large for 800", 801, 600, 32, 4},
        {"depth 16 skips the 32-bit modes", 700, 500, 16, 3},
        {"too large for every mode", 1100, 800, 32, -1},
        {"no mode of that depth", 640, 480, 24, -1},
        {"negative sizes compare unsigned and match nothing", -1, 480, 32, -1},
    };
    for (const SearchCaseC& c : cases)
        EXPECT_EQ(find_display_mode(modes, c.m_i32Width, c.m_i32Height, c.m_i32Bpp), c.m_i32Expected) << c.m_pName;
}

TEST(DisplayModeTest, SingleModeDisplayCanGoFullScreen)
{
    const std::vector<DisplayModeC> modes = {mode(1280, 1024, 32)};
    EXPECT_EQ(find_display_mode(modes, 640, 480, 32), 0);
    EXPECT_EQ(find_display_mode({}, 640, 480, 32), -1);
}

// The chosen size where the display has it exactly (as the search finds it),
// else the display's own mode: a larger mode, a size beyond every mode, a
// depth the display lacks and the one mode of Xvfb all stay in the desktop.
TEST(DisplayModeTest, FullScreenTakesTheChosenSizeOrStaysInTheDisplaysMode)
{
    const std::vector<DisplayModeC> modes = {mode(640, 480, 16), mode(800, 600, 32), mode(1024, 768, 32)};
    const DisplayModeC desktop = mode(1024, 768, 32);
    const DisplayModeC xvfb = mode(1280, 1024, 32);
    struct {
        const char* name;
        std::vector<DisplayModeC> modes;
        DisplayModeC desktop;
        int32_t width, height, bpp;
        DisplayModeC expected;
    } cases[] = {
        {"the size exists", modes, desktop, 800, 600, 32, mode(800, 600, 32)},
        {"the size exists at its depth", modes, desktop, 640, 480, 16, mode(640, 480, 16)},
        {"only a larger mode", modes, desktop, 640, 480, 32, desktop},
        {"larger than every mode", modes, desktop, 1600, 1200, 32, desktop},
        {"no mode of the depth", modes, desktop, 640, 480, 24, desktop},
        {"one fixed mode, smaller request", {xvfb}, xvfb, 640, 480, 32, xvfb},
        {"one fixed mode, larger request", {xvfb}, xvfb, 1600, 1200, 32, xvfb},
        {"one fixed mode, its own size", {xvfb}, xvfb, 1280, 1024, 32, xvfb},
        {"no modes listed", {}, xvfb, 640, 480, 32, xvfb},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pick_fullscreen_mode(c.modes, c.desktop, c.width, c.height, c.bpp), c.expected) << c.name;
}

// The frame keeps the chosen aspect, as large as fits, centred; the bars
// take what is left (an odd pixel goes to the right or top bar).
TEST(DisplayModeTest, LetterboxKeepsTheChosenAspectCentred)
{
    struct {
        int32_t drawableW, drawableH, width, height;
        FrameRectC expected;
    } cases[] = {
        {1280, 1024, 640, 480, {0, 32, 1280, 960}},     // 4:3 in 5:4: bars above and below
        {1280, 1024, 1600, 1200, {0, 32, 1280, 960}},   // larger than the screen: scaled down
        {1280, 1024, 1600, 900, {0, 152, 1280, 720}},   // 16:9
        {1920, 1080, 640, 480, {240, 0, 1440, 1080}},   // 4:3 in 16:9: bars left and right
        {1920, 1080, 1920, 1080, {0, 0, 1920, 1080}},   // the same size: no bars
        {800, 600, 640, 480, {0, 0, 800, 600}},         // the same aspect: no bars
        {1001, 600, 800, 600, {100, 0, 800, 600}},      // odd split
        {100, 100, 1, 3, {33, 0, 33, 100}},
        {0, 600, 640, 480, {0, 0, 0, 600}},             // nothing to fit in
        {800, 600, 0, 480, {0, 0, 800, 600}},           // no aspect: the whole drawable
    };
    for (const auto& c : cases)
        EXPECT_EQ(letterbox(c.drawableW, c.drawableH, c.width, c.height), c.expected)
            << c.drawableW << "x" << c.drawableH << " " << c.width << "x" << c.height;
}

} // namespace
