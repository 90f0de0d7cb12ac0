// The sound library as the player loads it, playing on SDL's silent driver:
// error codes for every misuse, streams from files and memory, and positions
// that advance in real time, never go back and end at the decoded length.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sound/fsound.h"
#include "sound_test_support.h"

using namespace zx::test;

namespace {

struct FsoundC {
    FSOUND_Init_F init = fmod_symbol<FSOUND_Init_F>("FSOUND_Init");
    FSOUND_Close_F close = fmod_symbol<FSOUND_Close_F>("FSOUND_Close");
    FSOUND_GetError_F error = fmod_symbol<FSOUND_GetError_F>("FSOUND_GetError");
    FSOUND_Stream_OpenFile_F open = fmod_symbol<FSOUND_Stream_OpenFile_F>("FSOUND_Stream_OpenFile");
    FSOUND_Stream_Close_F closeStream = fmod_symbol<FSOUND_Stream_Close_F>("FSOUND_Stream_Close");
    FSOUND_Stream_Play_F play = fmod_symbol<FSOUND_Stream_Play_F>("FSOUND_Stream_Play");
    FSOUND_Stream_Stop_F stop = fmod_symbol<FSOUND_Stream_Stop_F>("FSOUND_Stream_Stop");
    FSOUND_Stream_SetTime_F setTime = fmod_symbol<FSOUND_Stream_SetTime_F>("FSOUND_Stream_SetTime");
    FSOUND_Stream_GetTime_F getTime = fmod_symbol<FSOUND_Stream_GetTime_F>("FSOUND_Stream_GetTime");
    FSOUND_Stream_GetLengthMs_F getLengthMs = fmod_symbol<FSOUND_Stream_GetLengthMs_F>("FSOUND_Stream_GetLengthMs");
    FSOUND_SetPan_F setPan = fmod_symbol<FSOUND_SetPan_F>("FSOUND_SetPan");
    FSOUND_SetOutput_F setOutput = fmod_symbol<FSOUND_SetOutput_F>("FSOUND_SetOutput");
    FSOUND_SetBufferSize_F setBufferSize = fmod_symbol<FSOUND_SetBufferSize_F>("FSOUND_SetBufferSize");
};

class FsoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fmod_library().is_open()) << fmod_library().last_error();
        ASSERT_TRUE(f.init && f.close && f.error && f.open && f.closeStream && f.play && f.stop && f.setTime &&
                    f.getTime && f.getLengthMs && f.setPan && f.setOutput && f.setBufferSize);
    }
    void TearDown() override { f.close(); }

    FSOUND_STREAM* open_fixture(const char* name)
    {
        const std::string path = sound_fixture(name);
        return f.open(path.c_str(), 0x2B, 0);
    }

    FsoundC f;
};

using Clock = std::chrono::steady_clock;

// Reads the position every 2 ms until dLimit seconds have passed; fails on
// any backward step. Returns the last reading.
int watch(FsoundC& f, FSOUND_STREAM* stream, double seconds, int* backwardSteps)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    int last = f.getTime(stream);
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int now = f.getTime(stream);
        if (now < last)
            ++*backwardSteps;
        last = now;
    }
    return last;
}

} // namespace

