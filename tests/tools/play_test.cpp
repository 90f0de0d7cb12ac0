// `zorbanex play` as a user runs it: the program itself, started on a small
// document. Without a display it says what to do instead (label unit); under
// Xvfb it plays to the document's end with the music found next to the
// document, or silently without a sound library (label window, built as its
// own executable with ZX_PLAY_WINDOW_TESTS).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/scene.h"
#include "foundation/file_path.h"
#include "shell/display.h"
#include "tests/support/document_fixtures.h"
#include "tests/support/render_fixtures.h"

namespace fs = std::filesystem;

namespace {

using rendertest::EnvironmentT;
using rendertest::NO_DISPLAY;
using rendertest::run;
using rendertest::RunC;
using ArgsT = std::vector<std::string>;

// The build's program, named by the build (ZX_ZORBANEX_PROGRAM).
std::string zorbanex() { return ZX_ZORBANEX_PROGRAM; }

// A document of `length` ticks at 120 bpm (2048 a second) with no layers:
// frames of the layout colour only.
void write_plain_document(const std::string& path, int32_t length, const char* music)
{
    SceneC scene;
    scene.set_size(320, 240);
    scene.set_length(length);
    const std::vector<uint8_t> bytes =
        zxtest::write_document(&scene, nullptr, {{CLASSID_OPENGL_DEVICE, "OpenGL Device Driver"}}, music);
    std::ofstream(zx::file_path(path), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sFolder = rendertest::scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        write_plain_document(m_sFolder + "/demo.dmo", 1024, "C:\\Demo\\tune.mp3");
    }
    void TearDown() override { fs::remove_all(zx::file_path(m_sFolder)); }
    std::string m_sFolder;
};

} // namespace

#ifndef ZX_PLAY_WINDOW_TESTS

// Windows has no display variable to take away.
#ifndef _WIN32
TEST_F(PlayTest, WithoutADisplayPointsToRender)
{
    const RunC r = run(m_sFolder, {zorbanex(), "play", "demo.dmo"}, NO_DISPLAY);
    EXPECT_EQ(r.m_iStatus, 1);
    EXPECT_EQ(r.m_sOutput, "zorbanex play: playing needs a display and none is available (DISPLAY / "
                           "WAYLAND_DISPLAY); `zorbanex render DOC -o FILE.mp4` makes a video without one\n");
}
#endif

TEST_F(PlayTest, CommandLineComplaints)
{
    // A file that cannot be read exits 1, a mistake on the command line 2.
    struct {
        ArgsT args;
        int status;
        const char* text; // after "zorbanex play: "
    } rows[] = {
        {{"play", "absent.dmo"}, 1, "cannot open \"absent.dmo\": No such file or directory"},
        {{"play", "demo.dmo", "--music", "absent.mp3"}, 1, "cannot open \"absent.mp3\": No such file or directory"},
        {{"play", "demo.dmo", "--fullscreen", "--resolution", "800"}, 2, "--resolution \"800\": give WIDTHxHEIGHT"},
        {{"play", "demo.dmo", "--resolution", "800x600"}, 2,
         "--resolution is the full-screen size: give --fullscreen too"},
    };
    // On Windows, which always has a display, the complaints would also be
    // message boxes: kept on standard error.
    EnvironmentT environment = NO_DISPLAY;
    environment.push_back({"ZORBANEX_MESSAGES", "stderr"});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.back());
        ArgsT argv = row.args;
        argv.insert(argv.begin(), zorbanex());
        const RunC r = run(m_sFolder, argv, environment);
        EXPECT_EQ(r.m_iStatus, row.status);
        EXPECT_EQ(r.m_sOutput, rendertest::play_failure(row.text));
    }
}

#else

// Standard error here is a pipe, as when a file manager starts the program:
// messages go through the message sink to standard error, never into a
// box that would wait for a click.
const EnvironmentT MESSAGES = {{"ZORBANEX_MESSAGES", "stderr"}};

