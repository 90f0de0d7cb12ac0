// Numbered PNG frames written on a worker thread, so that compressing one
// frame overlaps drawing the next. The main thread takes a free buffer,
// reads a frame into it (bottom row first, as OpenGL gives it) and submits
// it with its number; the worker writes FOLDER/frame_NNNNNN.png. At most
// `depth` frames are in flight: taking a buffer waits while all are busy.
//
// The first failure of the worker (a full disk, a folder gone) is thrown as
// ToolErrorC by the next take_buffer, submit or finish on the main thread;
// frames after it are dropped. Destroying the writer waits for the worker.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zx::tools {

// "frame_000042.png": six digits at least.
std::string frame_file_name(int64_t frame);

class PngSequenceC {
public:
    PngSequenceC(const std::string& folder, int32_t width, int32_t height, int depth = 3);
    ~PngSequenceC();
    PngSequenceC(const PngSequenceC&) = delete;
    PngSequenceC& operator=(const PngSequenceC&) = delete;

    // A buffer of width * height * 4 bytes to read the next frame into.
    std::vector<uint8_t>& take_buffer();
    // Queues the buffer last taken as frame `frame`.
    void submit(int64_t frame);
    // Waits until every queued frame is written.
    void finish();

private:
    struct JobC {
        size_t m_uBuffer;
        int64_t m_i64Frame;
    };
    void work();
    void rethrow_failure();

    std::string m_sFolder;
    int32_t m_i32Width;
    int32_t m_i32Height;
    std::vector<std::vector<uint8_t>> m_rBuffers;
    std::vector<size_t> m_rFree;
    std::deque<JobC> m_rJobs;
    size_t m_uTaken = SIZE_MAX;
    size_t m_uBusy = 0; // jobs queued or being written
    bool m_bStop = false;
    std::exception_ptr m_pFailure;
    std::mutex m_rMutex;
    std::condition_variable m_rChanged;
    std::thread m_rWorker;
};

} // namespace zx::tools