// Rule: before FSOUND_Init every call that needs the library fails with
// error 2; the setup calls work.
TEST_F(FsoundTest, CallsBeforeInitFailWithNotInitialised)
{
    const std::vector<uint8_t> mp3 = read_bytes(sound_fixture("tone_1s_44k_stereo.mp3"));
    EXPECT_EQ(f.open(reinterpret_cast<const char*>(mp3.data()), 0x802B, int(mp3.size())), nullptr);
    EXPECT_EQ(f.error(), FMOD_ERR_UNINITIALIZED);
    auto* bogus = reinterpret_cast<FSOUND_STREAM*>(0x1234);
    EXPECT_EQ(f.play(-1, bogus), -1);
    EXPECT_EQ(f.stop(bogus), 0);
    EXPECT_EQ(f.setTime(bogus, 0), 0);
    EXPECT_EQ(f.getTime(bogus), 0);
    EXPECT_EQ(f.closeStream(bogus), 0);
    EXPECT_EQ(f.setPan(0, -1), 0);
    EXPECT_EQ(f.error(), FMOD_ERR_UNINITIALIZED);
    f.close(); // harmless
    EXPECT_EQ(f.setBufferSize(50), 1);
    EXPECT_EQ(f.setOutput(FSOUND_OUTPUT_NOSOUND), 1);
    EXPECT_EQ(f.setBufferSize(0), 0);
    EXPECT_EQ(f.error(), FMOD_ERR_INVALID_PARAM);
}

// Rule: init once; a second init and the setup calls fail with error 1 until
// the library is closed; after FSOUND_Close it initialises again.
TEST_F(FsoundTest, InitCloseAndInitAgain)
{
    ASSERT_EQ(f.init(44100, 32, 0), 1);
    EXPECT_EQ(f.error(), FMOD_ERR_NONE);
    EXPECT_EQ(f.init(44100, 32, 0), 0);
    EXPECT_EQ(f.error(), FMOD_ERR_BUSY);
    EXPECT_EQ(f.setOutput(-1), 0);
    EXPECT_EQ(f.setBufferSize(100), 0);
    EXPECT_EQ(f.error(), FMOD_ERR_BUSY);
    f.close();
    f.close();
    ASSERT_EQ(f.init(44100, 32, 0), 1);
    EXPECT_EQ(f.error(), FMOD_ERR_NONE);
    FSOUND_STREAM* stream = open_fixture("tone_1s_44k_stereo.mp3");
    EXPECT_NE(stream, nullptr);
    f.close(); // closes the stream with it
    ASSERT_EQ(f.init(22050, 1, 0), 1);
    EXPECT_EQ(f.getTime(stream), 0);
    EXPECT_EQ(f.error(), FMOD_ERR_INVALID_PARAM);
    f.close();
    EXPECT_EQ(f.init(1000, 32, 0), 0);
    EXPECT_EQ(f.error(), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(f.init(44100, 0, 0), 0);
    EXPECT_EQ(f.error(), FMOD_ERR_INVALID_PARAM);
}

// Rule: when the platform's driver cannot be used the library still
// initialises, on the silent output, and positions still advance.
TEST_F(FsoundTest, FallsBackToTheSilentOutput)
{
    zxtest::set_environment("SDL_AUDIODRIVER", "zx-no-such-driver");
    const signed char ok = f.init(44100, 32, 0);
    zxtest::set_environment("SDL_AUDIODRIVER", "dummy");
    ASSERT_EQ(ok, 1);
    FSOUND_STREAM* stream = open_fixture("tone_1s_44k_stereo.mp3");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(f.play(-1, stream), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(f.getTime(stream), 50);
}

// Rule: every misuse fails with its code and no crash.
TEST_F(FsoundTest, MisuseFailsWithItsCode)
{
    ASSERT_EQ(f.init(44100, 4, 0), 1);
    TempDirC dir;
    write_bytes(dir.file("empty.mp3"), {});
    write_bytes(dir.file("text.mp3"), std::vector<uint8_t>(5000, 'x'));
    const std::vector<uint8_t> mp3 = read_bytes(sound_fixture("tone_1s_44k_stereo.mp3"));
    const std::string missing = dir.file("missing.mp3"), empty = dir.file("empty.mp3"), text = dir.file("text.mp3"),
                      folder = dir.text();
    const char* memory = reinterpret_cast<const char*>(mp3.data());

    struct OpenCaseC {
        const char* what;
        const char* nameOrData;
        unsigned int mode;
        int length;
        int error;
    } const opens[] = {
        {"null name", nullptr, 0x2B, 0, FMOD_ERR_INVALID_PARAM},
        {"null block", nullptr, 0x802B, 100, FMOD_ERR_INVALID_PARAM},
        {"block of length 0", memory, 0x802B, 0, FMOD_ERR_INVALID_PARAM},
        {"block of negative length", memory, 0x802B, -5, FMOD_ERR_INVALID_PARAM},
        {"missing file", missing.c_str(), 0x2B, 0, FMOD_ERR_FILE_NOTFOUND},
        {"zero-length file", empty.c_str(), 0x2B, 0, FMOD_ERR_FILE_FORMAT},
        {"text file", text.c_str(), 0x2002B, 0, FMOD_ERR_FILE_FORMAT},
        {"folder", folder.c_str(), 0x2B, 0, FMOD_ERR_FILE_BAD},
        {"block cut to its first 100 bytes", memory, 0x802B, 100, FMOD_ERR_FILE_FORMAT},
    };
    for (const OpenCaseC& c : opens) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.open(c.nameOrData, c.mode, c.length), nullptr);
        EXPECT_EQ(f.error(), c.error);
    }

    FSOUND_STREAM* stream = f.open(memory, 0x802B, int(mp3.size()));
    ASSERT_NE(stream, nullptr);
    int foreign = 0;
    auto* bogus = reinterpret_cast<FSOUND_STREAM*>(&foreign);
    struct CallCaseC {
        const char* what;
        int result, expected;
    };
    const CallCaseC calls[] = {
        {"play a null stream", f.play(-1, nullptr), -1},
        {"play a foreign pointer", f.play(-1, bogus), -1},
        {"play on channel 4 of 4", f.play(4, stream), -1},
        {"play on channel -2", f.play(-2, stream), -1},
        {"stop a null stream", f.stop(nullptr), 0},
        {"negative time", f.setTime(stream, -1), 0},
        {"time of a null stream", f.getTime(nullptr), 0},
        {"pan of channel 4", f.setPan(4, 128), 0},
        {"pan 256", f.setPan(0, 256), 0},
        {"pan -2", f.setPan(0, -2), 0},
        {"close a null stream", f.closeStream(nullptr), 0},
    };
    for (const CallCaseC& c : calls) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, c.expected);
    }
    EXPECT_EQ(f.error(), FMOD_ERR_INVALID_PARAM);

    EXPECT_EQ(f.setPan(3, 0), 1);
    EXPECT_EQ(f.setPan(3, -1), 1);
    EXPECT_EQ(f.closeStream(stream), 1);
    EXPECT_EQ(f.closeStream(stream), 0); // twice
    EXPECT_EQ(f.error(), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(f.stop(stream), 0);
    EXPECT_EQ(f.getTime(stream), 0);

    // Every channel busy.
    std::vector<FSOUND_STREAM*> streams;
    for (int i = 0; i < 5; ++i)
        streams.push_back(f.open(memory, 0x802B, int(mp3.size())));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.play(-1, streams[i]), i);
    EXPECT_EQ(f.play(-1, streams[4]), -1);
    EXPECT_EQ(f.error(), FMOD_ERR_CHANNEL_ALLOC);
    f.close(); // the streams read the block in place: close before it goes
}

