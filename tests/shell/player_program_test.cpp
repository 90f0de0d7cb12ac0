// The player program as shipped, run as its own process. Without a display
// (label unit): the switch table's refusals, the exports and their order,
// the usage text and the pointer to `zorbanex render`. Under Xvfb (label
// window, built as its own executable with ZX_PLAYER_WINDOW_TESTS): every
// fatal start-up failure with its text and code, start-up on an OpenGL that
// refuses contexts, media and libraries from disk, a scene outlasting its
// music, the vsync switch, a re-packed player showing its new demo, and the
// embedded demo started through the setup dialog and ended by Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "document/scene.h"
#include "foundation/file_path.h"
#include "foundation/library_names.h"
#include "resources/resource_archive.h"
#include "shell/display.h"
#ifdef _WIN32
#include "classes/pe_image.h"
#include "resources/pe_resource_writer.h"
#endif
#include "tests/support/document_fixtures.h"
#include "tests/support/player_program.h"
#include "tests/support/render_fixtures.h"

namespace fs = std::filesystem;
using namespace playertest;

namespace {

using BytesT = std::vector<uint8_t>;

// Messages on standard error only, so the cases read them (and no box
// waits for a click).
const EnvironmentT MESSAGES = {{"ZORBANEX_MESSAGES", "stderr"}};

// The player's file name, and its libraries', on this system.
const std::string PLAYER = zxtest::program_file("zorbanex-player");
const std::string SOUND = zx::SOUND_LIBRARY_FILE;
const std::string EFFECT = zx::EFFECT_LIBRARY_FILE;

BytesT pattern(size_t size, uint8_t seed)
{
    BytesT bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

using ResourcesT = std::map<std::pair<std::string, std::string>, BytesT>;

// The player's image carrying exactly these resources, where a packed
// player carries them: an archive after the image (Linux), the image's
// resource tree (Windows).
BytesT with_resources(const BytesT& image, const ResourcesT& res)
{
#ifdef _WIN32
    zx::PeResourceWriterC writer;
    for (const auto& [key, bytes] : res)
        EXPECT_TRUE(writer.add(key.first, key.second, bytes)) << writer.error();
    BytesT out;
    EXPECT_TRUE(writer.apply(image, out)) << writer.error();
    return out;
#else
    zx::ResourceArchiveWriterC writer;
    for (const auto& [key, bytes] : res)
        EXPECT_TRUE(writer.add(key.first, key.second, bytes)) << writer.error();
    BytesT out = image;
    EXPECT_TRUE(writer.append_to(out)) << writer.error();
    return out;
#endif
}

// Spoils a packed player's resources: an entry count past their end.
void damage_resources(BytesT& image)
{
#ifdef _WIN32
    zx::PeImageC pe;
    ASSERT_TRUE(pe.parse(image.data(), image.size(), zx::PeInputE::IMAGE_FILE)) << pe.reason();
    const uint32_t rva = pe.directory(zx::PeDirectoryE::RESOURCE).m_u32Rva;
    const zx::PeSectionC* section = pe.section_holding(rva, 16);
    ASSERT_NE(section, nullptr);
    const size_t root = section->m_u32RawOffset + (rva - section->m_u32Rva);
    image[root + 14] = 0xFF; // the root directory's count of numbered types
    image[root + 15] = 0x7F;
#else
    image[image.size() - zx::RESOURCE_TRAILER_SIZE + 24] = 0x7F; // entry count
#endif
}

class PlayerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sFolder = rendertest::scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_sWork = m_sFolder + "/work";
        fs::create_directories(zx::file_path(m_sWork));
    }
    void TearDown() override { fs::remove_all(zx::file_path(m_sFolder)); }

    // A copy of the bare player packed with `demo` and `music` (and the
    // build's libraries) in a folder of its own.
    std::string packed_player(const std::string& name, const BytesT& demo, const BytesT& music,
                              const std::string& base = "")
    {
        const std::string folder = m_sFolder + "/" + name;
        fs::create_directories(zx::file_path(folder));
        write_file(m_sFolder + "/" + name + ".dmo", demo);
        write_file(m_sFolder + "/" + name + ".mp3", music);
        PackC p;
        p.m_sBase = base;
        p.m_sDemo = m_sFolder + "/" + name + ".dmo";
        p.m_sMusic = m_sFolder + "/" + name + ".mp3";
        pack(p, folder + "/" + PLAYER);
        return folder + "/" + PLAYER;
    }

