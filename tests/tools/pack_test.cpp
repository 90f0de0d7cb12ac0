// `zorbanex pack` writes no player that could only fail: it refuses a
// document that does not load, music that does not decode, libraries of
// the other system, and an output that is one of its inputs by whatever
// name, link or hard link, and it never writes through a link into another
// file. The program it starts from here is a copy of the toolbox itself, a
// program of the system the tests run on; a Windows player is made from a
// small Windows program written here, a Linux one from a file that starts
// as a Linux program does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "resources/dib_picture.h"
#include "resources/pe_resource_writer.h"
#include "resources/resources.h"
#include "tests/support/tiny_program.h"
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
        fs::copy_file(tool_program(), m_rFolder / "base");
        write_text(m_rFolder / "flash.json", R"({"music": "tune.mp3", "scene": {"layers": [{"span": {"on": [[0, 100]]},
                     "effects": [{"class_name": "Zug Flash"}]}]}})");
        ASSERT_EQ(run_tool({"--plugins", zx::path_text(binary_dir()), "build", path("flash.json"), "-o", path("flash.dmo")})
                      .m_iExitCode,
                  0);
        fs::copy_file(zx::file_path(ZX_TOOLS_SOURCE_DIR) / "fuzz/corpus/mp3_stream/stereo-44100-cbr.mp3",
                      m_rFolder / "tune.mp3");
        write_text(m_rFolder / "note.txt", "just a note\n");
        write_file(m_rFolder / "picture.jpg", small_jpeg());
    }

    // pack in this test's folder, with the build's libraries.
    RunC pack(const std::string& demo, const std::string& music, const std::string& output,
              const std::vector<std::string>& more = {})
    {
        std::vector<std::string> args = {"pack",   "--base", path("base"),  "--fmod",   zx::path_text(sound_library()),
                                         "--zug",  zx::path_text(effect_library()), "--demo", path(demo),
                                         "--music", path(music), "-o", path(output)};
        args.insert(args.end(), more.begin(), more.end());
        return run_tool(args);
    }

    std::string path(const std::string& name) const { return zx::path_text(m_rFolder / zx::file_path(name)); }

    // pack of a whole player from this folder's files: the given base and
    // libraries, picture.ppm, flash.dmo and tune.mp3. `replace` swaps
    // arguments in pairs (old, new). A player for this system gets
    // --no-check, as its stand-in libraries would be loaded for the check.
    RunC pack_player(const std::string& base, const std::string& fmod, const std::string& zug, bool forThisSystem,
                     const std::string& output, const std::vector<std::string>& replace = {})
    {
        std::vector<std::string> args = {"--plugins", zx::path_text(binary_dir()), "pack", "--base", path(base),
                                         "--fmod", path(fmod), "--zug", path(zug), "--picture",
                                         path("picture.ppm"), "--title", "kestrune II", "--demo", path("flash.dmo"),
                                         "--music", path("tune.mp3"), "-o", path(output)};
        for (size_t i = 0; i + 1 < replace.size(); i += 2)
            *std::find(args.begin(), args.end(), replace[i]) = replace[i + 1];
        if (forThisSystem)
            args.push_back("--no-check");
        return run_tool(args);
    }

    // The folder's files, to see that a refusal changed none.
    std::map<std::string, BytesT> contents() const
    {
        std::map<std::string, BytesT> out;
        for (const fs::directory_entry& e : fs::directory_iterator(m_rFolder))
            out[zx::path_text(e.path().filename()) + (fs::is_symlink(e.symlink_status()) ? " (link)" : "")] =
                read_file(e.path());
        return out;
    }

    fs::path m_rFolder;
};

// A link named `link` to the file `target` beside it: a symbolic one where
// one can be made; else (Windows without the privilege, Wine) a hard link,
// through which a careless write reaches the same file.
void make_link(const std::string& target, const fs::path& link)
{
    std::error_code ec;
    fs::create_symlink(target, link, ec);
    if (ec)
        fs::create_hard_link(link.parent_path() / target, link);
}

} // namespace

