// Mp3DecoderC and decode_mp3 on MP3s encoded at build time from known tones:
// exact lengths, encoder delay removed, exact seeks, the same samples from a
// file and from memory, and clear statuses for data that is not an MP3.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "sound/mp3_decoder.h"
#include "sound_test_support.h"

using namespace zx::sound;
using zx::test::read_bytes;
using zx::test::sound_fixture;

namespace {

std::unique_ptr<Mp3DecoderC> open_fixture(const std::string& name, std::vector<uint8_t>& bytes)
{
    bytes = read_bytes(sound_fixture(name));
    Mp3StatusE status = Mp3StatusE::NO_MEMORY;
    auto decoder = Mp3DecoderC::open_memory(bytes.data(), bytes.size(), MP3_OUTPUT_RATE, status);
    EXPECT_EQ(status, Mp3StatusE::OK) << name;
    return decoder;
}

std::vector<int16_t> read_all(Mp3DecoderC& decoder)
{
    std::vector<int16_t> samples(decoder.length_frames() * 2 + 2000);
    size_t frames = 0;
    while (size_t got = decoder.read(samples.data() + frames * 2, 1000))
        frames += got;
    samples.resize(frames * 2);
    return samples;
}

// The left channel of a 16-bit WAV written by sox (44-byte header).
std::vector<int16_t> wav_left(const std::string& path, int channels)
{
    const std::vector<uint8_t> bytes = read_bytes(path);
    std::vector<int16_t> left;
    for (size_t at = 44; at + 2 * channels <= bytes.size(); at += 2 * channels)
        left.push_back(static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8)));
    return left;
}

double correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& decodedStereo, int lag, size_t count)
{
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += double(a[i + 4096]) * decodedStereo[2 * (i + 4096 + lag)];
    return sum;
}

} // namespace

// Rule: the length known at open is the exact number of frames decoded;
// gapless decoding gives back the duration that was encoded.
TEST(Mp3Decoder, LengthIsExact)
{
    struct CaseC {
        const char* name;
        uint64_t frames;
        uint64_t tolerance; // a resampled source may land one frame either side
    } const cases[] = {
        {"tone_2s_44k_stereo.mp3", 88200, 0},
        {"tone_1s_44k_stereo.mp3", 44100, 0},
        {"tone_1s_22k_mono.mp3", 44100, 1},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        auto decoder = open_fixture(c.name, bytes);
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->rate(), 44100u);
        EXPECT_NEAR(double(decoder->length_frames()), double(c.frames), double(c.tolerance));
        EXPECT_EQ(read_all(*decoder).size(), decoder->length_frames() * 2);
        EXPECT_EQ(decoder->tell_frames(), decoder->length_frames());
    }
}

// Rule: encoder delay is removed: the decoded tone lines up with the tone
// that was encoded at lag 0, not at the encoder's delay of about 1100 frames.
TEST(Mp3Decoder, DecodedSamplesLineUpWithTheSource)
{
    std::vector<uint8_t> bytes;
    auto decoder = open_fixture("tone_2s_44k_stereo.mp3", bytes);
    ASSERT_TRUE(decoder);
    const std::vector<int16_t> decoded = read_all(*decoder);
    const std::vector<int16_t> source = wav_left(sound_fixture("tone_2s_44k_stereo.wav"), 2);
    ASSERT_EQ(source.size(), 88200u);

    int bestLag = 9999;
    double best = -1e300;
    for (int lag = -1200; lag <= 1200; ++lag) {
        const double c = correlation(source, decoded, lag, 40000);
        if (c > best) {
            best = c;
            bestLag = lag;
        }
    }
    // A 440 Hz tone repeats every 100.2 frames, so lag 0 must win outright.
    EXPECT_EQ(bestLag, 0);
    double error2 = 0.0, signal2 = 0.0;
    for (size_t i = 0; i < source.size(); ++i) {
        error2 += std::pow(double(source[i]) - decoded[2 * i], 2);
        signal2 += std::pow(double(source[i]), 2);
    }
    EXPECT_LT(error2 / signal2, 0.01); // within 20 dB of the source
}

