// What a file looks like, judged from its first bytes, for messages that tell
// a person what they gave instead of what was wanted ("it looks like a JPEG
// picture"). Only well-known signatures are named; anything else that is
// readable counts as text, the rest as unknown. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zx::tools {

enum class ContentKindE {
    EMPTY,
    DOCUMENT, // begins with the document signature
    JSON,
    TEXT,
    JPEG,
    JPEG_2000,
    PNG,
    GIF,
    PPM,
    MP3,
    WAV,
    OGG,
    FLAC,
    VIDEO,
    ARCHIVE,
    PDF,
    PROGRAM,
    UNKNOWN,
};

ContentKindE content_kind(const uint8_t* data, size_t size);

// A noun phrase: "JSON text", "a JPEG picture", "MP3 audio", "text"; "" for
// EMPTY and UNKNOWN.
std::string content_kind_name(ContentKindE kind);

// The start of a text file's first line, at most `limit` characters, with
// "..." when cut; for quoting it back.
std::string first_line(const uint8_t* data, size_t size, size_t limit = 40);

} // namespace zx::tools
