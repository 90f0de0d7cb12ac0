// Resolution indices as the setup dialog returns them, mapped to the
// full-screen size handed to the player.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shell/setup_dialog.h"

namespace zx {
namespace {

// Runs a table of indices through resolution_for_index and compares text, width and height: 0 to 8
// give the nine listed sizes, while the samples outside the list, -1, 9 and INT32_MIN, give 640 x
// 480 with an empty text.
TEST(ResolutionTest, MapsIndicesToTheListsSizesAndEverythingElseTo640x480)
{
    struct CaseC {
        int32_t m_i32Index;
        const char* m_pText;
        int32_t m_i32Width;
        int32_t m_i32Height;
    };
    const CaseC cases[] = {
        {0, "400 x 300", 400, 300},     {1, "512 x 384", 512, 384},
        {2, "640 x 480", 640, 480},     {3, "800 x 600", 800, 600},
        {4, "1024 x 768", 1024, 768},   {5, "1152 x 864", 1152, 864},
        {6, "1280 x 960", 1280, 960},   {7, "1280 x 1024", 1280, 1024},
        {8, "1600 x 1200", 1600, 1200}, {-1, "", 640, 480},
        {9, "", 640, 480},              {INT32_MIN, "", 640, 480},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_i32Index);
        const ResolutionC r = resolution_for_index(c.m_i32Index);
        // Building a std::string makes this compare characters; two const char pointers would be
        // compared by address.
        EXPECT_EQ(std::string(r.m_pText), c.m_pText);
        EXPECT_EQ(r.m_i32Width, c.m_i32Width);
        EXPECT_EQ(r.m_i32Height, c.m_i32Height);
    }
    EXPECT_EQ(DEFAULT_RESOLUTION, 3);
}

} // namespace
} // namespace zx
