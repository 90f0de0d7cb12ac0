// PNG output of rendered frames: one frame as an 8-bit RGB picture, top row
// first as a person sees it. The frame's alpha is dropped, since the window
// shows every frame opaque. Rows may be handed over bottom row first, as
// OpenGL reads them, and are then written in reverse without a copy.
// Compression favours speed (level 1 by default). Any thread; no state.
#pragma once

#include <cstdint>
#include <string>

namespace zx::tools {

constexpr int PNG_FAST_COMPRESSION = 1;

// Throws ToolErrorC naming the file when it cannot be written.
void write_png_frame(const std::string& path, const uint8_t* rgba, int32_t width, int32_t height,
                     bool bottomRowFirst, int compressionLevel = PNG_FAST_COMPRESSION);

} // namespace zx::tools
