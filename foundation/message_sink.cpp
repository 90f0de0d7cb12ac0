/*
 * Routes each message to one replaceable presenter function, or to standard error while that
 * function is empty.
 */
#include "foundation/message_sink.h"

#include <cstdio>

namespace zx {

namespace {
MessagePresenterF& presenter()
{
    // Built at the first call, so it is ready even for static initializers elsewhere.
    static MessagePresenterF s_fPresenter;
    return s_fPresenter;
}
} // namespace

void show_message(const char* caption, const std::string& text, MessageIconE icon)
{
    MessageC msg{caption ? caption : "", text, icon};
    if (presenter()) {
        presenter()(msg);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", msg.m_sCaption.c_str(), msg.m_sText.c_str());
}

MessagePresenterF set_message_presenter(MessagePresenterF p)
{
    MessagePresenterF prev = std::move(presenter());
    presenter() = std::move(p);
    return prev;
}

MessageRecorderC::MessageRecorderC()
{
    m_fPrevious = set_message_presenter([this](const MessageC& m) { m_rMessages.push_back(m); });
}

// Nested recorders must end in reverse order of creation, or one would reinstall a presenter that
// points to a destroyed recorder.
MessageRecorderC::~MessageRecorderC() { set_message_presenter(std::move(m_fPrevious)); }

} // namespace zx
