// The playback cursor under Xvfb: hidden and shown by end state, and still
// hidden after windows have come and gone in between.
#include <gtest/gtest.h>

#include "shell/cursor.h"
#include "shell/display.h"
#include "shell/loading_window.h"

namespace zx {
namespace {

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!display_available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
    void TearDown() override { show_cursor(); }
};

TEST_F(CursorTest, StaysHiddenWhileAWindowOpensAndCloses)
{
    ASSERT_TRUE(hide_cursor());
    EXPECT_FALSE(cursor_shown());
    // Opens and closes a window of its own, starting and stopping SDL video.
    EXPECT_EQ(run_with_loading_window("kestrune", {}, [](const ProgressF&) { return 0; }), 0);
    EXPECT_FALSE(cursor_shown());
    show_cursor();
    EXPECT_TRUE(cursor_shown());
}

TEST_F(CursorTest, ShowingOnceUndoesAnyNumberOfHides)
{
    ASSERT_TRUE(hide_cursor());
    ASSERT_TRUE(hide_cursor());
    EXPECT_FALSE(cursor_shown());
    show_cursor();
    EXPECT_TRUE(cursor_shown());
    show_cursor();
    EXPECT_TRUE(cursor_shown());
}

} // namespace
} // namespace zx
