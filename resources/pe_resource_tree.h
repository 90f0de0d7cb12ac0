// The resources of a 64-bit Windows program: the tree the resource data
// directory points at (type, then name, then language, then the data), read
// from a read-only byte span without copying, so the span must outlive the
// reader. It answers the same lookup as the resource archive (type and name
// as text, ignoring case) and lists every entry, so the player, `pack` and
// the tests see a Windows program's resources as they see an archive's.
// Plain data, no platform code: it reads program files on any system and the
// running program's own image on Windows. One thread at a time.
//
// Types and names are either an integer id or a UTF-16 name. As text, a
// decimal number 1..65535 stands for an integer id, the standard types go
// by their usual names ("BITMAP" is 2, "DIALOG" 5, "MANIFEST" 24, ...), and
// any other text is a name. Of the languages an entry comes in, the lookup
// takes the neutral one (0), else the lowest.
//
// The tree is checked whole before any entry is handed out: every table,
// name and data entry lies inside a section (and, in a file, inside that
// section's raw data), tables are three levels deep and no deeper, a level's
// entries are the kind that level holds and come in the loader's order
// (names before ids, each ascending, none repeated), and the tables read
// together hold at most PE_RESOURCE_TABLE_ENTRY_MAX entries, so even a tree
// whose tables share subtrees costs bounded work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classes/pe_image.h"
#include "resources/resource_archive.h"

namespace zx {

constexpr uint32_t PE_RESOURCE_TABLE_ENTRY_MAX = 16384;
constexpr size_t PE_RESOURCE_NAME_MAX = 255; // UTF-16 units

constexpr uint16_t PE_RT_BITMAP = 2;
constexpr uint16_t PE_RT_DIALOG = 5;
constexpr uint16_t PE_LANGUAGE_NEUTRAL = 0;

enum class PeResourceStatusE {
    OK,
    NO_RESOURCES,
    IMAGE_REFUSED,
    DIRECTORY_OUTSIDE,
    TABLE_OUTSIDE,
    TOO_MANY_ENTRIES,
    ENTRY_KIND_WRONG,
    NAME_OUTSIDE,
    NAME_LENGTH_BAD,
    ORDER_WRONG,
    DATA_ENTRY_OUTSIDE,
    DATA_OUTSIDE,
};

// An integer id, or a name when m_sName is not empty.
struct PeResourceIdC {
    uint16_t m_u16Id = 0;
    std::u16string m_sName;

    bool named() const { return !m_sName.empty(); }
};

struct PeResourceC {
    PeResourceIdC m_rType;
    PeResourceIdC m_rName;
    uint16_t m_u16Language = 0;
    uint32_t m_u32CodePage = 0;
    ResourceDataC m_rData;
};

// The id a text stands for (see above); none when the text is empty, longer
// than PE_RESOURCE_NAME_MAX units, or not UTF-8. Standard type names are
// recognised only when `isType`.
std::optional<PeResourceIdC> pe_resource_id(std::string_view text, bool isType);
// The text of an id: a standard type's name, a decimal number, or the name
// in UTF-8.
std::string pe_resource_id_text(const PeResourceIdC& id, bool isType);
// Equal ids: the same integer, or names equal ignoring ASCII case.
bool pe_resource_id_equal(const PeResourceIdC& a, const PeResourceIdC& b);
// The loader's order within a table: names (by their ASCII upper case,
// unit by unit) before ids (ascending). Negative, zero or positive.
int pe_resource_id_compare(const PeResourceIdC& a, const PeResourceIdC& b);

class PeResourceTreeC {
public:
    // Reads the resources of the image in [data, data + size): a file, or
    // with PeInputE::LOADED_IMAGE an image as the loader mapped it. On
    // failure the reader is empty and status()/error() say why.
    PeResourceStatusE open(const uint8_t* data, size_t size, PeInputE input = PeInputE::IMAGE_FILE);

    PeResourceStatusE status() const { return m_eStatus; }
    // "" when OK, else one line naming the defect and where it lies.
    const std::string& error() const { return m_sError; }

    // In the tree's order: types, within a type names, within a name
    // languages.
    const std::vector<PeResourceC>& entries() const { return m_rEntries; }

    std::optional<ResourceDataC> find(std::string_view type, std::string_view name) const;
    std::optional<ResourceDataC> find(const PeResourceIdC& type, const PeResourceIdC& name) const;

private:
    PeResourceStatusE fail(PeResourceStatusE status, const std::string& detail);

    PeResourceStatusE m_eStatus = PeResourceStatusE::NO_RESOURCES;
    std::string m_sError;
    std::vector<PeResourceC> m_rEntries;
};

// Fixed description of a status, e.g. "resource tree damaged: name outside
// the image".
const char* pe_resource_status_text(PeResourceStatusE status);

} // namespace zx
