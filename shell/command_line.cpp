#include "shell/command_line.h"

#include <cctype>

namespace zx {

PlayerSwitchesC parse_player_switches(int argc, const char* const* argv)
{
    PlayerSwitchesC s;
    if (argc > 2) {
        s.m_bValid = false;
        return s;
    }
    if (argc < 2 || !argv[1])
        return s;
    std::string arg = argv[1];
    for (char& c : arg)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (arg == "/ed")
        s.m_bExportLibraries = true;
    else if (arg == "/em")
        s.m_bExportMedia = true;
    else if (arg == "/ea")
        s.m_bExportLibraries = s.m_bExportMedia = true;
    else if (arg == "/sd")
        s.m_bLibrariesFromDisk = true;
    else if (arg == "/sm")
        s.m_bMediaFromDisk = true;
    else if (arg == "/sa")
        s.m_bLibrariesFromDisk = s.m_bMediaFromDisk = true;
    return s;
}

std::string program_folder(const char* argv0)
{
    const std::string path = argv0 ? argv0 : "";
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace zx
