// Fuzz target: arbitrary bytes as the music of a document, played by the
// sound library's stream as the output thread and the player drive it. The
// last bytes of the input are a script (FuzzedDataProvider takes numbers
// from the end): the output rate, the output latency, then steps that mix a
// buffer at a later instant, seek, pause or ask for the position at any
// instant near the last one. The rest is the MP3 data. Checked: a whole
// decode gives exactly the length announced at open; reads never pass the
// length; the position stays within the stream, never goes backwards
// between seeks, and sits at the sought frame until the output reports.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "sound/mp3_decoder.h"
#include "sound/sound_stream.h"

namespace {

using namespace zx::sound;
using TimeT = SoundStreamC::TimeT;

constexpr uint32_t RATES[] = {44100, 48000, 22050, 8000, 96000};
// Keeps one input's decoding to a few seconds of sound.
constexpr uint64_t MAX_WHOLE_FRAMES = 20 * MP3_OUTPUT_RATE;
constexpr uint32_t MAX_MIX_FRAMES = 4096;
constexpr int MAX_STEPS = 24;

[[noreturn]] void fault(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    std::abort();
}

int32_t ms_of(uint64_t frame, uint32_t rate)
{
    return int32_t(std::floor(double(frame) * 1000.0 / rate));
}

void check_whole_decode(const std::vector<uint8_t>& mp3, uint32_t rate)
{
    PcmC pcm;
    const Mp3StatusE status = decode_mp3(mp3.data(), mp3.size(), pcm, rate, MAX_WHOLE_FRAMES);
    if (status != Mp3StatusE::OK)
        return;
    Mp3StatusE open = Mp3StatusE::OK;
    const auto decoder = Mp3DecoderC::open_memory(mp3.data(), mp3.size(), rate, open);
    if (!decoder || decoder->length_frames() != pcm.frames() || pcm.m_ui32Rate != rate)
        fault("a whole decode differs from the length announced at open");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider script(data, size);
    const uint32_t rate = script.PickValueInArray(RATES);
    const uint32_t latency = script.ConsumeIntegralInRange<uint32_t>(0, 8192);
    const int steps = script.ConsumeIntegralInRange<int>(0, MAX_STEPS);
    std::vector<uint8_t> ops;
    for (int i = 0; i < steps; ++i)
        ops.push_back(script.ConsumeIntegral<uint8_t>());
    std::vector<uint16_t> arguments;
    for (int i = 0; i < steps; ++i)
        arguments.push_back(script.ConsumeIntegral<uint16_t>());
    const std::vector<uint8_t> mp3 = script.ConsumeRemainingBytes<uint8_t>();

    check_whole_decode(mp3, rate);

    Mp3StatusE status = Mp3StatusE::OK;
    std::unique_ptr<Mp3DecoderC> decoder = Mp3DecoderC::open_memory(mp3.data(), mp3.size(), rate, status);
    if (!decoder) {
        if (status == Mp3StatusE::OK)
            fault("an open failed without a reason");
        return 0;
    }
    if (decoder->rate() != rate || decoder->tell_frames() != 0)
        fault("an opened decoder is not at frame 0 at its rate");
    const uint64_t length = decoder->length_frames();
    const int32_t length_ms = ms_of(length, rate);
    SoundStreamC stream(std::move(decoder), latency);

    TimeT now{};
    now += std::chrono::seconds(1);
    std::vector<int32_t> mix(size_t(MAX_MIX_FRAMES) * MP3_OUTPUT_CHANNELS);
    int32_t floor_ms = 0;        // the position may not fall below this
    int32_t pinned_ms = 0;       // where a seek put it, until the output reports
    bool pinned = true;
    for (int i = 0; i < steps; ++i) {
        const uint32_t argument = arguments[size_t(i)];
        switch (ops[size_t(i)] % 4) {
        case 0: { // the output asks for a buffer a little later
            const uint32_t frames = 1 + argument % MAX_MIX_FRAMES;
            now += std::chrono::microseconds(uint64_t(argument) * 3);
            std::fill(mix.begin(), mix.end(), 0);
            stream.mix_into(mix.data(), frames, now, 256, 256);
            pinned = false;
            break;
        }
        case 1: { // a seek anywhere, past the end included
            const uint64_t frame = length == 0 ? argument : (length + length / 4) * argument / 65535;
            stream.set_position(frame);
            pinned_ms = ms_of(std::min(frame, length), rate);
            floor_ms = pinned_ms;
            pinned = true;
            break;
        }
        case 2: // pause where the listener is
            stream.hold(now);
            floor_ms = 0;
            pinned = false;
            break;
        default: { // a position asked at an instant up to 65 ms before or after the last
            const TimeT asked = now + std::chrono::microseconds(int64_t(argument) - 32768) * 2;
            const int32_t ms = stream.position_ms(asked);
            if (ms < floor_ms || ms < 0 || ms > length_ms)
                fault("the position left the stream or went backwards");
            if (pinned && ms != pinned_ms)
                fault("the position moved before the output reported");
            floor_ms = ms;
            break;
        }
        }
    }
    return 0;
}
