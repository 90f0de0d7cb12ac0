// PE32+ header parsing. Fields are read only after the bytes holding them
// are known to be in the file; sums of offsets and sizes are taken in 64
// bits, where two 32-bit fields cannot wrap.
#include "classes/pe_image.h"

#include <algorithm>
#include <cstring>

#include "classes/pe_bytes.h"

namespace zx {

namespace {

constexpr size_t DOS_HEADER_SIZE = 64;
constexpr size_t DOS_NT_OFFSET = 0x3C;
constexpr size_t SIGNATURE_SIZE = 4;
constexpr size_t FILE_HEADER_SIZE = 20;
// The optional header's fixed part, before the data directories.
constexpr size_t OPTIONAL_FIXED_SIZE = 112;
constexpr size_t DIRECTORY_ENTRY_SIZE = 8;
constexpr uint32_t DIRECTORY_MAX = 16;
constexpr size_t SECTION_HEADER_SIZE = 40;

// File header fields.
constexpr size_t FH_MACHINE = 0;
constexpr size_t FH_SECTION_COUNT = 2;
constexpr size_t FH_OPTIONAL_SIZE = 16;
constexpr size_t FH_CHARACTERISTICS = 18;
constexpr uint16_t FILE_EXECUTABLE = 0x0002;
constexpr uint16_t FILE_DLL = 0x2000;

// Optional header fields (PE32+).
constexpr size_t OH_MAGIC = 0;
constexpr size_t OH_ENTRY_POINT = 16;
constexpr size_t OH_IMAGE_BASE = 24;
constexpr size_t OH_SECTION_ALIGNMENT = 32;
constexpr size_t OH_FILE_ALIGNMENT = 36;
constexpr size_t OH_SIZE_OF_IMAGE = 56;
constexpr size_t OH_SIZE_OF_HEADERS = 60;
constexpr size_t OH_DIRECTORY_COUNT = 108;

// Section header fields.
constexpr size_t SH_VIRTUAL_SIZE = 8;
constexpr size_t SH_RVA = 12;
constexpr size_t SH_RAW_SIZE = 16;
constexpr size_t SH_RAW_OFFSET = 20;
constexpr size_t SH_CHARACTERISTICS = 36;

// [offset, offset + length) lies in a file of `size` bytes.
bool in_file(uint64_t offset, uint64_t length, size_t size)
{
    // Testing the offset first keeps the subtraction from wrapping. With size 100, offset 90
    // passes with length 10 and fails with 11; offset 100 passes only with length 0.
    return offset <= size && length <= size - offset;
}

const char* directory_name(uint32_t index)
{
    switch (static_cast<PeDirectoryE>(index)) {
    case PeDirectoryE::EXPORT: return "export";
    case PeDirectoryE::IMPORT: return "import";
    case PeDirectoryE::RESOURCE: return "resource";
    case PeDirectoryE::EXCEPTION: return "exception";
    case PeDirectoryE::CERTIFICATE: return "certificate";
    case PeDirectoryE::BASE_RELOCATION: return "base relocation";
    case PeDirectoryE::TLS: return "TLS";
    }
    return "other";
}

} // namespace

uint32_t PeSectionC::copied_size() const
{
    // A raw size of 0x200 with a virtual size of 0x123 copies 0x123 bytes; with a virtual size of
    // 0x1000 it copies 0x200.
    return m_u32RawOffset == 0 ? 0 : std::min(m_u32RawSize, extent());
}

bool PeImageC::fail(PeErrorE error, const std::string& detail)
{
    // Dropping the sections makes section_holding() find nothing after a refusal, but header
    // fields already read keep their values, so ok() has to be checked before they are used.
    m_bParsed = false;
    m_rSections.clear();
    return m_rFault.fail(error, detail);
}

bool PeImageC::parse(const uint8_t* data, size_t size, PeInputE input)
{
    *this = PeImageC();
    // Set after the reset, which also clears an earlier fault that would otherwise keep its old
    // reason. parse_sections() checks raw data against this size.
    m_uiFileSize = size;
    if (!data || size < DOS_HEADER_SIZE)
        return fail(PeErrorE::HEADERS_CUT, "no room for the DOS header");
    if (data[0] != 'M' || data[1] != 'Z')
        return fail(PeErrorE::NOT_AN_IMAGE);

    const uint64_t ntAt = pe_u32(data + DOS_NT_OFFSET);
    // Covers the signature and the file header in one go, so the reads up to the optional header
    // need no further check.
    if (!in_file(ntAt, SIGNATURE_SIZE + FILE_HEADER_SIZE, size))
        return fail(PeErrorE::HEADERS_CUT, "file header at " + pe_hex(ntAt));
    const uint8_t* nt = data + ntAt;
    if (nt[0] != 'P' || nt[1] != 'E' || nt[2] != 0 || nt[3] != 0)
        return fail(PeErrorE::NO_PE_SIGNATURE);

    const uint8_t* fileHeader = nt + SIGNATURE_SIZE;
    const uint16_t machine = pe_u16(fileHeader + FH_MACHINE);
    if (machine != PE_MACHINE_X64)
        return fail(PeErrorE::WRONG_MACHINE, "machine " + pe_hex(machine));
    const uint16_t sectionCount = pe_u16(fileHeader + FH_SECTION_COUNT);
    if (sectionCount == 0 || sectionCount > PE_SECTION_MAX)
        return fail(PeErrorE::SECTION_COUNT_BAD, std::to_string(sectionCount) + " sections");
    const uint16_t optionalSize = pe_u16(fileHeader + FH_OPTIONAL_SIZE);
    m_u16Characteristics = pe_u16(fileHeader + FH_CHARACTERISTICS);

    const uint64_t optionalAt = ntAt + SIGNATURE_SIZE + FILE_HEADER_SIZE;
    // Only the magic is needed at this point; the rest of the layout is read once the magic has
    // confirmed it.
    if (!in_file(optionalAt, 2, size))
        return fail(PeErrorE::HEADERS_CUT, "no optional header");
    const uint8_t* optional = data + optionalAt;
    if (pe_u16(optional + OH_MAGIC) != PE_MAGIC_PE32_PLUS)
        return fail(PeErrorE::NOT_PE32_PLUS, "magic " + pe_hex(pe_u16(optional + OH_MAGIC)));
    if (optionalSize < OPTIONAL_FIXED_SIZE)
        return fail(PeErrorE::HEADER_SIZES_BAD, "optional header of " + std::to_string(optionalSize) + " bytes");
    if (!in_file(optionalAt, optionalSize, size))
        return fail(PeErrorE::HEADERS_CUT, "optional header past the end");
    const uint16_t wanted = input == PeInputE::LIBRARY_FILE ? (FILE_EXECUTABLE | FILE_DLL) : FILE_EXECUTABLE;
    // Every wanted bit must be set. For a library file the mask is 0x2002, so 0x2022 passes and
    // 0x0022 is refused, while the other two input kinds accept both.
    if ((m_u16Characteristics & wanted) != wanted)
        return fail(PeErrorE::NOT_A_LIBRARY, "characteristics " + pe_hex(m_u16Characteristics));

    const uint32_t directoryCount = pe_u32(optional + OH_DIRECTORY_COUNT);
    // The limit matches the length of m_arDirectories, so the loop that fills it stays within the
    // array.
    if (directoryCount > DIRECTORY_MAX)
        return fail(PeErrorE::COUNT_TOO_LARGE, std::to_string(directoryCount) + " data directories");
    // All 16 entries need 112 + 16 * 8 = 240 bytes of optional header.
    if (OPTIONAL_FIXED_SIZE + uint64_t(directoryCount) * DIRECTORY_ENTRY_SIZE > optionalSize)
        return fail(PeErrorE::HEADER_SIZES_BAD, "data directories past the optional header");

    m_u32EntryPoint = pe_u32(optional + OH_ENTRY_POINT);
    m_u64ImageBase = pe_u64(optional + OH_IMAGE_BASE);
    m_u32SizeOfImage = pe_u32(optional + OH_SIZE_OF_IMAGE);
    m_u32SizeOfHeaders = pe_u32(optional + OH_SIZE_OF_HEADERS);
    m_u32SectionAlignment = pe_u32(optional + OH_SECTION_ALIGNMENT);
    m_u32FileAlignment = pe_u32(optional + OH_FILE_ALIGNMENT);
    m_u32DirectoryCount = directoryCount;
    m_uiOptionalAt = static_cast<size_t>(optionalAt);
    // Entries beyond the count keep their zero size and therefore read as absent.
    for (uint32_t i = 0; i < directoryCount; ++i) {
        const uint8_t* entry = optional + OPTIONAL_FIXED_SIZE + i * DIRECTORY_ENTRY_SIZE;
        m_arDirectories[i].m_u32Rva = pe_u32(entry);
        m_arDirectories[i].m_u32Size = pe_u32(entry + 4);
    }

    // The table follows the declared optional header size, which may be larger than the part read
    // above.
    const uint64_t tableAt = optionalAt + optionalSize;
    const uint64_t tableEnd = tableAt + uint64_t(sectionCount) * SECTION_HEADER_SIZE;
    m_uiSectionTableAt = static_cast<size_t>(tableAt);
    if (!in_file(tableAt, tableEnd - tableAt, size))
        return fail(PeErrorE::HEADERS_CUT, "section table past the end");
    if (m_u32SizeOfImage > PE_IMAGE_SIZE_MAX)
        return fail(PeErrorE::IMAGE_TOO_LARGE, pe_hex(m_u32SizeOfImage) + " bytes");
    if (m_u32SizeOfHeaders > size)
        return fail(PeErrorE::HEADERS_CUT, "size of headers " + pe_hex(m_u32SizeOfHeaders) + " past the end");
    // The headers must reach past the section table, and sections start above the headers, so no
    // section can cover the table in the mapped image.
    if (m_u32SizeOfHeaders < tableEnd || m_u32SizeOfHeaders > m_u32SizeOfImage)
        return fail(PeErrorE::HEADER_SIZES_BAD, "size of headers " + pe_hex(m_u32SizeOfHeaders) +
                                                    ", size of image " + pe_hex(m_u32SizeOfImage));
    if (m_u64ImageBase > UINT64_MAX - m_u32SizeOfImage)
        return fail(PeErrorE::HEADER_SIZES_BAD, "image base " + pe_hex(m_u64ImageBase) + " wraps");

    // Sections come before the entry point and the directories because both checks search
    // m_rSections.
    if (!parse_sections(data, static_cast<size_t>(tableAt), sectionCount, input))
        return false;
    if (m_u32EntryPoint != 0 && !section_holding(m_u32EntryPoint, 0))
        return fail(PeErrorE::ENTRY_OUTSIDE, pe_hex(m_u32EntryPoint));
    if (!check_directories())
        return false;
    // Set last, so ok() is true only after the checks above have passed.
    m_bParsed = true;
    return true;
}

bool PeImageC::parse_sections(const uint8_t* data, size_t tableAt, uint16_t count, PeInputE input)
{
    m_rSections.reserve(count);
    // Starting from the headers' end makes the first section obey the same rule as the others.
    // After a section at 0x1000 with extent 0x1800, which ends at 0x2800, one at 0x2000 is refused
    // and one at 0x3000 accepted.
    uint64_t previousEnd = m_u32SizeOfHeaders;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* header = data + tableAt + size_t(i) * SECTION_HEADER_SIZE;
        PeSectionC section;
        const char* name = reinterpret_cast<const char*>(header);
        // A name of 8 characters fills the field with no NUL after it, so the search is bounded by
        // the field.
        section.m_sName.assign(name, std::find(name, name + 8, '\0'));
        section.m_u32VirtualSize = pe_u32(header + SH_VIRTUAL_SIZE);
        section.m_u32Rva = pe_u32(header + SH_RVA);
        section.m_u32RawSize = pe_u32(header + SH_RAW_SIZE);
        section.m_u32RawOffset = pe_u32(header + SH_RAW_OFFSET);
        section.m_u32Characteristics = pe_u32(header + SH_CHARACTERISTICS);

        const std::string where = "section " + std::to_string(i) + " (" + section.m_sName + ")";
        // A raw offset of 0 means no bytes come from the file, so the raw size is not checked
        // then, though extent() may still use it.
        if (input != PeInputE::LOADED_IMAGE && section.m_u32RawOffset != 0 && !in_file(section.m_u32RawOffset, section.m_u32RawSize, m_uiFileSize))
            return fail(PeErrorE::SECTION_OUTSIDE_FILE, where + " at " + pe_hex(section.m_u32RawOffset) +
                                                            " size " + pe_hex(section.m_u32RawSize));
        const uint64_t end = uint64_t(section.m_u32Rva) + section.extent();
        if (end > m_u32SizeOfImage)
            return fail(PeErrorE::SECTION_OUTSIDE_IMAGE, where + " ends at " + pe_hex(end));
        if (section.m_u32Rva < previousEnd)
            return fail(PeErrorE::SECTIONS_OVERLAP, where + " at " + pe_hex(section.m_u32Rva));
        previousEnd = end;
        // Appending in table order keeps m_rSections sorted by address, which the binary search in
        // section_holding() depends on.
        m_rSections.push_back(std::move(section));
    }
    return true;
}

