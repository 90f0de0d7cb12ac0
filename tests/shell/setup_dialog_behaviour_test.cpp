// The setup dialog worked as a user works it, the same on both systems'
// dialogs: every way out, the fullscreen box and the resolution list, the
// preselected entry and the caption. Each back end's own tests (the window
// size, font and picture) sit beside it in setup_dialog_test.cpp and
// setup_dialog_win32_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "shell/display.h"
#include "shell/setup_dialog.h"
#include "tests/support/setup_dialog_steps.h"

namespace zx {
namespace {

// Works the setup dialog through scripted steps and checks the result it hands back. Each test
// gives run_dialog a list of lambdas that click, press keys or read state through the probe, and
// the last one ends the dialog. What a click changes is checked in the step after it, so the order
// and the split of the steps matter. The fixture skips its tests where no display can be had.
class SetupDialogBehaviour : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so no dialog is opened and the test
        // counts as skipped, not failed.
        if (!display_available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
};

// Every way out of the dialog, from its initial state.
TEST_F(SetupDialogBehaviour, LeavesByPlayEnterExitEscapeAndClose)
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
        // A new dialog for each case, with a single step, so no case starts from a state another
        // one left.
        const SetupResultC result = run_dialog({}, {c.m_fAction});
        EXPECT_EQ(result.m_i32Result, c.m_i32Result);
        // Expected for the cancelling ways out as well: the result carries the state of the
        // controls whether or not the user plays.
        EXPECT_TRUE(result.m_bFullscreen);
        EXPECT_EQ(result.m_i32Resolution, 3);
        EXPECT_TRUE(result.m_sError.empty());
    }
}

TEST_F(SetupDialogBehaviour, UntickingFullscreenDisablesTheListAndPlaysWindowed)
{
    const SetupResultC result = run_dialog({}, {
        [](SetupDialogProbeC& p) { p.click(CONTROL_FULLSCREEN); },
        [](SetupDialogProbeC& p) {
            EXPECT_FALSE(p.fullscreen_ticked());
            EXPECT_FALSE(p.list_enabled());
            p.click(CONTROL_RESOLUTION);
        },
        [](SetupDialogProbeC& p) {
            EXPECT_FALSE(p.list_open()); // a disabled list does not drop down
            // Entry 6 exists, so the refusal comes from the list being closed, not from the index.
            EXPECT_FALSE(p.click_list_entry(6));
            p.press_enter(); // still plays: the default button answers
        },
    });
    EXPECT_EQ(result.m_i32Result, DIALOG_IDOK);
    EXPECT_FALSE(result.m_bFullscreen);
    EXPECT_EQ(result.m_i32Resolution, 3); // still read while disabled
}

// Two clicks bring the box back to ticked, and the list must work again afterwards: it opens,
// takes entry 7 and folds up by itself.
TEST_F(SetupDialogBehaviour, PicksAnEntryOfTheListOnceFullscreenIsTickedAgain)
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
    // Ties the index to its text. Entry 6 is 1280 wide too, so a list out by one would be easy to
    // miss by width.
    EXPECT_STREQ(RESOLUTIONS[7].m_pText, "1280 x 1024");
}

// While the list is dropped down, Escape and Enter only fold it up.
TEST_F(SetupDialogBehaviour, EscapeAndEnterFoldAnOpenListFirst)
{
    // Opens the list twice, closing it once with Escape and once with Enter. Had either key
    // reached the dialog, it would have ended before the last step, where Enter on the closed list
    // plays.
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

// 0 and 8 are the ends of the list and come back unchanged. -1 and 9 lie just outside, so nothing
// is selected and playing returns -1, not the default 3.
TEST_F(SetupDialogBehaviour, PreselectsTheCurrentResolutionIndexOrNothing)
{
    struct CaseC {
        int32_t m_i32Current;
        int32_t m_i32Returned;
    };
    for (const CaseC c : {CaseC{0, 0}, CaseC{8, 8}, CaseC{-1, -1}, CaseC{9, -1}}) {
        SCOPED_TRACE(c.m_i32Current);
        SetupDialogOptionsC options;
        options.m_i32Resolution = c.m_i32Current;
        const SetupResultC result =
            run_dialog(options, {[](SetupDialogProbeC& p) { p.click(CONTROL_PLAY); }});
        EXPECT_EQ(result.m_i32Result, DIALOG_IDOK);
        EXPECT_EQ(result.m_i32Resolution, c.m_i32Returned);
    }
}

TEST_F(SetupDialogBehaviour, TakesTheCaptionFromTheTitle)
{
    SetupDialogOptionsC options;
    // A hex escape takes in all hex digits that follow it; the s after \xA9 and the space after
    // \x94 end theirs.
    options.m_sTitle = "another production \xE2\x80\x94 k\xC3\xA9strune"; // UTF-8
    // Filled inside the step, because the caption can be read only while the dialog is open.
    std::string caption;
    const SetupResultC result = run_dialog(options, {
        [&caption](SetupDialogProbeC& p) {
            caption = p.caption();
            p.press_escape();
        },
    });
    EXPECT_EQ(caption, options.m_sTitle);
    EXPECT_EQ(result.m_i32Result, DIALOG_IDCANCEL);
}

} // namespace
} // namespace zx
