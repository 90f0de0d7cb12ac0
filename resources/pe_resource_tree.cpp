// Resource tree reader. The tree has a fixed depth, so it is walked with
// three nested loops and never follows an offset found at the language
// level: a table pointing at itself or at an ancestor cannot make it loop.
#include "resources/pe_resource_tree.h"

#include <algorithm>

#include "classes/pe_bytes.h"

namespace zx {

namespace {

constexpr size_t TABLE_HEADER_SIZE = 16;
constexpr size_t TABLE_NAMED_COUNT = 12;
constexpr size_t TABLE_ID_COUNT = 14;
constexpr size_t TABLE_ENTRY_SIZE = 8;
constexpr size_t DATA_ENTRY_SIZE = 16;
constexpr uint32_t HIGH_BIT = 0x80000000u;

struct StandardTypeC {
    uint16_t m_u16Id;
    const char* m_pName;
};

constexpr StandardTypeC STANDARD_TYPES[] = {
    {1, "CURSOR"},         {2, "BITMAP"},        {3, "ICON"},     {4, "MENU"},         {5, "DIALOG"},
    {6, "STRING"},         {7, "FONTDIR"},       {8, "FONT"},     {9, "ACCELERATOR"},  {10, "RCDATA"},
    {11, "MESSAGETABLE"},  {12, "GROUP_CURSOR"}, {14, "GROUP_ICON"}, {16, "VERSION"}, {17, "DLGINCLUDE"},
    {19, "PLUGPLAY"},      {20, "VXD"},          {21, "ANICURSOR"}, {22, "ANIICON"},   {23, "HTML"},
    {24, "MANIFEST"},
};

char16_t upper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
}

// UTF-8 to UTF-16; false on a malformed sequence.
bool to_utf16(std::string_view text, std::u16string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0;
        size_t more = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            more = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            more = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            more = 3;
        } else {
            return false;
        }
        if (text.size() - i - 1 < more)
            return false;
        for (size_t k = 1; k <= more; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static constexpr uint32_t SHORTEST[] = {0, 0x80, 0x800, 0x10000};
        if (cp < SHORTEST[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += more + 1;
    }
    return true;
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Where the image's bytes at an RVA lie: the file's layout goes through the
// section table, a loaded image holds them at the RVA itself.
class ImageBytesC {
public:
    ImageBytesC(const PeImageC& image, const uint8_t* data, size_t size, PeInputE input)
        : m_rImage(image), m_pData(data), m_uiSize(size), m_eInput(input)
    {
    }

    // [rva, rva + length) inside one section and present in the data, or null.
    const uint8_t* at(uint64_t rva, uint64_t length) const
    {
        const PeSectionC* s = m_rImage.section_holding(rva, length);
        if (!s)
            return nullptr;
        if (m_eInput == PeInputE::LOADED_IMAGE)
            return rva + length <= m_uiSize ? m_pData + rva : nullptr;
        const uint64_t into = rva - s->m_u32Rva;
        if (into > s->copied_size() || length > s->copied_size() - into)
            return nullptr;
        return m_pData + s->m_u32RawOffset + into;
    }

private:
    const PeImageC& m_rImage;
    const uint8_t* m_pData;
    size_t m_uiSize;
    PeInputE m_eInput;
};

std::string where(const std::vector<const PeResourceIdC*>& path)
{
    static const char* const LEVEL[] = {"type ", "name ", "language "};
    std::string out;
    for (size_t i = 0; i < path.size(); ++i)
        out += (i ? ", " : "") + std::string(LEVEL[i]) + pe_resource_id_text(*path[i], i == 0);
    return out.empty() ? "root" : out;
}

} // namespace

std::optional<PeResourceIdC> pe_resource_id(std::string_view text, bool isType)
{
    if (text.empty())
        return std::nullopt;
    if (text.size() <= 5 && text[0] >= '1' && text[0] <= '9') {
        uint32_t value = 0;
        bool digits = true;
        for (char c : text) {
            digits = digits && c >= '0' && c <= '9';
            value = value * 10 + uint32_t(c - '0');
        }
        if (digits && value <= 0xFFFF)
            return PeResourceIdC{uint16_t(value), {}};
    }
    if (isType) {
        for (const StandardTypeC& t : STANDARD_TYPES)
            if (resource_text_equal(text, t.m_pName))
                return PeResourceIdC{t.m_u16Id, {}};
    }
    PeResourceIdC id;
    if (!to_utf16(text, id.m_sName) || id.m_sName.size() > PE_RESOURCE_NAME_MAX)
        return std::nullopt;
    return id;
}

std::string pe_resource_id_text(const PeResourceIdC& id, bool isType)
{
    if (id.named())
        return to_utf8(id.m_sName);
    if (isType) {
        for (const StandardTypeC& t : STANDARD_TYPES)
            if (t.m_u16Id == id.m_u16Id)
                return t.m_pName;
    }
    return std::to_string(id.m_u16Id);
}

int pe_resource_id_compare(const PeResourceIdC& a, const PeResourceIdC& b)
{
    if (a.named() != b.named())
        return a.named() ? -1 : 1;
    if (!a.named())
        return a.m_u16Id == b.m_u16Id ? 0 : (a.m_u16Id < b.m_u16Id ? -1 : 1);
    const size_t n = std::min(a.m_sName.size(), b.m_sName.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t ca = upper(a.m_sName[i]);
        const char16_t cb = upper(b.m_sName[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.m_sName.size() == b.m_sName.size() ? 0 : (a.m_sName.size() < b.m_sName.size() ? -1 : 1);
}

bool pe_resource_id_equal(const PeResourceIdC& a, const PeResourceIdC& b)
{
    return pe_resource_id_compare(a, b) == 0;
}

const char* pe_resource_status_text(PeResourceStatusE status)
{
    switch (status) {
    case PeResourceStatusE::OK: return "no error";
    case PeResourceStatusE::NO_RESOURCES: return "no resources";
    case PeResourceStatusE::IMAGE_REFUSED: return "not a usable x86-64 Windows image";
    case PeResourceStatusE::DIRECTORY_OUTSIDE: return "resource tree damaged: directory outside every section";
    case PeResourceStatusE::TABLE_OUTSIDE: return "resource tree damaged: table outside the image";
    case PeResourceStatusE::TOO_MANY_ENTRIES: return "resource tree damaged: too many entries";
    case PeResourceStatusE::ENTRY_KIND_WRONG: return "resource tree damaged: entry of the wrong kind for its level";
    case PeResourceStatusE::NAME_OUTSIDE: return "resource tree damaged: name outside the image";
    case PeResourceStatusE::NAME_LENGTH_BAD: return "resource tree damaged: name length out of range";
    case PeResourceStatusE::ORDER_WRONG: return "resource tree damaged: entries out of order or repeated";
    case PeResourceStatusE::DATA_ENTRY_OUTSIDE: return "resource tree damaged: data entry outside the image";
    case PeResourceStatusE::DATA_OUTSIDE: return "resource tree damaged: data outside the image";
    }
    return "resource tree damaged";
}

PeResourceStatusE PeResourceTreeC::fail(PeResourceStatusE status, const std::string& detail)
{
    m_rEntries.clear();
    m_eStatus = status;
    m_sError = pe_resource_status_text(status);
    if (!detail.empty())
        m_sError += " (" + detail + ")";
    return status;
}

PeResourceStatusE PeResourceTreeC::open(const uint8_t* data, size_t size, PeInputE input)
{
    m_rEntries.clear();
    m_sError.clear();
    PeImageC image;
    if (!image.parse(data, size, input == PeInputE::LOADED_IMAGE ? input : PeInputE::IMAGE_FILE))
        return fail(PeResourceStatusE::IMAGE_REFUSED, image.reason());
    const PeDirectoryC& dir = image.directory(PeDirectoryE::RESOURCE);
    if (image.directory_count() <= uint32_t(PeDirectoryE::RESOURCE) || !dir.present())
        return fail(PeResourceStatusE::NO_RESOURCES, {});
    const ImageBytesC bytes(image, data, size, input);
    if (!bytes.at(dir.m_u32Rva, TABLE_HEADER_SIZE))
        return fail(PeResourceStatusE::DIRECTORY_OUTSIDE, "at " + pe_hex(dir.m_u32Rva));

    std::vector<PeResourceC> entries;
    uint32_t budget = PE_RESOURCE_TABLE_ENTRY_MAX;
    std::vector<const PeResourceIdC*> path;

    // One table's entries, checked for their kind and order, with the ids
    // read; the caller goes down into them.
    struct TableEntryC {
        PeResourceIdC m_rId;
        uint32_t m_u32Target; // offset from the directory, high bit cleared
    };
    const auto read_table = [&](uint64_t offset, bool subdirectories,
                                std::vector<TableEntryC>& out) -> PeResourceStatusE {
        out.clear();
        const uint64_t rva = uint64_t(dir.m_u32Rva) + offset;
        const uint8_t* header = bytes.at(rva, TABLE_HEADER_SIZE);
        if (!header)
            return fail(PeResourceStatusE::TABLE_OUTSIDE, where(path) + " at " + pe_hex(rva));
        const uint32_t count = uint32_t(pe_u16(header + TABLE_NAMED_COUNT)) + pe_u16(header + TABLE_ID_COUNT);
        const uint16_t named = pe_u16(header + TABLE_NAMED_COUNT);
        if (count > budget)
            return fail(PeResourceStatusE::TOO_MANY_ENTRIES,
                        where(path) + ": more than " + std::to_string(PE_RESOURCE_TABLE_ENTRY_MAX) + " in all");
        budget -= count;
        const uint8_t* table = bytes.at(rva, TABLE_HEADER_SIZE + uint64_t(count) * TABLE_ENTRY_SIZE);
        if (!table)
            return fail(PeResourceStatusE::TABLE_OUTSIDE,
                        where(path) + ": " + std::to_string(count) + " entries at " + pe_hex(rva));
        out.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = table + TABLE_HEADER_SIZE + size_t(i) * TABLE_ENTRY_SIZE;
            const uint32_t key = pe_u32(e);
            const uint32_t target = pe_u32(e + 4);
            const std::string which = where(path) + ", entry " + std::to_string(i);
            if (((key & HIGH_BIT) != 0) != (i < named))
                return fail(PeResourceStatusE::ORDER_WRONG,
                            which + (i < named ? ": an id among the names" : ": a name among the ids"));
            if (((target & HIGH_BIT) != 0) != subdirectories)
                return fail(PeResourceStatusE::ENTRY_KIND_WRONG,
                            which + (subdirectories ? ": data where a table belongs"
                                                    : ": a table below the languages"));
            TableEntryC entry;
            entry.m_u32Target = target & ~HIGH_BIT;
            if (key & HIGH_BIT) {
                const uint64_t nameRva = uint64_t(dir.m_u32Rva) + (key & ~HIGH_BIT);
                const uint8_t* length = bytes.at(nameRva, 2);
                if (!length)
                    return fail(PeResourceStatusE::NAME_OUTSIDE, which + " at " + pe_hex(nameRva));
                const size_t units = pe_u16(length);
                if (units == 0 || units > PE_RESOURCE_NAME_MAX)
                    return fail(PeResourceStatusE::NAME_LENGTH_BAD, which + ": " + std::to_string(units) + " units");
                const uint8_t* text = bytes.at(nameRva + 2, 2 * uint64_t(units));
                if (!text)
                    return fail(PeResourceStatusE::NAME_OUTSIDE, which + " at " + pe_hex(nameRva));
                entry.m_rId.m_sName.resize(units);
                for (size_t k = 0; k < units; ++k)
                    entry.m_rId.m_sName[k] = char16_t(pe_u16(text + 2 * k));
            } else {
                if (key > 0xFFFF)
                    return fail(PeResourceStatusE::ORDER_WRONG, which + ": id " + pe_hex(key) + " out of range");
                entry.m_rId.m_u16Id = uint16_t(key);
            }
            if (!out.empty() && pe_resource_id_compare(out.back().m_rId, entry.m_rId) >= 0)
                return fail(PeResourceStatusE::ORDER_WRONG,
                            which + ": " + pe_resource_id_text(entry.m_rId, path.empty()) + " after " +
                                pe_resource_id_text(out.back().m_rId, path.empty()));
            out.push_back(std::move(entry));
        }
        return PeResourceStatusE::OK;
    };

    std::vector<TableEntryC> types, names, languages;
    if (read_table(0, true, types) != PeResourceStatusE::OK)
        return m_eStatus;
    for (const TableEntryC& type : types) {
        path.assign({&type.m_rId});
        if (read_table(type.m_u32Target, true, names) != PeResourceStatusE::OK)
            return m_eStatus;
        for (const TableEntryC& name : names) {
            path.assign({&type.m_rId, &name.m_rId});
            if (read_table(name.m_u32Target, false, languages) != PeResourceStatusE::OK)
                return m_eStatus;
            for (const TableEntryC& language : languages) {
                if (language.m_rId.named())
                    return fail(PeResourceStatusE::ORDER_WRONG, where(path) + ": a language by name");
                path.assign({&type.m_rId, &name.m_rId, &language.m_rId});
                const uint64_t entryRva = uint64_t(dir.m_u32Rva) + language.m_u32Target;
                const uint8_t* entry = bytes.at(entryRva, DATA_ENTRY_SIZE);
                if (!entry)
                    return fail(PeResourceStatusE::DATA_ENTRY_OUTSIDE, where(path) + " at " + pe_hex(entryRva));
                const uint32_t dataRva = pe_u32(entry);
                const uint32_t dataSize = pe_u32(entry + 4);
                const uint8_t* bytesAt = bytes.at(dataRva, dataSize);
                if (!bytesAt)
                    return fail(PeResourceStatusE::DATA_OUTSIDE,
                                where(path) + ": " + pe_hex(dataSize) + " bytes at " + pe_hex(dataRva));
                PeResourceC r;
                r.m_rType = type.m_rId;
                r.m_rName = name.m_rId;
                r.m_u16Language = language.m_rId.m_u16Id;
                r.m_u32CodePage = pe_u32(entry + 8);
                r.m_rData = {bytesAt, dataSize};
                entries.push_back(std::move(r));
            }
        }
    }
    m_rEntries = std::move(entries);
    m_eStatus = PeResourceStatusE::OK;
    return m_eStatus;
}

std::optional<ResourceDataC> PeResourceTreeC::find(const PeResourceIdC& type, const PeResourceIdC& name) const
{
    // Languages ascend, so the first match is the neutral one when there is one.
    for (const PeResourceC& e : m_rEntries)
        if (pe_resource_id_equal(e.m_rType, type) && pe_resource_id_equal(e.m_rName, name))
            return e.m_rData;
    return std::nullopt;
}

std::optional<ResourceDataC> PeResourceTreeC::find(std::string_view type, std::string_view name) const
{
    const std::optional<PeResourceIdC> t = pe_resource_id(type, true);
    const std::optional<PeResourceIdC> n = pe_resource_id(name, false);
    if (!t || !n)
        return std::nullopt;
    return find(*t, *n);
}

} // namespace zx