// Rule: a stream opened from memory and the same MP3 opened from its file
// are the same stream: same length, same positions.
TEST_F(FsoundTest, MemoryAndFileOpenTheSameStream)
{
    ASSERT_EQ(f.init(44100, 32, 0), 1);
    const std::vector<uint8_t> mp3 = read_bytes(sound_fixture("tone_2s_44k_stereo.mp3"));
    FSOUND_STREAM* fromMemory = f.open(reinterpret_cast<const char*>(mp3.data()), 0x802B, int(mp3.size()));
    FSOUND_STREAM* fromFile = open_fixture("tone_2s_44k_stereo.mp3");
    ASSERT_NE(fromMemory, nullptr);
    ASSERT_NE(fromFile, nullptr);
    for (FSOUND_STREAM* stream : {fromMemory, fromFile}) {
        EXPECT_EQ(f.getTime(stream), 0);
        EXPECT_EQ(f.setTime(stream, 1500), 1);
        EXPECT_EQ(f.getTime(stream), 1500);
        EXPECT_EQ(f.setTime(stream, 60000), 1); // clamped to the length
        EXPECT_EQ(f.getTime(stream), 2000);
        EXPECT_EQ(f.setTime(stream, 0), 1);
        EXPECT_EQ(f.getTime(stream), 0);
    }
    f.close(); // the streams read the block in place: close before it goes
}