// Rule: a mono source plays the same samples on both channels.
TEST(Mp3Decoder, MonoIsDoubled)
{
    std::vector<uint8_t> bytes;
    auto decoder = open_fixture("tone_1s_22k_mono.mp3", bytes);
    ASSERT_TRUE(decoder);
    const std::vector<int16_t> decoded = read_all(*decoder);
    ASSERT_FALSE(decoded.empty());
    size_t differing = 0, silent = 0;
    for (size_t i = 0; i < decoded.size(); i += 2) {
        differing += decoded[i] != decoded[i + 1];
        silent += decoded[i] == 0;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_LT(silent, decoded.size() / 20);
}

// Rule: a memory block and a file give the same samples, and decode_mp3
// gives the same samples as streaming.
TEST(Mp3Decoder, MemoryFileAndWholeDecodeAgree)
{
    std::vector<uint8_t> bytes;
    auto fromMemory = open_fixture("tone_1s_22k_mono.mp3", bytes);
    ASSERT_TRUE(fromMemory);
    Mp3StatusE status = Mp3StatusE::NO_MEMORY;
    auto fromFile = Mp3DecoderC::open_file(sound_fixture("tone_1s_22k_mono.mp3").c_str(), MP3_OUTPUT_RATE, status);
    ASSERT_EQ(status, Mp3StatusE::OK);
    const std::vector<int16_t> streamed = read_all(*fromMemory);
    EXPECT_EQ(read_all(*fromFile), streamed);

    PcmC pcm;
    ASSERT_EQ(decode_mp3(bytes.data(), bytes.size(), pcm), Mp3StatusE::OK);
    EXPECT_EQ(pcm.m_ui32Rate, 44100u);
    EXPECT_EQ(pcm.frames(), fromMemory->length_frames());
    EXPECT_EQ(pcm.m_rSamples, streamed);
}

// Rule: seeking lands on the exact frame, wherever it is.
TEST(Mp3Decoder, SeeksAreSampleExact)
{
    std::vector<uint8_t> bytes;
    auto decoder = open_fixture("tone_2s_44k_stereo.mp3", bytes);
    ASSERT_TRUE(decoder);
    const std::vector<int16_t> all = read_all(*decoder);
    for (const uint64_t frame : {uint64_t(0), uint64_t(1), uint64_t(1151), uint64_t(12345), uint64_t(44100),
                                 uint64_t(87000), uint64_t(88199)}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(decoder->seek(frame));
        EXPECT_EQ(decoder->tell_frames(), frame);
        std::vector<int16_t> part(2000);
        const size_t got = decoder->read(part.data(), 1000);
        ASSERT_EQ(got, std::min<uint64_t>(1000, 88200 - frame));
        EXPECT_EQ(0, std::memcmp(part.data(), all.data() + frame * 2, got * 4));
    }
    // Past the end: clamped to the length, nothing more to read.
    EXPECT_TRUE(decoder->seek(1000000));
    EXPECT_EQ(decoder->tell_frames(), 88200u);
    int16_t frame[2];
    EXPECT_EQ(decoder->read(frame, 1), 0u);
}

// Rule: what is not an MP3 is refused with the status naming why; damaged
// MP3s still play what can be decoded.
TEST(Mp3Decoder, BadDataGetsAClearStatus)
{
    const std::vector<uint8_t> good = read_bytes(sound_fixture("tone_2s_44k_stereo.mp3"));
    const std::string text(20000, 'x');
    std::vector<uint8_t> noise(200000);
    std::mt19937 rng(42);
    for (auto& b : noise)
        b = static_cast<uint8_t>(rng());
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() * 2 / 5);
    std::vector<uint8_t> junkInside = good;
    for (size_t i = 5000; i < 8000; ++i)
        junkInside[i] = static_cast<uint8_t>(rng());
    const uint8_t tiny[] = {0xFF, 0xFB, 0x90};

    struct CaseC {
        const char* what;
        const void* data;
        size_t size;
        Mp3StatusE status;
        uint64_t minFrames, maxFrames;
    } const cases[] = {
        {"null", nullptr, 10, Mp3StatusE::INVALID_ARGUMENT, 0, 0},
        {"empty", text.data(), 0, Mp3StatusE::UNKNOWN_FORMAT, 0, 0},
        {"text", text.data(), text.size(), Mp3StatusE::UNKNOWN_FORMAT, 0, 0},
        {"noise", noise.data(), noise.size(), Mp3StatusE::UNKNOWN_FORMAT, 0, 0},
        {"a header and nothing else", tiny, sizeof tiny, Mp3StatusE::UNKNOWN_FORMAT, 0, 0},
        {"truncated", truncated.data(), truncated.size(), Mp3StatusE::OK, 20000, 40000},
        {"junk inside", junkInside.data(), junkInside.size(), Mp3StatusE::OK, 70000, 88200},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.what);
        Mp3StatusE status = Mp3StatusE::OK;
        auto decoder = Mp3DecoderC::open_memory(c.data, c.size, MP3_OUTPUT_RATE, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(decoder != nullptr, c.status == Mp3StatusE::OK);
        if (decoder) {
            EXPECT_GE(decoder->length_frames(), c.minFrames);
            EXPECT_LE(decoder->length_frames(), c.maxFrames);
            EXPECT_LE(read_all(*decoder).size(), decoder->length_frames() * 2);
        }
    }
}

