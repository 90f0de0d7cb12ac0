// The pixel task pool; rules in pixel_task_pool.h. One mutex guards the
// queue and the worker list; each task has its own mutex and condition for
// the waiter. A task is claimed by whichever thread first moves it from
// QUEUED to RUNNING, so it runs exactly once even when a worker and the
// owner reach it together.
#include "builtin/image/pixel_task_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zx {

class PixelTaskC {
public:
    static constexpr int32_t QUEUED = 0;
    static constexpr int32_t RUNNING = 1;
    static constexpr int32_t DONE = 2;

    explicit PixelTaskC(PixelTaskPoolC::WorkF work) : m_rWork(std::move(work)) {}

    bool claim()
    {
        int32_t expected = QUEUED;
        return m_i32State.compare_exchange_strong(expected, RUNNING);
    }

    // Only the thread that claimed the task calls this.
    void execute(bool wanted)
    {
        if (m_rWork)
            m_rWork(wanted);
        m_rWork = nullptr; // what the work captured goes now, not with the ticket
        {
            std::lock_guard<std::mutex> lock(m_rMutex);
            m_i32State.store(DONE);
        }
        m_rDone.notify_all();
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(m_rMutex);
        m_rDone.wait(lock, [this] { return m_i32State.load() == DONE; });
    }

private:
    PixelTaskPoolC::WorkF m_rWork;
    std::atomic<int32_t> m_i32State{QUEUED};
    std::mutex m_rMutex;
    std::condition_variable m_rDone;
};

class PixelTaskPoolC::ImplC {
public:
    ImplC()
    {
        const uint32_t hardware = std::thread::hardware_concurrency();
        const int32_t wanted = hardware > 1 ? static_cast<int32_t>(hardware) - 1 : 1;
        m_i32Wanted = std::min(wanted, MAX_WORKERS);
    }

    // Queues the task, or answers false when the caller must run it.
    bool enqueue(const PixelTaskT& task)
    {
        {
            std::lock_guard<std::mutex> lock(m_rMutex);
            start_workers();
            // Waiting tasks hold decoded pictures: keep at most two per worker.
            if (m_rWorkers.empty() || m_rQueue.size() >= 2 * m_rWorkers.size())
                return false;
            m_rQueue.push_back(task);
        }
        m_rWake.notify_one();
        return true;
    }

    void set_wanted(int32_t count)
    {
        stop_workers();
        std::lock_guard<std::mutex> lock(m_rMutex);
        m_i32Wanted = std::clamp(count, 0, MAX_WORKERS);
    }

    int32_t get_wanted()
    {
        std::lock_guard<std::mutex> lock(m_rMutex);
        return m_i32Wanted;
    }

    // Workers drain the queue before they end.
    void stop_workers()
    {
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(m_rMutex);
            m_bStop = true;
            workers.swap(m_rWorkers);
        }
        m_rWake.notify_all();
        for (std::thread& t : workers)
            t.join();
        std::lock_guard<std::mutex> lock(m_rMutex);
        m_bStop = false;
    }

private:
    // Called with the mutex held. A thread that cannot be started leaves the
    // pool smaller (possibly empty: tasks then run on their submitters).
    void start_workers()
    {
        while (static_cast<int32_t>(m_rWorkers.size()) < m_i32Wanted && !m_bStartFailed) {
            try {
                m_rWorkers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                m_bStartFailed = true;
            }
        }
    }

    void work()
    {
        for (;;) {
            PixelTaskT task;
            {
                std::unique_lock<std::mutex> lock(m_rMutex);
                m_rWake.wait(lock, [this] { return m_bStop || !m_rQueue.empty(); });
                if (m_rQueue.empty())
                    return;
                task = std::move(m_rQueue.front());
                m_rQueue.pop_front();
            }
            // The owner may have claimed it first (finish or discard).
            if (task->claim())
                task->execute(true);
        }
    }

    std::mutex m_rMutex;
    std::condition_variable m_rWake;
    std::deque<PixelTaskT> m_rQueue;
    std::vector<std::thread> m_rWorkers;
    int32_t m_i32Wanted = 1;
    bool m_bStop = false;
    bool m_bStartFailed = false;
};

PixelTaskPoolC::PixelTaskPoolC() : m_pImpl(std::make_unique<ImplC>()) {}

PixelTaskPoolC::~PixelTaskPoolC() = default;

PixelTaskPoolC& PixelTaskPoolC::instance()
{
    // Never destroyed: owners of tasks may outlive every static object.
    static PixelTaskPoolC* s_pPool = new PixelTaskPoolC();
    return *s_pPool;
}

PixelTaskT PixelTaskPoolC::submit(WorkF work)
{
    auto task = std::make_shared<PixelTaskC>(std::move(work));
    if (!m_pImpl->enqueue(task) && task->claim())
        task->execute(true);
    return task;
}

void PixelTaskPoolC::finish(PixelTaskT& task)
{
    if (!task)
        return;
    if (task->claim())
        task->execute(true);
    else
        task->wait();
    task.reset();
}

void PixelTaskPoolC::discard(PixelTaskT& task)
{
    if (!task)
        return;
    if (task->claim())
        task->execute(false);
    else
        task->wait();
    task.reset();
}

void PixelTaskPoolC::set_worker_count(int32_t count) { m_pImpl->set_wanted(count); }

int32_t PixelTaskPoolC::get_worker_count() const { return m_pImpl->get_wanted(); }

} // namespace zx
