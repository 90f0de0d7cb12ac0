// Shared pieces of the sound tests: the generated MP3 fixtures, the built
// sound library opened once per process, and the silent output for every
// test that plays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "classes/library.h"
#include "foundation/file_path.h"
#include "foundation/library_names.h"
#include "tests/support/test_program.h"

namespace zx::test {

inline std::string sound_fixture(const std::string& name) { return std::string(ZX_SOUND_FIXTURES) + "/" + name; }

inline std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(zx::file_path(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text file as a program reads it in text mode: the line ends of the
// platform's text files (CR LF on Windows) come back as "\n".
inline std::string read_text(const std::string& path)
{
    std::ifstream in(zx::file_path(path));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sound library under the file name the player loads it by, loaded as
// the player loads it from a file; stays loaded for the process.
inline const zx::LibraryC& fmod_library()
{
    static const zx::LibraryC* s_pLibrary = [] {
        // No sound card here, and none wanted in tests elsewhere either.
        zxtest::set_environment("SDL_AUDIODRIVER", "dummy");
        auto* library = new zx::LibraryC;
        library->open_file(std::string(ZX_SOUND_LIBRARY_DIR) + "/" + zx::SOUND_LIBRARY_FILE);
        return library;
    }();
    return *s_pLibrary;
}

template <typename F>
F fmod_symbol(const char* name)
{
    return reinterpret_cast<F>(fmod_library().symbol(name));
}

// A temporary folder, removed with everything in it.
class TempDirC {
public:
    TempDirC()
    {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() /
                 ("zx-sound-" + std::to_string(zxtest::process_id()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDirC()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDirC(const TempDirC&) = delete;
    TempDirC& operator=(const TempDirC&) = delete;

    std::string file(const std::string& name) const { return zx::path_text(m_path / zx::file_path(name)); }
    std::string text() const { return zx::path_text(m_path); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(zx::file_path(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace zx::test
