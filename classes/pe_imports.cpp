/*
 * Walks the import descriptors of a mapped image and, for each library, its list of 64-bit thunks,
 * writing the address the resolver returns into the matching address slot. bind_pe_imports steps
 * through the descriptors and hands each to bind_library, passing along one symbol count and one
 * fault. Both walks end at a zero found in the data, not at the directory's size, so table entries
 * are checked to lie in a section before they are read and each loop has a cap. The first failure
 * stops everything, with earlier slots already written.
 */
#include "classes/pe_imports.h"

#include "classes/pe_bytes.h"

namespace zx {

namespace {

constexpr uint32_t DESCRIPTOR_SIZE = 20;
constexpr size_t D_LOOKUP_TABLE = 0;
constexpr size_t D_NAME = 12;
constexpr size_t D_ADDRESS_TABLE = 16;
constexpr uint32_t THUNK_SIZE = 8;
constexpr uint64_t THUNK_BY_ORDINAL = 1ull << 63;

// Names a symbol for the fault text, as `library#16` for ordinal 16 or `library!name` for a name.
std::string symbol_text(const PeImportC& import)
{
    std::string text(import.m_sLibrary);
    if (import.by_ordinal())
        return text + "#" + std::to_string(import.m_u16Ordinal);
    return text + "!" + std::string(import.m_sName);
}

bool bind_library(const PeImageC& image, uint8_t* mapped, uint64_t descriptorAt, const PeImportResolverF& resolve,
                  uint32_t& symbols, PeFaultC& fault)
{
    const uint8_t* descriptor = mapped + descriptorAt;
    PeImportC import;
    if (!image.mapped_text(mapped, pe_u32(descriptor + D_NAME), PE_IMPORT_NAME_MAX, import.m_sLibrary))
        return fault.fail(PeErrorE::IMPORT_OUT_OF_RANGE, "library name of descriptor at " + pe_hex(descriptorAt));
    const std::string library(import.m_sLibrary);
    const uint32_t addressTable = pe_u32(descriptor + D_ADDRESS_TABLE);
    const uint32_t lookupTable = pe_u32(descriptor + D_LOOKUP_TABLE);
    // Without a lookup table the address table serves as the thunk list too. That works because
    // each thunk is read before its own slot is overwritten, and the next one is still untouched.
    const uint32_t walked = lookupTable ? lookupTable : addressTable;
    if (addressTable == 0)
        return fault.fail(PeErrorE::IMPORT_OUT_OF_RANGE, library + " has no address table");

    for (uint32_t i = 0;; ++i) {
        // The sums are 64-bit so that a high RVA cannot wrap: 0xFFFFFFF8 with i = 1 gives
        // 0x100000000, not 0.
        const uint64_t thunkAt = walked + uint64_t(i) * THUNK_SIZE;
        const uint64_t slotAt = addressTable + uint64_t(i) * THUNK_SIZE;
        if (!image.section_holding(thunkAt, THUNK_SIZE))
            return fault.fail(PeErrorE::IMPORT_OUT_OF_RANGE, library + " lookup entry at " + pe_hex(thunkAt));
        const uint64_t thunk = pe_u64(mapped + thunkAt);
        // The end is tested before the cap and the slot, so exactly PE_IMPORT_SYMBOL_MAX symbols
        // still pass and the terminator needs no valid slot.
        if (thunk == 0)
            return true;
        if (symbols == PE_IMPORT_SYMBOL_MAX)
            return fault.fail(PeErrorE::COUNT_TOO_LARGE,
                              "more than " + std::to_string(symbols) + " imports, at " + library);
        if (!image.section_holding(slotAt, THUNK_SIZE))
            return fault.fail(PeErrorE::IMPORT_OUT_OF_RANGE, library + " address slot at " + pe_hex(slotAt));

        import.m_sName = {};
        import.m_u16Hint = 0;
        import.m_u16Ordinal = 0;
        // With bit 63 set, the low 16 bits are the ordinal: 0x8000000000000010 asks for ordinal
        // 16. The name stays cleared, which is what by_ordinal() tests.
        if (thunk & THUNK_BY_ORDINAL) {
            import.m_u16Ordinal = static_cast<uint16_t>(thunk & 0xFFFF);
        } else {
            // A name entry is the RVA of a hint and a NUL-terminated name.
            if (thunk > UINT32_MAX || !image.section_holding(thunk, 2))
                return fault.fail(PeErrorE::IMPORT_OUT_OF_RANGE, library + " name entry " + pe_hex(thunk));
            import.m_u16Hint = pe_u16(mapped + thunk);
            // An empty name is refused because by_ordinal() would take it for an import by
            // ordinal.
            if (!image.mapped_text(mapped, thunk + 2, PE_IMPORT_NAME_MAX, import.m_sName) ||
                import.m_sName.empty())
                return fault.fail(PeErrorE::IMPORT_OUT_OF_RANGE, library + " name at " + pe_hex(thunk + 2));
        }
        // An empty resolver finds nothing, so the first symbol is reported as missing.
        const uint64_t address = resolve ? resolve(import) : 0;
        if (address == 0)
            return fault.fail(PeErrorE::IMPORT_MISSING, symbol_text(import));
        pe_put_u64(mapped + slotAt, address);
        ++symbols;
    }
}

} // namespace

bool bind_pe_imports(const PeImageC& image, uint8_t* mapped, const PeImportResolverF& resolve, PeFaultC& fault)
{
    const PeDirectoryC& dir = image.directory(PeDirectoryE::IMPORT);
    if (!dir.present())
        return true;
    uint32_t symbols = 0;
    for (uint32_t i = 0;; ++i) {
        if (i == PE_IMPORT_LIBRARY_MAX)
            return fault.fail(PeErrorE::COUNT_TOO_LARGE, "more than " + std::to_string(i) + " imported libraries");
        const uint64_t at = dir.m_u32Rva + uint64_t(i) * DESCRIPTOR_SIZE;
        if (!image.section_holding(at, DESCRIPTOR_SIZE))
            return fault.fail(PeErrorE::IMPORT_OUT_OF_RANGE, "descriptor at " + pe_hex(at));
        if (pe_u32(mapped + at + D_NAME) == 0)
            return true;
        if (!bind_library(image, mapped, at, resolve, symbols, fault))
            return false;
    }
}

} // namespace zx
