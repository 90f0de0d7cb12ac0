// The player's music: the order and arguments of its sound-library calls
// (against a scripted library), as opened here and as the playback clock
// plays and reads it, its error texts, and one whole run through the built
// library with the trace file on.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "fake_fsound.h"
#include "foundation/debug_sink.h"
#include "foundation/message_sink.h"
#include "player/music.h"
#include "player/music_transport.h"
#include "player/playback_clock.h"
#include "sound/sound_binding.h"
#include "sound_test_support.h"

using namespace zx;
using namespace zx::test;

namespace {

using CallsT = std::vector<std::string>;

class MusicTest : public testing::Test {
protected:
    void SetUp() override
    {
        fake::reset();
        zxtest::set_environment("ZORBANEX_SOUND_TRACE", std::nullopt);
        ASSERT_TRUE(bind_sound_library(fake::lookup));
    }
    void TearDown() override
    {
        close_music();
        unbind_sound_library();
        zxtest::set_environment("ZORBANEX_SOUND_TRACE", std::nullopt);
    }
};

// Runs the code in another current folder, then comes back.
class CurrentFolderC {
public:
    explicit CurrentFolderC(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolderC() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

} // namespace

// Rule: every error code has its text; 12 keeps its trailing blank, codes
// outside the table are "Unknown error".
TEST(MusicErrorText, EveryCodeHasItsText)
{
    const std::pair<int, const char*> cases[] = {
        {0, "No errors"},
        {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
        {2, "This command failed because FSOUND_Init was not called"},
        {3, "Error initializing output device."},
        {4, "The output device is already in use and cannot be reused."},
        {5, "Playing the sound failed."},
        {6, "Soundcard does not support the features needed for this soundsystem (16bit stereo output)"},
        {7, "Error setting cooperative level for hardware."},
        {8, "Error creating hardware sound buffer."},
        {9, "File not found"},
        {10, "Unknown file format"},
        {11, "Error loading file"},
        {12, "Not enough memory "},
        {13, "The version number of this file format is not supported"},
        {14, "An invalid parameter was passed to this function"},
        {15, "Tried to use an EAX command on a non EAX enabled channel or output."},
        {16, "Tried to use an advanced EAX2 command on a non EAX2 enabled channel or output."},
        {17, "Failed to allocate a new channel"},
        {18, "Recording not supported on this device"},
        {19, "Required Mediaplayer codec is not installed"},
        {20, "Unknown error"},
        {25, "Unknown error"},
        {-1, "Unknown error"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_STREQ(sound_error_text(code), text) << code;
}

TEST(MusicBareName, DropsDriveAndFolders)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\demos\\party\\song.mp3", "song.mp3"},
        {"D:song.mp3", "song.mp3"},
        {"/home/me/music/song.mp3", "song.mp3"},
        {"music/sub\\song.mp3", "song.mp3"},
        {"song.mp3", "song.mp3"},
        {"folder/", ""},
        {"", ""},
    };
    for (const auto& [path, bare] : cases)
        EXPECT_EQ(music_bare_name(path), bare) << path;
}

// Rule: when the library fails to initialise, the "FMOD Error" box shows the
// text of its error code and the music counts as not initialised.
TEST_F(MusicTest, InitFailureShowsTheErrorBox)
{
    fake::initResult = 0;
    fake::errorCode = 12;
    MessageRecorderC messages;
    EXPECT_FALSE(open_music("data", 4, "song.mp3"));
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].m_sCaption, "FMOD Error");
    EXPECT_EQ(messages.messages()[0].m_sText, "Not enough memory ");
    EXPECT_EQ(messages.messages()[0].m_eIcon, MessageIconE::ERROR);
    EXPECT_EQ(fake::calls, (CallsT{"Init(44100, 32, 0)", "GetError()"}));
    EXPECT_FALSE(is_sound_initialised());
    close_music();
    EXPECT_EQ(fake::calls.size(), 2u); // nothing to close
}

// Rule: which opens are tried, with which modes, in which order.
TEST_F(MusicTest, OpenTriesMemoryThenFileThenBareName)
{
    struct CaseC {
        const char* what;
        const char* data; // null: no music block
        const char* fileName;
        std::vector<std::string> openable;
        bool result;
        CallsT opens;
    } const cases[] = {
        {"block opens, file name ignored", "MP3DATA", "song.mp3", {"MP3DATA"}, true,
         {"OpenFile(MP3DATA, 0x802B, 7)"}},
        {"block fails, no file tried", "MP3DATA", "song.mp3", {"song.mp3"}, false, {"OpenFile(MP3DATA, 0x802B, 7)"}},
        {"empty block: no music, file name ignored", "", "song.mp3", {"song.mp3"}, true, {}},
        {"no music at all", nullptr, "", {}, true, {}},
        {"no music, null name", nullptr, nullptr, {}, true, {}},
        {"file opens", nullptr, "C:\\demo\\song.mp3", {"C:\\demo\\song.mp3"}, true,
         {"OpenFile(C:\\demo\\song.mp3, 0x2B, 0)"}},
        {"bare name opens", nullptr, "C:\\demo\\song.mp3", {"song.mp3"}, true,
         {"OpenFile(C:\\demo\\song.mp3, 0x2B, 0)", "OpenFile(song.mp3, 0x2002B, 0)"}},
        {"nothing opens", nullptr, "/music/song.mp3", {}, false,
         {"OpenFile(/music/song.mp3, 0x2B, 0)", "OpenFile(song.mp3, 0x2002B, 0)"}},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        fake::openable = c.openable;
        DebugCaptureC debug;
        EXPECT_EQ(open_music(c.data, c.data ? uint32_t(std::strlen(c.data)) : 0, c.fileName), c.result);
        CallsT expected{"Init(44100, 32, 0)"};
        expected.insert(expected.end(), c.opens.begin(), c.opens.end());
        EXPECT_EQ(fake::calls, expected);
        EXPECT_TRUE(is_sound_initialised());
        EXPECT_EQ(has_music_stream(), c.result && !c.opens.empty());
        EXPECT_EQ(debug.text().find("load music data from memory\n") != std::string::npos, c.data && *c.data);
        EXPECT_EQ(debug.text().find("music data is empty: no music\n") != std::string::npos, c.data && !*c.data);
        close_music();
    }
}

// Rule: start, position, stop and close make exactly these calls.
TEST_F(MusicTest, PlaybackCallsInOrder)
{
    fake::openable = {"song.mp3"};
    fake::playResult = 5;
    ASSERT_TRUE(open_music(nullptr, 0, "song.mp3"));
    fake::calls.clear();
    MusicTransportC music;
    PlaybackClockC clock(music, 2048.0);
    clock.start(0);
    EXPECT_TRUE(music.has_music());
    EXPECT_EQ(clock.position_ms(), 1234);
    stop_music();
    close_music();
    EXPECT_EQ(fake::calls, (CallsT{"Stream_SetTime(stream, 0)", "Stream_Play(-1, stream)", "SetPan(5, -1)",
                                   "Stream_GetLengthMs(stream)", "Stream_GetTime(stream)", "Stream_Stop(stream)", "Stream_Close(stream)",
                                   "Close()"}));
    EXPECT_FALSE(is_sound_initialised());
    EXPECT_FALSE(has_music_stream());
}

// Rule: once the stream reports its length the clock carries on from there
// on the timer, without asking the stream again; a stream whose length is
// unknown (0) is followed wherever it holds, for less than the stall that
// counts as its end (tests/player/playback_clock_test.cpp).
TEST_F(MusicTest, PastTheMusicsEndTheTimerCarriesOn)
{
    fake::openable = {"song.mp3"};
    fake::lengthResult = 2000;
    ASSERT_TRUE(open_music(nullptr, 0, "song.mp3"));
    MusicTransportC music;
    PlaybackClockC clock(music, 2048.0);
    clock.start(0);
    ASSERT_TRUE(music.has_music());
    fake::timeResult = 1999;
    EXPECT_EQ(clock.position_ms(), 1999);
    EXPECT_EQ(clock.position_ms(), 1999); // held before the end: still the stream's
    fake::timeResult = 2000;
    const int64_t before = read_timer_ms();
    EXPECT_EQ(clock.position_ms(), 2000);
    fake::calls.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const int64_t later = clock.position_ms();
    const int64_t waited = read_timer_ms() - before;
    EXPECT_GE(later, 2040);
    EXPECT_LE(later, 2000 + waited);
    EXPECT_TRUE(fake::calls.empty());
    close_music();

    fake::reset();
    fake::openable = {"song.mp3"};
    fake::timeResult = 2000;
    ASSERT_TRUE(open_music(nullptr, 0, "song.mp3"));
    MusicTransportC unknownLength;
    PlaybackClockC held(unknownLength, 2048.0);
    held.start(0);
    ASSERT_TRUE(unknownLength.has_music());
    EXPECT_EQ(held.position_ms(), 2000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(held.position_ms(), 2000);
}

// Rule: without a stream the clock is the caller's timer and no sound call
// is made; the library is still closed at the end.
TEST_F(MusicTest, WithoutAStreamTheTimerDrives)
{
    ASSERT_TRUE(open_music(nullptr, 0, ""));
    fake::calls.clear();
    MusicTransportC music;
    PlaybackClockC clock(music, 2048.0);
    clock.start(0);
    EXPECT_FALSE(music.has_music());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int64_t position = clock.position_ms();
    EXPECT_GE(position, 30);
    EXPECT_LT(position, 1000);
    stop_music();
    close_music();
    EXPECT_EQ(fake::calls, (CallsT{"Close()"}));
}

// Rule: a second open does not initialise again; it replaces the stream.
TEST_F(MusicTest, SecondOpenReplacesTheStream)
{
    fake::openable = {"a.mp3", "b.mp3"};
    ASSERT_TRUE(open_music(nullptr, 0, "a.mp3"));
    ASSERT_TRUE(open_music(nullptr, 0, "b.mp3"));
    EXPECT_EQ(fake::calls, (CallsT{"Init(44100, 32, 0)", "OpenFile(a.mp3, 0x2B, 0)", "Stream_Close(stream)",
                                   "OpenFile(b.mp3, 0x2B, 0)"}));
}

// Rule: a whole run through the built library leaves its trace in call
// order, starting with FSOUND_Init and the memory open with mode 32811.
TEST_F(MusicTest, TraceOfARunWithTheBuiltLibrary)
{
    const LibraryC& library = fmod_library();
    ASSERT_TRUE(library.is_open()) << library.last_error();
    ASSERT_TRUE(bind_sound_library([&library](const char* name) { return library.symbol(name); }));
    TempDirC dir;
    const std::string trace = dir.file("stubs.txt");
    zxtest::set_environment("ZORBANEX_SOUND_TRACE", trace);
    const std::vector<uint8_t> mp3 = read_bytes(sound_fixture("tone_1s_44k_stereo.mp3"));

    DebugCaptureC debug;
    ASSERT_TRUE(open_music(mp3.data(), uint32_t(mp3.size()), "ignored.mp3"));
    MusicTransportC music;
    PlaybackClockC clock(music, 2048.0);
    clock.start(0);
    ASSERT_TRUE(music.has_music());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int64_t position = clock.position_ms();
    stop_music();
    close_music();
    EXPECT_GT(position, 20);
    EXPECT_LT(position, 1000);

    // Pointers as the platform's printf writes "%p".
#ifdef _WIN32
    const std::string pointer = "[0-9a-f]{16}";
#else
    const std::string pointer = "0x[0-9a-f]+";
#endif
    const std::string size = std::to_string(mp3.size());
    const std::regex expected(
        "Called: FSOUND_Init\\(44100, 32, 0\\) = 1\n"
        "Called: FSOUND_Stream_OpenFile\\(" + pointer + ", 32811, " + size + "\\) = ([1-9][0-9]*)\n"
        "Called: FSOUND_Stream_SetTime\\((" + pointer + "), 0\\) = 1\n"
        "Called: FSOUND_Stream_Play\\(-1, \\2\\) = 0\n"
        "Called: FSOUND_Stream_SetPan\\(0, -1\\) = 1\n"
        "Called: FSOUND_Stream_GetLengthMs\\(\\2\\) = 1000\n"
        "Called: FSOUND_Stream_GetTime\\(\\2\\) = " + std::to_string(position) + "\n"
        "Called: FSOUND_Stream_Stop\\(\\2\\) = 1\n"
        "Called: FSOUND_Stream_Close\\(\\2\\) = 1\n"
        "Called: FSOUND_Close\\(\\)");
    const std::string text = read_text(trace);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, expected)) << text;
    // The stream number printed after the open is the stream passed on.
    EXPECT_EQ(std::stoull(match[1].str()), std::stoull(match[2].str(), nullptr, 16));
    // The debug sink got the same texts, plus the note on the memory open.
    EXPECT_EQ(debug.text(), std::regex_replace(text, std::regex("(= [0-9]+\n)(Called: FSOUND_Stream_OpenFile)"),
                                               "$1load music data from memory\n$2"));
}

// Rule: when the document's folder does not exist, the music lying in the
// current folder under the same name is played.
TEST_F(MusicTest, MusicNextToTheProgramIsFound)
{
    const LibraryC& library = fmod_library();
    ASSERT_TRUE(library.is_open()) << library.last_error();
    ASSERT_TRUE(bind_sound_library([&library](const char* name) { return library.symbol(name); }));
    TempDirC dir;
    write_bytes(dir.file("song.mp3"), read_bytes(sound_fixture("tone_1s_44k_stereo.mp3")));
    CurrentFolderC inside(dir.path());
    DebugCaptureC debug;
    ASSERT_TRUE(open_music(nullptr, 0, "Z:\\nowhere\\song.mp3"));
    EXPECT_TRUE(has_music_stream());
    EXPECT_NE(debug.text().find(", 43, 0) = 0\n"), std::string::npos);
    EXPECT_NE(debug.text().find(", 131115, 0) = "), std::string::npos);
    EXPECT_EQ(debug.text().find(", 131115, 0) = 0\n"), std::string::npos);
}
