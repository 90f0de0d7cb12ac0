// Resource section writer. The section holds, in this order: the tables
// (root, then every type's table, then every name's table), the data
// entries, the names, and the data, each datum at an 8-byte boundary.
// Offsets inside the tree count from the section's start; data entries hold
// RVAs, which is why the section is built for the place it will take.
#include "resources/pe_resource_writer.h"

#include <algorithm>

#include "classes/pe_bytes.h"

namespace zx {

namespace {

constexpr size_t TABLE_HEADER_SIZE = 16;
constexpr size_t TABLE_ENTRY_SIZE = 8;
constexpr size_t DATA_ENTRY_SIZE = 16;
constexpr size_t SECTION_HEADER_SIZE = 40;
constexpr uint32_t HIGH_BIT = 0x80000000u;
constexpr uint32_t DATA_ALIGNMENT = 8;
constexpr uint32_t FILE_ALIGNMENT_MAX = 0x10000;
// Initialised data, readable.
constexpr uint32_t RESOURCE_SECTION_FLAGS = 0x40000040;

// Optional header fields (PE32+).
constexpr size_t OH_SIZE_OF_INITIALIZED_DATA = 8;
constexpr size_t OH_SIZE_OF_IMAGE = 56;
constexpr size_t OH_CHECKSUM = 64;
constexpr size_t OH_DIRECTORIES = 112;
// File header field, counted from the optional header back.
constexpr size_t FH_SECTION_COUNT_BEFORE_OPTIONAL = 20 - 2;

uint64_t align_up(uint64_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

bool power_of_two(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

void put16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    pe_put_u32(out.data() + at, v);
}

// A named id as resource compilers store it.
PeResourceIdC stored(PeResourceIdC id)
{
    for (char16_t& c : id.m_sName)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return id;
}

} // namespace

uint32_t pe_checksum(const uint8_t* data, size_t size, size_t checksumAt)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < size; i += 2) {
        if (i == checksumAt || i == checksumAt + 2)
            continue;
        const uint32_t word = data[i] | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0);
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum + size);
}