// Rule: a playing stream's position advances in real time, never goes back,
// and holds at the decoded length once the end has been heard, which is the
// length FSOUND_Stream_GetLengthMs gives; the channel keeps playing silence
// meanwhile.
TEST_F(FsoundTest, PositionRunsToTheLengthAndHolds)
{
    ASSERT_EQ(f.init(44100, 32, 0), 1);
    FSOUND_STREAM* stream = open_fixture("tone_1s_44k_stereo.mp3");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(f.getLengthMs(stream), 1000);
    EXPECT_EQ(f.getLengthMs(nullptr), 0);
    ASSERT_EQ(f.setTime(stream, 0), 1);
    const auto start = Clock::now();
    const int channel = f.play(-1, stream);
    ASSERT_EQ(channel, 0);
    EXPECT_EQ(f.play(-1, stream), 0); // already playing: same channel
    EXPECT_EQ(f.setPan(channel, -1), 1);

    int backward = 0;
    const int atHalf = watch(f, stream, 0.5, &backward);
    const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Real-time pace, within the slack a busy test machine needs.
    EXPECT_NEAR(atHalf, elapsedMs, 150.0);

    const int atEnd = watch(f, stream, 0.8, &backward);
    EXPECT_EQ(atEnd, 1000);
    EXPECT_EQ(backward, 0);
    EXPECT_EQ(f.getTime(stream), 1000);
    EXPECT_EQ(f.getLengthMs(stream), atEnd);
}

// Rule: stopping keeps the position; playing again resumes there; setting
// the time while playing moves it.
TEST_F(FsoundTest, StopHoldsAndPlayResumes)
{
    ASSERT_EQ(f.init(44100, 32, 0), 1);
    FSOUND_STREAM* stream = open_fixture("tone_2s_44k_stereo.mp3");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(f.play(-1, stream), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(f.stop(stream), 1);
    const int stopped = f.getTime(stream);
    EXPECT_GT(stopped, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(f.getTime(stream), stopped);
    EXPECT_EQ(f.stop(stream), 1); // not playing: nothing to do

    ASSERT_EQ(f.play(5, stream), 5);
    int backward = 0;
    const int resumed = watch(f, stream, 0.2, &backward);
    EXPECT_EQ(backward, 0);
    EXPECT_GT(resumed, stopped + 50);
    EXPECT_LT(resumed, stopped + 400);

    ASSERT_EQ(f.setTime(stream, 1900), 1);
    EXPECT_EQ(f.getTime(stream), 1900);
    EXPECT_EQ(watch(f, stream, 0.3, &backward), 2000);
    EXPECT_EQ(backward, 0);
}

// Rule: playing on a busy channel stops the stream that was there.
TEST_F(FsoundTest, PlayingOnABusyChannelStopsItsStream)
{
    ASSERT_EQ(f.init(44100, 2, 0), 1);
    FSOUND_STREAM* first = open_fixture("tone_2s_44k_stereo.mp3");
    FSOUND_STREAM* second = open_fixture("tone_2s_44k_stereo.mp3");
    ASSERT_EQ(f.play(1, first), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(f.play(1, second), 1);
    const int held = f.getTime(first);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(f.getTime(first), held);
    EXPECT_GT(f.getTime(second), 50);
    EXPECT_EQ(f.play(-1, first), 0);
}
