// Shared pieces of the sound tests: the generated MP3 fixtures, the built
// fmod.so opened once per process, and the silent output for every test
// that plays.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zx::test {

inline std::string sound_fixture(const std::string& name) { return std::string(ZX_SOUND_FIXTURES) + "/" + name; }

inline std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// fmod.so as the player would load it; stays loaded for the process.
inline void* fmod_library()
{
    static void* s_pHandle = [] {
        // No sound card here, and none wanted in tests elsewhere either.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        return dlopen(ZX_FMOD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    }();
    return s_pHandle;
}

template <typename F>
F fmod_symbol(const char* name)
{
    return reinterpret_cast<F>(dlsym(fmod_library(), name));
}

// A temporary folder, removed with everything in it.
class TempDirC {
public:
    TempDirC()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zx-sound-XXXXXX").string();
        m_path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDirC()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace zx::test