bool PeResourceWriterC::add(std::string_view type, std::string_view name, const void* data, size_t size)
{
    const std::optional<PeResourceIdC> t = pe_resource_id(type, true);
    const std::optional<PeResourceIdC> n = pe_resource_id(name, false);
    if (!t || !n) {
        m_sError = "resource " + std::string(type) + "/" + std::string(name) +
                   ": type or name is empty, too long or not UTF-8";
        return false;
    }
    if (!data && size != 0) {
        m_sError = "resource data missing";
        return false;
    }
    if (size > UINT32_MAX) {
        m_sError = "resource " + std::string(type) + "/" + std::string(name) + " is larger than 4 GiB";
        return false;
    }
    for (const PendingC& e : m_rEntries) {
        if (pe_resource_id_equal(e.m_rType, *t) && pe_resource_id_equal(e.m_rName, *n)) {
            m_sError = "resource " + std::string(type) + "/" + std::string(name) + " added twice";
            return false;
        }
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_rEntries.push_back({stored(*t), stored(*n), std::vector<uint8_t>(bytes, bytes + size)});
    m_sError.clear();
    return true;
}

std::vector<uint8_t> PeResourceWriterC::build_section(std::vector<PeResourceC> entries, uint32_t rva)
{
    std::stable_sort(entries.begin(), entries.end(), [](const PeResourceC& a, const PeResourceC& b) {
        if (const int c = pe_resource_id_compare(a.m_rType, b.m_rType))
            return c < 0;
        if (const int c = pe_resource_id_compare(a.m_rName, b.m_rName))
            return c < 0;
        return a.m_u16Language < b.m_u16Language;
    });

    // Runs of equal types, and within them of equal names: [first, last).
    struct RunC {
        size_t m_uiFirst;
        size_t m_uiLast;
    };
    std::vector<RunC> types, names;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (types.empty() || !pe_resource_id_equal(entries[types.back().m_uiFirst].m_rType, entries[i].m_rType))
            types.push_back({i, i});
        types.back().m_uiLast = i + 1;
        if (names.empty() || names.back().m_uiLast != i ||
            !pe_resource_id_equal(entries[names.back().m_uiFirst].m_rName, entries[i].m_rName) ||
            !pe_resource_id_equal(entries[names.back().m_uiFirst].m_rType, entries[i].m_rType))
            names.push_back({i, i});
        names.back().m_uiLast = i + 1;
    }

    const auto table_size = [](size_t count) { return TABLE_HEADER_SIZE + count * TABLE_ENTRY_SIZE; };
    size_t tablesEnd = table_size(types.size());
    std::vector<size_t> typeTableAt, nameTableAt;
    size_t nameRun = 0;
    for (const RunC& t : types) {
        typeTableAt.push_back(tablesEnd);
        size_t count = 0;
        for (size_t k = nameRun; k < names.size() && names[k].m_uiFirst < t.m_uiLast; ++k)
            ++count;
        tablesEnd += table_size(count);
        nameRun += count;
    }
    for (const RunC& n : names) {
        nameTableAt.push_back(tablesEnd);
        tablesEnd += table_size(n.m_uiLast - n.m_uiFirst);
    }
    const size_t dataEntriesAt = tablesEnd;
    size_t at = dataEntriesAt + entries.size() * DATA_ENTRY_SIZE;

    std::vector<uint8_t> out(at, 0);
    // A name's text, appended after what is there; its offset.
    const auto put_name = [&](const std::u16string& name) {
        const size_t nameAt = out.size();
        out.resize(out.size() + 2 + 2 * name.size());
        put16(out, nameAt, uint16_t(name.size()));
        for (size_t k = 0; k < name.size(); ++k)
            put16(out, nameAt + 2 + 2 * k, uint16_t(name[k]));
        return uint32_t(nameAt);
    };
    const auto put_table = [&](size_t tableAt, size_t entryIndex, size_t named, size_t ids) {
        put16(out, tableAt + 12, uint16_t(named));
        put16(out, tableAt + 14, uint16_t(ids));
        return tableAt + TABLE_HEADER_SIZE + entryIndex * TABLE_ENTRY_SIZE;
    };
    const auto put_key = [&](size_t entryAt, const PeResourceIdC& id, uint32_t target) {
        put32(out, entryAt, id.named() ? (HIGH_BIT | put_name(id.m_sName)) : id.m_u16Id);
        put32(out, entryAt + 4, target);
    };

    size_t namedTypes = 0;
    for (const RunC& t : types)
        namedTypes += entries[t.m_uiFirst].m_rType.named() ? 1 : 0;
    nameRun = 0;
    for (size_t ti = 0; ti < types.size(); ++ti) {
        const RunC& t = types[ti];
        put_key(put_table(0, ti, namedTypes, types.size() - namedTypes), entries[t.m_uiFirst].m_rType,
                HIGH_BIT | uint32_t(typeTableAt[ti]));
        size_t first = nameRun, count = 0, namedNames = 0;
        for (size_t k = nameRun; k < names.size() && names[k].m_uiFirst < t.m_uiLast; ++k, ++count)
            namedNames += entries[names[k].m_uiFirst].m_rName.named() ? 1 : 0;
        for (size_t k = 0; k < count; ++k) {
            const RunC& n = names[first + k];
            put_key(put_table(typeTableAt[ti], k, namedNames, count - namedNames), entries[n.m_uiFirst].m_rName,
                    HIGH_BIT | uint32_t(nameTableAt[first + k]));
            for (size_t e = n.m_uiFirst; e < n.m_uiLast; ++e)
                put_key(put_table(nameTableAt[first + k], e - n.m_uiFirst, 0, n.m_uiLast - n.m_uiFirst),
                        PeResourceIdC{entries[e].m_u16Language, {}}, uint32_t(dataEntriesAt + e * DATA_ENTRY_SIZE));
        }
        nameRun += count;
    }

    size_t lastDataAt = 0;
    for (size_t e = 0; e < entries.size(); ++e) {
        out.resize(align_up(out.size(), DATA_ALIGNMENT), 0);
        const size_t dataAt = out.size();
        lastDataAt = dataAt;
        const ResourceDataC& d = entries[e].m_rData;
        if (d.m_uiSize)
            out.insert(out.end(), d.m_pData, d.m_pData + d.m_uiSize);
        const size_t entryAt = dataEntriesAt + e * DATA_ENTRY_SIZE;
        put32(out, entryAt, uint32_t(rva + dataAt));
        put32(out, entryAt + 4, uint32_t(d.m_uiSize));
        put32(out, entryAt + 8, entries[e].m_u32CodePage);
    }
    // An empty datum last still points at a byte of the section.
    out.resize(align_up(std::max(out.size(), lastDataAt + 1), DATA_ALIGNMENT), 0);
    return out;
}

