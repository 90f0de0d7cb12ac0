// The soundtrack of a rendered video: see soundtrack.h. The music is decoded
// in blocks straight into the WAV file, so neither a long soundtrack nor a
// late --from costs more than a block of memory.
#include "toolkit/render/soundtrack.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "foundation/file_path.h"
#include "player/music.h"
#include "sound/mp3_decoder.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

namespace {

namespace fs = std::filesystem;
using sound::Mp3DecoderC;
using sound::Mp3StatusE;

// One sample frame holds a 16-bit sample, two bytes, for each channel; with two channels that is 4
// bytes.
constexpr uint32_t BYTES_PER_FRAME = sound::MP3_OUTPUT_CHANNELS * 2;
constexpr size_t BLOCK_FRAMES = 16384;

// Writes the low byte first by shifting, so the header fields come out little-endian, as WAV
// requires, whatever the machine. put_u32 builds on this: 0x12345678 becomes 78 56 34 12.
void put_u16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put_u32(uint8_t* p, uint32_t v)
{
    put_u16(p, v & 0xFFFF);
    put_u16(p + 2, v >> 16);
}

// The 44-byte header of a PCM WAV file with `frames` sample frames.
void wav_header(uint8_t* h, uint32_t frames)
{
    const uint32_t dataBytes = frames * BYTES_PER_FRAME;
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out the tag and the size field themselves: 44 header bytes less 8 make
    // 36, plus the samples. write_soundtrack_wav limits the length so that this sum fits 32 bits.
    put_u32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);
    put_u16(h + 20, 1); // integer PCM
    put_u16(h + 22, sound::MP3_OUTPUT_CHANNELS);
    put_u32(h + 24, sound::MP3_OUTPUT_RATE);
    put_u32(h + 28, sound::MP3_OUTPUT_RATE * BYTES_PER_FRAME);
    put_u16(h + 32, BYTES_PER_FRAME);
    put_u16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, dataBytes);
}

bool is_little_endian()
{
    const uint16_t probe = 1;
    uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

} // namespace

// Lists the places in order of preference: beside the document with the stored path, beside it
// with the bare name, then both as they stand, which for relative names means the working
// directory. An absolute stored name replaces the folder when joined, so its first and third
// entries coincide and are listed once.
std::vector<std::string> music_candidates(const std::string& documentPath, const std::string& storedName)
{
    std::vector<std::string> out;
    if (storedName.empty())
        return out;
    const fs::path folder = file_path(documentPath).parent_path();
    const std::string bare = music_bare_name(storedName);
    auto add = [&out](const fs::path& p) {
        // Normalising works on the text alone, without the disk, and lets two spellings such as
        // "a/../b.mp3" and "b.mp3" count as one place.
        const std::string s = path_text(p.lexically_normal());
        if (!s.empty() && std::find(out.begin(), out.end(), s) == out.end())
            out.push_back(s);
    };
    add(folder / file_path(storedName));
    if (!bare.empty())
        add(folder / file_path(bare));
    add(file_path(storedName));
    if (!bare.empty())
        add(file_path(bare));
    return out;
}

std::string find_music_file(const std::string& documentPath, const std::string& storedName)
{
    for (const std::string& candidate : music_candidates(documentPath, storedName)) {
        std::error_code ec;
        // With the error code, a place that cannot be examined counts as holding no file, and the
        // search goes on instead of throwing.
        if (fs::is_regular_file(file_path(candidate), ec))
            return candidate;
    }
    return std::string();
}

// Writes exactly count sample frames starting at first, with silence wherever the music has none,
// so the sound is as long as the pictures. The return value is the length of the whole music, not
// the amount written.
uint64_t write_soundtrack_wav(const std::string& musicPath, int64_t first, int64_t count, const std::string& wavPath)
{
    if (first < 0 || count < 0)
        throw ToolErrorC("bad soundtrack span");
    // Keeps 36 plus the sample bytes within the 32-bit size fields. At 4 bytes a frame the limit
    // is 1073741814 frames, about 6.7 hours at 44100 Hz.
    if (static_cast<uint64_t>(count) > (UINT32_MAX - 36) / BYTES_PER_FRAME)
        throw ToolErrorC("the soundtrack is too long for one WAV file");
    // The samples below are written as they are in memory.
    if (!is_little_endian())
        throw ToolErrorC("soundtracks are written on little-endian machines only");

    Mp3StatusE status = Mp3StatusE::OK;
    std::unique_ptr<Mp3DecoderC> decoder = Mp3DecoderC::open_file(musicPath.c_str(), sound::MP3_OUTPUT_RATE, status);
    if (!decoder)
        throw InputErrorC("cannot decode the music \"" + musicPath + "\": " + sound::mp3_status_text(status));
    const uint64_t length = decoder->length_frames();
    uint64_t available = 0;
    // A start at or past the end of the music skips the seek and leaves available at 0, so the
    // file is all silence. The test also keeps the unsigned subtraction below from wrapping.
    if (static_cast<uint64_t>(first) < length) {
        if (!decoder->seek(static_cast<uint64_t>(first)))
            throw ToolErrorC("cannot decode the music \"" + musicPath + "\": seeking failed");
        // For music of 100000 frames, first 90000 and count 20000, available is 10000 and the
        // other 10000 frames are silence.
        available = std::min<uint64_t>(length - static_cast<uint64_t>(first), static_cast<uint64_t>(count));
    }

    std::FILE* file = std::fopen(wavPath.c_str(), "wb");
    if (!file)
        throw ToolErrorC("cannot create \"" + wavPath + "\": " + std::strerror(errno));
    uint8_t header[44];
    // The length is known beforehand, so the header is final at once and the file is written
    // straight through.
    wav_header(header, static_cast<uint32_t>(count));
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    std::vector<int16_t> block(BLOCK_FRAMES * sound::MP3_OUTPUT_CHANNELS);
    uint64_t written = 0;
    while (ok && written < static_cast<uint64_t>(count)) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(BLOCK_FRAMES, static_cast<uint64_t>(count) - written));
        size_t got = 0;
        if (written < available)
            got = decoder->read(block.data(), static_cast<size_t>(std::min<uint64_t>(want, available - written)));
        // A stream that stops decoding early plays silence for the rest.
        std::fill(block.begin() + static_cast<ptrdiff_t>(got * sound::MP3_OUTPUT_CHANNELS),
                  block.begin() + static_cast<ptrdiff_t>(want * sound::MP3_OUTPUT_CHANNELS), int16_t(0));
        // Nothing decoded although more was expected: lowering available to what is written stops
        // further reads, and the remaining blocks are pure silence.
        if (got == 0 && written < available)
            available = written;
        ok = std::fwrite(block.data(), BYTES_PER_FRAME, want, file) == want;
        written += want;
    }
    // Closing flushes buffered data, so a full disk may show only here. The file is closed before
    // any exception for a failed write, so the handle does not leak.
    const bool closed = std::fclose(file) == 0;
    if (!ok || !closed)
        throw ToolErrorC("cannot write \"" + wavPath + "\"");
    return length;
}

} // namespace zx::tools
