// Resources of the running program: the archive appended to its own
// executable file, which is mapped read-only once and stays mapped for the
// life of the process, so the pointers handed out never dangle and no
// resource is copied. ResourceFileC does the same for any program file on
// disk (packing, inspection, tests); the file must not be truncated while
// mapped. program_resources() and find_resource() may be called from any
// thread; a ResourceFileC object belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/resource_archive.h"

namespace zx {

class ResourceFileC {
public:
    ResourceFileC() = default;
    ~ResourceFileC();
    ResourceFileC(ResourceFileC&& other) noexcept;
    ResourceFileC& operator=(ResourceFileC&& other) noexcept;
    ResourceFileC(const ResourceFileC&) = delete;
    ResourceFileC& operator=(const ResourceFileC&) = delete;

    // Maps the file read-only and reads the archive at its end. False (with
    // error()) only when the file cannot be mapped; a file without an
    // archive, or with a damaged one, opens and archive().status() says so.
    bool open(const std::string& path);
    void close();

    bool is_open() const { return m_bOpen; }
    const std::string& error() const { return m_sError; }
    const ResourceArchiveC& archive() const { return m_rArchive; }
    std::optional<ResourceDataC> find(std::string_view type, std::string_view name) const
    {
        return m_rArchive.find(type, name);
    }

    // The whole file as mapped.
    const uint8_t* data() const { return static_cast<const uint8_t*>(m_pMapping); }
    size_t size() const { return m_uiSize; }

private:
    void* m_pMapping = nullptr;
    size_t m_uiSize = 0;
    bool m_bOpen = false;
    ResourceArchiveC m_rArchive;
    std::string m_sError;
};

// The running program's own file, mapped on first use and never unmapped.
const ResourceFileC& program_resources();

// A resource of the running program by type and name (ignoring case); none
// when the program carries no such resource or no readable archive.
std::optional<ResourceDataC> find_resource(std::string_view type, std::string_view name);

} // namespace zx
