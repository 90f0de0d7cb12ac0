// The loading window under Xvfb: the main thread keeps the window while a
// worker loads; the worker's messages reach the presenter on the main thread
// after the join.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/message_sink.h"
#include "shell/display.h"
#include "shell/loading_window.h"

namespace zx {
namespace {

class LoadingWindowTest : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so no test here tries to open a
    // window without a display.
    void SetUp() override
    {
        if (!display_available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
};

TEST_F(LoadingWindowTest, RunsTheLoadOnAWorkerWhileTheMainThreadShowsProgress)
{
    const std::thread::id main_thread = std::this_thread::get_id();
    std::thread::id load_thread;
    // The picture below only points into this buffer, so the buffer must live until the load call
    // has returned.
    std::vector<uint8_t> rgb(256 * 256 * 3, 90);
    const DialogPictureC picture{rgb.data(), 256, 256, rgb.size()};

    const int32_t result = run_with_loading_window("kestrune", picture, [&](const ProgressF& progress) {
        load_thread = std::this_thread::get_id();
        for (const float value : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            progress(value);
            // Five steps of 40 ms keep the load running for about 200 ms, long enough for the main
            // thread to draw between reports.
            std::this_thread::sleep_for(std::chrono::milliseconds(40)); // a few frames each
        }
        return 42;
    });
    EXPECT_EQ(result, 42);
    // The worker wrote load_thread, and reading it here needs no lock because the worker has been
    // joined by then.
    EXPECT_NE(load_thread, main_thread);
}

TEST_F(LoadingWindowTest, PresentsTheWorkersMessagesOnTheMainThreadAfterTheJoin)
{
    struct SeenC {
        MessageC m_rMessage;
        std::thread::id m_rThread;
    };
    std::vector<SeenC> seen;
    // The presenter notes the thread it is called on, which the loop at the end compares with the
    // main thread. It refers to the local vector, so it must not stay installed after this test.
    const MessagePresenterF previous = set_message_presenter(
        [&seen](const MessageC& m) { seen.push_back({m, std::this_thread::get_id()}); });

    size_t seen_during_load = 99;
    const int32_t result = run_with_loading_window("kestrune", {}, [&](const ProgressF& progress) {
        show_message("Load Error", "chunk size past end", MessageIconE::ERROR);
        show_message("Load Error", "second text", MessageIconE::WARNING);
        progress(1.0f);
        seen_during_load = seen.size(); // only the main thread appends, after the join
        return 10;
    });
    // The old presenter returns before the assertions, since a failing ASSERT leaves the test at
    // once and would otherwise leave a presenter pointing at a dead vector.
    set_message_presenter(previous);

    EXPECT_EQ(result, 10);
    EXPECT_EQ(seen_during_load, 0u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].m_rMessage.m_sCaption, "Load Error");
    EXPECT_EQ(seen[0].m_rMessage.m_sText, "chunk size past end");
    EXPECT_EQ(seen[0].m_rMessage.m_eIcon, MessageIconE::ERROR);
    EXPECT_EQ(seen[1].m_rMessage.m_sText, "second text");
    EXPECT_EQ(seen[1].m_rMessage.m_eIcon, MessageIconE::WARNING);
    // Holding the messages is not enough: each one must also be presented on the thread that
    // called run_with_loading_window.
    for (const SeenC& s : seen)
        EXPECT_EQ(s.m_rThread, std::this_thread::get_id());
}

TEST_F(LoadingWindowTest, ThrowsWhatTheLoadThrewOnTheMainThread)
{
    MessageRecorderC recorder;
    try {
        // The return type is written out because the body only throws, and it would otherwise be
        // deduced as void.
        run_with_loading_window("kestrune", {}, [](const ProgressF&) -> int32_t {
            show_message("Load Error", "before the failure", MessageIconE::ERROR);
            throw std::runtime_error("decoder gave up");
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "decoder gave up");
    }
    // An exception must not lose messages: the one shown before the throw is still presented by
    // the time the exception is caught.
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].m_sText, "before the failure");
}

} // namespace
} // namespace zx
