// SDL back end of the player's message presenter. SDL's message box may be
// shown before SDL is initialised and blocks until dismissed.
#include "shell/message_presenter.h"

#include <SDL.h>

#include <cstdio>
#include <thread>

#include "foundation/message_sink.h"
#include "shell/display.h"

namespace zx {

namespace {

uint32_t box_flags(MessageIconE icon)
{
    switch (icon) {
    case MessageIconE::ERROR: return SDL_MESSAGEBOX_ERROR;
    case MessageIconE::WARNING: return SDL_MESSAGEBOX_WARNING;
    case MessageIconE::NONE: break;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}

} // namespace

void install_message_presenter()
{
    const std::thread::id main_thread = std::this_thread::get_id();
    set_message_presenter([main_thread](const MessageC& message) {
        if (std::this_thread::get_id() == main_thread && display_named() &&
            SDL_ShowSimpleMessageBox(box_flags(message.m_eIcon), message.m_sCaption.c_str(),
                                     message.m_sText.c_str(), nullptr) == 0)
            return;
        std::fprintf(stderr, "%s: %s\n", message.m_sCaption.c_str(), message.m_sText.c_str());
    });
}

} // namespace zx