bool PeResourceWriterC::apply(const std::vector<uint8_t>& base, std::vector<uint8_t>& out)
{
    const auto refuse = [&](const std::string& why) {
        m_sError = why;
        return false;
    };
    PeImageC image;
    if (!image.parse(base.data(), base.size(), PeInputE::IMAGE_FILE))
        return refuse("not a usable x86-64 Windows program: " + image.reason());
    if (image.directory_count() <= uint32_t(PeDirectoryE::RESOURCE))
        return refuse("its headers have no entry for a resource directory");
    if (image.directory(PeDirectoryE::CERTIFICATE).present())
        return refuse("it is signed, and new resources would break the signature: start from an unsigned copy");
    const uint32_t sectionAlignment = image.section_alignment();
    const uint32_t fileAlignment = image.file_alignment();
    if (!power_of_two(sectionAlignment) || !power_of_two(fileAlignment))
        return refuse("its section or file alignment (" + pe_hex(sectionAlignment) + ", " + pe_hex(fileAlignment) +
                      ") is not a power of two");
    // Programs align their file at most to 64 KiB; a larger alignment would
    // only pad the file with up to that much again.
    if (fileAlignment > FILE_ALIGNMENT_MAX)
        return refuse("its file alignment (" + pe_hex(fileAlignment) + ") is above 64 KiB");
    PeResourceTreeC tree;
    const PeResourceStatusE status = tree.open(base.data(), base.size());
    if (status != PeResourceStatusE::OK && status != PeResourceStatusE::NO_RESOURCES)
        return refuse("its resources cannot be read: " + tree.error());

    std::vector<PeResourceC> entries;
    for (const PeResourceC& e : tree.entries()) {
        bool replaced = false;
        for (const PendingC& p : m_rEntries)
            replaced = replaced ||
                       (pe_resource_id_equal(e.m_rType, p.m_rType) && pe_resource_id_equal(e.m_rName, p.m_rName));
        if (!replaced)
            entries.push_back(e);
    }
    for (const PendingC& p : m_rEntries)
        entries.push_back({p.m_rType, p.m_rName, PE_LANGUAGE_NEUTRAL, 0, {p.m_rBytes.data(), p.m_rBytes.size()}});

    // The resource section written before is the last thing in the file:
    // it is written again in its place, so packing a packed program does not
    // pile up sections.
    const std::vector<PeSectionC>& sections = image.sections();
    const PeSectionC& last = sections.back();
    const PeDirectoryC& dir = image.directory(PeDirectoryE::RESOURCE);
    bool inPlace = dir.present() && dir.m_u32Rva == last.m_u32Rva && last.m_u32RawOffset >= image.size_of_headers() &&
                   uint64_t(last.m_u32RawOffset) + last.m_u32RawSize == base.size();
    for (size_t i = 0; inPlace && i + 1 < sections.size(); ++i)
        inPlace = sections[i].m_u32RawOffset == 0 ||
                  uint64_t(sections[i].m_u32RawOffset) + sections[i].m_u32RawSize <= last.m_u32RawOffset;

    const size_t count = sections.size();
    const size_t headerAt = image.section_table_at() + (inPlace ? count - 1 : count) * SECTION_HEADER_SIZE;
    if (!inPlace) {
        uint64_t room = image.size_of_headers();
        for (const PeSectionC& s : sections)
            if (s.m_u32RawOffset != 0 && s.m_u32RawSize != 0)
                room = std::min<uint64_t>(room, s.m_u32RawOffset);
        bool free = count < PE_SECTION_MAX && headerAt + SECTION_HEADER_SIZE <= room;
        for (size_t i = 0; free && i < SECTION_HEADER_SIZE; ++i)
            free = base[headerAt + i] == 0;
        if (!free)
            return refuse("its headers have no room for another section header (the section table ends at " +
                          pe_hex(headerAt) + ", the headers at " + pe_hex(room) +
                          "): link it with room for one more section");
    }
    const uint64_t rva = inPlace ? last.m_u32Rva : align_up(uint64_t(last.m_u32Rva) + last.extent(), sectionAlignment);
    const uint64_t rawAt = inPlace ? last.m_u32RawOffset : align_up(base.size(), fileAlignment);
    if (rva >= PE_IMAGE_SIZE_MAX)
        return refuse("its image is too large for another section");
    std::vector<uint8_t> section = build_section(std::move(entries), uint32_t(rva));
    const uint64_t virtualSize = section.size();
    const uint64_t imageSize = align_up(rva + virtualSize, sectionAlignment);
    const uint64_t rawSize = align_up(virtualSize, fileAlignment);
    if (imageSize > PE_IMAGE_SIZE_MAX || rawAt + rawSize > UINT32_MAX)
        return refuse("the resources make the program too large (" + pe_hex(imageSize) + " bytes)");

    const size_t keep = static_cast<size_t>(std::min<uint64_t>(rawAt, base.size()));
    std::vector<uint8_t> result(base.begin(), base.begin() + static_cast<ptrdiff_t>(keep));
    result.resize(rawAt, 0);
    result.insert(result.end(), section.begin(), section.end());
    result.resize(rawAt + rawSize, 0);

    static constexpr char NAME[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    static constexpr char RETIRED_NAME[8] = {'.', 'r', 's', 'r', 'c', '0', 0, 0};
    std::copy(NAME, NAME + 8, result.begin() + static_cast<ptrdiff_t>(headerAt));
    put32(result, headerAt + 8, uint32_t(virtualSize));
    put32(result, headerAt + 12, uint32_t(rva));
    put32(result, headerAt + 16, uint32_t(rawSize));
    put32(result, headerAt + 20, uint32_t(rawAt));
    for (size_t f = 24; f < 36; f += 4)
        put32(result, headerAt + f, 0);
    put32(result, headerAt + 36, RESOURCE_SECTION_FLAGS);

    // Tools that look for the resources by section name find the new ones.
    for (size_t i = 0; !inPlace && i < count; ++i)
        if (sections[i].m_sName == ".rsrc")
            std::copy(RETIRED_NAME, RETIRED_NAME + 8,
                      result.begin() + static_cast<ptrdiff_t>(image.section_table_at() + i * SECTION_HEADER_SIZE));
    const size_t optional = image.optional_header_at();
    if (!inPlace)
        put16(result, optional - FH_SECTION_COUNT_BEFORE_OPTIONAL, uint16_t(count + 1));
    const uint32_t initialised = pe_u32(result.data() + optional + OH_SIZE_OF_INITIALIZED_DATA);
    put32(result, optional + OH_SIZE_OF_INITIALIZED_DATA,
          uint32_t(initialised - (inPlace ? last.m_u32RawSize : 0) + rawSize));
    put32(result, optional + OH_SIZE_OF_IMAGE, uint32_t(imageSize));
    const size_t dirAt = optional + OH_DIRECTORIES + size_t(PeDirectoryE::RESOURCE) * 8;
    put32(result, dirAt, uint32_t(rva));
    put32(result, dirAt + 4, uint32_t(virtualSize));
    put32(result, optional + OH_CHECKSUM, 0);
    put32(result, optional + OH_CHECKSUM, pe_checksum(result.data(), result.size(), optional + OH_CHECKSUM));

    out = std::move(result);
    m_sError.clear();
    return true;
}

} // namespace zx
