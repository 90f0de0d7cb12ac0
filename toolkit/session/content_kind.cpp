// What a file looks like: see content_kind.h.
#include "toolkit/session/content_kind.h"

#include <cstring>

#include "builtin/image/picture_decoder.h"
#include "foundation/chunk_status.h"

namespace zx::tools {

namespace {

// Enough to judge text without reading a large file through.
constexpr size_t TEXT_WINDOW = 4096;

// The length test runs before memcmp, so a file shorter than the signature is a plain mismatch and
// nothing past the buffer is read. `at` serves formats whose mark does not sit at the start.
bool starts_with(const uint8_t* data, size_t size, const char* magic, size_t length, size_t at = 0)
{
    return size >= at + length && std::memcmp(data + at, magic, length) == 0;
}

bool is_mpeg_audio_frame(const uint8_t* d, size_t size)
{
    // A frame header opens with eleven set bits: all of the first byte and the top three of the
    // second.
    if (size < 4 || d[0] != 0xFF || (d[1] & 0xE0) != 0xE0)
        return false;
    const int version = (d[1] >> 3) & 3;
    const int layer = (d[1] >> 1) & 3;
    const int bitrate = d[2] >> 4;
    const int rate = (d[2] >> 2) & 3;
    // Refuses the reserved version, layer and sample rate and the forbidden bitrate, because the
    // sync bits alone match much other data. FF FB 90 passes with version 3, layer 1, bitrate 9
    // and rate 0; an AAC stream starting FF F1 fails because its layer bits are 0.
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

// UTF-8 without control characters other than the usual white space. A
// sequence cut by the window's end still counts.
bool looks_like_text(const uint8_t* d, size_t size)
{
    const size_t n = size < TEXT_WINDOW ? size : TEXT_WINDOW;
    size_t i = 0;
    while (i < n) {
        const uint8_t c = d[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
                return false;
            if (c == 0x7F)
                return false;
            ++i;
            continue;
        }
        size_t follow = 0;
        // C0 and C1 could only begin overlong forms, and bytes above F4 would pass the last
        // Unicode code point, so neither counts as a lead byte.
        if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            follow = 1;
        else if ((c & 0xF0) == 0xE0)
            follow = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        for (size_t k = 1; k <= follow; ++k) {
            // When a three-byte character starts at byte 4094, its last byte lies outside the
            // window: a 5000-byte file still counts as text, while a file that ends at 4096 is
            // refused as incomplete.
            if (i + k >= n)
                return size > n; // cut by the window, not by the file
            if ((d[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += follow + 1;
    }
    return true;
}

// '{' or '[' as the first thing after a byte-order mark and white space; a
// '[' must be followed by something JSON can hold (not "[section]").
bool looks_like_json(const uint8_t* d, size_t size)
{
    size_t i = starts_with(d, size, "\xEF\xBB\xBF", 3) ? 3 : 0;
    while (i < size && (d[i] == ' ' || d[i] == '\t' || d[i] == '\n' || d[i] == '\r'))
        ++i;
    if (i >= size)
        return false;
    if (d[i] == '{')
        return true;
    if (d[i] != '[')
        return false;
    ++i;
    while (i < size && (d[i] == ' ' || d[i] == '\t' || d[i] == '\n' || d[i] == '\r'))
        ++i;
    // The set holds the first characters of nested values, strings, numbers, true, false and null,
    // plus ']' for an empty array.
    return i < size && (std::strchr("{[]\"-0123456789tfn", d[i]) != nullptr);
}

} // namespace

// Tests run from definite signatures to guesses, and the first match wins. JSON must be tried
// before text, since JSON would pass as text too.
ContentKindE content_kind(const uint8_t* d, size_t size)
{
    // Has to come first: looks_like_text accepts zero bytes.
    if (size == 0)
        return ContentKindE::EMPTY;
    if (starts_with(d, size, DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH))
        return ContentKindE::DOCUMENT;
    // Pictures as the importer tells them apart, so both name the same files.
    switch (detect_picture_format(d, size)) {
    case PictureFormatE::JPEG:
        return ContentKindE::JPEG;
    case PictureFormatE::JP2:
    case PictureFormatE::J2K:
        return ContentKindE::JPEG_2000;
    case PictureFormatE::UNKNOWN:
        break;
    }
    if (starts_with(d, size, "\x89PNG\r\n\x1A\n", 8))
        return ContentKindE::PNG;
    if (starts_with(d, size, "GIF87a", 6) || starts_with(d, size, "GIF89a", 6))
        return ContentKindE::GIF;
    if (starts_with(d, size, "ID3", 3) || is_mpeg_audio_frame(d, size))
        return ContentKindE::MP3;
    // RIFF is a shared wrapper; the form name at byte 8, after a four-byte size, tells WAV from
    // AVI.
    if (starts_with(d, size, "RIFF", 4) && starts_with(d, size, "WAVE", 4, 8))
        return ContentKindE::WAV;
    if (starts_with(d, size, "RIFF", 4) && starts_with(d, size, "AVI ", 4, 8))
        return ContentKindE::VIDEO;
    if (starts_with(d, size, "OggS", 4))
        return ContentKindE::OGG;
    if (starts_with(d, size, "fLaC", 4))
        return ContentKindE::FLAC;
    // In the MP4 family a four-byte box size precedes "ftyp", hence offset 4. The other signature
    // is the EBML header that Matroska and WebM begin with.
    if (starts_with(d, size, "ftyp", 4, 4) || starts_with(d, size, "\x1A\x45\xDF\xA3", 4))
        return ContentKindE::VIDEO;
    // The literal "\xFD" "7zXZ" is split because a hex escape takes in every hex digit after it
    // and would swallow the 7; "\x7F" "ELF" below is split for its E.
    if (starts_with(d, size, "PK\x03\x04", 4) || starts_with(d, size, "\x1F\x8B", 2) ||
        starts_with(d, size, "\xFD" "7zXZ", 5) || starts_with(d, size, "BZh", 3) ||
        starts_with(d, size, "7z\xBC\xAF\x27\x1C", 6) || starts_with(d, size, "\x28\xB5\x2F\xFD", 4))
        return ContentKindE::ARCHIVE;
    if (starts_with(d, size, "%PDF", 4))
        return ContentKindE::PDF;
    if (starts_with(d, size, "\x7F" "ELF", 4) || starts_with(d, size, "MZ", 2))
        return ContentKindE::PROGRAM;
    // The white space after the digit is required so that text beginning with a word such as "P30"
    // is not called a picture.
    if (size >= 3 && d[0] == 'P' && (d[1] == '6' || d[1] == '3') &&
        (d[2] == '\n' || d[2] == ' ' || d[2] == '\r' || d[2] == '\t'))
        return ContentKindE::PPM;
    if (looks_like_json(d, size))
        return ContentKindE::JSON;
    if (looks_like_text(d, size))
        return ContentKindE::TEXT;
    return ContentKindE::UNKNOWN;
}

std::string content_kind_name(ContentKindE kind)
{
    switch (kind) {
    // These have no noun phrase, so a caller must word them itself, as not_a_document does.
    case ContentKindE::EMPTY:
    case ContentKindE::UNKNOWN:
        return "";
    case ContentKindE::DOCUMENT:
        return "a Zorbanex document";
    case ContentKindE::JSON:
        return "JSON text";
    case ContentKindE::TEXT:
        return "text";
    case ContentKindE::JPEG:
        return "a JPEG picture";
    case ContentKindE::JPEG_2000:
        return "a JPEG-2000 picture";
    case ContentKindE::PNG:
        return "a PNG picture";
    case ContentKindE::GIF:
        return "a GIF picture";
    case ContentKindE::PPM:
        return "a PPM picture";
    case ContentKindE::MP3:
        return "MP3 audio";
    case ContentKindE::WAV:
        return "a WAV sound file";
    case ContentKindE::OGG:
        return "an Ogg audio or video file";
    case ContentKindE::FLAC:
        return "FLAC audio";
    case ContentKindE::VIDEO:
        return "a video file";
    case ContentKindE::ARCHIVE:
        return "a compressed file or archive";
    case ContentKindE::PDF:
        return "a PDF document";
    case ContentKindE::PROGRAM:
        return "a program or library";
    }
    return "";
}

std::string first_line(const uint8_t* data, size_t size, size_t limit)
{
    size_t i = starts_with(data, size, "\xEF\xBB\xBF", 3) ? 3 : 0;
    std::string line;
    size_t characters = 0;
    // Stopping at a carriage return as well keeps it out of the quote for files with CRLF line
    // ends.
    while (i < size && data[i] != '\n' && data[i] != '\r') {
        // Count characters, not bytes, and never cut inside one.
        if ((data[i] & 0xC0) != 0x80) {
            // Tested only at a byte that begins a character, so the one before is already
            // complete. With a limit of 3, "abcd" gives "abc...", while a line of exactly "abc"
            // comes back without dots.
            if (characters == limit)
                return line + "...";
            ++characters;
        }
        line += static_cast<char>(data[i++]);
    }
    return line;
}

} // namespace zx::tools
