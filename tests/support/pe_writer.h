// Writes small PE32+ libraries for the mapper's tests and the fuzz target's
// seed. Each section gets a fixed number of 4 KiB pages of the image (one
// unless asked), so the RVA of everything put into it is known at once; the
// file packs the sections at 512-byte alignment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classes/pe_image.h"

namespace zx::test {

using BytesT = std::vector<uint8_t>;

class PeWriterC {
public:
    static constexpr uint32_t SECTION_ALIGNMENT = 0x1000;
    static constexpr uint32_t FILE_ALIGNMENT = 0x200;
    static constexpr uint32_t HEADERS_SIZE = 0x400;
    // Where the headers' parts lie in what build() writes.
    static constexpr size_t NT_HEADERS_AT = 0x80;
    static constexpr size_t FILE_HEADER_AT = NT_HEADERS_AT + 4;
    static constexpr size_t OPTIONAL_HEADER_AT = FILE_HEADER_AT + 20;
    static constexpr size_t OPTIONAL_HEADER_SIZE = 240;
    static constexpr size_t SECTION_TABLE_AT = OPTIONAL_HEADER_AT + OPTIONAL_HEADER_SIZE;
    static constexpr size_t SECTION_HEADER_SIZE = 40;

    explicit PeWriterC(uint64_t imageBase) : m_u64ImageBase(imageBase) {}

    // Adds a section of `pages` pages after the previous ones and returns
    // its index; `zeroTail` bytes of zeros follow its contents in the image
    // only.
    size_t add_section(std::string name, uint32_t characteristics, uint32_t zeroTail = 0, uint32_t pages = 1);
    uint32_t section_rva(size_t section) const;

    // Appends bytes to a section at the given alignment; returns their RVA.
    uint32_t put(size_t section, const BytesT& bytes, uint32_t alignment = 8);
    uint32_t put_u32(size_t section, uint32_t value);
    uint32_t put_u64(size_t section, uint64_t value);
    // A text and its NUL.
    uint32_t put_text(size_t section, std::string_view text);
    // Overwrites bytes already put.
    void patch_u32(uint32_t rva, uint32_t value);
    void patch_u64(uint32_t rva, uint64_t value);

    void set_directory(PeDirectoryE which, uint32_t rva, uint32_t size);
    void set_entry_point(uint32_t rva) { m_u32EntryPoint = rva; }

    uint64_t image_base() const { return m_u64ImageBase; }
    uint32_t size_of_image() const { return section_rva(m_rSections.size()); }

    // The library file.
    BytesT build() const;
    // The image as a mapper must lay it out at the preferred base, before
    // relocations and imports: headers, then each section's contents.
    BytesT mapped_layout() const;
    // Where the byte at `rva` lies in build()'s file.
    size_t file_offset(uint32_t rva) const;

private:
    struct SectionC {
        std::string m_sName;
        uint32_t m_u32Characteristics = 0;
        uint32_t m_u32ZeroTail = 0;
        uint32_t m_u32Pages = 1;
        BytesT m_rBytes;
    };
    size_t section_index(uint32_t rva) const;
    SectionC& section_at(uint32_t rva, size_t size);
    uint32_t raw_size(const SectionC& s) const;
    uint32_t raw_offset(size_t section) const;

    uint64_t m_u64ImageBase;
    uint32_t m_u32EntryPoint = 0;
    std::vector<SectionC> m_rSections;
    uint32_t m_aDirectories[16][2] = {};
};

// Little-endian field access on built files, for tests that damage them.
uint64_t get_le(const BytesT& bytes, size_t at, int width);
void set_le(BytesT& bytes, size_t at, int width, uint64_t value);

} // namespace zx::test
