/*
 * Builds a checked lookup table from the export directory of a mapped image and answers searches
 * by name or position. read() validates the directory, its counts and its three arrays, then
 * stores one RVA per function and, per name, where its text lies and which function it selects.
 * find() compares the mapped text and goes through that position into the function list, while
 * find_position() indexes the list directly. The image must have been parsed successfully, since
 * its sections bound the reads here, and lookups need a read() that returned true.
 */
#include "classes/pe_exports.h"

#include <cstring>

#include "classes/pe_bytes.h"

namespace zx {

namespace {

constexpr uint32_t DIRECTORY_SIZE = 40;
constexpr size_t E_ORDINAL_BASE = 16;
constexpr size_t E_FUNCTION_COUNT = 20;
constexpr size_t E_NAME_COUNT = 24;
constexpr size_t E_FUNCTIONS = 28;
constexpr size_t E_NAMES = 32;
constexpr size_t E_ORDINALS = 36;

} // namespace

bool PeExportTableC::read(const PeImageC& image, const uint8_t* mapped, PeFaultC& fault)
{
    *this = PeExportTableC();
    const PeDirectoryC& dir = image.directory(PeDirectoryE::EXPORT);
    if (!dir.present())
        return true;
    // Parsing has placed the whole directory inside one section, so 40 bytes here make the fixed
    // fields below readable.
    if (dir.m_u32Size < DIRECTORY_SIZE)
        return fault.fail(PeErrorE::EXPORT_OUT_OF_RANGE, "directory of " + std::to_string(dir.m_u32Size) + " bytes");
    const uint8_t* d = mapped + dir.m_u32Rva;
    const uint32_t functionCount = pe_u32(d + E_FUNCTION_COUNT);
    const uint32_t nameCount = pe_u32(d + E_NAME_COUNT);
    if (functionCount > PE_EXPORT_MAX || nameCount > PE_EXPORT_MAX)
        return fault.fail(PeErrorE::COUNT_TOO_LARGE, std::to_string(functionCount) + " functions, " +
                                                         std::to_string(nameCount) + " names");
    const uint32_t functions = pe_u32(d + E_FUNCTIONS);
    const uint32_t names = pe_u32(d + E_NAMES);
    const uint32_t ordinals = pe_u32(d + E_ORDINALS);
    // An entry takes 4 bytes; the product is taken in 64 bits, and an empty table's address is not
    // looked at.
    if (functionCount && !image.section_holding(functions, uint64_t(functionCount) * 4))
        return fault.fail(PeErrorE::EXPORT_OUT_OF_RANGE, "address table at " + pe_hex(functions));
    if (nameCount && !image.section_holding(names, uint64_t(nameCount) * 4))
        return fault.fail(PeErrorE::EXPORT_OUT_OF_RANGE, "name table at " + pe_hex(names));
    if (nameCount && !image.section_holding(ordinals, uint64_t(nameCount) * 2))
        return fault.fail(PeErrorE::EXPORT_OUT_OF_RANGE, "ordinal table at " + pe_hex(ordinals));

    const uint64_t dirEnd = uint64_t(dir.m_u32Rva) + dir.m_u32Size;
    m_rFunctions.resize(functionCount);
    for (uint32_t i = 0; i < functionCount; ++i) {
        const uint32_t rva = pe_u32(mapped + functions + uint64_t(i) * 4);
        // An address inside the directory is a forwarder's text, not code.
        const bool forwarder = rva >= dir.m_u32Rva && rva < dirEnd;
        // Unusable entries become 0 rather than being dropped, so the positions after them do not
        // shift.
        m_rFunctions[i] = (rva != 0 && !forwarder && image.section_holding(rva, 0)) ? rva : 0;
    }
    m_rNames.resize(nameCount);
    for (uint32_t i = 0; i < nameCount; ++i) {
        NameC& name = m_rNames[i];
        name.m_u32Rva = pe_u32(mapped + names + uint64_t(i) * 4);
        name.m_u32BytesLeft = image.bytes_left_in_section(name.m_u32Rva);
        name.m_u16Position = pe_u16(mapped + ordinals + uint64_t(i) * 2);
        if (name.m_u32BytesLeft == 0)
            return fault.fail(PeErrorE::EXPORT_OUT_OF_RANGE, "name " + std::to_string(i) + " at " + pe_hex(name.m_u32Rva));
        // Keeps the unchecked index in find() inside m_rFunctions.
        if (name.m_u16Position >= functionCount)
            return fault.fail(PeErrorE::EXPORT_OUT_OF_RANGE,
                              "name " + std::to_string(i) + " at position " + std::to_string(name.m_u16Position));
    }
    m_u32OrdinalBase = pe_u32(d + E_ORDINAL_BASE);
    m_pMapped = mapped;
    return true;
}

uint32_t PeExportTableC::find(std::string_view name) const
{
    for (const NameC& n : m_rNames) {
        // The stored name must hold the key and then its terminating NUL.
        if (name.size() >= n.m_u32BytesLeft)
            continue;
        // With 4 bytes left a 3-character key is compared, reading bytes 0 to 3, while a
        // 4-character key was skipped above.
        const char* text = reinterpret_cast<const char*>(m_pMapped + n.m_u32Rva);
        if (text[name.size()] == '\0' && std::memcmp(text, name.data(), name.size()) == 0)
            return m_rFunctions[n.m_u16Position];
    }
    return 0;
}

uint32_t PeExportTableC::find_position(uint32_t position) const
{
    return position < m_rFunctions.size() ? m_rFunctions[position] : 0;
}

} // namespace zx
