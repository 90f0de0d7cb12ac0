// How loadable libraries are named on this platform: the ending of plug-in
// files, and the file names of the two libraries the player carries.
#pragma once

#include <cctype>
#include <cstddef>
#include <string_view>

namespace zx {

#ifdef _WIN32
#define ZX_LIBRARY_SUFFIX ".dll"
#else
#define ZX_LIBRARY_SUFFIX ".so"
#endif

constexpr const char* LIBRARY_SUFFIX = ZX_LIBRARY_SUFFIX;
constexpr const char* SOUND_LIBRARY_FILE = "fmod" ZX_LIBRARY_SUFFIX;
constexpr const char* EFFECT_LIBRARY_FILE = "zug" ZX_LIBRARY_SUFFIX;

// Whether a file name ends in the library suffix: in any case on Windows,
// whose file names ignore it ("EFFECTS.DLL" is a library there), exactly
// elsewhere.
inline bool has_library_suffix(std::string_view name)
{
    const std::string_view suffix = ZX_LIBRARY_SUFFIX;
    if (name.size() < suffix.size())
        return false;
    const std::string_view end = name.substr(name.size() - suffix.size());
#ifdef _WIN32
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(end[i])) != suffix[i])
            return false;
    return true;
#else
    return end == suffix;
#endif
}

} // namespace zx
