/*
 * Builds a 64-bit PE image in memory from sections filled piece by piece, and reads and writes
 * little-endian numbers in byte arrays. Sections are added first, put appends data and returns its
 * address in the image (RVA), and the patch methods overwrite data already put, for values known
 * later. build then writes the headers and section bytes in file layout, and mapped_layout spreads
 * the same content out by RVA. An RVA depends on the page counts of the sections before it, so it
 * holds while they fill up, whereas file offsets move as earlier sections grow.
 */
#include "tests/support/pe_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zx::test {

namespace {

// Rounds up by integer division, so the alignment must not be 0: 13 to 4 gives 16 / 4 * 4 = 16,
// and 16 stays 16.
uint32_t align_up(size_t value, uint32_t alignment)
{
    return uint32_t((value + alignment - 1) / alignment * alignment);
}

} // namespace

// Reads from the highest byte down, so the bytes 34 12 give 0x12 and then 0x1234. Reading past the
// end throws, through at(); widths above 8 would lose the upper bytes.
uint64_t get_le(const BytesT& bytes, size_t at, int width)
{
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | bytes.at(at + size_t(i));
    return v;
}

// Bits above the width are dropped. The width must not exceed 8, because a shift by 64 bits or
// more is undefined.
void set_le(BytesT& bytes, size_t at, int width, uint64_t value)
{
    for (int i = 0; i < width; ++i)
        bytes.at(at + size_t(i)) = uint8_t(value >> (8 * i));
}

size_t PeWriterC::add_section(std::string name, uint32_t characteristics, uint32_t zeroTail, uint32_t pages)
{
    m_rSections.push_back({std::move(name), characteristics, zeroTail, pages, {}});
    return m_rSections.size() - 1;
}

// The first section starts one SECTION_ALIGNMENT in, leaving that space to the headers. Sections
// of 2 and 1 pages start at 1 and 3 alignments, and the index after the last gives 4, the end of
// the image; section_index relies on that end value.
uint32_t PeWriterC::section_rva(size_t section) const
{
    uint32_t rva = SECTION_ALIGNMENT;
    for (size_t i = 0; i < section && i < m_rSections.size(); ++i)
        rva += m_rSections[i].m_u32Pages * SECTION_ALIGNMENT;
    return rva;
}

size_t PeWriterC::section_index(uint32_t rva) const
{
    // A section's range covers all its reserved pages, not just the bytes put so far. Addresses in
    // the headers belong to no section and throw.
    for (size_t i = 0; i < m_rSections.size(); ++i)
        if (rva >= section_rva(i) && rva < section_rva(i + 1))
            return i;
    throw std::out_of_range("no test section holds the address");
}

uint32_t PeWriterC::put(size_t section, const BytesT& bytes, uint32_t alignment)
{
    SectionC& s = m_rSections.at(section);
    s.m_rBytes.resize(align_up(s.m_rBytes.size(), alignment));
    // Taken after the padding and before the insert, so it is the address of the first new byte.
    const uint32_t rva = section_rva(section) + uint32_t(s.m_rBytes.size());
    s.m_rBytes.insert(s.m_rBytes.end(), bytes.begin(), bytes.end());
    // The zero tail takes up address space too, so it counts towards the pages although it has no
    // bytes in the file.
    if (s.m_rBytes.size() + s.m_u32ZeroTail > size_t(s.m_u32Pages) * SECTION_ALIGNMENT)
        throw std::length_error("a test section outgrew its pages");
    return rva;
}

uint32_t PeWriterC::put_u32(size_t section, uint32_t value)
{
    BytesT b(4);
    set_le(b, 0, 4, value);
    return put(section, b, 4);
}

uint32_t PeWriterC::put_u64(size_t section, uint64_t value)
{
    BytesT b(8);
    set_le(b, 0, 8, value);
    return put(section, b, 8);
}

uint32_t PeWriterC::put_text(size_t section, std::string_view text)
{
    BytesT b(text.begin(), text.end());
    b.push_back(0);
    // The text ends in a zero byte and starts on an even offset: "ab" takes 3 bytes, so another
    // text put next starts 4 bytes after it.
    return put(section, b, 2);
}

PeWriterC::SectionC& PeWriterC::section_at(uint32_t rva, size_t size)
{
    const size_t index = section_index(rva);
    SectionC& s = m_rSections.at(index);
    const size_t offset = rva - section_rva(index);
    // The limit is what has been put, so a patch can't reach into the zero tail or make the
    // section longer.
    if (offset + size > s.m_rBytes.size())
        throw std::out_of_range("patch outside what was put");
    return s;
}

void PeWriterC::patch_u32(uint32_t rva, uint32_t value)
{
    set_le(section_at(rva, 4).m_rBytes, rva - section_rva(section_index(rva)), 4, value);
}

void PeWriterC::patch_u64(uint32_t rva, uint64_t value)
{
    set_le(section_at(rva, 8).m_rBytes, rva - section_rva(section_index(rva)), 8, value);
}

void PeWriterC::set_directory(PeDirectoryE which, uint32_t rva, uint32_t size)
{
    m_aDirectories[uint32_t(which)][0] = rva;
    m_aDirectories[uint32_t(which)][1] = size;
}

uint32_t PeWriterC::raw_size(const SectionC& s) const
{
    return align_up(s.m_rBytes.size(), FILE_ALIGNMENT);
}

