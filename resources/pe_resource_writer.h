// Writes the resources of a 64-bit Windows program: the resources of a base
// image (dialogs, manifest, version, icon, ...) are kept unless an added
// entry has the same type and name, in which case all of that entry's
// languages give way to the added one. The new tree goes into a section of
// its own: the resource section is rewritten in place when it is the last
// thing in the file (a program packed before), otherwise a new last section
// is added and the resource directory pointed at it; the image size, the
// section count and the checksum are brought up to date. The output depends
// only on the base and the entries, so packing again gives the same bytes.
// Plain data, no platform code; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "resources/pe_resource_tree.h"

namespace zx {

class PeResourceWriterC {
public:
    // Adds one entry in the neutral language (the bytes are copied). Type and
    // name are text as the tree reader takes them; a named type or name is
    // stored in ASCII upper case, as resource compilers store them. Fails
    // with error() when the text stands for no id or the entry repeats one
    // added before.
    bool add(std::string_view type, std::string_view name, const void* data, size_t size);
    bool add(std::string_view type, std::string_view name, const std::vector<uint8_t>& bytes)
    {
        return add(type, name, bytes.data(), bytes.size());
    }

    // The base image with its resources and the added ones. False with
    // error() when the base is no x86-64 image, carries a damaged resource
    // tree or a signature (which the new bytes would break), or has no room
    // in its headers for another section header; `out` is then untouched.
    bool apply(const std::vector<uint8_t>& base, std::vector<uint8_t>& out);

    const std::string& error() const { return m_sError; }
    size_t entry_count() const { return m_rEntries.size(); }

    // The section contents for a tree placed at `rva` (exposed for tests).
    static std::vector<uint8_t> build_section(std::vector<PeResourceC> entries, uint32_t rva);

private:
    struct PendingC {
        PeResourceIdC m_rType;
        PeResourceIdC m_rName;
        std::vector<uint8_t> m_rBytes;
    };
    std::vector<PendingC> m_rEntries;
    std::string m_sError;
};

// The PE checksum of an image file: 16-bit words summed with end-around
// carry (the checksum field itself left out), plus the file's length.
uint32_t pe_checksum(const uint8_t* data, size_t size, size_t checksumAt);

} // namespace zx
