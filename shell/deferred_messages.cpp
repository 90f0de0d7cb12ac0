// Deferral of messages shown off the main thread: a presenter in front of
// the installed one, with a mutex-guarded list of held messages.
#include "shell/deferred_messages.h"

#include <cstdio>

namespace zx {

DeferredMessagesC::DeferredMessagesC() : m_rOwner(std::this_thread::get_id())
{
    m_fPrevious = set_message_presenter([this](const MessageC& message) {
        if (std::this_thread::get_id() == m_rOwner) {
            present(message);
            return;
        }
        std::lock_guard<std::mutex> lock(m_rMutex);
        m_rHeld.push_back(message);
    });
}

DeferredMessagesC::~DeferredMessagesC()
{
    flush();
    set_message_presenter(std::move(m_fPrevious));
}

void DeferredMessagesC::flush()
{
    std::vector<MessageC> held;
    {
        std::lock_guard<std::mutex> lock(m_rMutex);
        held.swap(m_rHeld);
    }
    for (const MessageC& message : held)
        present(message);
}

size_t DeferredMessagesC::pending() const
{
    std::lock_guard<std::mutex> lock(m_rMutex);
    return m_rHeld.size();
}

void DeferredMessagesC::present(const MessageC& message) const
{
    if (m_fPrevious) {
        m_fPrevious(message);
        return;
    }
    // The sink's own default, which it applies only when no presenter is set.
    std::fprintf(stderr, "%s: %s\n", message.m_sCaption.c_str(), message.m_sText.c_str());
}

} // namespace zx
