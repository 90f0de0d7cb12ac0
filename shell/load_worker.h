// The load behind a loading window, on a thread of its own: what both
// platforms' windows share. The main thread keeps the window and asks here
// for the progress and whether the load is done; the two threads share only
// the atomic progress and done flags and the load's result (written before
// done, read after the join).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "shell/loading_window.h"

namespace zx {

class LoadWorkerC {
public:
    // Starts the load at once; `wake` (may be empty) runs on the worker
    // thread when the load is done, to stop the main thread's wait.
    LoadWorkerC(const LoadFunctionF& load, std::function<void()> wake);
    ~LoadWorkerC(); // joins
    LoadWorkerC(const LoadWorkerC&) = delete;
    LoadWorkerC& operator=(const LoadWorkerC&) = delete;

    bool done() const { return m_bDone.load(); }
    float progress() const { return m_fProgress.load(); } // 0 to 1
    void wait_until_done();
    void join();
    // After join(): the load's result, or what it threw thrown again here.
    int32_t result();

private:
    std::atomic<float> m_fProgress{0.0f};
    std::atomic<bool> m_bDone{false};
    std::mutex m_rMutex;
    std::condition_variable m_rFinished;
    int32_t m_i32Result = 0;
    std::exception_ptr m_pFailure;
    std::thread m_rThread;
};

} // namespace zx
