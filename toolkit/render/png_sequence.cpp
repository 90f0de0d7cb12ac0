// Numbered PNG frames written on a worker thread: see png_sequence.h.
#include "toolkit/render/png_sequence.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>

#include "foundation/file_path.h"
#include "toolkit/render/png_writer.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

// Longer numbers are not cut: frame 1234567 gives "frame_1234567.png". Even the longest 64-bit
// value fits in the 40 bytes.
std::string frame_file_name(int64_t frame)
{
    char name[40];
    std::snprintf(name, sizeof name, "frame_%06" PRId64 ".png", frame);
    return name;
}

PngSequenceC::PngSequenceC(const std::string& folder, int32_t width, int32_t height, int depth)
    : m_sFolder(folder), m_i32Width(width), m_i32Height(height)
{
    // Widened before multiplying, so that a large frame does not overflow 32 bits.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // At least one buffer, or take_buffer would wait forever.
    m_rBuffers.resize(static_cast<size_t>(depth < 1 ? 1 : depth));
    for (size_t i = 0; i < m_rBuffers.size(); ++i) {
        m_rBuffers[i].resize(bytes);
        m_rFree.push_back(i);
    }
    // Started last, since work() uses the buffers and lists at once.
    m_rWorker = std::thread([this] { work(); });
}

// The worker returns only when its queue is empty, so jobs still queued are handled before join()
// comes back.
PngSequenceC::~PngSequenceC()
{
    {
        std::lock_guard<std::mutex> lock(m_rMutex);
        m_bStop = true;
    }
    m_rChanged.notify_all();
    m_rWorker.join();
}

// Call with m_rMutex held. The failure is kept, so every later call throws it again.
void PngSequenceC::rethrow_failure()
{
    if (m_pFailure)
        std::rethrow_exception(m_pFailure);
}

std::vector<uint8_t>& PngSequenceC::take_buffer()
{
    std::unique_lock<std::mutex> lock(m_rMutex);
    m_rChanged.wait(lock, [this] { return !m_rFree.empty() || m_pFailure; });
    rethrow_failure();
    // Only one index is remembered, so each buffer taken must be submitted before the next is
    // taken.
    m_uTaken = m_rFree.back();
    m_rFree.pop_back();
    return m_rBuffers[m_uTaken];
}

void PngSequenceC::submit(int64_t frame)
{
    {
        std::lock_guard<std::mutex> lock(m_rMutex);
        rethrow_failure();
        if (m_uTaken == SIZE_MAX)
            throw ToolErrorC("no frame buffer taken");
        m_rJobs.push_back({m_uTaken, frame});
        m_uTaken = SIZE_MAX;
        // Counted from here, not from when the worker picks the job up, so finish() also waits for
        // queued frames.
        ++m_uBusy;
    }
    m_rChanged.notify_all();
}

void PngSequenceC::finish()
{
    std::unique_lock<std::mutex> lock(m_rMutex);
    // A failure ends the wait early, even with jobs left.
    m_rChanged.wait(lock, [this] { return m_uBusy == 0 || m_pFailure; });
    rethrow_failure();
}

void PngSequenceC::work()
{
    std::unique_lock<std::mutex> lock(m_rMutex);
    for (;;) {
        m_rChanged.wait(lock, [this] { return m_bStop || !m_rJobs.empty(); });
        if (m_rJobs.empty())
            return;
        const JobC job = m_rJobs.front();
        m_rJobs.pop_front();
        // After a failure, jobs are still taken off the queue and their buffers freed, but nothing
        // more is written.
        if (!m_pFailure) {
            // Compression runs unlocked so the main thread can go on. The buffer is out of m_rFree
            // until the job ends, so nobody else touches it, and m_rBuffers is not resized after
            // construction.
            lock.unlock();
            std::exception_ptr failure;
            try {
                const std::string path = path_text(file_path(m_sFolder) / frame_file_name(job.m_i64Frame));
                write_png_frame(path, m_rBuffers[job.m_uBuffer].data(), m_i32Width, m_i32Height, true);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure && !m_pFailure)
                m_pFailure = failure;
        }
        m_rFree.push_back(job.m_uBuffer);
        --m_uBusy;
        m_rChanged.notify_all();
    }
}

} // namespace zx::tools
