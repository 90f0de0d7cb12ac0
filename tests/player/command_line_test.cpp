// The player's switch table and the folder its exports go to.
#include <gtest/gtest.h>

#include <vector>

#include "shell/command_line.h"

namespace {

// Runs the player's switch parser over a table of argument lists and checks the folder it derives
// from the program path. Each row pairs the arguments with the flags expected back, and one loop
// turns a row into an argv, parses it and compares flag by flag. The folder checks stand apart and
// share no state with the table.
struct SwitchRowC {
    std::vector<const char*> m_rArgs; // after the program name
    // The rows fill these by position, so a new or reordered flag here silently shifts the
    // expectations in each row.
    bool m_bValid, m_bExportLibraries, m_bExportMedia, m_bLibrariesFromDisk, m_bMediaFromDisk;
    // Defaulted and last, so a row may stop after five flags; "--help" adds a sixth, "--version" a
    // seventh.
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
        // The program name counts as an argument: "/ed", "/em" arrives as a count of 3 and is
        // expected to be invalid.
        std::vector<const char*> argv = {"/opt/demo/zorbanex-player"};
        argv.insert(argv.end(), row.m_rArgs.begin(), row.m_rArgs.end());
        // No null pointer follows the last argument, so the parser must stay within the count.
        const zx::PlayerSwitchesC s = zx::parse_player_switches(static_cast<int>(argv.size()), argv.data());
        // Only the first argument labels a failure, so "/ed" alone and "/ed", "/em" print alike.
        const std::string what = row.m_rArgs.empty() ? "(none)" : row.m_rArgs[0];
        EXPECT_EQ(s.m_bValid, row.m_bValid) << what;
        EXPECT_EQ(s.m_bExportLibraries, row.m_bExportLibraries) << what;
        EXPECT_EQ(s.m_bExportMedia, row.m_bExportMedia) << what;
        EXPECT_EQ(s.m_bLibrariesFromDisk, row.m_bLibrariesFromDisk) << what;
        EXPECT_EQ(s.m_bMediaFromDisk, row.m_bMediaFromDisk) << what;
        EXPECT_EQ(s.m_bHelp, row.m_bHelp) << what;
        EXPECT_EQ(s.m_bVersion, row.m_bVersion) << what;
        // Derived from the two export columns: true for "/eA", false for "/sa".
        EXPECT_EQ(s.is_export(), row.m_bExportLibraries || row.m_bExportMedia) << what;
    }
}

TEST(PlayerSwitches, ProgramFolderKeepsItsSeparator)
{
    // The trailing slash stays, so a file name can be appended directly.
    EXPECT_EQ(zx::program_folder("/opt/demo/zorbanex-player"), "/opt/demo/");
    EXPECT_EQ(zx::program_folder("./zorbanex-player"), "./");
    EXPECT_EQ(zx::program_folder("/zorbanex-player"), "/");
    // Started through the search path: the exports go to the current folder.
    EXPECT_EQ(zx::program_folder("zorbanex-player"), "");
    EXPECT_EQ(zx::program_folder(nullptr), "");
}

} // namespace
