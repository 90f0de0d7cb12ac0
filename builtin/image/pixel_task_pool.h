// A small program-wide pool of worker threads for the pixel work of picture
// loading that cannot fail once it has started (resampling a decoded picture
// to its texture size). The document loader decodes picture after picture on
// the main thread; handing each picture's resampling to a worker lets it
// overlap the next decode, so loading a document costs little more than
// decoding its pictures.
//
// Rules:
// - `submit` queues a task and answers a ticket. With no worker thread (the
//   pool is switched off, or threads cannot be started), or while as many
//   tasks wait as the pool has room for, the task runs at once on the calling
//   thread instead: the memory held by waiting pictures stays bounded and the
//   caller does useful work rather than queueing more.
// - `finish` is the only way to the task's results: a task that has not
//   started yet runs on the calling thread, one that is running is waited
//   for. After it the results belong to the caller again.
// - A task's work receives `true` when its result is wanted and `false` when
//   its owner gave it up (`discard` on a task that had not started): it must
//   then only free what it holds.
// - The pool is created on first use and never destroyed, so no object's
//   destruction at exit can find it gone; its idle workers end with the
//   process.
//
// Threading: submit, finish and discard may be called from any thread; a task
// runs exactly once, on one thread. What a task touches must not be touched
// by its owner until `finish` or `discard` has returned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace zx {

class PixelTaskC;
using PixelTaskT = std::shared_ptr<PixelTaskC>;

class PixelTaskPoolC {
public:
    // Work of a task; the argument says whether the result is wanted.
    using WorkF = std::function<void(bool wanted)>;

    static PixelTaskPoolC& instance();

    // Queues work (or runs it at once, see above). Never null.
    PixelTaskT submit(WorkF work);
    // Runs the task here when it has not started, else waits for it. A null
    // ticket is a finished task. Clears the ticket.
    void finish(PixelTaskT& task);
    // As finish, but a task that has not started runs with `false`.
    void discard(PixelTaskT& task);

    // Worker threads to use from now on; 0 runs every task on the thread that
    // submits it. The default is one less than the hardware threads, at
    // least 1 and at most MAX_WORKERS. Takes effect for later submits; call
    // it while no task is pending.
    void set_worker_count(int32_t count);
    int32_t get_worker_count() const;

    static constexpr int32_t MAX_WORKERS = 4;

private:
    PixelTaskPoolC();
    ~PixelTaskPoolC();
    PixelTaskPoolC(const PixelTaskPoolC&) = delete;
    PixelTaskPoolC& operator=(const PixelTaskPoolC&) = delete;

    class ImplC;
    std::unique_ptr<ImplC> m_pImpl;
};

} // namespace zx
