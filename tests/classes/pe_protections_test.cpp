// Page protections of a mapped image: each page gets the union of the access
// of the sections on it; pages holding only discardable sections may go.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "classes/pe_image.h"
#include "classes/pe_protections.h"
#include "tests/support/tiny_library.h"

using namespace zx;
using namespace zx::test;

namespace zx {
void PrintTo(const PeProtectionRunC& run, std::ostream* os)
{
    *os << "{" << pe_hex(run.m_u32Rva) << ", " << pe_hex(run.m_u32Size) << ", " << pe_hex(run.m_u32Access)
        << (run.m_bDiscard ? ", discard}" : "}");
}
} // namespace zx

namespace {

constexpr uint32_t R = PE_SECTION_READ;
constexpr uint32_t W = PE_SECTION_WRITE;
constexpr uint32_t X = PE_SECTION_EXECUTE;

} // namespace

TEST(PeProtections, PagesTakeTheUnionOfTheirSections)
{
    // The reference library: headers, .text, .rdata, .data, .pdata, .bss and
    // the discardable .reloc, one 4 KiB page each.
    const TinyLibraryC t = make_tiny_library();
    PeImageC image;
    ASSERT_TRUE(image.parse(t.m_rFile.data(), t.m_rFile.size())) << image.reason();

    const struct {
        uint32_t m_u32PageSize;
        std::vector<PeProtectionRunC> m_rRuns;
    } cases[] = {
        {0x1000,
         {{0x0000, 0x1000, R, false},
          {0x1000, 0x1000, R | X, false},
          {0x2000, 0x1000, R, false},
          {0x3000, 0x1000, R | W, false},
          {0x4000, 0x1000, R, false},
          {0x5000, 0x1000, R | W, false},
          {0x6000, 0x1000, 0, true}}},
        // Pages twice as large: sections share them; the last page is cut at
        // the image's end and holds .reloc alone.
        {0x2000, {{0x0000, 0x2000, R | X, false}, {0x2000, 0x4000, R | W, false}, {0x6000, 0x1000, 0, true}}},
        // .reloc shares its page with .bss, so that page stays.
        {0x4000, {{0x0000, 0x4000, R | W | X, false}, {0x4000, 0x3000, R | W, false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pe_page_protections(image, c.m_u32PageSize), c.m_rRuns) << pe_hex(c.m_u32PageSize);

    for (const uint32_t bad : {0u, 3000u, 0x1001u})
        EXPECT_TRUE(pe_page_protections(image, bad).empty()) << bad;
    EXPECT_TRUE(pe_page_protections(PeImageC(), 0x1000).empty());
}
