/*
 * Works out page by page which access the headers and sections need, then joins neighbouring pages
 * of equal treatment into runs. All ranges are marked before any page is judged, because a later
 * section can add access to a page or keep one that an earlier section would let go.
 */
#include "classes/pe_protections.h"

#include <algorithm>

namespace zx {

namespace {

constexpr uint32_t ACCESS_BITS = PE_SECTION_READ | PE_SECTION_WRITE | PE_SECTION_EXECUTE;

struct PageC {
    uint32_t m_u32Access = 0;
    bool m_bCovered = false;
    bool m_bKept = false; // something on the page must stay
};

} // namespace

std::vector<PeProtectionRunC> pe_page_protections(const PeImageC& image, uint32_t pageSize)
{
    std::vector<PeProtectionRunC> runs;
    // Zero needs its own test, since it passes the power-of-two test.
    if (!image.ok() || pageSize == 0 || (pageSize & (pageSize - 1)) != 0)
        return runs;
    const uint64_t size = image.size_of_image();
    std::vector<PageC> pages(static_cast<size_t>((size + pageSize - 1) / pageSize));

    // [begin, end) is inside the image: the parser checked every section.
    auto mark = [&](uint64_t begin, uint64_t end, uint32_t access, bool keep) {
        if (begin >= end)
            return;
        // `end` is exclusive: with 4096-byte pages, 0x1000 to 0x2000 marks page 1 only, while
        // 0x1F00 to 0x2001 marks pages 1 and 2.
        for (uint64_t p = begin / pageSize; p <= (end - 1) / pageSize; ++p) {
            pages[p].m_u32Access |= access;
            pages[p].m_bCovered = true;
            pages[p].m_bKept |= keep;
        }
    };
    mark(0, image.size_of_headers(), PE_SECTION_READ, true);
    for (const PeSectionC& s : image.sections())
        mark(s.m_u32Rva, uint64_t(s.m_u32Rva) + s.extent(), s.m_u32Characteristics & ACCESS_BITS,
             (s.m_u32Characteristics & PE_SECTION_DISCARDABLE) == 0);

    for (size_t p = 0; p < pages.size(); ++p) {
        const uint64_t at = uint64_t(p) * pageSize;
        // The last page is cut at the image size: 0x2800 bytes in 0x1000 pages give lengths
        // 0x1000, 0x1000 and 0x800.
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(pageSize, size - at));
        // A page that no range touches gets no access but is not marked for discarding.
        const bool discard = pages[p].m_bCovered && !pages[p].m_bKept;
        const uint32_t access = discard ? 0 : pages[p].m_u32Access;
        if (!runs.empty() && runs.back().m_u32Access == access && runs.back().m_bDiscard == discard)
            runs.back().m_u32Size += length;
        else
            runs.push_back({static_cast<uint32_t>(at), length, access, discard});
    }
    return runs;
}

} // namespace zx
