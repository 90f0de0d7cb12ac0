// Windows back end of the player's message presenter: MessageBoxW without an
// owner window, which blocks until dismissed. A service's window station
// shows no box to anyone, and a box there would wait for ever.
#include "shell/message_presenter.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "foundation/message_sink.h"
#include "foundation/utf16.h"

namespace zx {

namespace {

UINT box_icon(MessageIconE icon)
{
    switch (icon) {
    case MessageIconE::ERROR: return MB_ICONERROR;
    case MessageIconE::WARNING: return MB_ICONWARNING;
    case MessageIconE::NONE: break;
    }
    return 0; // a plain box
}

bool boxes_visible()
{
    HWINSTA station = GetProcessWindowStation();
    USEROBJECTFLAGS flags{};
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), nullptr))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

} // namespace

void install_message_presenter()
{
    const DWORD main_thread = GetCurrentThreadId();
    set_message_presenter([main_thread](const MessageC& message) {
        if (GetCurrentThreadId() == main_thread && boxes_visible()) {
            const std::wstring text = utf8_to_wide(message.m_sText);
            const std::wstring caption = utf8_to_wide(message.m_sCaption);
            if (MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | box_icon(message.m_eIcon)) != 0)
                return;
        }
        std::fprintf(stderr, "%s: %s\n", message.m_sCaption.c_str(), message.m_sText.c_str());
    });
}

} // namespace zx
