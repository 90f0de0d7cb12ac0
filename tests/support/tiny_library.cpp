/*
 * Builds a small 64-bit Windows DLL in memory, byte by byte, through a PE writer. Sections are
 * added first; each put then appends bytes to a section and returns their RVA, which later tables
 * store and the result keeps for its user. Tables that refer to data placed after them are written
 * as zeros and patched once the addresses are known. Each finished table is registered as a data
 * directory, and the file is built at the end.
 */
#include "tests/support/tiny_library.h"

namespace zx::test {

namespace {

constexpr uint32_t CODE = 0x60000020;          // code, execute, read
constexpr uint32_t READ_ONLY = 0x40000040;     // initialised data, read
constexpr uint32_t READ_WRITE = 0xC0000040;    // initialised data, read, write
constexpr uint32_t ZEROS = 0xC0000080;         // uninitialised data, read, write
constexpr uint32_t DISCARDABLE = 0x42000040;   // initialised data, discardable, read
// The top bit of a 64-bit lookup entry marks an import by ordinal, so IMPORT_BY_ORDINAL | 7 asks
// for ordinal 7. With the bit clear, the entry is the RVA of a hint and name.
constexpr uint64_t IMPORT_BY_ORDINAL = 1ull << 63;

// Low byte first, as PE files store numbers: 0x1F0 becomes F0 01.
BytesT u16_list(std::initializer_list<uint16_t> values)
{
    BytesT out;
    for (uint16_t v : values) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    return out;
}

// Packs the type into the top 4 bits and the offset within the 4096-byte page into the low 12:
// type 10 at RVA 0x3008 gives 0xA008. The page itself is lost here and must come from the block
// header.
uint16_t reloc(uint16_t type, uint32_t rva)
{
    return uint16_t((type << 12) | (rva & 0xFFF));
}

} // namespace

TinyLibraryC make_tiny_library()
{
    TinyLibraryC t;
    PeWriterC& w = t.m_rWriter;
    // Most tables hold RVAs, but the words to be relocated hold full addresses, so this base is
    // added to those.
    const uint64_t base = w.image_base();
    const size_t text = w.add_section(".text", CODE);
    const size_t rdata = w.add_section(".rdata", READ_ONLY);
    const size_t data = w.add_section(".data", READ_WRITE);
    const size_t pdata = w.add_section(".pdata", READ_ONLY);
    const size_t bss = w.add_section(".bss", ZEROS, 0x80);
    const size_t relocs = w.add_section(".reloc", DISCARDABLE);
    t.m_u32Bss = w.section_rva(bss);

    t.m_u32Version = w.put(text, {0xB8, 0x07, 0x00, 0x00, 0x00, 0xC3}, 16); // mov eax, 7; ret
    t.m_u32ClassDesc = w.put(text, {0x31, 0xC0, 0xC3}, 16);                  // xor eax, eax; ret
    t.m_u32ClassCount = w.put(text, {0xB8, 0x02, 0x00, 0x00, 0x00, 0xC3}, 16);
    t.m_u32TlsCallback = w.put(text, {0xC3}, 16);
    t.m_u32Entry = w.put(text, {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3}, 16);
    w.set_entry_point(t.m_u32Entry);

    // Exports: the directory, its tables and texts, with a forwarder whose
    // text lies inside the directory's range as linkers place it.
    t.m_u32ExportDirectory = w.put(rdata, BytesT(40), 4);
    t.m_u32ExportFunctions = w.put(rdata, BytesT(4 * 4), 4);
    t.m_u32ExportNames = w.put(rdata, BytesT(4 * 4), 4);
    // Runs parallel to the name table and holds indexes into the function table: the first name,
    // zx_class_count, has index 2, which is m_u32ClassCount in `functions`.
    t.m_u32ExportOrdinals = w.put(rdata, u16_list({2, 1, 3, 0}), 2);
    const uint32_t libraryName = w.put_text(rdata, "tiny.dll");
    const uint32_t forwarder = w.put_text(rdata, "other.zx_thing");
    // Kept in ascending order, because name lookup in an export table is a binary search.
    const char* names[] = {"zx_class_count", "zx_class_desc", "zx_forward", "zx_version"};
    for (uint32_t i = 0; i < 4; ++i)
        w.patch_u32(t.m_u32ExportNames + 4 * i, w.put_text(rdata, names[i]));
    // Putting no bytes returns the current end of the section. The directory size taken from it
    // covers the forwarder text, and an export whose RVA lies within the directory is read as a
    // forwarder, not as code.
    const uint32_t exportEnd = w.put(rdata, {}, 1);
    const uint32_t functions[] = {t.m_u32Version, t.m_u32ClassDesc, t.m_u32ClassCount, forwarder};
    for (uint32_t i = 0; i < 4; ++i)
        w.patch_u32(t.m_u32ExportFunctions + 4 * i, functions[i]);
    const uint32_t ed = t.m_u32ExportDirectory;
    w.patch_u32(ed + 12, libraryName);
    // Export ordinals are this base plus the function index, so zx_version is 5 and zx_class_count
    // is 7.
    w.patch_u32(ed + 16, 5); // ordinal base
    w.patch_u32(ed + 20, 4);
    w.patch_u32(ed + 24, 4);
    w.patch_u32(ed + 28, t.m_u32ExportFunctions);
    w.patch_u32(ed + 32, t.m_u32ExportNames);
    w.patch_u32(ed + 36, t.m_u32ExportOrdinals);
    w.set_directory(PeDirectoryE::EXPORT, ed, exportEnd - ed);

    // Imports: three descriptors (the last one empty), then what they name.
    t.m_u32ImportDirectory = w.put(rdata, BytesT(3 * 20), 4);
    // The name must follow its two-byte hint directly, as the lookup entry points at the hint and
    // the text is expected right after it.
    t.m_u32GetTickCountName = w.put(rdata, u16_list({0x1F0}), 2);
    w.put_text(rdata, "GetTickCount");
    const uint32_t mallocName = w.put(rdata, u16_list({0x3A0}), 2);
    w.put_text(rdata, "malloc");
    const uint32_t kernelName = w.put_text(rdata, "KERNEL32.dll");
    const uint32_t msvcrtName = w.put_text(rdata, "msvcrt.dll");
    t.m_u32KernelLookup = w.put_u64(rdata, t.m_u32GetTickCountName);
    w.put_u64(rdata, IMPORT_BY_ORDINAL | 7);
    w.put_u64(rdata, 0);
    // The address tables hold the lookup entries until they are bound.
    t.m_u32KernelSlots = w.put_u64(data, t.m_u32GetTickCountName);
    w.put_u64(data, IMPORT_BY_ORDINAL | 7);
    w.put_u64(data, 0);
    t.m_u32MsvcrtSlots = w.put_u64(data, mallocName);
    w.put_u64(data, 0);
    const uint32_t id = t.m_u32ImportDirectory;
    w.patch_u32(id + 0, t.m_u32KernelLookup);
    w.patch_u32(id + 12, kernelName);
    w.patch_u32(id + 16, t.m_u32KernelSlots);
    // Descriptors are 20 bytes apart. The lookup field of this second one stays 0, so its names
    // are found through the address table alone; the third stays all zero and ends the list.
    w.patch_u32(id + 20 + 12, msvcrtName);
    w.patch_u32(id + 20 + 16, t.m_u32MsvcrtSlots);
    w.set_directory(PeDirectoryE::IMPORT, id, 3 * 20);

    // Absolute addresses for the relocations to move.
    t.m_u32Word64 = w.put_u64(data, base + t.m_u32ClassDesc);
    // Keeps only the low 32 bits of the address, and gets the 32-bit relocation type below.
    t.m_u32Word32 = w.put_u32(data, uint32_t(base + t.m_u32ClassCount));

    // TLS: template, index slot, callback array, directory.
    t.m_u32TlsTemplate = w.put(data, {'T', 'L', 'S', 'D', 'A', 'T', 'A', 0}, 8);
    t.m_u32TlsIndex = w.put_u32(data, 0);
    t.m_u32TlsCallbacks = w.put_u64(data, base + t.m_u32TlsCallback);
    // A zero entry ends the callback array.
    w.put_u64(data, 0);
    t.m_u32TlsDirectory = w.put(rdata, BytesT(40), 8);
    // The directory's first four fields are full addresses, not RVAs, so each of them needs a
    // relocation below.
    w.patch_u64(t.m_u32TlsDirectory + 0, base + t.m_u32TlsTemplate);
    // The end address is exclusive: the template is 8 bytes long, and the zero fill adds 8 more
    // for each thread.
    w.patch_u64(t.m_u32TlsDirectory + 8, base + t.m_u32TlsTemplate + 8);
    w.patch_u64(t.m_u32TlsDirectory + 16, base + t.m_u32TlsIndex);
    w.patch_u64(t.m_u32TlsDirectory + 24, base + t.m_u32TlsCallbacks);
    w.patch_u32(t.m_u32TlsDirectory + 32, 8); // zero fill
    w.set_directory(PeDirectoryE::TLS, t.m_u32TlsDirectory, 40);

    // Unwind data (version 1, no prologue codes) and the function table.
    t.m_u32UnwindInfo = w.put(rdata, {0x01, 0x00, 0x00, 0x00}, 4);
    // Each entry is 12 bytes: start, exclusive end and unwind data, in ascending order of start.
    // The ends follow from the code above, 6 bytes for the first function and 3 for the second.
    t.m_u32ExceptionTable = w.put_u32(pdata, t.m_u32Version);
    w.put_u32(pdata, t.m_u32Version + 6);
    w.put_u32(pdata, t.m_u32UnwindInfo);
    w.put_u32(pdata, t.m_u32ClassDesc);
    w.put_u32(pdata, t.m_u32ClassDesc + 3);
    w.put_u32(pdata, t.m_u32UnwindInfo);
    w.set_directory(PeDirectoryE::EXCEPTION, t.m_u32ExceptionTable, 2 * 12);

    // Relocations: a block per page, padded to 4 bytes with an ABSOLUTE entry.
    const uint32_t dataPage = w.section_rva(data);
    const uint32_t rdataPage = w.section_rva(rdata);
    t.m_u32Relocations = w.put_u32(relocs, dataPage);
    // The block size counts the 8-byte header and four 2-byte entries, 16 in all. As entries carry
    // only 12 bits of offset, the relocated words must lie in the first page of their section.
    w.put_u32(relocs, 8 + 4 * 2);
    w.put(relocs,
          u16_list({reloc(10, t.m_u32Word64), reloc(3, t.m_u32Word32), reloc(10, t.m_u32TlsCallbacks), reloc(0, 0)}),
          2);
    w.put_u32(relocs, rdataPage);
    w.put_u32(relocs, 8 + 4 * 2);
    const uint32_t td = t.m_u32TlsDirectory;
    w.put(relocs, u16_list({reloc(10, td), reloc(10, td + 8), reloc(10, td + 16), reloc(10, td + 24)}), 2);
    // Two blocks of 16 bytes make 32.
    t.m_u32RelocationsSize = w.put(relocs, {}, 1) - t.m_u32Relocations;
    w.set_directory(PeDirectoryE::BASE_RELOCATION, t.m_u32Relocations, t.m_u32RelocationsSize);

    t.m_rFile = w.build();
    return t;
}

} // namespace zx::test
