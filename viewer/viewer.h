// The author's viewer behind `zorbanex play`: plays a loaded document in a
// window as the player does (same devices, same frames, music-timed), and
// adds what an author needs: pause, beat / bar / marker steps with the music
// following sample-exactly, a range (--from / --to) played once or looped,
// an overlay with the time, and live reloading of the document file.
//
// The viewer steps the player's playback core (player/playback.h) with hooks
// of its own: keys, the range, the overlay; the shipped player does not use
// it. A reload loads the document once, into a player of its own, which
// takes over the window only when the load succeeds; one that fails keeps
// the document on screen and shows why on standard error and on the
// overlay, or, with the overlay hidden, in one line of the window. Main
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/sound_binding.h"
#include "toolkit/session/plugin_search.h"

class PlayerC;

namespace zx::tools {
class DocumentSourceC;
}

namespace zx::viewer {

using zx::tools::DocumentSourceC;

struct ViewerOptionsC {
    // Time texts as typed (toolkit/render/time_text.h); "" for the document's start
    // and end.
    std::string m_sFrom;
    std::string m_sTo;
    bool m_bLoop = false;
    bool m_bWatch = false;
    bool m_bFullScreen = false;
    bool m_bFrameStats = false;
    // Off only to measure what preparing before the first frame saves.
    bool m_bPrepare = true;
    bool m_bOverlay = true;
    // For the trial loads of reloads: the folders the first load used.
    std::vector<zx::tools::PluginFolderC> m_rPluginFolders;
};

// The window's title: the document's file name, then the program's name.
std::string window_title(const std::string& documentPath);

// Plays the document already loaded into `player` (from `source`). `lookup`
// finds the sound library's extra calls (null without a library). Returns 0
// after a playback that ran (the end of the range without --loop or
// --watch, Escape or closing the window), 1 when no window could open.
int run_viewer(PlayerC& player, const DocumentSourceC& source, const ViewerOptionsC& options,
               const SoundSymbolLookupF& lookup);

} // namespace zx::viewer
