// Page protections of a mapped PE32+ image: what each page may be used for,
// taken from the characteristics of every section on it (the headers are
// read-only). Pages are the platform's, so sections aligned more finely share
// a page and the page gets the union of their access. Pages that hold only
// discardable sections (relocations, debug data) are needed no more once the
// image is relocated and may be released. Platform-free; the Windows back end
// of LibraryC turns the runs into VirtualProtect / VirtualFree calls.
#pragma once

#include <cstdint>
#include <vector>

#include "classes/pe_image.h"

namespace zx {

// Consecutive pages with the same treatment.
struct PeProtectionRunC {
    uint32_t m_u32Rva = 0;
    uint32_t m_u32Size = 0;
    uint32_t m_u32Access = 0; // PE_SECTION_READ / WRITE / EXECUTE bits; 0: no access
    bool m_bDiscard = false;  // only discardable sections: may be released

    bool operator==(const PeProtectionRunC&) const = default;
};

// Runs covering [0, size_of_image()) of a parsed image in ascending order,
// for pages of `pageSize` bytes (a power of two). Empty for an image that
// did not parse or a page size that is not a power of two.
std::vector<PeProtectionRunC> pe_page_protections(const PeImageC& image, uint32_t pageSize);

} // namespace zx