TEST(Mp3Decoder, FilesAndArgumentsGetAClearStatus)
{
    zx::test::TempDirC dir;
    zx::test::write_bytes(dir.file("empty.mp3"), {});
    struct CaseC {
        std::string path;
        uint32_t rate;
        Mp3StatusE status;
    } const cases[] = {
        {dir.file("missing.mp3"), 44100, Mp3StatusE::FILE_NOT_FOUND},
        {dir.file("no-folder/missing.mp3"), 44100, Mp3StatusE::FILE_NOT_FOUND},
        {dir.file("empty.mp3"), 44100, Mp3StatusE::UNKNOWN_FORMAT},
        {dir.text(), 44100, Mp3StatusE::READ_ERROR}, // a folder
        {sound_fixture("tone_1s_44k_stereo.mp3"), 0, Mp3StatusE::INVALID_ARGUMENT},
        {sound_fixture("tone_1s_44k_stereo.mp3"), 48000, Mp3StatusE::OK},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.path + " at " + std::to_string(c.rate));
        Mp3StatusE status = Mp3StatusE::OK;
        auto decoder = Mp3DecoderC::open_file(c.path.c_str(), c.rate, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(decoder != nullptr, c.status == Mp3StatusE::OK);
    }
    Mp3StatusE status = Mp3StatusE::OK;
    EXPECT_FALSE(Mp3DecoderC::open_file(nullptr, 44100, status));
    EXPECT_EQ(status, Mp3StatusE::INVALID_ARGUMENT);
}

// Rule: a whole decode refuses to allocate past the caller's limit.
TEST(Mp3Decoder, WholeDecodeKeepsToItsLimit)
{
    const std::vector<uint8_t> bytes = read_bytes(sound_fixture("tone_2s_44k_stereo.mp3"));
    PcmC pcm;
    EXPECT_EQ(decode_mp3(bytes.data(), bytes.size(), pcm, MP3_OUTPUT_RATE, 88199), Mp3StatusE::TOO_LONG);
    EXPECT_TRUE(pcm.m_rSamples.empty());
    EXPECT_EQ(decode_mp3(bytes.data(), bytes.size(), pcm, MP3_OUTPUT_RATE, 88200), Mp3StatusE::OK);
    EXPECT_EQ(pcm.frames(), 88200u);
    EXPECT_EQ(decode_mp3(bytes.data(), 100, pcm), Mp3StatusE::UNKNOWN_FORMAT);
    EXPECT_TRUE(pcm.m_rSamples.empty());
}
