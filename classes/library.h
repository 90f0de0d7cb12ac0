// A loaded shared library: the narrow platform interface behind plug-in
// libraries and the libraries embedded in the player. A library comes from a
// file (the platform's library search, the current folder first for bare
// names) or from an image in memory, which is loaded without ever being
// written to disk. Move-only; closing (or destroying) the object releases the
// library. Symbols stay valid while the object is open. Load and close from
// one thread at a time; symbol() is safe from any thread while open.
#pragma once

#include <cstddef>
#include <string>

namespace zx {

#if defined(_WIN32)
struct MappedLibraryC; // our own loader's state for a library from memory
#endif

class LibraryC {
public:
    LibraryC() = default;
    ~LibraryC();
    LibraryC(LibraryC&& other) noexcept;
    LibraryC& operator=(LibraryC&& other) noexcept;
    LibraryC(const LibraryC&) = delete;
    LibraryC& operator=(const LibraryC&) = delete;

    // Loads a library file, all symbols resolved now and kept local to it.
    // A name without a folder is taken from the current folder when such a
    // file exists there, otherwise through the platform's library search.
    // Closes a library already held first. False with last_error() on
    // failure.
    bool open_file(const std::string& path);

    // Loads a library from an image of its file held in memory. The image
    // need not outlive the call and nothing is written to disk: on POSIX it
    // is copied into an anonymous in-memory file for the dynamic loader, on
    // Windows our own loader maps it (a malformed image is refused with the
    // defect in last_error()). nameForDebug names the library in path() and,
    // on POSIX, in the process's memory map. Each load gets a library object
    // of its own, never one loaded earlier from another image.
    bool open_memory(const void* image, size_t size, const char* nameForDebug);

    // Address of an exported symbol, or null when absent or nothing is open.
    void* symbol(const char* name) const;

    void close();
    bool is_open() const { return m_pHandle != nullptr; }

    // Why the last open failed; "" after a success.
    const std::string& last_error() const { return m_sLastError; }
    // The path the platform loaded the library under: the file's; for a
    // library loaded from memory "/proc/self/fd/N" on POSIX and
    // "memory:<nameForDebug>" on Windows.
    const std::string& path() const { return m_sPath; }

private:
    bool finish_open(void* handle, const std::string& requested);

    void* m_pHandle = nullptr;
#if defined(_WIN32)
    MappedLibraryC* m_pMapped = nullptr; // null for a library from a file
#else
    int m_i32MemoryFd = -1; // in-memory file backing the library, kept while loaded
#endif
    std::string m_sPath;
    std::string m_sLastError;
};

} // namespace zx