bool PeImageC::check_directories()
{
    // RESOURCE and CERTIFICATE are not checked here, so their ranges must be checked where they
    // are used; a certificate entry holds a file offset rather than an RVA.
    for (const PeDirectoryE which : {PeDirectoryE::EXPORT, PeDirectoryE::IMPORT, PeDirectoryE::EXCEPTION,
                                     PeDirectoryE::BASE_RELOCATION, PeDirectoryE::TLS}) {
        const PeDirectoryC& d = directory(which);
        if (d.present() && !section_holding(d.m_u32Rva, d.m_u32Size))
            return fail(PeErrorE::DIRECTORY_OUTSIDE, std::string(directory_name(uint32_t(which))) + " at " +
                                                         pe_hex(d.m_u32Rva) + " size " + pe_hex(d.m_u32Size));
    }
    return true;
}

const PeDirectoryC& PeImageC::directory(PeDirectoryE which) const
{
    return m_arDirectories[static_cast<uint32_t>(which)];
}

const PeSectionC* PeImageC::section_holding(uint64_t rva, uint64_t size) const
{
    // Sections are in ascending order: the candidate is the last one that
    // starts at or below rva.
    auto after = std::upper_bound(m_rSections.begin(), m_rSections.end(), rva,
                                  [](uint64_t r, const PeSectionC& s) { return r < s.m_u32Rva; });
    if (after == m_rSections.begin())
        return nullptr;
    // With sections at 0x1000 and 0x3000, rva 0x2000 picks the first, and an extent of 0x800 then
    // puts it past the end at 0x1800. Where an empty section shares its address with the next one,
    // the later of the two is picked.
    const PeSectionC& s = *(after - 1);
    const uint64_t end = uint64_t(s.m_u32Rva) + s.extent();
    const uint64_t need = size == 0 ? 1 : size;
    // Once rva is known to be below end, the subtraction cannot wrap, and comparing against what
    // is left avoids adding an rva and a size that might overflow.
    if (rva >= end || need > end - rva)
        return nullptr;
    return &s;
}

uint32_t PeImageC::bytes_left_in_section(uint64_t rva) const
{
    const PeSectionC* s = section_holding(rva, 0);
    // The result fits in 32 bits because parsing kept section ends within SizeOfImage.
    return s ? static_cast<uint32_t>(uint64_t(s->m_u32Rva) + s->extent() - rva) : 0;
}

bool PeImageC::mapped_text(const uint8_t* mapped, uint64_t rva, uint32_t limit, std::string_view& out) const
{
    const uint32_t left = bytes_left_in_section(rva);
    if (left == 0)
        return false;
    // One byte beyond the limit leaves room for the NUL: limit 3 accepts abc and refuses abcd. The
    // cap at the section's end keeps the search from running into whatever follows.
    const size_t span = std::min<size_t>(left, size_t(limit) + 1);
    const char* text = reinterpret_cast<const char*>(mapped + rva);
    const void* nul = std::memchr(text, '\0', span);
    if (!nul)
        return false;
    // The view points into the mapped bytes, without the NUL, and is valid only as long as they
    // are. On failure out is left as it was.
    out = std::string_view(text, static_cast<size_t>(static_cast<const char*>(nul) - text));
    return true;
}

} // namespace zx