TEST_F(PackTest, RefusesInputsThatWouldMakeABrokenPlayerAndOutputsThatAreInputs)
{
    make_link("flash.dmo", m_rFolder / "link.dmo");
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
        {"flash.dmo", "tune.mp3", "./../" + zx::path_text(m_rFolder.filename()) + "/tune.mp3", 2,
         "-o \"" + path("./../" + zx::path_text(m_rFolder.filename()) + "/tune.mp3") +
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
                                zx::path_text(sound_library()), "--zug", zx::path_text(effect_library()), "--demo",
                                path("gone.dmo"), "--music", path("tune.mp3"), "-o", path("player")});
    EXPECT_EQ(gone.m_iExitCode, 3);
    const std::string last = "zorbanex pack: \"" + path("gone.dmo") +
                             "\" needs a class that no plug-in provides: effect \"Gone\" (0x00000007, 0x00000007); no "
                             "plug-in folder was searched\n";
    ASSERT_GE(gone.m_sErr.size(), last.size()) << gone.m_sErr;
    EXPECT_EQ(gone.m_sErr.substr(gone.m_sErr.size() - last.size()), last) << gone.m_sErr;

    // An effect library that is none (the sound library) is named as such.
    const RunC none = run_tool({"pack", "--base", path("base"), "--fmod", zx::path_text(sound_library()), "--zug",
                                zx::path_text(sound_library()), "--demo", path("flash.dmo"), "--music",
                                path("tune.mp3"), "-o", path("player")});
    EXPECT_EQ(none.m_iExitCode, 3);
    EXPECT_NE(none.m_sErr.find("zorbanex pack: the effect library to embed, \"" + zx::path_text(sound_library()) +
                               "\" (--zug), lacks the plug-in entry points (get_classdesc_count, get_classdesc)\n"),
              std::string::npos)
        << none.m_sErr;
    EXPECT_FALSE(fs::exists(m_rFolder / "player"));
}

TEST_F(PackTest, WritesTheOutputOnlyAndNeverThroughALinkBesideIt)
{
    // A link where a careless writer would put its temporary file.
    make_link("flash.dmo", m_rFolder / "player.tmp");
    const bool symbolic = fs::is_symlink(m_rFolder / "player.tmp");
    const BytesT document = read_file(m_rFolder / "flash.dmo");
    const RunC run = pack("flash.dmo", "tune.mp3", "player");
    ASSERT_EQ(run.m_iExitCode, 0) << run.m_sErr;
    EXPECT_EQ(read_file(m_rFolder / "flash.dmo"), document);
    EXPECT_EQ(fs::is_symlink(m_rFolder / "player.tmp"), symbolic);
    EXPECT_EQ(read_file(m_rFolder / "player.tmp"), document);
    EXPECT_TRUE(fs::is_regular_file(m_rFolder / "player"));
#ifndef _WIN32
    // Windows has no permission to run a file; its name says it is a program.
    EXPECT_NE(fs::status(m_rFolder / "player").permissions() & fs::perms::owner_exec, fs::perms::none);
#endif
    EXPECT_FALSE(fs::exists(m_rFolder / "player.tmp1"));
}

TEST_F(PackTest, NoCheckPacksWhatItIsGiven)
{
    // For players that must fail, as the player's own tests need.
    const RunC run = pack("note.txt", "note.txt", "player", {"--no-check"});
    EXPECT_EQ(run.m_iExitCode, 0) << run.m_sErr;
    EXPECT_TRUE(fs::exists(m_rFolder / "player"));
}

namespace {

BytesT resource(const zx::ResourceFileC& file, const char* type, const char* name)
{
    const auto d = file.find(type, name);
    return d ? BytesT(d->m_pData, d->m_pData + d->m_uiSize) : BytesT{'?'};
}

} // namespace

