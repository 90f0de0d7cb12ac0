// How loadable libraries are named on this platform: the ending of plug-in
// files, and the file names of the two libraries the player carries.
#pragma once

namespace zx {

#ifdef _WIN32
#define ZX_LIBRARY_SUFFIX ".dll"
#else
#define ZX_LIBRARY_SUFFIX ".so"
#endif

constexpr const char* LIBRARY_SUFFIX = ZX_LIBRARY_SUFFIX;
constexpr const char* SOUND_LIBRARY_FILE = "fmod" ZX_LIBRARY_SUFFIX;
constexpr const char* EFFECT_LIBRARY_FILE = "zug" ZX_LIBRARY_SUFFIX;

} // namespace zx
