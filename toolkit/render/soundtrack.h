// The soundtrack of a rendered video: which music file a document plays, and
// the samples the player would play from it, cut to the video's span.
//
// The samples come from the sound library's own decoder (sound/
// mp3_decoder.h): 16-bit stereo at 44100 Hz with the encoder delay removed,
// so sample k of the file is what the player plays k / 44100 seconds after
// the music starts. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zx::tools {

// Where a document's stored music name (its 0x4000 chunk) is looked for, in
// order: the name relative to the document's folder, the bare name (file and
// extension) in the document's folder, then, as the player looks, the name
// itself and the bare name relative to the current folder. Duplicates and
// empty names are left out.
std::vector<std::string> music_candidates(const std::string& documentPath, const std::string& storedName);

// The first candidate that is a regular file; "" when none is.
std::string find_music_file(const std::string& documentPath, const std::string& storedName);

// Writes `count` sample frames of the music file from frame `first` on as a
// WAV file (16-bit stereo, 44100 Hz); frames past the music's end are
// silence. Throws ToolErrorC naming the music file or the WAV file. Returns
// the music's whole length in frames.
uint64_t write_soundtrack_wav(const std::string& musicPath, int64_t first, int64_t count,
                              const std::string& wavPath);

} // namespace zx::tools