EnvironmentT operator+(EnvironmentT a, const EnvironmentT& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PlayWindowTest : public PlayTest {
protected:
    void SetUp() override
    {
        if (!zx::display_available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        PlayTest::SetUp();
    }
};

// Half a second of document, timed by the music found under its bare name
// next to the document: handed to the sound library as a memory stream
// (mode 0x802B = 32811), whose position then times the frames.
TEST_F(PlayWindowTest, PlaysToTheEndWithTheMusicNextToTheDocument)
{
    rendertest::make_test_mp3(m_sFolder + "/tune.mp3", 2.0);
    const std::string trace = m_sFolder + "/sound.txt";
    const RunC r =
        run(m_sFolder, {zorbanex(), "play", "demo.dmo"}, MESSAGES + EnvironmentT{{"ZORBANEX_SOUND_TRACE", trace}});
    EXPECT_EQ(r.m_iStatus, 0) << r.m_sOutput;
    EXPECT_LT(r.m_f64Seconds, 20.0);
    std::ifstream in(trace);
    const std::string calls((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(calls.find("Called: FSOUND_Init(44100, 32, 0) = 1"), std::string::npos) << calls;
    EXPECT_NE(calls.find(", 32811, "), std::string::npos) << calls;
    EXPECT_NE(calls.find("Called: FSOUND_Stream_GetTime("), std::string::npos);
    EXPECT_NE(calls.find("Called: FSOUND_Close()"), std::string::npos);
}

TEST_F(PlayWindowTest, FullScreenAtAResolution)
{
    const RunC r =
        run(m_sFolder, {zorbanex(), "play", "demo.dmo", "--fullscreen", "--resolution", "640x480"}, MESSAGES);
    EXPECT_EQ(r.m_iStatus, 0) << r.m_sOutput;
    EXPECT_NE(r.m_sOutput.find("zorbanex play: the document's music \"C:\\Demo\\tune.mp3\" was not found; "
                               "playing on the timer (give --music FILE)\n"),
              std::string::npos)
        << r.m_sOutput;
}

// A copy of the program without fmod.so beside it plays on the timer.
TEST_F(PlayWindowTest, WithoutTheSoundLibraryPlaysSilently)
{
    const std::string copy = m_sFolder + "/bin/zorbanex";
    fs::create_directories(m_sFolder + "/bin");
    fs::copy_file(zorbanex(), copy);
    rendertest::make_test_mp3(m_sFolder + "/tune.mp3", 1.0);
    const RunC r = run(m_sFolder, {copy, "play", "demo.dmo"}, MESSAGES);
    EXPECT_EQ(r.m_iStatus, 0) << r.m_sOutput;
    EXPECT_NE(r.m_sOutput.find("zorbanex play: no sound library (no fmod.so next to the program, in "
                               "../lib/zorbanex/fmod.so or in the current folder); playing silently on the timer\n"),
              std::string::npos)
        << r.m_sOutput;
    EXPECT_EQ(r.m_sOutput.find("FMOD Error"), std::string::npos) << r.m_sOutput;
}

// Started with no terminal on standard error but with a display (from a
// file manager), a failure is also a message: a box in real use, read here
// from the message sink's standard-error form. On a terminal, or without a
// display, standard error alone says it.
TEST_F(PlayWindowTest, FromTheDesktopAFailureIsAlsoAMessage)
{
    const ArgsT play = {zorbanex(), "play", "absent.dmo"};
    // script(1) gives the program a terminal; it takes the command as one
    // shell line.
    std::string line = zorbanex();
    line.insert(line.begin(), '\'');
    line += "' play absent.dmo";
    struct {
        const char* name;
        EnvironmentT environment;
        ArgsT argv;
        bool message;
    } rows[] = {
        {"no terminal, a display", MESSAGES, play, true},
        {"no terminal, no display", NO_DISPLAY + MESSAGES, play, false},
        {"a terminal", MESSAGES, {"script", "-qec", line, "/dev/null"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const RunC r = run(m_sFolder, row.argv, row.environment);
        EXPECT_NE(r.m_sOutput.find("zorbanex play: "), std::string::npos) << r.m_sOutput;
        const size_t at = r.m_sOutput.find("Load Error: ");
        EXPECT_EQ(at != std::string::npos, row.message) << r.m_sOutput;
        if (row.message && at != std::string::npos) {
            EXPECT_EQ(r.m_iStatus, 1);
            EXPECT_NE(r.m_sOutput.substr(at, r.m_sOutput.find('\n', at) - at).find("absent.dmo"), std::string::npos)
                << r.m_sOutput;
        }
    }
}

#endif
