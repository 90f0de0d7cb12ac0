// Linux back end of the program resources: the executable is reached through
// /proc/self/exe (also when it was started through a link or renamed) and
// mapped with mmap, private and read-only. The kernel refuses writes to a
// running executable, so the program's own mapping cannot change under us.
#include "resources/resources.h"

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

void ResourceFileC::close()
{
    if (m_pMapping && !m_bLoadedImage)
        ::munmap(m_pMapping, m_uiSize);
    m_pMapping = nullptr;
    m_uiSize = 0;
    m_bOpen = false;
    m_bLoadedImage = false;
    m_bPe = false;
    m_rArchive = ResourceArchiveC();
    m_rPeTree = PeResourceTreeC();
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
    read_resources(PeInputE::IMAGE_FILE);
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
