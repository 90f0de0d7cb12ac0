// Linux back end of the program resources: the executable is reached through
// /proc/self/exe (also when it was started through a link or renamed) and
// mapped with mmap, private and read-only. The kernel refuses writes to a
// running executable, so the program's own mapping cannot change under us.
#include "shell/resources.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zx {

ResourceFileC::~ResourceFileC()
{
    close();
}

ResourceFileC::ResourceFileC(ResourceFileC&& other) noexcept
{
    *this = std::move(other);
}

ResourceFileC& ResourceFileC::operator=(ResourceFileC&& other) noexcept
{
    if (this != &other) {
        close();
        // The archive's entries point into the mapping, which does not move.
        m_pMapping = other.m_pMapping;
        m_uiSize = other.m_uiSize;
        m_bOpen = other.m_bOpen;
        m_rArchive = std::move(other.m_rArchive);
        m_sError = std::move(other.m_sError);
        other.m_pMapping = nullptr;
        other.m_uiSize = 0;
        other.m_bOpen = false;
        other.m_rArchive = ResourceArchiveC();
    }
    return *this;
}

void ResourceFileC::close()
{
    if (m_pMapping)
        ::munmap(m_pMapping, m_uiSize);
    m_pMapping = nullptr;
    m_uiSize = 0;
    m_bOpen = false;
    m_rArchive = ResourceArchiveC();
}

bool ResourceFileC::open(const std::string& path)
{
    close();
    m_sError.clear();

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_sError = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        m_sError = "cannot read the size of " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        m_sError = path + " is not a regular file";
        ::close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    if (size > 0) {
        void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping == MAP_FAILED) {
            m_sError = "cannot map " + path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        m_pMapping = mapping;
        m_uiSize = size;
    }
    // The mapping keeps the file alive; the descriptor is no longer needed.
    ::close(fd);
    m_bOpen = true;
    m_rArchive.open(m_pMapping, m_uiSize);
    return true;
}

const ResourceFileC& program_resources()
{
    // Never destroyed: resource pointers stay valid until the process ends,
    // also for code running during static destruction.
    static const ResourceFileC* s_pProgram = [] {
        ResourceFileC* file = new ResourceFileC;
        file->open("/proc/self/exe");
        return file;
    }();
    return *s_pProgram;
}

std::optional<ResourceDataC> find_resource(std::string_view type, std::string_view name)
{
    return program_resources().find(type, name);
}

} // namespace zx
