// The sound library's own seek: a stream put at a frame plays exactly the
// samples a whole decode has from that frame on, wherever the frame falls
// within a millisecond and whatever the stream played before; and the call
// as the sound library exports it (FSOUND_Stream_SeekFrame, FSOUND_Stream_GetRate).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "sound/fsound.h"
#include "sound/mp3_decoder.h"
#include "sound/sound_stream.h"
#include "sound_test_support.h"

using namespace zx::test;
using namespace zx::sound;

// Rule: after set_position(F) the next buffer the output mixes starts with
// decoded frame F, sample for sample, at unity gain.
TEST(StreamSeek, MixedSamplesStartAtTheFrameAskedFor)
{
    const std::vector<uint8_t> bytes = read_bytes(sound_fixture("tone_2s_44k_stereo.mp3"));
    PcmC whole;
    ASSERT_EQ(decode_mp3(bytes.data(), bytes.size(), whole), Mp3StatusE::OK);
    Mp3StatusE status = Mp3StatusE::OK;
    auto decoder = Mp3DecoderC::open_memory(bytes.data(), bytes.size(), MP3_OUTPUT_RATE, status);
    ASSERT_TRUE(decoder);
    SoundStreamC stream(std::move(decoder), 0);
    const auto now = std::chrono::steady_clock::now();
    constexpr uint32_t FRAMES = 1000;
    std::vector<int32_t> mix(FRAMES * 2);
    // 12345 and 44101 lie inside a millisecond, where a seek to the
    // millisecond cannot land; the order goes back and forth.
    for (const uint64_t frame : {uint64_t(12345), uint64_t(0), uint64_t(44101), uint64_t(1), uint64_t(87001)}) {
        SCOPED_TRACE(frame);
        std::fill(mix.begin(), mix.end(), 0);
        stream.mix_into(mix.data(), 300, now, 256, 256); // play a little from wherever it was
        std::fill(mix.begin(), mix.end(), 0);
        ASSERT_TRUE(stream.set_position(frame));
        stream.mix_into(mix.data(), FRAMES, now, 256, 256);
        const uint64_t have = std::min<uint64_t>(FRAMES, whole.frames() - frame);
        for (uint64_t i = 0; i < have * 2; ++i)
            ASSERT_EQ(mix[i], whole.m_rSamples[frame * 2 + i]) << "sample " << i;
        for (uint64_t i = have * 2; i < FRAMES * 2; ++i)
            ASSERT_EQ(mix[i], 0) << "past the end, sample " << i;
    }
}

// Rule: the exported seek moves a stopped stream to the frame (the position
// reads its millisecond, truncated), clamps past the length, and refuses a
// handle that is not a stream; the rate is the stream's own.
TEST(StreamSeek, ExportedCalls)
{
    ASSERT_TRUE(fmod_library().is_open()) << fmod_library().last_error();
    const auto init = fmod_symbol<FSOUND_Init_F>("FSOUND_Init");
    const auto close = fmod_symbol<FSOUND_Close_F>("FSOUND_Close");
    const auto error = fmod_symbol<FSOUND_GetError_F>("FSOUND_GetError");
    const auto open = fmod_symbol<FSOUND_Stream_OpenFile_F>("FSOUND_Stream_OpenFile");
    const auto getTime = fmod_symbol<FSOUND_Stream_GetTime_F>("FSOUND_Stream_GetTime");
    const auto seek = fmod_symbol<FSOUND_Stream_SeekFrame_F>("FSOUND_Stream_SeekFrame");
    const auto rate = fmod_symbol<FSOUND_Stream_GetRate_F>("FSOUND_Stream_GetRate");
    ASSERT_TRUE(init && close && error && open && getTime && seek && rate);

    ASSERT_EQ(init(44100, 32, 0), 1);
    FSOUND_STREAM* stream = open(sound_fixture("tone_2s_44k_stereo.mp3").c_str(), 0x2B, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(rate(stream), 44100);
    struct {
        unsigned int frame;
        int ms;
    } rows[] = {{12345, 279}, {44100, 1000}, {44101, 1000}, {0, 0}, {88199, 1999}, {1000000, 2000}};
    for (const auto& row : rows) {
        EXPECT_EQ(seek(stream, row.frame), 1) << row.frame;
        EXPECT_EQ(getTime(stream), row.ms) << row.frame;
    }
    EXPECT_EQ(seek(nullptr, 10), 0);
    EXPECT_EQ(error(), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(rate(nullptr), 0);
    close();
    EXPECT_EQ(seek(stream, 10), 0); // closed with the library
}
