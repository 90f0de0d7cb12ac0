// The player's switch table and the folder its exports go to.
#include <gtest/gtest.h>

#include <vector>

#include "shell/command_line.h"

namespace {

// One row pairs an argument list with the flags the parser must return for it. The last two flags
// default to false, so most rows stop after five values; a help row adds a sixth, and a version
// row must write false for help before its own true.
struct SwitchRowC {
    std::vector<const char*> m_rArgs; // after the program name
    bool m_bValid, m_bExportLibraries, m_bExportMedia, m_bLibrariesFromDisk, m_bMediaFromDisk;
    bool m_bHelp = false;
    bool m_bVersion = false;
};

TEST(PlayerSwitches, Table)
{
    const SwitchRowC rows[] = {
        {{}, true, false, false, false, false},
        {{"/ed"}, true, true, false, false, false},
        {{"/ED"}, true, true, false, false, false},
        {{"/em"}, true, false, true, false, false},
        {{"/eA"}, true, true, true, false, false},
        {{"/sd"}, true, false, false, true, false},
        {{"/Sm"}, true, false, false, false, true},
        {{"/sa"}, true, false, false, true, true},
        {{"--help"}, true, false, false, false, false, true},
        {{"-H"}, true, false, false, false, false, true},
        {{"--version"}, true, false, false, false, false, false, true},
        {{"--VERSION"}, true, false, false, false, false, false, true},
        {{"-v"}, true, false, false, false, false},
        // Anything else plays as with no switch at all.
        {{"/x"}, true, false, false, false, false},
        {{"ed"}, true, false, false, false, false},
        {{"/ed "}, true, false, false, false, false},
        {{"-ed"}, true, false, false, false, false},
        {{""}, true, false, false, false, false},
        // More than one argument is invalid whatever they are.
        {{"/ed", "/em"}, false, false, false, false, false},
        {{"--help", "/ed"}, false, false, false, false, false},
        {{"--version", "--help"}, false, false, false, false, false},
        {{"a", "b", "c"}, false, false, false, false, false},
    };
    for (const SwitchRowC& row : rows) {
        // The program path takes index 0, so a row with one argument gives an argc of 2. No null
        // pointer follows the last argument, so argc is the only bound the parser has here.
        std::vector<const char*> argv = {"/opt/demo/zorbanex-player"};
        argv.insert(argv.end(), row.m_rArgs.begin(), row.m_rArgs.end());
        const zx::PlayerSwitchesC s = zx::parse_player_switches(static_cast<int>(argv.size()), argv.data());
        // Only the first argument labels a failure, so the row "/ed", "/em" reports under the same
        // label as "/ed" alone.
        const std::string what = row.m_rArgs.empty() ? "(none)" : row.m_rArgs[0];
        EXPECT_EQ(s.m_bValid, row.m_bValid) << what;
        EXPECT_EQ(s.m_bExportLibraries, row.m_bExportLibraries) << what;
        EXPECT_EQ(s.m_bExportMedia, row.m_bExportMedia) << what;
        EXPECT_EQ(s.m_bLibrariesFromDisk, row.m_bLibrariesFromDisk) << what;
        EXPECT_EQ(s.m_bMediaFromDisk, row.m_bMediaFromDisk) << what;
        EXPECT_EQ(s.m_bHelp, row.m_bHelp) << what;
        EXPECT_EQ(s.m_bVersion, row.m_bVersion) << what;
        // Reading from disk does not count as an export: "/sd" and "/sa" must leave is_export()
        // false.
        EXPECT_EQ(s.is_export(), row.m_bExportLibraries || row.m_bExportMedia) << what;
        // An ignored argument is expected only when there is exactly one argument and it sets no
        // flag. "/x" and "-v" therefore expect one, while the empty list and the invalid row
        // "/ed", "/em" have a size other than 1 and expect none.
        const bool known = row.m_rArgs.size() != 1 || row.m_bExportLibraries || row.m_bExportMedia ||
                           row.m_bLibrariesFromDisk || row.m_bMediaFromDisk || row.m_bHelp || row.m_bVersion;
        EXPECT_EQ(s.m_oIgnored.has_value(), !known) << what;
        // EXPECT_EQ above does not stop the test, so the optional is checked again before it is
        // dereferenced. Index 0 exists here because an unknown row holds exactly one argument.
        if (!known && s.m_oIgnored) {
            EXPECT_EQ(*s.m_oIgnored, row.m_rArgs[0]) << "kept as typed, case and all";
        }
    }
}

// A stray argument is named, and the note says what plays instead and which
// command plays a file: the argument itself where it can be a file.
TEST(PlayerSwitches, StrayArgumentNoteNamesItAndTheWayToPlayAFile)
{
    // A leading dash gives the placeholder FILE, while a leading slash is kept because it can
    // begin an absolute path. A space, an apostrophe or an empty argument needs shell quoting: in
    // it's.dmo the quote is closed, an escaped apostrophe added and the quote opened again.
    struct {
        const char* argument;
        const char* suggestion;
    } rows[] = {
        {"mydemo.dmo", "zorbanex play mydemo.dmo"},
        {"--bogus", "zorbanex play FILE"},
        {"-v", "zorbanex play FILE"},
        {"/xyz", "zorbanex play /xyz"},
        {"My Demo.dmo", "zorbanex play 'My Demo.dmo'"},
        {"it's.dmo", "zorbanex play 'it'\\''s.dmo'"},
        {"", "zorbanex play ''"},
    };
    for (const auto& r : rows) {
        const std::string note = zx::stray_argument_note(r.argument);
        SCOPED_TRACE(note);
        // With a start position of 0, rfind can match only at the beginning, so 0 means the note
        // starts with this text and npos means it does not.
        EXPECT_EQ(note.rfind("zorbanex-player: \"" + std::string(r.argument) + "\" is not one of its switches", 0), 0u);
        EXPECT_NE(note.find("playing the demo the program carries"), std::string::npos);
        // The newline is part of the searched text, so nothing may follow the suggested command on
        // its line.
        EXPECT_NE(note.find("To play a document file: " + std::string(r.suggestion) + "\n"), std::string::npos);
        // The first newline must also be the last character, which rules out both a second line
        // and a missing line end.
        EXPECT_EQ(note.find('\n'), note.size() - 1) << "one line";
    }
}

TEST(PlayerSwitches, ProgramFolderKeepsItsSeparator)
{
    // The separator stays so that a file name can be appended directly. It also keeps the root
    // folder "/" distinct from the empty result, which stands for the current folder.
    EXPECT_EQ(zx::program_folder("/opt/demo/zorbanex-player"), "/opt/demo/");
    EXPECT_EQ(zx::program_folder("./zorbanex-player"), "./");
    EXPECT_EQ(zx::program_folder("/zorbanex-player"), "/");
    // Started through the search path: the exports go to the current folder.
    EXPECT_EQ(zx::program_folder("zorbanex-player"), "");
    // A null program path gives the same empty folder as a bare program name.
    EXPECT_EQ(zx::program_folder(nullptr), "");
}

} // namespace
