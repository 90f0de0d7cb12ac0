// The mouse cursor over the playback window: hidden while the demo plays,
// shown again afterwards. Main thread only.
//
// The platform the player came from keeps a display counter: the player
// called show-cursor(false) until the counter was no longer positive and
// show-cursor(true) until it was no longer negative, at most 101 calls each,
// that is, it drove the cursor to "hidden" or "shown" whatever other code had
// done to the counter. SDL keeps a single shown/hidden state, so one call
// reaches the same end state: hiding twice and showing once shows it.
#pragma once

namespace zx {

// Hides the cursor. Holds a reference on the video subsystem until
// show_cursor(), so the state survives windows opening and closing in
// between. False when there is no display (nothing to hide).
bool hide_cursor();

// Shows the cursor and gives the reference back.
void show_cursor();

bool cursor_shown();

} // namespace zx
