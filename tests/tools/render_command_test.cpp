// `zorbanex render`, `eval` and `play` run as programs: one time grammar with
// one complaint on every command, and render's output chosen by its name,
// with nothing left behind by a refusal. Renders headless (label gl).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/file_path.h"
#include "tests/support/render_fixtures.h"

namespace fs = std::filesystem;

namespace {

using rendertest::RunC;

using ArgsT = std::vector<std::string>;

RunC run(const std::string& folder, ArgsT args)
{
    args.insert(args.begin(), ZX_ZORBANEX_PROGRAM);
    // A failure of `play` is also a message box where there is a display,
    // as on Windows there always is: kept on standard error.
    rendertest::EnvironmentT environment = rendertest::NO_DISPLAY;
    environment.push_back({"ZORBANEX_MESSAGES", "stderr"});
    return rendertest::run(folder, args, environment);
}

ArgsT operator+(ArgsT a, const ArgsT& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class RenderCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sFolder = rendertest::scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // One second at 2048 ticks a second, 64 x 48, a marker at 0.5 s.
        std::ofstream(zx::file_path(m_sFolder + "/demo.json"))
            << R"({"scene": {"width": 64, "height": 48, "length": 2048, "beats_per_min": 120, "tick_rate_factor": 4,
                   "markers": [{"time": 1024, "name": "drop"}], "layers": [{"span": {"on": [[0, 2048]]}}]}})";
    }
    void TearDown() override { fs::remove_all(zx::file_path(m_sFolder)); }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(zx::file_path(m_sFolder)))
            names.push_back(zx::path_text(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_sFolder;
};

const std::string FORMS = "give seconds such as 12 or 1.5, a clock time [[h:]mm:]ss[.mmm] such as 1:30 or "
                          "01:02:03.5, ticks such as 4096T, or a marker name\n";

} // namespace

// Rule: a text that is no time is refused with the same words by every
// command and option, before the document is read or a display looked for.
TEST_F(RenderCommandTest, BadTimesAreRefusedAlike)
{
    struct {
        ArgsT command; // the option and its value come after
        const char* option;
    } rows[] = {
        {{"play", "demo.json"}, "--from"},
        {{"play", "demo.json"}, "--to"},
        {{"render", "demo.json", "-o", "out/"}, "--from"},
        {{"render", "demo.json", "-o", "out/"}, "--to"},
        {{"render", "demo.json", "-o", "shot.png"}, "--at"},
        {{"eval", "demo.json"}, "--at"},
    };
    for (const auto& row : rows) {
        for (const char* bad : {"1:5", "-2", "1.5T", "00:61"}) {
            SCOPED_TRACE(row.command[0] + " " + row.option + " " + bad);
            const RunC r = run(m_sFolder, row.command + ArgsT{row.option, bad});
            EXPECT_EQ(r.m_iStatus, 2);
            const std::string detail = row.option + std::string(" \"") + bad + "\": " + FORMS;
            if (row.command[0] == "play")
                EXPECT_EQ(r.m_sOutput, rendertest::play_failure(detail.substr(0, detail.size() - 1)));
            else
                EXPECT_EQ(r.m_sOutput, "zorbanex " + row.command[0] + ": " + detail);
        }
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"demo.json"});
}

// Rule: the output's name chooses what render writes; a name it cannot
// write is refused with the list and leaves nothing behind. The viewer's
// printed times and every time form are taken by --from, --to and --at.
TEST_F(RenderCommandTest, OutputChosenByName)
{
    enum class MadeE { FILE, FOLDER, VIDEO };
    struct {
        ArgsT args;
        const char* made; // "" when refused
        MadeE kind;
    } rows[] = {
        {{"-o", "clip.mp4", "--from", "00:00.500", "--to", "0.6"}, "clip.mp4", MadeE::VIDEO},
        {{"-o", "clip.webm", "--from", "drop", "--to", "1229T"}, "clip.webm", MadeE::VIDEO},
        {{"-o", "clip.gif", "--from", "0:00.5", "--to", "0:00:00.6"}, "clip.gif", MadeE::VIDEO},
        {{"-o", "clip.avi", "--to", "0.1"}, "clip.avi", MadeE::VIDEO},
        {{"-o", "clip.mkv", "--to", "0.1"}, "clip.mkv", MadeE::VIDEO},
        {{"-o", "clip.mov", "--to", "0.1"}, "clip.mov", MadeE::VIDEO},
        {{"-o", "frames", "--from", "0.9"}, "frames", MadeE::FOLDER},
        {{"-o", "other/", "--from", "00:00.900"}, "other", MadeE::FOLDER},
        {{"--at", "00:00.500", "-o", "shot.png"}, "shot.png", MadeE::FILE},
        {{"-o", "clip.jpg"}, "", MadeE::FILE},
        {{"-o", "shot.png"}, "", MadeE::FILE},
        {{"--at", "0.5", "-o", "shot.jpg"}, "", MadeE::FILE},
        {{"--at", "0.5", "-o", "clip.mp4"}, "", MadeE::FILE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[1]);
        const RunC r = run(m_sFolder, ArgsT{"render", "demo.json", "-q"} + row.args);
#ifdef _WIN32
        // No ffmpeg.exe here: a video is refused with what to do, and
        // leaves nothing behind.
        if (row.kind == MadeE::VIDEO) {
            EXPECT_EQ(r.m_iStatus, 1) << r.m_sOutput;
            EXPECT_EQ(r.m_sOutput, "zorbanex render: ffmpeg is not installed; video output pipes the frames to it "
                                   "(install the ffmpeg package, or render PNG frames to a folder)\n");
            EXPECT_EQ(entries(), std::vector<std::string>{"demo.json"});
            continue;
        }
#endif
        if (!*row.made) {
            EXPECT_EQ(r.m_iStatus, 2) << r.m_sOutput;
            EXPECT_EQ(entries(), std::vector<std::string>{"demo.json"});
            continue;
        }
        EXPECT_EQ(r.m_iStatus, 0) << r.m_sOutput;
        const fs::path made = zx::file_path(m_sFolder) / row.made;
        EXPECT_EQ(fs::is_directory(made), row.kind == MadeE::FOLDER);
        if (row.kind == MadeE::FOLDER) {
            // 0.9 s to 1 s at 30 fps: frames 27, 28, 29, numbered from 0.
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(made))
                names.push_back(zx::path_text(entry.path().filename()));
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, (std::vector<std::string>{"frame_000000.png", "frame_000001.png", "frame_000002.png"}));
        } else {
            EXPECT_GT(fs::file_size(made), 0u);
        }
        std::vector<std::string> expected = {"demo.json", row.made};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries(), expected);
        fs::remove_all(made);
    }
    const RunC refused = run(m_sFolder, {"render", "demo.json", "-o", "clip.jpg"});
    EXPECT_EQ(refused.m_sOutput,
              "zorbanex render: \"clip.jpg\": render writes a video (mp4, mkv, mov, webm, avi, gif), a folder of PNG "
              "frames (a name without extension, or ending in /) or, with --at, one .png picture; \".jpg\" is none "
              "of these\n");
}

// Rule: --at with a plain number is seconds; one past the scene says how
// ticks are written.
TEST_F(RenderCommandTest, OneFrameAtSecondsPastTheEndSaysHowTicksAreWritten)
{
    const RunC r = run(m_sFolder, {"render", "demo.json", "--at", "4096", "-o", "shot.png"});
    EXPECT_EQ(r.m_iStatus, 0);
    EXPECT_NE(r.m_sOutput.find("(\"4096\" is a time in seconds; ticks are written 4096T)"), std::string::npos)
        << r.m_sOutput;
}
