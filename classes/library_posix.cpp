// POSIX back end of LibraryC: dlopen / dlsym, and for images in memory an
// anonymous memfd loaded through its /proc/self/fd path, so nothing is ever
// written to disk. The only engine file that talks to the dynamic loader.
//
// glibc recognises an already loaded library by the text of the path it was
// opened under before it looks at the file. The memfd therefore stays open
// while its library is loaded (its number cannot be reused meanwhile), and
// a number whose path text still belongs to a resident library (one that
// outlived its dlclose, e.g. because it cannot be unloaded) is skipped.
#include "classes/library.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zx {

namespace {

// Numbers to try before giving up on finding an unused path text; each
// skipped number belongs to a library still resident in the process.
constexpr int FD_ATTEMPTS_MAX = 1024;
// memfd names are limited to 249 bytes by the kernel.
constexpr size_t MEMFD_NAME_MAX = 200;

std::string take_dlerror(const char* fallback)
{
    const char* text = ::dlerror();
    return text ? std::string(text) : std::string(fallback);
}

std::string fd_path(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// The name the loader keeps for a handle ("" when it cannot say).
std::string loaded_name(void* handle)
{
    struct link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    return map->l_name;
}

bool write_all(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

LibraryC::~LibraryC()
{
    close();
}

LibraryC::LibraryC(LibraryC&& other) noexcept
{
    *this = std::move(other);
}

LibraryC& LibraryC::operator=(LibraryC&& other) noexcept
{
    if (this != &other) {
        close();
        m_pHandle = other.m_pHandle;
        m_i32MemoryFd = other.m_i32MemoryFd;
        m_sPath = std::move(other.m_sPath);
        m_sLastError = std::move(other.m_sLastError);
        other.m_pHandle = nullptr;
        other.m_i32MemoryFd = -1;
        other.m_sPath.clear();
        other.m_sLastError.clear();
    }
    return *this;
}

void LibraryC::close()
{
    // The library goes first: its file must stay open while it is loaded.
    if (m_pHandle)
        ::dlclose(m_pHandle);
    if (m_i32MemoryFd >= 0)
        ::close(m_i32MemoryFd);
    m_pHandle = nullptr;
    m_i32MemoryFd = -1;
    m_sPath.clear();
}

void* LibraryC::symbol(const char* name) const
{
    if (!m_pHandle || !name)
        return nullptr;
    return ::dlsym(m_pHandle, name);
}

bool LibraryC::finish_open(void* handle, const std::string& requested)
{
    m_pHandle = handle;
    m_sPath = loaded_name(handle);
    if (m_sPath.empty())
        m_sPath = requested;
    m_sLastError.clear();
    return true;
}

bool LibraryC::open_file(const std::string& path)
{
    close();
    if (path.empty()) {
        // dlopen(NULL) would hand back the program itself.
        m_sLastError = "empty library name";
        return false;
    }
    std::string target = path;
    if (path.find('/') == std::string::npos) {
        // A bare name means the current folder first, as the player's
        // libraries are looked for next to it.
        const std::string local = "./" + path;
        struct stat info {};
        if (::stat(local.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            target = local;
    }
    ::dlerror();
    void* handle = ::dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        m_sLastError = take_dlerror("cannot load library");
        return false;
    }
    return finish_open(handle, target);
}

bool LibraryC::open_memory(const void* image, size_t size, const char* nameForDebug)
{
    close();
    if (!image || size == 0) {
        m_sLastError = "empty library image";
        return false;
    }
    std::string name = (nameForDebug && *nameForDebug) ? nameForDebug : "library";
    name.resize(std::min(name.size(), MEMFD_NAME_MAX));

    int fd = ::memfd_create(name.c_str(), MFD_CLOEXEC);
    if (fd < 0) {
        m_sLastError = std::string("cannot create an in-memory file: ") + std::strerror(errno);
        return false;
    }
    if (!write_all(fd, static_cast<const unsigned char*>(image), size)) {
        m_sLastError = std::string("cannot fill the in-memory file: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }

    // Find a number whose path text names no resident library.
    std::string path = fd_path(fd);
    for (int attempt = 0;; ++attempt) {
        ::dlerror();
        void* resident = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!resident)
            break;
        ::dlclose(resident);
        const int moved = attempt < FD_ATTEMPTS_MAX ? ::fcntl(fd, F_DUPFD_CLOEXEC, fd + 1) : -1;
        ::close(fd);
        if (moved < 0) {
            m_sLastError = "no free descriptor for an in-memory library";
            return false;
        }
        fd = moved;
        path = fd_path(fd);
    }
    ::dlerror();

    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        m_sLastError = take_dlerror("cannot load library") + " (" + name + ")";
        ::close(fd);
        return false;
    }
    // No library carried this path text before the call, so a library that
    // answers under another name is an old one found by other means.
    const std::string loaded = loaded_name(handle);
    if (loaded != path) {
        ::dlclose(handle);
        ::close(fd);
        m_sLastError = "the loader handed back another library (" + loaded + ") for " + name;
        return false;
    }
    m_i32MemoryFd = fd;
    return finish_open(handle, path);
}

} // namespace zx
