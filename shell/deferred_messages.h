// Holds back the messages other threads show while a worker runs, so that no
// message box is opened off the main thread. While alive it sits in front of
// the message presenter: a message shown on the thread that created it passes
// straight through, one shown on any other thread is kept, in order, until
// flush() presents it on the creating thread.
//
// Create and destroy it on the main thread, and do not install another
// presenter while it is alive: worker threads read the installed presenter
// without a lock. The destructor flushes and puts the previous presenter
// back.
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "foundation/message_sink.h"

namespace zx {

class DeferredMessagesC {
public:
    DeferredMessagesC();
    ~DeferredMessagesC();
    DeferredMessagesC(const DeferredMessagesC&) = delete;
    DeferredMessagesC& operator=(const DeferredMessagesC&) = delete;

    // Creating thread only: presents every held message through the previous
    // presenter, oldest first.
    void flush();
    size_t pending() const;

private:
    void present(const MessageC& message) const;

    std::thread::id m_rOwner;
    MessagePresenterF m_fPrevious;
    mutable std::mutex m_rMutex;
    std::vector<MessageC> m_rHeld;
};

} // namespace zx
