// A PE32+ library image as it lies in its file: the headers, the section
// table and the data directories the in-memory mapper needs, every field
// checked against the file before anything is handed out (offsets and sizes
// with arithmetic that cannot wrap, counts bounded). Only x86-64 libraries
// are accepted: machine 0x8664, optional-header magic 0x20B, the DLL flag.
//
// Platform-free: the Windows mapper builds on it, and the tests and the fuzz
// target run it everywhere. The object keeps no pointer into the bytes it
// parsed; one thread at a time.
//
// Every relative address the mapper follows is first found inside a
// section: a section's extent is its virtual size, or its raw size when the
// virtual size is 0. Sections must lie in ascending order without overlap,
// above the headers and inside SizeOfImage, so an address inside a section
// is inside a mapped image of SizeOfImage bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classes/pe_error.h"

namespace zx {

constexpr uint16_t PE_MACHINE_X64 = 0x8664;
constexpr uint16_t PE_MAGIC_PE32_PLUS = 0x20B;
// The Windows loader's own limit.
constexpr uint32_t PE_SECTION_MAX = 96;
// Far above any library the player carries; the caller allocates this much.
constexpr uint32_t PE_IMAGE_SIZE_MAX = 256u << 20;

// Section characteristics the mapper's back end turns into protections.
constexpr uint32_t PE_SECTION_DISCARDABLE = 0x02000000;
constexpr uint32_t PE_SECTION_EXECUTE = 0x20000000;
constexpr uint32_t PE_SECTION_READ = 0x40000000;
constexpr uint32_t PE_SECTION_WRITE = 0x80000000;

// The data directories the mapper reads (their index in the table).
enum class PeDirectoryE : uint32_t {
    EXPORT = 0,
    IMPORT = 1,
    RESOURCE = 2,
    EXCEPTION = 3,
    CERTIFICATE = 4,
    BASE_RELOCATION = 5,
    TLS = 9,
};

// What parse() takes: a library file (the mapper's input), any x86-64 image
// file (a program, whose resources are read and rewritten), or an image the
// platform loader has mapped (sections at their RVAs, raw offsets moot).
enum class PeInputE {
    LIBRARY_FILE,
    IMAGE_FILE,
    LOADED_IMAGE,
};

struct PeSectionC {
    std::string m_sName; // up to 8 characters
    uint32_t m_u32Rva = 0;
    uint32_t m_u32VirtualSize = 0;
    uint32_t m_u32RawOffset = 0;
    uint32_t m_u32RawSize = 0;
    uint32_t m_u32Characteristics = 0;

    // Bytes the section covers in the mapped image.
    uint32_t extent() const { return m_u32VirtualSize ? m_u32VirtualSize : m_u32RawSize; }
    // Bytes copied from the file: none without a raw offset, never past the
    // extent (the file pads raw data to its alignment).
    uint32_t copied_size() const;
};

// A directory with size 0 is absent, whatever its address says.
struct PeDirectoryC {
    uint32_t m_u32Rva = 0;
    uint32_t m_u32Size = 0;
    bool present() const { return m_u32Size != 0; }
};

class PeImageC {
public:
    // Reads and checks the headers of the image in [data, data + size). On
    // failure the object holds no sections and error()/reason() say why.
    bool parse(const uint8_t* data, size_t size, PeInputE input = PeInputE::LIBRARY_FILE);

    bool ok() const { return m_bParsed; }
    PeErrorE error() const { return m_rFault.m_eError; }
    const std::string& reason() const { return m_rFault.m_sReason; }

    // The size of the file that was parsed; the mapper copies from it.
    size_t file_size() const { return m_uiFileSize; }
    uint64_t image_base() const { return m_u64ImageBase; }
    uint32_t size_of_image() const { return m_u32SizeOfImage; }
    uint32_t size_of_headers() const { return m_u32SizeOfHeaders; }
    // RVA of the library's initialisation routine; 0 when it has none.
    uint32_t entry_point() const { return m_u32EntryPoint; }
    // The file header's characteristics (bit 0: relocations stripped).
    uint16_t characteristics() const { return m_u16Characteristics; }
    const std::vector<PeSectionC>& sections() const { return m_rSections; }
    const PeDirectoryC& directory(PeDirectoryE which) const;
    // Entries the data directory table holds (at most 16).
    uint32_t directory_count() const { return m_u32DirectoryCount; }
    uint32_t section_alignment() const { return m_u32SectionAlignment; }
    uint32_t file_alignment() const { return m_u32FileAlignment; }
    // File offsets of the optional header and of the section table.
    size_t optional_header_at() const { return m_uiOptionalAt; }
    size_t section_table_at() const { return m_uiSectionTableAt; }

    // The section that holds all of [rva, rva + size), or null. size 0 asks
    // for the byte at rva.
    const PeSectionC* section_holding(uint64_t rva, uint64_t size) const;
    // Bytes from rva to the end of its section; 0 when rva is in none.
    uint32_t bytes_left_in_section(uint64_t rva) const;
    // The NUL-terminated text at rva of the image mapped at `mapped`: at
    // most `limit` bytes before the NUL, all inside one section. False when
    // it is not.
    bool mapped_text(const uint8_t* mapped, uint64_t rva, uint32_t limit, std::string_view& out) const;

private:
    bool fail(PeErrorE error, const std::string& detail = {});
    bool parse_sections(const uint8_t* data, size_t tableAt, uint16_t count, PeInputE input);
    bool check_directories();

    bool m_bParsed = false;
    PeFaultC m_rFault;
    size_t m_uiFileSize = 0;
    uint64_t m_u64ImageBase = 0;
    uint32_t m_u32SizeOfImage = 0;
    uint32_t m_u32SizeOfHeaders = 0;
    uint32_t m_u32EntryPoint = 0;
    uint16_t m_u16Characteristics = 0;
    uint32_t m_u32DirectoryCount = 0;
    uint32_t m_u32SectionAlignment = 0;
    uint32_t m_u32FileAlignment = 0;
    size_t m_uiOptionalAt = 0;
    size_t m_uiSectionTableAt = 0;
    std::vector<PeSectionC> m_rSections;
    PeDirectoryC m_arDirectories[16];
};

} // namespace zx
