// The player's message presenter: what zx::show_message does in the real
// program. Installed once by the player's entry point, on the main thread;
// tests never install it (they record messages with MessageRecorderC).
#pragma once

namespace zx {

// Shows each message in a modal SDL message box without a parent window
// (error, warning or information look by the message's icon) when a display
// is named and the caller is the installing thread; otherwise, or when the
// box cannot be shown, writes "caption: text" as one line to standard error.
// Messages from worker threads during a load are held back by the loading
// window and arrive here on the main thread.
void install_message_presenter();

} // namespace zx
