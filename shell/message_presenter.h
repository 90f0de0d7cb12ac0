// The player's message presenter: what zx::show_message does in the real
// program. Installed once by the player's entry point, on the main thread;
// other tests record messages with MessageRecorderC instead.
#pragma once

namespace zx {

// Shows each message in a modal message box without a parent window, with
// the message's icon, when boxes can be seen (Linux: a display is named;
// Windows: the window station is the interactive one) and the caller is the
// installing thread; otherwise, or when the box cannot be shown, writes
// "caption: text" as one line to standard error. Back ends: SDL's message box
// (an icon-less message looks like information there), MessageBoxW.
// Messages from worker threads during a load are held back by the loading
// window and arrive here on the main thread.
void install_message_presenter();

} // namespace zx
