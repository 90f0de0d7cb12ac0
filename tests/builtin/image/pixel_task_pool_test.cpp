// The pixel task pool: every task runs exactly once, a task its owner
// reaches first runs on the owner's thread, a discarded task is told so, and
// a full queue makes the submitter do the work itself.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "builtin/image/pixel_task_pool.h"

namespace {

using zx::PixelTaskPoolC;
using zx::PixelTaskT;

// Exercises the shared pixel task pool by changing its worker count and watching which thread runs
// each task and with which flag. The pool is a single instance, so the fixture saves the worker
// count before each test and puts it back afterwards. Tests that need a task to stay queued first
// park the only worker on a promise, submit more work, then release the worker before finishing
// the blocking task.
class PixelTaskPoolTest : public ::testing::Test {
protected:
    void SetUp() override { m_i32Workers = pool().get_worker_count(); }
    void TearDown() override { pool().set_worker_count(m_i32Workers); }
    static PixelTaskPoolC& pool() { return PixelTaskPoolC::instance(); }

    // Occupies the pool's only worker until `release` is set.
    PixelTaskT block_the_worker(std::promise<void>& started, std::shared_future<void> release)
    {
        // Call this with one worker set: with none, submit would run the task on the caller and
        // release.wait() would never return.
        PixelTaskT task = pool().submit([&started, release](bool) {
            started.set_value();
            release.wait();
        });
        // Once this returns, the worker has left the queue and is held inside the task, so later
        // submissions stay waiting.
        started.get_future().wait();
        return task;
    }

    int32_t m_i32Workers = 0;
};

TEST_F(PixelTaskPoolTest, WithoutWorkersTasksRunWhenSubmitted)
{
    pool().set_worker_count(0);
    std::thread::id ranOn;
    PixelTaskT task = pool().submit([&](bool wanted) {
        EXPECT_TRUE(wanted);
        ranOn = std::this_thread::get_id();
    });
    // Checked before finish(), which proves that submit() itself ran the task.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    pool().finish(task);
    EXPECT_EQ(task, nullptr);
}

TEST_F(PixelTaskPoolTest, OwnerRunsOrDiscardsATaskNotStartedYet)
{
    pool().set_worker_count(1);
    std::promise<void> started;
    std::promise<void> release;
    PixelTaskT blocker = block_the_worker(started, release.get_future().share());

    struct SeenC {
        int32_t m_i32Runs = 0;
        bool m_bWanted = false;
        std::thread::id m_rThread;
    };
    SeenC finished;
    SeenC discarded;
    auto record = [](SeenC* seen) {
        return [seen](bool wanted) {
            ++seen->m_i32Runs;
            seen->m_bWanted = wanted;
            seen->m_rThread = std::this_thread::get_id();
        };
    };
    PixelTaskT a = pool().submit(record(&finished));
    PixelTaskT b = pool().submit(record(&discarded));
    pool().finish(a);
    pool().discard(b);
    // This must come before finish(blocker), which would otherwise wait forever for a task that is
    // itself waiting for the release.
    release.set_value();
    pool().finish(blocker);

    EXPECT_EQ(finished.m_i32Runs, 1);
    EXPECT_TRUE(finished.m_bWanted);
    EXPECT_EQ(finished.m_rThread, std::this_thread::get_id());
    EXPECT_EQ(discarded.m_i32Runs, 1);
    EXPECT_FALSE(discarded.m_bWanted);
}

TEST_F(PixelTaskPoolTest, AFullQueueRunsNewTasksOnTheSubmitter)
{
    pool().set_worker_count(1);
    std::promise<void> started;
    std::promise<void> release;
    PixelTaskT blocker = block_the_worker(started, release.get_future().share());

    // One worker: two tasks may wait, the third runs at once.
    std::vector<std::thread::id> threads(3);
    std::vector<PixelTaskT> tasks;
    for (size_t i = 0; i < 3; ++i)
        tasks.push_back(pool().submit([&threads, i](bool) { threads[i] = std::this_thread::get_id(); }));
    EXPECT_EQ(threads[2], std::this_thread::get_id());
    // A default thread id means the task has not run; reading it is no race while the worker is
    // still held.
    EXPECT_EQ(threads[0], std::thread::id());
    release.set_value();
    for (PixelTaskT& t : tasks)
        pool().finish(t);
    pool().finish(blocker);
    // After the release either the worker or the finishing owner may take a queued task, so only
    // the fact that it ran is checked.
    EXPECT_NE(threads[0], std::thread::id());
    EXPECT_NE(threads[1], std::thread::id());
}

TEST_F(PixelTaskPoolTest, ManyTasksFromSeveralThreadsRunOnceEach)
{
    pool().set_worker_count(2);
    constexpr int32_t PER_THREAD = 200;
    // One counter per task: the three submitters use 0-199, 200-399 and 400-599. They are atomic
    // so that a task run twice on different threads would still be counted correctly.
    std::vector<std::atomic<int32_t>> runs(3 * PER_THREAD);
    auto submitter = [&](int32_t first) {
        std::vector<PixelTaskT> tasks;
        for (int32_t i = 0; i < PER_THREAD; ++i)
            tasks.push_back(pool().submit([&runs, first, i](bool) { ++runs[size_t(first + i)]; }));
        // Half finished, half discarded: either way each runs once.
        for (size_t i = 0; i < tasks.size(); ++i) {
            if (i % 2)
                pool().discard(tasks[i]);
            else
                pool().finish(tasks[i]);
        }
    };
    std::thread t1(submitter, 0);
    std::thread t2(submitter, PER_THREAD);
    submitter(2 * PER_THREAD);
    t1.join();
    t2.join();
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].load(), 1) << i;
}

} // namespace
