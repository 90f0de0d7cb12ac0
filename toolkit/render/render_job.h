// The work of `zorbanex render` once the document is loaded: one PNG of the
// frame at a tick, a folder of numbered PNG frames, or a video with the
// soundtrack, all drawn headless through OfflineRendererC.
//
// A sequence covers frame n = first ... end - 1 of the virtual clock
// (frame_clock.h): frame n is drawn at n * 1000 * den / num ms, named
// frame_NNNNNN.png after its place in the span (n - first, from 0, as
// ffmpeg's image reader expects), and in a video starts together with audio
// sample round(n * den * 44100 / num) of the music, the first frame at the
// video's start. Progress goes to standard error (progress_line.h) unless
// quiet; a closing line says what was written. Output appears only when the
// whole run succeeds (partial_output.h). The document is torn down at
// the end, as after a playback. Main thread.
#pragma once

#include "toolkit/render/render_options.h"

class PlayerC;

namespace zx::tools {

// Throws ToolErrorC on every failure; 0 otherwise.
int render_document(PlayerC& player, const RenderOptionsC& options);

} // namespace zx::tools