    // A player whose archive holds exactly these resources.
    std::string player_with(const std::string& name, const ResourcesT& res)
    {
        const BytesT image = with_resources(read_file(bare_player()), res);
        const std::string folder = m_sFolder + "/" + name;
        fs::create_directories(zx::file_path(folder));
        const std::string path = folder + "/" + PLAYER;
        write_file(path, image);
        fs::permissions(zx::file_path(path), fs::perms::owner_all);
        return path;
    }

    std::string m_sFolder;
    std::string m_sWork; // the current folder of the runs
};

#ifndef ZX_PLAYER_WINDOW_TESTS

std::set<std::string> files_in(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(zx::file_path(folder)))
        if (entry.is_regular_file())
            names.insert(zx::path_text(entry.path().filename()));
    return names;
}

std::string folder_of(const std::string& path) { return zx::path_text(zx::file_path(path).parent_path()); }

// Clears a folder but for the player in it.
void keep_only_the_player(const std::string& folder)
{
    for (const auto& entry : fs::directory_iterator(zx::file_path(folder)))
        if (zx::path_text(entry.path().filename()) != PLAYER)
            fs::remove_all(entry.path());
}

// Without a display on Linux; Windows has no display variable to take away.
const EnvironmentT NO_DISPLAY = EnvironmentT{{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}} + MESSAGES;

