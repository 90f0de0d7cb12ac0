// Message sink: every text meant for the user (the message boxes of the
// system, with their captions) passes through here. The shell installs a
// presenter that shows a real box when a display exists; tests install a
// recorder and read what would have been shown. No engine file shows a box
// itself. Called from the main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

// wingdi.h defines ERROR as a macro, which would rename the icon below in
// every Windows file that includes both; windows.h goes first there.
#ifdef ERROR
#undef ERROR
#endif

namespace zx {

enum class MessageIconE { NONE, ERROR, WARNING };

struct MessageC {
    std::string m_sCaption;
    std::string m_sText;
    MessageIconE m_eIcon = MessageIconE::NONE;
};

using MessagePresenterF = std::function<void(const MessageC&)>;

// Shows (or records) one message. Without a presenter the text goes to
// standard error as one line, "caption: text".
void show_message(const char* caption, const std::string& text, MessageIconE icon);

// Installs a presenter; returns the previous one. An empty function restores
// the standard-error default.
MessagePresenterF set_message_presenter(MessagePresenterF presenter);

// Test helper: records every message while alive, restores the previous
// presenter when destroyed.
class MessageRecorderC {
public:
    MessageRecorderC();
    ~MessageRecorderC();
    MessageRecorderC(const MessageRecorderC&) = delete;
    MessageRecorderC& operator=(const MessageRecorderC&) = delete;

    const std::vector<MessageC>& messages() const { return m_rMessages; }
    void clear() { m_rMessages.clear(); }

private:
    std::vector<MessageC> m_rMessages;
    MessagePresenterF m_fPrevious;
};

} // namespace zx
