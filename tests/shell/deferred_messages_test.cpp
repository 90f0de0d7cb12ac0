// Messages shown off the main thread are held and presented in order on it.
#include <gtest/gtest.h>

#include <thread>

#include "shell/deferred_messages.h"

namespace zx {
namespace {

TEST(DeferredMessagesTest, HoldsOtherThreadsMessagesUntilFlushAndPassesItsOwnStraightThrough)
{
    // The recorder must be in place before the deferral, which passes messages on to the presenter
    // it found. Locals are destroyed in reverse order, so the recorder also outlives the
    // deferral's last flush.
    MessageRecorderC recorder;
    DeferredMessagesC deferred;

    std::thread worker([] {
        show_message("Load Error", "first", MessageIconE::ERROR);
        show_message("FMOD Error", "second", MessageIconE::WARNING);
    });
    // Joining first makes sure both messages have been handed over before they are counted.
    worker.join();
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_EQ(deferred.pending(), 2u);

    // This message overtakes the two held ones: it lands at index 0, and the flush then adds the
    // worker's messages at 1 and 2.
    show_message("Error", "on the main thread", MessageIconE::ERROR);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].m_sText, "on the main thread");

    deferred.flush();
    EXPECT_EQ(deferred.pending(), 0u);
    ASSERT_EQ(recorder.messages().size(), 3u);
    EXPECT_EQ(recorder.messages()[1].m_sCaption, "Load Error");
    EXPECT_EQ(recorder.messages()[1].m_sText, "first");
    EXPECT_EQ(recorder.messages()[1].m_eIcon, MessageIconE::ERROR);
    EXPECT_EQ(recorder.messages()[2].m_sCaption, "FMOD Error");
    EXPECT_EQ(recorder.messages()[2].m_sText, "second");
    EXPECT_EQ(recorder.messages()[2].m_eIcon, MessageIconE::WARNING);
}

TEST(DeferredMessagesTest, FlushesWhenDestroyedAndPutsThePreviousPresenterBack)
{
    MessageRecorderC recorder;
    {
        // The inner scope ends the deferral while the recorder is still alive. Nothing calls
        // flush() here, so the message can only arrive through the destructor.
        DeferredMessagesC deferred;
        std::thread([] { show_message("Load Error", "held", MessageIconE::ERROR); }).join();
        EXPECT_TRUE(recorder.messages().empty());
    }
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].m_sText, "held");

    // With the deferral gone, other threads reach the recorder directly.
    std::thread([] { show_message("Load Error", "direct", MessageIconE::ERROR); }).join();
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[1].m_sText, "direct");
}

TEST(DeferredMessagesTest, KeepsTheOrderOfManyThreads)
{
    MessageRecorderC recorder;
    DeferredMessagesC deferred;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([t] {
            // The text carries the thread number and a running count, such as "2:17", so the order
            // can be checked after the threads have mixed. Four threads with 50 messages each give
            // the 200 expected below.
            for (int i = 0; i < 50; ++i)
                show_message("T", std::to_string(t) + ":" + std::to_string(i), MessageIconE::NONE);
        });
    for (std::thread& w : workers)
        w.join();
    deferred.flush();
    ASSERT_EQ(recorder.messages().size(), 200u);
    // Each thread's own messages keep their order.
    int next[4] = {0, 0, 0, 0};
    // Threads may interleave freely: "2:0", "0:0", "2:1" passes. "2:1" ahead of "2:0" fails,
    // because next[2] is still 0.
    for (const MessageC& m : recorder.messages()) {
        // One character is enough for the thread numbers 0 to 3. The two assertions keep a
        // malformed text from indexing outside next.
        const int t = m.m_sText[0] - '0';
        ASSERT_GE(t, 0);
        ASSERT_LT(t, 4);
        EXPECT_EQ(m.m_sText, std::to_string(t) + ":" + std::to_string(next[t]));
        ++next[t];
    }
}

} // namespace
} // namespace zx
