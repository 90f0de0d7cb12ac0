// `zorbanex pack` writes no player that could only fail: it refuses a
// document that does not load, music that does not decode, and an output
// that is one of its inputs by whatever name, link or hard link, and it
// never writes through a link into another file. The program it starts
// from here is a copy of the toolbox itself: pack only appends resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tools_test_support.h"

using namespace zxtools;

namespace fs = std::filesystem;

namespace {

class PackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rFolder = scratch() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_rFolder);
        fs::create_directories(m_rFolder);
        fs::copy_file(binary_dir() / "tools" / "zorbanex", m_rFolder / "base");
        write_text(m_rFolder / "flash.json", R"({"music": "tune.mp3", "scene": {"layers": [{"span": {"on": [[0, 100]]},
                     "effects": [{"class_name": "Zug Flash"}]}]}})");
        ASSERT_EQ(run_tool({"--plugins", binary_dir().string(), "build", (m_rFolder / "flash.json").string(), "-o",
                            (m_rFolder / "flash.dmo").string()})
                      .m_iExitCode,
                  0);
        fs::copy_file(fs::path(ZX_TOOLS_SOURCE_DIR) / "fuzz/corpus/mp3_stream/stereo-44100-cbr.mp3",
                      m_rFolder / "tune.mp3");
        write_text(m_rFolder / "note.txt", "just a note\n");
        write_file(m_rFolder / "picture.jpg", small_jpeg());
    }

    // pack in this test's folder, with the build's libraries.
    RunC pack(const std::string& demo, const std::string& music, const std::string& output,
              const std::vector<std::string>& more = {})
    {
        std::vector<std::string> args = {"pack", "--base", path("base"), "--fmod",
                                         (binary_dir() / "sound" / "fmod.so").string(), "--zug",
                                         (binary_dir() / "zug.so").string(), "--demo", path(demo), "--music",
                                         path(music), "-o", path(output)};
        args.insert(args.end(), more.begin(), more.end());
        return run_tool(args);
    }

    std::string path(const std::string& name) const { return (m_rFolder / name).string(); }

    // The folder's files, to see that a refusal changed none.
    std::map<std::string, BytesT> contents() const
    {
        std::map<std::string, BytesT> out;
        for (const fs::directory_entry& e : fs::directory_iterator(m_rFolder))
            out[e.path().filename().string() + (fs::is_symlink(e.symlink_status()) ? " (link)" : "")] =
                read_file(e.path());
        return out;
    }

    fs::path m_rFolder;
};

} // namespace

TEST_F(PackTest, RefusesInputsThatWouldMakeABrokenPlayerAndOutputsThatAreInputs)
{
    fs::create_symlink("flash.dmo", m_rFolder / "link.dmo");
    fs::create_hard_link(m_rFolder / "tune.mp3", m_rFolder / "same tune.mp3");
    struct RowC {
        std::string m_sDemo;
        std::string m_sMusic;
        std::string m_sOutput;
        int m_iExit;
        std::string m_sLast; // the line after "zorbanex pack: "
    };
    const RowC rows[] = {
        {"note.txt", "tune.mp3", "player", 3,
         "\"" + path("note.txt") + "\" is not a Zorbanex document: it looks like text, beginning \"just a note\""},
        {"flash.dmo", "note.txt", "player", 3,
         "the music \"" + path("note.txt") + "\" does not decode: it looks like text, not MP3 audio"},
        {"flash.dmo", "picture.jpg", "player", 3,
         "the music \"" + path("picture.jpg") + "\" does not decode: it looks like a JPEG picture, not MP3 audio"},
        {"flash.dmo", "flash.dmo", "player", 3,
         "the music \"" + path("flash.dmo") + "\" does not decode: it looks like a Zorbanex document, not MP3 audio"},
        {"flash.dmo", "tune.mp3", "flash.dmo", 2,
         "-o \"" + path("flash.dmo") + "\" is the file given to --demo; writing the player there would replace it: "
                                       "name another file"},
        {"flash.dmo", "tune.mp3", "./../" + m_rFolder.filename().string() + "/tune.mp3", 2,
         "-o \"" + path("./../" + m_rFolder.filename().string() + "/tune.mp3") +
             "\" is the file given to --music; writing the player there would replace it: name another file"},
        {"flash.dmo", "tune.mp3", "link.dmo", 2,
         "-o \"" + path("link.dmo") + "\" is the file given to --demo; writing the player there would replace it: "
                                      "name another file"},
        {"flash.dmo", "tune.mp3", "same tune.mp3", 2,
         "-o \"" + path("same tune.mp3") +
             "\" is the file given to --music; writing the player there would replace it: name another file"},
        {"flash.dmo", "tune.mp3", "base", 2,
         "-o \"" + path("base") + "\" is the file given to --base; writing the player there would replace it: "
                                  "name another file"},
    };
    const std::map<std::string, BytesT> before = contents();
    for (const RowC& row : rows) {
        SCOPED_TRACE(row.m_sDemo + " " + row.m_sMusic + " -o " + row.m_sOutput);
        const RunC run = pack(row.m_sDemo, row.m_sMusic, row.m_sOutput);
        EXPECT_EQ(run.m_iExitCode, row.m_iExit);
        const std::string last = "zorbanex pack: " + row.m_sLast + "\n";
        ASSERT_GE(run.m_sErr.size(), last.size()) << run.m_sErr;
        EXPECT_EQ(run.m_sErr.substr(run.m_sErr.size() - last.size()), last) << run.m_sErr;
        EXPECT_EQ(contents(), before);
    }
}

