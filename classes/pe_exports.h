// The export table of a mapped PE32+ image, read and checked once when the
// image is mapped, then searched by name or by position. A position counts
// from the first entry of the export address table, without the ordinal
// base: the effect library's descriptor getter is at position 1 and its
// count at position 2, whatever ordinals they carry.
//
// The table keeps a pointer to the mapped bytes for comparing names: it is
// valid as long as the mapping. Lookups are read-only and may come from any
// thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "classes/pe_error.h"
#include "classes/pe_image.h"

namespace zx {

// Ordinals are 16 bits wide, so no table can need more entries.
constexpr uint32_t PE_EXPORT_MAX = 65536;

class PeExportTableC {
public:
    // Reads the export directory of `image` mapped at `mapped`. An image
    // without one has an empty table. Refused when the directory or one of
    // its three tables leaves the sections, a count exceeds PE_EXPORT_MAX,
    // or a name's ordinal points past the address table.
    bool read(const PeImageC& image, const uint8_t* mapped, PeFaultC& fault);

    // RVA of the function exported under `name` (compared byte for byte,
    // case-sensitively, in table order), or 0.
    uint32_t find(std::string_view name) const;
    // RVA of the function at that position of the export address table, or
    // 0 when the position is past the end, the entry is empty, outside
    // every section, or forwards to another library.
    uint32_t find_position(uint32_t position) const;

    uint32_t ordinal_base() const { return m_u32OrdinalBase; }
    uint32_t function_count() const { return static_cast<uint32_t>(m_rFunctions.size()); }
    uint32_t name_count() const { return static_cast<uint32_t>(m_rNames.size()); }

private:
    struct NameC {
        uint32_t m_u32Rva = 0;
        uint32_t m_u32BytesLeft = 0; // to the end of its section
        uint16_t m_u16Position = 0;
    };

    const uint8_t* m_pMapped = nullptr;
    uint32_t m_u32OrdinalBase = 0;
    std::vector<uint32_t> m_rFunctions; // 0 for entries that cannot be called
    std::vector<NameC> m_rNames;
};

} // namespace zx
