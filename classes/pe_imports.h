// Imports of a PE32+ image being mapped: each import descriptor names a
// library, each entry of its lookup table (or of its address table when it
// has none) a symbol by name or by ordinal; the caller resolves them and the
// addresses fill the import address table. An import the caller cannot
// resolve refuses the image: a library calling through an empty slot would
// crash far from the cause.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "classes/pe_error.h"
#include "classes/pe_image.h"

namespace zx {

// Caps against hostile tables; far above any real library. The symbol cap
// counts over all libraries, since descriptors may share one lookup table.
constexpr uint32_t PE_IMPORT_LIBRARY_MAX = 1024;
constexpr uint32_t PE_IMPORT_SYMBOL_MAX = 65536;
constexpr uint32_t PE_IMPORT_NAME_MAX = 1024;

// One symbol asked for. The views point into the mapped image and are valid
// during the resolver's call.
struct PeImportC {
    std::string_view m_sLibrary;
    std::string_view m_sName; // empty when imported by ordinal
    uint16_t m_u16Ordinal = 0;
    uint16_t m_u16Hint = 0; // the name's likely index in the library's name table
    bool by_ordinal() const { return m_sName.empty(); }
};

// The symbol's address, or 0 when it cannot be found.
using PeImportResolverF = std::function<uint64_t(const PeImportC&)>;

// Resolves every import of `image`, mapped at `mapped`, and writes the
// addresses into its import address tables. Descriptors are read up to the
// one with no library name. On failure the tables may be partly filled.
bool bind_pe_imports(const PeImageC& image, uint8_t* mapped, const PeImportResolverF& resolve, PeFaultC& fault);

} // namespace zx
