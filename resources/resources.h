// Resources of the running program: on Linux the archive appended to its own
// executable file, which is mapped read-only once; on Windows the program
// image's own resource tree, read where the loader mapped it. Either stays
// for the life of the process, so the pointers handed out never dangle and
// no resource is copied. ResourceFileC does the same for any program file on
// disk, of either kind whatever the system (packing, inspection, tests): a
// file that starts with "MZ" is read as a Windows program, any other as one
// that may end in an archive. The file must not be truncated while mapped.
// program_resources() and find_resource() may be called from any thread; a
// ResourceFileC object belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "resources/pe_resource_tree.h"
#include "resources/resource_archive.h"

namespace zx {

class ResourceFileC {
public:
    ResourceFileC() = default;
    ~ResourceFileC();
    ResourceFileC(ResourceFileC&& other) noexcept;
    ResourceFileC& operator=(ResourceFileC&& other) noexcept;
    ResourceFileC(const ResourceFileC&) = delete;
    ResourceFileC& operator=(const ResourceFileC&) = delete;

    // Maps the file read-only and reads its resources. False (with error())
    // only when the file cannot be mapped; a file without resources, or
    // with damaged ones, opens and archive().status() or
    // pe_resources().status() says so.
    bool open(const std::string& path);
    // Reads the resources of an image the platform loader has mapped at
    // `base` (the running program's on Windows); nothing is unmapped on
    // close. False with error() when no image headers are there.
    bool open_loaded_image(const void* base);
    void close();

    bool is_open() const { return m_bOpen; }
    const std::string& error() const { return m_sError; }
    // True when the file is a Windows program (its resources are the
    // tree), false when its resources are an appended archive.
    bool is_pe() const { return m_bPe; }
    const ResourceArchiveC& archive() const { return m_rArchive; }
    const PeResourceTreeC& pe_resources() const { return m_rPeTree; }
    std::optional<ResourceDataC> find(std::string_view type, std::string_view name) const;
    // Why the resources could not be read, of whichever kind the file is;
    // "" when they were.
    const std::string& resources_error() const;

    // The whole file as mapped.
    const uint8_t* data() const { return static_cast<const uint8_t*>(m_pMapping); }
    size_t size() const { return m_uiSize; }

private:
    // Reads the resources of the bytes just mapped.
    void read_resources(PeInputE input);

    void* m_pMapping = nullptr;
    size_t m_uiSize = 0;
    bool m_bOpen = false;
    bool m_bLoadedImage = false; // m_pMapping is the loader's, not ours
    bool m_bPe = false;
    ResourceArchiveC m_rArchive;
    PeResourceTreeC m_rPeTree;
    std::string m_sError;
};

// The running program's own file, mapped on first use and never unmapped.
const ResourceFileC& program_resources();

// A resource of the running program by type and name (ignoring case); none
// when the program carries no such resource or no readable resources.
std::optional<ResourceDataC> find_resource(std::string_view type, std::string_view name);

} // namespace zx