TEST_F(PackTest, RefusesADocumentNeedingAClassThePlayerWillNotHave)
{
    // Kept as its raw chunks by build; no library has the class.
    write_text(m_rFolder / "gone.json", R"({"scene": {"layers": [{"span": {"on": [[0, 100]]}, "effects": [
                 {"class": [7, 7], "class_name": "Gone", "body": {"chunks": []}}]}]}})");
    ASSERT_EQ(run_tool({"--plugins", "", "build", path("gone.json"), "-o", path("gone.dmo")}).m_iExitCode, 0);
    const RunC gone = run_tool({"--plugins", "", "pack", "--base", path("base"), "--fmod",
                                (binary_dir() / "sound" / "fmod.so").string(), "--zug",
                                (binary_dir() / "zug.so").string(), "--demo", path("gone.dmo"), "--music",
                                path("tune.mp3"), "-o", path("player")});
    EXPECT_EQ(gone.m_iExitCode, 3);
    const std::string last = "zorbanex pack: \"" + path("gone.dmo") +
                             "\" needs a class that no plug-in provides: effect \"Gone\" (0x00000007, 0x00000007); no "
                             "plug-in folder was searched\n";
    ASSERT_GE(gone.m_sErr.size(), last.size()) << gone.m_sErr;
    EXPECT_EQ(gone.m_sErr.substr(gone.m_sErr.size() - last.size()), last) << gone.m_sErr;

    // An effect library that is none (the sound library) is named as such.
    const RunC none = run_tool({"pack", "--base", path("base"), "--fmod", (binary_dir() / "sound" / "fmod.so").string(),
                                "--zug", (binary_dir() / "sound" / "fmod.so").string(), "--demo", path("flash.dmo"),
                                "--music", path("tune.mp3"), "-o", path("player")});
    EXPECT_EQ(none.m_iExitCode, 3);
    EXPECT_NE(none.m_sErr.find("zorbanex pack: the effect library to embed, \"" +
                               (binary_dir() / "sound" / "fmod.so").string() +
                               "\" (--zug), lacks the plug-in entry points (get_classdesc_count, get_classdesc)\n"),
              std::string::npos)
        << none.m_sErr;
    EXPECT_FALSE(fs::exists(m_rFolder / "player"));
}

TEST_F(PackTest, WritesTheOutputOnlyAndNeverThroughALinkBesideIt)
{
    // A link where a careless writer would put its temporary file.
    fs::create_symlink("flash.dmo", m_rFolder / "player.tmp");
    const BytesT document = read_file(m_rFolder / "flash.dmo");
    const RunC run = pack("flash.dmo", "tune.mp3", "player");
    ASSERT_EQ(run.m_iExitCode, 0) << run.m_sErr;
    EXPECT_EQ(read_file(m_rFolder / "flash.dmo"), document);
    EXPECT_TRUE(fs::is_symlink(m_rFolder / "player.tmp"));
    EXPECT_TRUE(fs::is_regular_file(m_rFolder / "player"));
    EXPECT_NE(fs::status(m_rFolder / "player").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(fs::exists(m_rFolder / "player.tmp1"));
}

TEST_F(PackTest, NoCheckPacksWhatItIsGiven)
{
    // For players that must fail, as the player's own tests need.
    const RunC run = pack("note.txt", "note.txt", "player", {"--no-check"});
    EXPECT_EQ(run.m_iExitCode, 0) << run.m_sErr;
    EXPECT_TRUE(fs::exists(m_rFolder / "player"));
}