TEST_F(PackTest, MakesAWindowsPlayerFromAWindowsBase)
{
    const zx::test::TinyProgramC base = zx::test::make_tiny_program();
    write_file(m_rFolder / "base.exe", base.m_rFile);
    write_file(m_rFolder / "tight.exe", zx::test::make_tiny_program(true).m_rFile);
    BytesT fmod = {'M', 'Z'}, zug = {'M', 'Z'};
    for (int i = 0; i < 5000; ++i) {
        fmod.push_back(uint8_t(i * 3));
        zug.push_back(uint8_t(i * 5 + 1));
    }
    write_file(m_rFolder / "fmod.dll", fmod);
    write_file(m_rFolder / "zug.dll", zug);
    std::string ppm = "P6\n# dialog picture\n256 256\n255\n";
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ppm += {char(x), char(y), char(x ^ y)};
    write_text(m_rFolder / "picture.ppm", ppm);
#ifdef _WIN32
    constexpr bool FOR_THIS_SYSTEM = true;
#else
    constexpr bool FOR_THIS_SYSTEM = false;
#endif
    const auto pack_windows = [&](const std::string& base, const std::string& output,
                                  const std::vector<std::string>& replace = {}) {
        return pack_player(base, "fmod.dll", "zug.dll", FOR_THIS_SYSTEM, output, replace);
    };

    const RunC run = pack_windows("base.exe", "player.exe");
    ASSERT_EQ(run.m_iExitCode, 0) << run.m_sErr;
#ifndef _WIN32
    EXPECT_NE(run.m_sErr.find("the player is for another system, so its effect library cannot be loaded here; \"" +
                              path("flash.dmo") + "\" was checked with this toolbox's classes"),
              std::string::npos)
        << run.m_sErr;
#endif
    EXPECT_NE(run.m_sErr.find(", 9 resources)\n"), std::string::npos) << run.m_sErr;

    zx::ResourceFileC player;
    ASSERT_TRUE(player.open(path("player.exe"))) << player.error();
    ASSERT_TRUE(player.is_pe());
    ASSERT_EQ(player.pe_resources().status(), zx::PeResourceStatusE::OK) << player.resources_error();
    EXPECT_EQ(resource(player, "DMO", "DEMO"), read_file(m_rFolder / "flash.dmo"));
    EXPECT_EQ(resource(player, "MP3", "MUSIC"), read_file(m_rFolder / "tune.mp3"));
    EXPECT_EQ(resource(player, "DLL", "FMOD.DLL"), fmod);
    EXPECT_EQ(resource(player, "DLL", "zug.dll"), zug);
    EXPECT_EQ(resource(player, "TEXT", "TITLE"), (BytesT{'k', 'e', 's', 't', 'r', 'u', 'n', 'e', ' ', 'I', 'I'}));
    // The base's own resources, as they were; its document replaced.
    EXPECT_EQ(resource(player, "DIALOG", "101"), base.m_rDialog101);
    EXPECT_EQ(resource(player, "DIALOG", "102"), base.m_rDialog102);
    EXPECT_EQ(resource(player, "MANIFEST", "1"), base.m_rManifest);
    // The picture as a bitmap whose pixels are the PPM's.
    const BytesT bitmap = resource(player, "BITMAP", "196");
    ASSERT_EQ(bitmap.size(), zx::DIB_HEADER_SIZE + 256 * 256 * 3);
    BytesT rgb;
    const zx::DialogPictureC picture = zx::picture_from_dib(bitmap.data(), bitmap.size(), rgb);
    ASSERT_TRUE(picture.usable());
    EXPECT_EQ(picture.m_i32Width, 256);
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), ppm.end() - 256 * 256 * 3,
                           [](uint8_t a, char b) { return a == uint8_t(b); }));

    // The same inputs give the same bytes, also packed onto the packed player.
    ASSERT_EQ(pack_windows("base.exe", "again.exe").m_iExitCode, 0);
    EXPECT_EQ(read_file(m_rFolder / "again.exe"), read_file(m_rFolder / "player.exe"));
    ASSERT_EQ(pack_windows("player.exe", "repacked.exe").m_iExitCode, 0);
    EXPECT_EQ(read_file(m_rFolder / "repacked.exe"), read_file(m_rFolder / "player.exe"));

    struct RowC {
        std::vector<std::string> m_rReplace;
        int m_iExit;
        std::string m_sLast;
    };
    const RowC rows[] = {
        {{path("fmod.dll"), path("note.txt")}, 3,
         "the sound library \"" + path("note.txt") + "\" (--fmod) is no Windows library, and \"" + path("base.exe") +
             "\" is a Windows player"},
        {{path("picture.ppm"), path("flash.dmo")}, 3,
         "the dialog picture \"" + path("flash.dmo") + "\" is no binary PPM (P6, maxval 255) of at most 4096 x 4096"},
        {{path("base.exe"), path("tight.exe")}, 1,
         "cannot add resources to the player program \"" + path("tight.exe") +
             "\": its headers have no room for another section header (the section table ends at 0x200, the "
             "headers at 0x200): link it with room for one more section"},
    };
    for (const RowC& row : rows) {
        SCOPED_TRACE(row.m_sLast);
        const RunC refused = pack_windows("base.exe", "refused.exe", row.m_rReplace);
        EXPECT_EQ(refused.m_iExitCode, row.m_iExit);
        EXPECT_EQ(refused.m_sErr, "zorbanex pack: " + row.m_sLast + "\n");
        EXPECT_FALSE(fs::exists(m_rFolder / "refused.exe"));
    }
}

