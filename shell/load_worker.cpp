/*
 * Runs a load on its own thread, which publishes clamped progress and stores a result or exception
 * before setting the done flag. The owner waits or polls, then joins before calling result().
 */
#include "shell/load_worker.h"

#include <cmath>
#include <utility>

namespace zx {

namespace {

float clamp_progress(float value)
{
    if (std::isnan(value) || value < 0.0f)
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

} // namespace

LoadWorkerC::LoadWorkerC(const LoadFunctionF& load, std::function<void()> wake)
{
    m_rThread = std::thread([this, load, wake = std::move(wake)] {
        const ProgressF report = [this](float value) { m_fProgress.store(clamp_progress(value)); };
        try {
            m_i32Result = load(report);
        } catch (...) {
            m_pFailure = std::current_exception();
        }
        {
            // Setting the flag under the mutex keeps wait_until_done() from seeing false, missing
            // the notification and sleeping forever.
            std::lock_guard<std::mutex> lock(m_rMutex);
            m_bDone.store(true);
        }
        m_rFinished.notify_all();
        if (wake)
            wake();
    });
}

LoadWorkerC::~LoadWorkerC() { join(); }

void LoadWorkerC::wait_until_done()
{
    std::unique_lock<std::mutex> lock(m_rMutex);
    m_rFinished.wait(lock, [this] { return m_bDone.load(); });
}

void LoadWorkerC::join()
{
    if (m_rThread.joinable())
        m_rThread.join();
}

int32_t LoadWorkerC::result()
{
    if (m_pFailure)
        std::rethrow_exception(std::exchange(m_pFailure, nullptr));
    return m_i32Result;
}

} // namespace zx