// Sections lie one after another in the file, each rounded up to FILE_ALIGNMENT. Passing the
// section count gives the length of the whole file, as build does.
uint32_t PeWriterC::raw_offset(size_t section) const
{
    uint32_t offset = HEADERS_SIZE;
    for (size_t i = 0; i < section; ++i)
        offset += raw_size(m_rSections[i]);
    return offset;
}

// Headers have the same place in the file as in memory. For section data, ask after the last put,
// since growth of an earlier section can shift the result.
size_t PeWriterC::file_offset(uint32_t rva) const
{
    if (rva < HEADERS_SIZE)
        return rva;
    const size_t index = section_index(rva);
    return raw_offset(index) + (rva - section_rva(index));
}

BytesT PeWriterC::build() const
{
    const size_t sectionCount = m_rSections.size();
    // Zero filling covers the header fields not set below and the padding after each section. The
    // headers and section table have to fit in HEADERS_SIZE, as the first section's bytes start
    // there.
    BytesT out(raw_offset(sectionCount), 0);
    out[0] = 'M';
    out[1] = 'Z';
    // The field at 0x3C tells a loader where the PE signature is.
    set_le(out, 0x3C, 4, NT_HEADERS_AT);
    std::memcpy(&out[NT_HEADERS_AT], "PE\0\0", 4);

    set_le(out, FILE_HEADER_AT + 0, 2, PE_MACHINE_X64);
    set_le(out, FILE_HEADER_AT + 2, 2, sectionCount);
    // Readers find the section table by adding this size to the start of the optional header, so
    // it must agree with SECTION_TABLE_AT.
    set_le(out, FILE_HEADER_AT + 16, 2, OPTIONAL_HEADER_SIZE);
    set_le(out, FILE_HEADER_AT + 18, 2, 0x2022); // executable, large addresses, DLL

    const size_t oh = OPTIONAL_HEADER_AT;
    set_le(out, oh + 0, 2, PE_MAGIC_PE32_PLUS);
    set_le(out, oh + 16, 4, m_u32EntryPoint);
    set_le(out, oh + 20, 4, SECTION_ALIGNMENT);
    set_le(out, oh + 24, 8, m_u64ImageBase);
    set_le(out, oh + 32, 4, SECTION_ALIGNMENT);
    set_le(out, oh + 36, 4, FILE_ALIGNMENT);
    set_le(out, oh + 40, 2, 6); // operating system 6.0
    set_le(out, oh + 48, 2, 6); // subsystem 6.0
    set_le(out, oh + 56, 4, size_of_image());
    set_le(out, oh + 60, 4, HEADERS_SIZE);
    set_le(out, oh + 68, 2, 2);     // GUI subsystem
    set_le(out, oh + 70, 2, 0x160); // high-entropy, dynamic base, NX compatible
    // Stack reserve and commit, then heap reserve and commit: 1 MiB and 4 KiB for each.
    set_le(out, oh + 72, 8, 0x100000);
    set_le(out, oh + 80, 8, 0x1000);
    set_le(out, oh + 88, 8, 0x100000);
    set_le(out, oh + 96, 8, 0x1000);
    // The number of directory entries, which must match the loop below. Each takes 8 bytes, so
    // entry 1 has its address at oh + 120 and its size at oh + 124.
    set_le(out, oh + 108, 4, 16);
    for (size_t i = 0; i < 16; ++i) {
        set_le(out, oh + 112 + i * 8, 4, m_aDirectories[i][0]);
        set_le(out, oh + 116 + i * 8, 4, m_aDirectories[i][1]);
    }

    for (size_t i = 0; i < sectionCount; ++i) {
        const SectionC& s = m_rSections[i];
        const size_t at = SECTION_TABLE_AT + i * SECTION_HEADER_SIZE;
        // The name field has 8 bytes: longer names are cut, shorter ones keep the zeros after
        // them, and one of exactly 8 has no terminator.
        std::memcpy(&out[at], s.m_sName.data(), std::min<size_t>(s.m_sName.size(), 8));
        // The size in memory includes the zero tail and the raw size below doesn't; a loader fills
        // the difference with zeros. With 0x30 bytes and a tail of 0x100 this is 0x130.
        set_le(out, at + 8, 4, s.m_rBytes.size() + s.m_u32ZeroTail);
        set_le(out, at + 12, 4, section_rva(i));
        const uint32_t raw = raw_size(s);
        set_le(out, at + 16, 4, raw);
        // A section without bytes takes no room in the file, so its offset is 0 instead of the
        // place where the next section starts.
        set_le(out, at + 20, 4, raw ? raw_offset(i) : 0);
        set_le(out, at + 36, 4, s.m_u32Characteristics);
        std::copy(s.m_rBytes.begin(), s.m_rBytes.end(), out.begin() + raw_offset(i));
    }
    return out;
}

BytesT PeWriterC::mapped_layout() const
{
    const BytesT file = build();
    BytesT image(size_of_image(), 0);
    std::copy(file.begin(), file.begin() + HEADERS_SIZE, image.begin());
    // Bytes go to their RVA instead of their file offset; the zero tails and the gaps between
    // sections keep the zeros the image was filled with.
    for (size_t i = 0; i < m_rSections.size(); ++i)
        std::copy(m_rSections[i].m_rBytes.begin(), m_rSections[i].m_rBytes.end(), image.begin() + section_rva(i));
    return image;
}

} // namespace zx::test
