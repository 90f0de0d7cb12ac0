// The player's command line: at most one switch, compared without regard to
// case. "/ed", "/em", "/ea" write the embedded libraries, media or both next
// to the program and exit; "/sd", "/sm", "/sa" take libraries, media or both
// from files in the current folder; "--help" (or "-h") prints the usage,
// "--version" the program's name and version; any other single argument plays as with none,
// after a note on standard error that names it; more than one argument is invalid.
#pragma once

#include <optional>
#include <string>

namespace zx {

struct PlayerSwitchesC {
    bool m_bValid = true;
    bool m_bExportLibraries = false;
    bool m_bExportMedia = false;
    bool m_bLibrariesFromDisk = false;
    bool m_bMediaFromDisk = false;
    bool m_bHelp = false;
    bool m_bVersion = false;
    // The single argument that is none of the switches.
    std::optional<std::string> m_oIgnored;

    bool is_export() const { return m_bExportLibraries || m_bExportMedia; }
};

PlayerSwitchesC parse_player_switches(int argc, const char* const* argv);

// The note on standard error for an argument that is no switch: it names
// the argument, says that the embedded demo plays, and what to use instead.
std::string stray_argument_note(const std::string& argument);

// The folder part of the program's own path (the first command-line
// element), with its trailing separator; empty when it names no folder.
std::string program_folder(const char* argv0);

// The usage text "--help" prints.
const char* player_usage();

// The line "--version" prints: the program's name and the build's version.
const char* player_version();

} // namespace zx