// The other way round: a Linux player keeps its program's bytes and ends
// in the resources, picture and all as given; on Windows it is the player
// for another system.
TEST_F(PackTest, MakesALinuxPlayerFromALinuxBase)
{
    const auto linux_file = [](int salt) {
        BytesT bytes = {0x7f, 'E', 'L', 'F'};
        for (int i = 0; i < 3000; ++i)
            bytes.push_back(uint8_t(i * salt + 7));
        return bytes;
    };
    const BytesT base = linux_file(3), fmod = linux_file(5), zug = linux_file(11);
    write_file(m_rFolder / "linux-base", base);
    write_file(m_rFolder / "fmod.so", fmod);
    write_file(m_rFolder / "zug.so", zug);
    write_file(m_rFolder / "windows.dll", {'M', 'Z', 0x90, 0});
    std::string ppm = "P6\n2 1\n255\n";
    ppm += {char(0xff), 0, 0, 0, char(0xff), 0};
    write_text(m_rFolder / "picture.ppm", ppm);
#ifdef _WIN32
    constexpr bool FOR_THIS_SYSTEM = false;
#else
    constexpr bool FOR_THIS_SYSTEM = true;
#endif
    const auto pack_linux = [&](const std::string& base, const std::string& output,
                                const std::vector<std::string>& replace = {}) {
        return pack_player(base, "fmod.so", "zug.so", FOR_THIS_SYSTEM, output, replace);
    };

    const RunC run = pack_linux("linux-base", "player");
    ASSERT_EQ(run.m_iExitCode, 0) << run.m_sErr;
#ifdef _WIN32
    EXPECT_NE(run.m_sErr.find("the player is for another system, so its effect library cannot be loaded here; \"" +
                              path("flash.dmo") + "\" was checked with this toolbox's classes"),
              std::string::npos)
        << run.m_sErr;
#endif
    EXPECT_NE(run.m_sErr.find(", 6 resources)\n"), std::string::npos) << run.m_sErr;

    const BytesT written = read_file(m_rFolder / "player");
    ASSERT_GT(written.size(), base.size());
    EXPECT_TRUE(std::equal(base.begin(), base.end(), written.begin()));
    zx::ResourceFileC player;
    ASSERT_TRUE(player.open(path("player"))) << player.error();
    ASSERT_FALSE(player.is_pe());
    ASSERT_EQ(player.archive().status(), zx::ArchiveStatusE::OK) << player.resources_error();
    EXPECT_EQ(resource(player, "DMO", "DEMO"), read_file(m_rFolder / "flash.dmo"));
    EXPECT_EQ(resource(player, "MP3", "MUSIC"), read_file(m_rFolder / "tune.mp3"));
    EXPECT_EQ(resource(player, "DLL", "FMOD.DLL"), fmod);
    EXPECT_EQ(resource(player, "DLL", "zug.dll"), zug);
    EXPECT_EQ(resource(player, "TEXT", "TITLE"), (BytesT{'k', 'e', 's', 't', 'r', 'u', 'n', 'e', ' ', 'I', 'I'}));
    EXPECT_EQ(resource(player, "BITMAP", "196"), read_file(m_rFolder / "picture.ppm"));
    // Packed onto the packed player, its resources are replaced, not added.
    ASSERT_EQ(pack_linux("player", "repacked").m_iExitCode, 0);
    EXPECT_EQ(read_file(m_rFolder / "repacked"), written);

    // A Windows library, or none, would make a player that cannot start.
    struct RowC {
        std::vector<std::string> m_rReplace;
        std::string m_sLast;
    };
    const RowC rows[] = {
        {{path("fmod.so"), path("windows.dll")},
         "the sound library \"" + path("windows.dll") + "\" (--fmod) is no Linux library, and \"" +
             path("linux-base") + "\" is a Linux player"},
        {{path("zug.so"), path("note.txt")},
         "the effect library \"" + path("note.txt") + "\" (--zug) is no Linux library, and \"" + path("linux-base") +
             "\" is a Linux player"},
    };
    for (const RowC& row : rows) {
        SCOPED_TRACE(row.m_sLast);
        const RunC refused = pack_linux("linux-base", "refused", row.m_rReplace);
        EXPECT_EQ(refused.m_iExitCode, 3);
        EXPECT_EQ(refused.m_sErr, "zorbanex pack: " + row.m_sLast + "\n");
        EXPECT_FALSE(fs::exists(m_rFolder / "refused"));
    }
}