TEST_F(PlayerProgramTest, MoreThanOneArgumentIsRefusedBeforeAnythingElse)
{
    const std::string player = packed_player("p", pattern(100, 1), pattern(50, 2));
    for (const ArgsT& args : {ArgsT{"/ed", "/em"}, ArgsT{"/sa", "x"}, ArgsT{"a", "b", "c"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        ArgsT argv = args;
        argv.insert(argv.begin(), player);
        const FinishedRunC r = run_to_end(m_sWork, argv, NO_DISPLAY);
        EXPECT_EQ(r.m_iCode, 1);
        EXPECT_EQ(r.m_sOutput, "Fatal Error: Invalid command-line parameters.\n");
    }
    EXPECT_EQ(files_in(folder_of(player)), std::set<std::string>{PLAYER});
}

// The exports need no display and go next to the program, not into the
// current folder, whatever the case of the switch.
TEST_F(PlayerProgramTest, ExportsWriteTheEmbeddedFilesNextToTheProgram)
{
    const BytesT demo = pattern(3000, 3), music = pattern(7001, 4);
    const std::string player = packed_player("p", demo, music);
    const std::string folder = folder_of(player);
    const std::map<std::string, BytesT> sources = {{SOUND, read_file(sound_library())},
                                                   {EFFECT, read_file(effect_library())},
                                                   {"demo.dmo", demo},
                                                   {"music.mp3", music}};
    struct {
        const char* args;
        std::set<std::string> files;
    } rows[] = {
        {"/ed", {SOUND, EFFECT}},
        {"/ED", {SOUND, EFFECT}},
        {"/em", {"demo.dmo", "music.mp3"}},
        {"/Ea", {SOUND, EFFECT, "demo.dmo", "music.mp3"}},
    };
    for (const auto& row : rows) {
        keep_only_the_player(folder);
        const FinishedRunC r = run_to_end(m_sWork, {player, row.args}, NO_DISPLAY);
        EXPECT_EQ(r.m_iCode, 0) << row.args << ": " << r.m_sOutput;
        EXPECT_EQ(r.m_sOutput, "") << row.args;
        std::set<std::string> expected = row.files;
        expected.insert(PLAYER);
        EXPECT_EQ(files_in(folder), expected) << row.args;
        EXPECT_TRUE(files_in(m_sWork).empty()) << row.args;
        for (const auto& name : row.files)
            EXPECT_TRUE(read_file(folder + "/" + name) == sources.at(name)) << row.args << ": " << name;
    }
}

// A file that cannot be written stops the export there: what was written
// before it shows the order (libraries, then document, then music).
TEST_F(PlayerProgramTest, ExportsStopAtTheFirstFailureInTheirOrder)
{
    const std::string player = packed_player("p", pattern(100, 5), pattern(100, 6));
    const std::string folder = folder_of(player);
    struct {
        std::string blocked;
        std::string text;
        std::set<std::string> written;
    } rows[] = {
        {SOUND, SOUND + " failed to be exported.", {}},
        {EFFECT, EFFECT + " failed to be exported.", {SOUND}},
        {"demo.dmo", "demo failed to be exported.", {SOUND, EFFECT}},
        {"music.mp3", "music failed to be exported.", {SOUND, EFFECT, "demo.dmo"}},
    };
    for (const auto& row : rows) {
        keep_only_the_player(folder);
        // A folder under the file's name cannot be opened for writing.
        fs::create_directory(zx::file_path(folder + "/" + row.blocked));
        const FinishedRunC r = run_to_end(m_sWork, {player, "/ea"}, NO_DISPLAY);
        EXPECT_EQ(r.m_iCode, 1) << row.blocked;
        EXPECT_EQ(r.m_sOutput, "Fatal Error: " + row.text + "\n") << row.blocked;
        std::set<std::string> expected = row.written;
        expected.insert(PLAYER);
        EXPECT_EQ(files_in(folder), expected) << row.blocked;
    }

#ifndef _WIN32 // Linux's /dev/full stands for a full disk; Windows has no such device.
    // A file cut short by a full disk is not left behind to be taken for the
    // library by "/sd".
    keep_only_the_player(folder);
    fs::create_symlink("/dev/full", folder + "/fmod.so");
    const FinishedRunC r = run_to_end(m_sWork, {player, "/ed"}, NO_DISPLAY);
    EXPECT_EQ(r.m_iCode, 1);
    EXPECT_EQ(r.m_sOutput, "Fatal Error: fmod.so failed to be exported.\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder + "/fmod.so")));
#endif
}

TEST_F(PlayerProgramTest, MissingOrDamagedResourcesCannotBeExported)
{
    const std::string noDocument = player_with(
        "nodoc", {{{"DLL", "FMOD.DLL"}, pattern(10, 1)}, {{"DLL", "ZUG.DLL"}, pattern(10, 2)}});
    BytesT damaged = read_file(packed_player("p", pattern(100, 7), pattern(100, 8)));
    damage_resources(damaged);
    const std::string damagedPlayer = m_sFolder + "/damaged/" + PLAYER;
    fs::create_directories(zx::file_path(m_sFolder + "/damaged"));
    write_file(damagedPlayer, damaged);
    fs::permissions(zx::file_path(damagedPlayer), fs::perms::owner_all);

    struct {
        std::string program;
        const char* args;
        std::string text;
    } rows[] = {
        {bare_player(), "/ed", SOUND + " failed to be exported."},
        {bare_player(), "/em", "demo failed to be exported."},
        {noDocument, "/em", "demo failed to be exported."},
        {damagedPlayer, "/ed", SOUND + " failed to be exported."},
    };
    for (const auto& row : rows) {
        // The bare player sits in the build folder: run a copy of it.
        std::string program = row.program;
        if (program == bare_player()) {
            fs::create_directories(zx::file_path(m_sFolder + "/bare"));
            program = m_sFolder + "/bare/" + PLAYER;
            fs::copy_file(zx::file_path(bare_player()), zx::file_path(program), fs::copy_options::overwrite_existing);
        }
        const FinishedRunC r = run_to_end(m_sWork, {program, row.args}, NO_DISPLAY);
        EXPECT_EQ(r.m_iCode, 1) << row.program << " " << row.args;
        EXPECT_EQ(r.m_sOutput, "Fatal Error: " + row.text + "\n") << row.program << " " << row.args;
    }
    EXPECT_EQ(files_in(m_sFolder + "/nodoc"), std::set<std::string>{PLAYER});
}

TEST_F(PlayerProgramTest, HelpPrintsTheSwitchesAndExits)
{
    const std::string player = packed_player("p", pattern(100, 11), pattern(100, 12));
    const FinishedRunC r = run_to_end(m_sWork, {player, "--help"}, NO_DISPLAY);
    EXPECT_EQ(r.m_iCode, 0);
    EXPECT_EQ(r.m_sOutput.rfind("Usage: zorbanex-player [SWITCH]\n", 0), 0u) << r.m_sOutput;
    EXPECT_NE(r.m_sOutput.find("  /sm   play demo.dmo and music.mp3 of the current folder\n"), std::string::npos);
    EXPECT_NE(r.m_sOutput.find("  ZORBANEX_VSYNC=0           swap frames without waiting"), std::string::npos);
    EXPECT_NE(r.m_sOutput.find(" 2 (the setup dialog could not\nopen"), std::string::npos) << r.m_sOutput;
    EXPECT_EQ(files_in(folder_of(player)), std::set<std::string>{PLAYER});
}

#ifndef _WIN32 // Windows has no display variable to take away.
TEST_F(PlayerProgramTest, WithoutADisplayPointsToRender)
{
    const std::string player = packed_player("p", pattern(100, 9), pattern(100, 10));
    for (const ArgsT& args : {ArgsT{}, ArgsT{"/sa"}, ArgsT{"/whatever"}}) {
        SCOPED_TRACE(args.empty() ? "" : args[0]);
        ArgsT argv = args;
        argv.insert(argv.begin(), player);
        const FinishedRunC r = run_to_end(m_sWork, argv, NO_DISPLAY);
        EXPECT_EQ(r.m_iCode, 1);
        EXPECT_NE(r.m_sOutput.find("The player needs a display to show the demo"), std::string::npos) << r.m_sOutput;
        EXPECT_NE(r.m_sOutput.find("zorbanex render"), std::string::npos) << r.m_sOutput;
    }
}
#endif

// Any other single argument plays as none, after a line that names it and
// the command that plays a file: here the start goes on to the display check
// (Linux), or past the setup, answered by ZORBANEX_SETUP, to a sound
// library that does not load (Windows), as it does without an argument.
TEST_F(PlayerProgramTest, StrayArgumentIsNamedAndPlaysAsNone)
{
#ifdef _WIN32
    // Its sound library is no library (a Windows pack refuses none at all).
    const std::string player = player_with("p", {{{"DLL", "FMOD.DLL"}, pattern(100, 9)}});
    const EnvironmentT environment = EnvironmentT{{"ZORBANEX_SETUP", "window"}} + MESSAGES;
#else
    const std::string player = packed_player("p", pattern(100, 9), pattern(100, 10));
    const EnvironmentT environment = NO_DISPLAY;
#endif
    const FinishedRunC none = run_to_end(m_sWork, {player}, environment);
    struct {
        const char* args;
        const char* named;
        const char* instead;
    } rows[] = {
        {"mydemo.dmo", "\"mydemo.dmo\"", "zorbanex play mydemo.dmo"},
        {"--bogus", "\"--bogus\"", "zorbanex play FILE"},
        {"/xyz", "\"/xyz\"", "zorbanex play /xyz"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        const FinishedRunC r = run_to_end(m_sWork, {player, row.args}, environment);
        EXPECT_EQ(r.m_iCode, none.m_iCode);
        const std::string note = std::string("zorbanex-player: ") + row.named + " is not one of its switches";
        ASSERT_EQ(r.m_sOutput.rfind(note, 0), 0u) << r.m_sOutput;
        const size_t end = r.m_sOutput.find('\n');
        EXPECT_NE(r.m_sOutput.substr(0, end).find(std::string("To play a document file: ") + row.instead),
                  std::string::npos);
        EXPECT_EQ(r.m_sOutput.substr(end + 1), none.m_sOutput) << "then as with no argument";
    }
    EXPECT_EQ(none.m_sOutput.find("is not one of its switches"), std::string::npos);
#ifdef _WIN32
    EXPECT_EQ(none.m_iCode, 1);
    EXPECT_EQ(none.m_sOutput, "Fatal Error: " + SOUND + " failed to be loaded.\n");
#endif
}

#else

const float DEMO_COLOUR[3] = {0.2f, 0.4f, 0.6f};
constexpr uint32_t DEMO_RGB = (51u << 16) | (102u << 8) | 153u;

// Plays in a window without asking (the setup dialog has its own case), on
// SDL's dummy audio driver: the machine may have no sound card.
const EnvironmentT UNATTENDED = EnvironmentT{{"ZORBANEX_SETUP", "window"}, {"SDL_AUDIODRIVER", "dummy"}} + MESSAGES;

EnvironmentT trace_to(const std::string& path) { return {{"ZORBANEX_SOUND_TRACE", path}}; }

class PlayerWindowTest : public PlayerProgramTest {
protected:
    void SetUp() override
    {
        if (!zx::display_available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        PlayerProgramTest::SetUp();
    }

    // A small real document (half a second) and a real MP3 of one second.
    void make_media()
    {
        m_rDemo = plain_document(160, 120, 1024, DEMO_COLOUR);
        rendertest::make_test_mp3(m_sFolder + "/tone.mp3", 1.0);
        m_rMusic = read_file(m_sFolder + "/tone.mp3");
    }

    BytesT m_rDemo, m_rMusic;
};

std::string last_line(const std::string& text)
{
    std::string t = text;
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    const size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

TEST_F(PlayerWindowTest, StartUpFailuresEndWithTheirTextAndCode)
{
    make_media();
    const std::string packed = packed_player("p", m_rDemo, m_rMusic);
    const std::string noDocument = player_with(
        "nodoc", {{{"DLL", "FMOD.DLL"}, read_file(sound_library())}, {{"DLL", "ZUG.DLL"}, read_file(effect_library())}});
    BytesT image = read_file(packed);
    damage_resources(image);
    fs::create_directories(m_sFolder + "/damaged");
    const std::string damaged = m_sFolder + "/damaged/zorbanex-player";
    write_file(damaged, image);
    fs::permissions(damaged, fs::perms::owner_all);

    const BytesT fmod = read_file(sound_library()), zug = read_file(effect_library());
    struct {
        const char* name;
        std::string program;
        ArgsT args;
        std::map<std::string, BytesT> files; // in the current folder
        int code;
        const char* text;
    } rows[] = {
        {"no archive", bare_player(), {}, {}, 1, "fmod.so failed to be loaded."},
        {"damaged archive", damaged, {}, {}, 1, "fmod.so failed to be loaded."},
        {"no fmod.so on disk", packed, {"/sd"}, {}, 1, "fmod.so failed to be loaded."},
        {"fmod.so not a library", packed, {"/SD"}, {{"fmod.so", pattern(4096, 1)}, {"zug.so", zug}}, 1,
         "fmod.so failed to be loaded."},
        {"fmod.so without the sound calls", packed, {"/sd"}, {{"fmod.so", zug}, {"zug.so", zug}}, 1,
         "fmod.so failed to be initialized."},
        {"zug.so without entry points", packed, {"/sd"}, {{"fmod.so", fmod}, {"zug.so", fmod}}, 1,
         "zug.so failed to be loaded."},
        {"zug.so missing", packed, {"/sa"}, {{"fmod.so", fmod}, {"demo.dmo", m_rDemo}, {"music.mp3", m_rMusic}}, 1,
         "zug.so failed to be loaded."},
        {"no music.mp3 on disk", packed, {"/sm"}, {{"demo.dmo", m_rDemo}}, 10, "loading music failed."},
        {"no demo.dmo on disk", packed, {"/sm"}, {{"music.mp3", m_rMusic}}, 10, "loading demo failed."},
        {"demo.dmo damaged", packed, {"/sM"}, {{"demo.dmo", pattern(500, 3)}, {"music.mp3", m_rMusic}}, 10,
         "loading demo failed."},
        {"no document resource", noDocument, {}, {}, 10, "loading demo failed."},
    };
    for (const auto& row : rows) {
        fs::remove_all(m_sWork);
        fs::create_directories(m_sWork);
        for (const auto& [name, bytes] : row.files)
            write_file(m_sWork + "/" + name, bytes);
        ArgsT argv = row.args;
        argv.insert(argv.begin(), row.program);
        const FinishedRunC r = run_to_end(m_sWork, argv, UNATTENDED, 30.0);
        EXPECT_EQ(r.m_iCode, row.code) << row.name << ":\n" << r.m_sOutput;
        EXPECT_EQ(last_line(r.m_sOutput), std::string("Fatal Error: ") + row.text) << row.name << ":\n" << r.m_sOutput;
    }
}

// Media and libraries from disk, and an archive without music: both play
// the half-second document to its end by themselves.
TEST_F(PlayerWindowTest, PlaysToTheEndFromDiskAndWithoutMusic)
{
    make_media();
    const std::string packed = packed_player("p", pattern(64, 1), pattern(64, 2)); // not used by "/sa"
    const std::string noMusic = player_with("nomusic", {{{"DLL", "FMOD.DLL"}, read_file(sound_library())},
                                                        {{"DLL", "ZUG.DLL"}, read_file(effect_library())},
                                                        {{"DMO", "DEMO"}, m_rDemo}});
    write_file(m_sWork + "/fmod.so", read_file(sound_library()));
    write_file(m_sWork + "/zug.so", read_file(effect_library()));
    write_file(m_sWork + "/demo.dmo", m_rDemo);
    write_file(m_sWork + "/music.mp3", m_rMusic);

    const std::string trace = m_sFolder + "/sound.txt";
    FinishedRunC r = run_to_end(m_sWork, {packed, "/sa"}, UNATTENDED + trace_to(trace), 30.0);
    EXPECT_EQ(r.m_iCode, 0) << r.m_sOutput;
    const std::string calls = [&] {
        const BytesT b = read_file(trace);
        return std::string(b.begin(), b.end());
    }();
    // The music handed over as a memory block (mode 0x802B), then played.
    EXPECT_NE(calls.find(", 32811, " + std::to_string(m_rMusic.size()) + ") = "), std::string::npos) << calls;
    EXPECT_NE(calls.find("Called: FSOUND_Stream_Play("), std::string::npos) << calls;

    r = run_to_end(m_sWork, {noMusic}, UNATTENDED, 30.0);
    EXPECT_EQ(r.m_iCode, 0) << r.m_sOutput;
}

// Full screen at every size of the setup dialog, on a display with one
// mode (Xvfb): smaller sizes and sizes beyond the screen both play, in the
// display's own mode, with no message.
TEST_F(PlayerWindowTest, FullScreenPlaysAtSizesTheDisplayLacks)
{
    make_media();
    const std::string packed = packed_player("p", m_rDemo, m_rMusic);
    for (const char* setup : {"fullscreen:0", "fullscreen:2", "fullscreen:7", "fullscreen:8"}) {
        const FinishedRunC r = run_to_end(
            m_sWork, {packed}, EnvironmentT{{"ZORBANEX_SETUP", setup}, {"SDL_AUDIODRIVER", "dummy"}} + MESSAGES, 30.0);
        EXPECT_EQ(r.m_iCode, 0) << setup << ":\n" << r.m_sOutput;
        EXPECT_EQ(r.m_sOutput.find("Error"), std::string::npos) << setup << ":\n" << r.m_sOutput;
    }
}

std::string file_text(const std::string& path)
{
    const BytesT b = read_file(path);
    return std::string(b.begin(), b.end());
}

// "/sm" with an empty music.mp3: the empty file is the music given, so the
// demo plays to its end on the timer and the document's own music name (a
// real MP3 lying next to it) is never opened.
TEST_F(PlayerWindowTest, EmptyMusicFromDiskPlaysOnTheTimer)
{
    make_media();
    const std::string packed = packed_player("p", m_rDemo, m_rMusic);
    SceneC scene;
    scene.set_size(160, 120);
    scene.set_length(1024);
    write_file(m_sWork + "/demo.dmo",
               zxtest::write_document(&scene, nullptr, {{CLASSID_OPENGL_DEVICE, "OpenGL Device Driver"}}, "tone.mp3"));
    write_file(m_sWork + "/music.mp3", BytesT{});
    write_file(m_sWork + "/tone.mp3", m_rMusic);

    const std::string trace = m_sFolder + "/sound.txt";
    const FinishedRunC r = run_to_end(m_sWork, {packed, "/sm"}, UNATTENDED + trace_to(trace), 30.0);
    EXPECT_EQ(r.m_iCode, 0) << r.m_sOutput;
    const std::string calls = file_text(trace);
    EXPECT_NE(calls.find("Called: FSOUND_Init("), std::string::npos) << calls;
    EXPECT_EQ(calls.find("FSOUND_Stream_OpenFile("), std::string::npos) << calls;
    EXPECT_EQ(calls.find("FSOUND_Stream_Play("), std::string::npos) << calls;
}

// Two seconds of scene over half a second of music: once the music has
// ended the clock runs on, and both the shipped player and `zorbanex play`
// end by themselves at the scene's length (a held clock would keep them
// drawing the last frame until killed).
TEST_F(PlayerWindowTest, SceneLongerThanItsMusicEndsByItself)
{
    const BytesT demo = plain_document(160, 120, 4096, DEMO_COLOUR);
    rendertest::make_test_mp3(m_sFolder + "/short.mp3", 0.5);
    const BytesT music = read_file(m_sFolder + "/short.mp3");
    const std::string player = packed_player("p", demo, music);
    write_file(m_sWork + "/long.dmo", demo);
    write_file(m_sWork + "/fmod.so", read_file(sound_library()));

    const std::string trace = m_sFolder + "/sound.txt";
    const struct {
        const char* name;
        ArgsT argv;
        int code;
    } rows[] = {
        {"shipped player", {player}, 0},
        {"zorbanex play", {toolbox(), "play", "long.dmo", "--music", m_sFolder + "/short.mp3"}, 0},
    };
    for (const auto& row : rows) {
        fs::remove(trace);
        const FinishedRunC r = run_to_end(m_sWork, row.argv, UNATTENDED + trace_to(trace), 30.0);
        EXPECT_EQ(r.m_iCode, row.code) << row.name << ":\n" << r.m_sOutput;
        const std::string calls = file_text(trace);
        // The stream played to its end (its length read back as a position)
        // before the timer took over.
        const std::regex length("FSOUND_Stream_GetLengthMs\\([^)]*\\) = ([0-9]+)\n");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(calls, m, length)) << row.name << ":\n" << calls;
        EXPECT_NE(calls.find("FSOUND_Stream_GetTime(", m.position(0)), std::string::npos) << row.name;
        EXPECT_NE(calls.find(") = " + m[1].str() + "\n", static_cast<size_t>(m.position(0) + m.length(0))),
                  std::string::npos)
            << row.name << ":\n" << calls;
        EXPECT_NE(calls.find("Called: FSOUND_Close()"), std::string::npos) << row.name;
    }
}

// Windows ask for vsync (adaptive, else plain) unless ZORBANEX_VSYNC turns
// it off; Xvfb refuses every interval, a real driver takes one.
TEST_F(PlayerWindowTest, VsyncSwitch)
{
    make_media();
    const std::string player = packed_player("p", plain_document(160, 120, 512, DEMO_COLOUR), m_rMusic);
    const struct {
        const char* setting; // ZORBANEX_VSYNC; none when null
        const char* expected;
    } rows[] = {
        {nullptr, "Swap interval (-1 \\(vsync on\\)|1 \\(vsync on\\)|0 \\(vsync refused by the driver\\))\n"},
        {"1", "Swap interval (-1 \\(vsync on\\)|1 \\(vsync on\\)|0 \\(vsync refused by the driver\\))\n"},
        {"0", "Swap interval 0 \\(vsync off by ZORBANEX_VSYNC\\)\n"},
        {"off", "Swap interval 0 \\(vsync off by ZORBANEX_VSYNC\\)\n"},
    };
    for (const auto& row : rows) {
        EnvironmentT environment = UNATTENDED + EnvironmentT{{"ZORBANEX_DEBUG", "1"}};
        if (row.setting)
            environment.push_back({"ZORBANEX_VSYNC", row.setting});
        const FinishedRunC r = run_to_end(m_sWork, {player}, environment, 30.0);
        SCOPED_TRACE(row.setting ? row.setting : "(not set)");
        EXPECT_EQ(r.m_iCode, 0) << r.m_sOutput;
        EXPECT_TRUE(std::regex_search(r.m_sOutput, std::regex(row.expected))) << r.m_sOutput;
    }
}

// A machine whose OpenGL refuses every context (SDL given a GLX that answers
// none): the setup dialog cannot open, which ends with its reason and code
// 2; past the dialog the device cannot start, which ends with -1 (255) after
// the stream and then the sound library were closed, before the program
// lets the library go.
TEST_F(PlayerWindowTest, StartUpWithoutAnOpenGLContext)
{
    make_media();
    const std::string player = packed_player("p", m_rDemo, m_rMusic);
    const EnvironmentT refusing =
        EnvironmentT{{"SDL_OPENGL_LIBRARY", ZX_GL_REFUSAL}, {"SDL_AUDIODRIVER", "dummy"}} + MESSAGES;

    FinishedRunC r = run_to_end(m_sWork, {player}, refusing, 30.0);
    EXPECT_EQ(r.m_iCode, 2) << r.m_sOutput;
    EXPECT_EQ(last_line(r.m_sOutput).rfind("Fatal Error: The setup dialog could not be opened (no OpenGL context", 0),
              0u)
        << r.m_sOutput;

    const std::string trace = m_sFolder + "/sound.txt";
    write_file(m_sWork + "/fmod.so", read_file(sound_library()));
    write_file(m_sWork + "/demo.dmo", m_rDemo);
    const struct {
        const char* name;
        ArgsT argv;
        int code;
    } rows[] = {
        {"shipped player", {player}, 255},
        {"zorbanex play", {toolbox(), "play", "demo.dmo", "--music", m_sFolder + "/tone.mp3"}, 1},
    };
    for (const auto& row : rows) {
        fs::remove(trace);
        r = run_to_end(m_sWork, row.argv, refusing + EnvironmentT{{"ZORBANEX_SETUP", "window"}} + trace_to(trace),
                       30.0);
        EXPECT_EQ(r.m_iCode, row.code) << row.name << ":\n" << r.m_sOutput;
        EXPECT_NE(r.m_sOutput.find("Error: Could not initialise graphics device (init windowed)."), std::string::npos)
            << row.name << ":\n" << r.m_sOutput;
        const std::string calls = file_text(trace);
        const std::regex closedInOrder("Called: FSOUND_Init\\(44100, 32, 0\\) = 1\n"
                                       "Called: FSOUND_Stream_OpenFile\\([^)]*\\) = [1-9][0-9]*\n"
                                       "Called: FSOUND_Stream_Close\\([^)]*\\) = 1\n"
                                       "Called: FSOUND_Close\\(\\)");
        EXPECT_TRUE(std::regex_match(calls, closedInOrder)) << row.name << ":\n" << calls;
    }
}

// A player packed again around a new demo shows that demo: its layout
// colour fills the window until Escape ends the playback with code 0.
TEST_F(PlayerWindowTest, RepackedPlayerShowsItsNewDemoUntilEscape)
{
    make_media();
    const BytesT demo = plain_document(320, 240, 2048 * 60, DEMO_COLOUR);
    const std::string player = packed_player("p", demo, m_rMusic, ZX_PACKED_PLAYER);

    ProgramRunC run(m_sWork, {player}, UNATTENDED);
    const std::string window = wait_for_window("^Zorbanex Player", 30.0);
    ASSERT_FALSE(window.empty()) << "running " << run.running() << "\n" << run.output() << window_tree();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(run.running()) << run.output();

    const WindowBoxC box = window_box(window);
    EXPECT_EQ(box.m_i32Width, 320);
    EXPECT_EQ(box.m_i32Height, 240);
    const ScreenC screen = grab_screen();
    ASSERT_FALSE(screen.m_rRgb.empty());
    for (const auto& [dx, dy] : {std::pair{0.5, 0.5}, {0.1, 0.1}, {0.9, 0.9}}) {
        const int32_t x = box.m_i32X + static_cast<int32_t>(box.m_i32Width * dx);
        const int32_t y = box.m_i32Y + static_cast<int32_t>(box.m_i32Height * dy);
        EXPECT_EQ(screen.rgb(x, y), DEMO_RGB) << std::hex << "at " << x << "," << y;
    }

    press_key(window, "Escape");
    EXPECT_EQ(run.wait(20.0), 0) << run.output();
}

// The shipped player as a person starts it: the setup dialog captioned
// "kestrune" ("play" is the default button, so Return plays, full screen at
// the preselected size), the loading window, then the demo with its music
// until Escape.
TEST_F(PlayerWindowTest, EmbeddedDemoPlaysFromTheSetupDialogUntilEscape)
{
    const std::string trace = m_sFolder + "/sound.txt";
    ProgramRunC run(m_sWork, {ZX_PACKED_PLAYER},
                    EnvironmentT{{"SDL_AUDIODRIVER", "dummy"}} + MESSAGES + trace_to(trace));
    const std::string dialog = wait_for_window("^kestrune$", 30.0);
    ASSERT_FALSE(dialog.empty()) << "running " << run.running() << "\n" << run.output() << window_tree();
    // The dialog may show before it takes keys: press again until it goes.
    for (int i = 0; i < 10 && window_exists(dialog); ++i) {
        press_key(dialog, "Return");
        for (int wait = 0; wait < 20 && window_exists(dialog); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(window_exists(dialog)) << run.output();

    const std::string window = wait_for_window("^Zorbanex Player", 60.0);
    ASSERT_FALSE(window.empty()) << run.output();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    ASSERT_TRUE(run.running()) << run.output();

    // A demo, not a cleared screen: many colours over the whole screen.
    const ScreenC screen = grab_screen();
    ASSERT_FALSE(screen.m_rRgb.empty());
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < screen.m_i32Height; y += 7)
        for (int32_t x = 0; x < screen.m_i32Width; x += 7)
            colours.insert(screen.rgb(x, y));
    EXPECT_GT(colours.size(), 200u);

    press_key(window, "Escape");
    EXPECT_EQ(run.wait(30.0), 0) << run.output();
    const BytesT b = read_file(trace);
    const std::string calls(b.begin(), b.end());
    EXPECT_NE(calls.find("Called: FSOUND_Stream_Play("), std::string::npos) << calls;
    EXPECT_NE(calls.find("Called: FSOUND_Stream_GetTime("), std::string::npos);
    EXPECT_NE(calls.find("Called: FSOUND_Close()"), std::string::npos);
}

#endif

} // namespace
