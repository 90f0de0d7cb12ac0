// MP3 decoding to the PCM the sound library plays, and that offline rendering
// muxes so a video carries exactly the samples the player would have played.
//
// Output is always interleaved signed 16-bit stereo at one rate (44100 Hz
// unless asked otherwise): mono sources are doubled, other sampling rates are
// resampled by libmpg123. Encoder delay and padding are removed (gapless), so
// the length known at open is the exact number of frames a full decode gives,
// and seeking lands on the exact frame. Junk between frames is skipped; data
// with no MPEG audio frame at all is refused.
//
// A decoder belongs to one stream and is not thread-safe: its owner
// serialises the calls. A memory decoder reads the caller's block in place,
// so the block must outlive the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zx::sound {

enum class Mp3StatusE {
    OK,
    FILE_NOT_FOUND,   // no file under that name
    UNKNOWN_FORMAT,   // no MPEG audio in the data
    READ_ERROR,       // the file exists but cannot be read
    NO_MEMORY,
    INVALID_ARGUMENT, // null data, unusable output rate
    TOO_LONG,         // a whole decode would pass the caller's frame limit
};

// A person's words for a status ("no MPEG audio in it"), for messages that
// name the file first.
const char* mp3_status_text(Mp3StatusE status);

constexpr uint32_t MP3_OUTPUT_RATE = 44100;
constexpr uint32_t MP3_OUTPUT_CHANNELS = 2;
// A whole decode stops short of a caller's memory for this many frames
// (half an hour, about 300 MB of PCM) unless told otherwise.
constexpr uint64_t MP3_DEFAULT_MAX_FRAMES = uint64_t(30) * 60 * MP3_OUTPUT_RATE;

class Mp3DecoderC {
public:
    ~Mp3DecoderC();
    Mp3DecoderC(const Mp3DecoderC&) = delete;
    Mp3DecoderC& operator=(const Mp3DecoderC&) = delete;

    // Null with eStatus set on failure; eStatus is OK otherwise.
    static std::unique_ptr<Mp3DecoderC> open_memory(const void* pData, size_t uSize, uint32_t ui32Rate,
                                                    Mp3StatusE& eStatus);
    static std::unique_ptr<Mp3DecoderC> open_file(const char* pPath, uint32_t ui32Rate, Mp3StatusE& eStatus);

    uint32_t rate() const { return m_ui32Rate; }
    // Exact decoded length in frames.
    uint64_t length_frames() const { return m_ui64Length; }
    // Frame the next read() starts at.
    uint64_t tell_frames() const { return m_ui64Position; }

    // Decodes up to uFrames frames into pOut (2 samples per frame) and
    // returns how many were written: fewer only at the length, or when the
    // data ends early or stops decoding (the caller plays silence for the
    // rest).
    size_t read(int16_t* pOut, size_t uFrames);

    // Moves to a frame (clamped to the length). False when the decoder
    // cannot get there; the position is then unknown until the next seek.
    bool seek(uint64_t ui64Frame);

    struct SourceC; // the bytes behind the decoder (memory block or file)

private:
    Mp3DecoderC() = default;
    static std::unique_ptr<Mp3DecoderC> open_source(std::unique_ptr<SourceC> pSource, uint32_t ui32Rate,
                                                    Mp3StatusE& eStatus);

    void* m_pHandle = nullptr; // mpg123_handle
    std::unique_ptr<SourceC> m_pSource;
    uint32_t m_ui32Rate = MP3_OUTPUT_RATE;
    uint64_t m_ui64Length = 0;
    uint64_t m_ui64Position = 0;
    bool m_bExhausted = false;
};

struct PcmC {
    std::vector<int16_t> m_rSamples; // interleaved left, right
    uint32_t m_ui32Rate = MP3_OUTPUT_RATE;
    uint64_t frames() const { return m_rSamples.size() / MP3_OUTPUT_CHANNELS; }
};

// Decodes a whole MP3 held in memory to exactly length_frames() frames, the
// samples a stream of it plays from start to end. rOut is cleared first.
Mp3StatusE decode_mp3(const void* pData, size_t uSize, PcmC& rOut, uint32_t ui32Rate = MP3_OUTPUT_RATE,
                      uint64_t ui64MaxFrames = MP3_DEFAULT_MAX_FRAMES);

} // namespace zx::sound
