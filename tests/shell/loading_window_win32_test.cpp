// The Windows loading window (template 101 of the program): shown, with its
// controls disabled and its progress bar following the load, while a worker
// loads; gone when the load is over. The worker looks at the window, which
// the main thread keeps answering because it pumps messages throughout.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/message_sink.h"
#include "shell/loading_window.h"

namespace zx {
namespace {

// FindWindowW looks the dialog up by this title, so it must match the narrow title passed to
// run_with_loading_window below.
constexpr wchar_t TITLE[] = L"kestrune loading";

// Waits up to two seconds for a condition the main thread brings about.
template <typename F>
bool eventually(F condition)
{
    // 200 rounds of 10 ms make the two seconds. The condition is tested before the first sleep, so
    // one that already holds costs no wait.
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::wstring text_of(HWND window)
{
    // Holds up to 63 characters and the terminator; longer text is cut. The zeroed buffer gives an
    // empty string when there is no text to read.
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

TEST(LoadingWindowWin32Test, ShowsTheDisabledControlsAndFollowsTheProgress)
{
    HWND seen = nullptr;
    const DWORD main_thread = GetCurrentThreadId();
    DWORD window_thread = 0;
    std::vector<int> positions;
    // The checks inside the load are EXPECT, not ASSERT, because a fatal assertion returns without
    // a value and cannot be used in a lambda that returns int32_t.
    const auto load = [&](const ProgressF& progress) -> int32_t {
        HWND dialog = FindWindowW(L"#32770", TITLE);
        seen = dialog;
        if (!dialog)
            return -1;
        // A window belongs to the thread that created it, so this id shows later that the main
        // thread made the dialog and not the worker.
        window_thread = GetWindowThreadProcessId(dialog, nullptr);
        EXPECT_TRUE(IsWindowVisible(dialog));
        for (const int id : {1, 2, 1000, 1003}) {
            SCOPED_TRACE(id);
            HWND control = GetDlgItem(dialog, id);
            EXPECT_NE(control, nullptr);
            // A missing control is reported by the line above; the null test keeps it from being
            // reported here as enabled too.
            EXPECT_FALSE(control && IsWindowEnabled(control));
        }
        EXPECT_EQ(SendDlgItemMessageW(dialog, 1000, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        EXPECT_EQ(SendDlgItemMessageW(dialog, 1003, CB_GETCOUNT, 0, 0), 0);
        HWND text = GetDlgItem(dialog, 1101);
        EXPECT_EQ(text_of(text), L"loading...");
        // The mask leaves only the static control's type bits, so other style bits such as
        // visibility do not affect the comparison.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(text, GWL_STYLE)) & SS_TYPEMASK,
                  static_cast<DWORD>(SS_RIGHT));

        HWND bar = GetDlgItem(dialog, 1102);
        EXPECT_NE(bar, nullptr);
        for (const float value : {0.25f, 0.5f, 2.0f}) {
            progress(value);
            // The bar runs from 0 to 1000: 0.25 becomes 250, 0.5 becomes 500, and 2.0 is limited
            // to 1000.
            const int want = value > 1.0f ? 1000 : static_cast<int>(value * 1000);
            // The position is polled because the bar may move only after progress() has returned.
            // Each wanted value differs from the one before, so an old position cannot pass.
            EXPECT_TRUE(eventually([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) == want; })) << value;
            positions.push_back(static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)));
        }
        return 42;
    };
    EXPECT_EQ(run_with_loading_window("kestrune loading", {}, load), 42);
    ASSERT_NE(seen, nullptr) << "no loading window";
    EXPECT_EQ(window_thread, main_thread);
    EXPECT_EQ(positions, (std::vector<int>{250, 500, 1000}));
    // The handle was valid during the load, so a false result here means the window was destroyed
    // before the call returned.
    EXPECT_FALSE(IsWindow(seen));
}

TEST(LoadingWindowWin32Test, PresentsTheWorkersMessagesOnTheMainThreadAfterTheJoin)
{
    struct SeenC {
        MessageC m_rMessage;
        std::thread::id m_rThread;
    };
    std::vector<SeenC> seen;
    const MessagePresenterF previous = set_message_presenter(
        [&seen](const MessageC& m) { seen.push_back({m, std::this_thread::get_id()}); });
    size_t seen_during_load = 99;
    const int32_t result = run_with_loading_window("kestrune", {}, [&](const ProgressF& progress) {
        show_message("Load Error", "chunk size past end", MessageIconE::ERROR);
        progress(1.0f);
        seen_during_load = seen.size();
        return 10;
    });
    // Restored before the assertions, so that an early exit cannot leave a presenter that refers
    // to the local vector.
    set_message_presenter(previous);
    EXPECT_EQ(result, 10);
    EXPECT_EQ(seen_during_load, 0u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].m_rMessage.m_sText, "chunk size past end");
    EXPECT_EQ(seen[0].m_rThread, std::this_thread::get_id());
}

TEST(LoadingWindowWin32Test, ThrowsWhatTheLoadThrewOnTheMainThreadWithTheWindowGone)
{
    HWND seen = nullptr;
    try {
        run_with_loading_window("kestrune throws", {}, [&seen](const ProgressF&) -> int32_t {
            // The window is looked up before the throw, under a title no other test here uses, so
            // the handle belongs to this run.
            seen = FindWindowW(L"#32770", L"kestrune throws");
            throw std::runtime_error("decoder gave up");
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "decoder gave up");
    }
    // IsWindow is also false for a null handle, so without this check the next one would pass even
    // if no window had ever appeared.
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));
}

} // namespace
} // namespace zx
