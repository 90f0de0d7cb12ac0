// The resources of a Windows program: a tree laid out by hand as a resource
// compiler does (named and integer types and names, two languages of one
// dialog) is read from the file and from the loader's layout; a table of
// damaged trees is refused with the defect named; the writer keeps the
// base's resources, replaces and adds entries, and gives the same bytes when
// run again; the dialog picture becomes a bitmap and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "classes/pe_bytes.h"
#include "resources/dib_picture.h"
#include "resources/pe_resource_tree.h"
#include "resources/pe_resource_writer.h"
#include "tests/support/pe_writer.h"
#include "tests/support/tiny_program.h"

using namespace zx;
using zx::test::BytesT;
using zx::test::PeWriterC;

namespace {

// The high bit of an entry's second word tells a subdirectory from data. Set, the low 31 bits are
// the offset of another table; clear, as in {0x409, DATA_DEMO}, they are the offset of a data
// entry. Both offsets count from the start of the resource section.
constexpr uint32_t SUBDIRECTORY = 0x80000000u;
// The same bit in an entry's first word, where it says that the low 31 bits are the offset of a
// name and not an integer id. It has its own name because the two words of an entry are marked
// independently.
constexpr uint32_t NAMED = 0x80000000u;

// The section bytes of a resource tree, written field by field.
class HandTreeC {
public:
    // Writes a 16-byte table header, of which only the two counts are set, and then 8 bytes per
    // entry. The counts are not derived from `entries`, so the caller keeps them in step and puts
    // the named entries first.
    void table(size_t at, uint16_t named, uint16_t ids, const std::vector<std::pair<uint32_t, uint32_t>>& entries)
    {
        u16(at + 12, named);
        u16(at + 14, ids);
        for (size_t i = 0; i < entries.size(); ++i) {
            u32(at + 16 + 8 * i, entries[i].first);
            u32(at + 20 + 8 * i, entries[i].second);
        }
    }
    // A name is a 16-bit count of UTF-16 units followed by the units, without a terminator. "DMO"
    // thus takes 2 + 6 = 8 bytes, which is just the distance from NAME_DMO to NAME_DEMO.
    void name(size_t at, std::u16string_view text)
    {
        u16(at, uint16_t(text.size()));
        for (size_t i = 0; i < text.size(); ++i)
            u16(at + 2 + 2 * i, uint16_t(text[i]));
    }
    // Writes the 16-byte leaf record. Unlike the offsets in the tables, `rva` is an address in the
    // image, so callers add the section's own address to it.
    void data_entry(size_t at, uint32_t rva, uint32_t size)
    {
        u32(at, rva);
        u32(at + 4, size);
        u32(at + 8, 0);
        u32(at + 12, 0);
    }
    void bytes(size_t at, const BytesT& b)
    {
        // Growing comes before the copy because it may move the storage, which would leave an
        // earlier iterator dangling.
        grow(at + b.size());
        std::copy(b.begin(), b.end(), m_rBytes.begin() + ptrdiff_t(at));
    }
    // The size is the end of the farthest part written. For the tree of hand_base() that is 0x200
    // + 0x20 + 2 = 0x222 bytes.
    const BytesT& contents() const { return m_rBytes; }

private:
    // The buffer only gets longer, and new bytes are zero. The parts can therefore be written in
    // any order, and gaps between them, such as the unset header fields, read as zero.
    void grow(size_t size)
    {
        if (m_rBytes.size() < size)
            m_rBytes.resize(size, 0);
    }
    void u16(size_t at, uint16_t v)
    {
        grow(at + 2);
        m_rBytes[at] = uint8_t(v);
        m_rBytes[at + 1] = uint8_t(v >> 8);
    }
    void u32(size_t at, uint32_t v)
    {
        // The room must exist before data() is taken, since the resize may move the bytes.
        grow(at + 4);
        pe_put_u32(m_rBytes.data() + at, v);
    }
    BytesT m_rBytes;
};

// Offsets of the hand-made tree's parts, from the resource section's start.
constexpr size_t ROOT = 0x00;      // "DMO" -> TYPE_DMO, 5 -> TYPE_DIALOG
// The tables lie back to back, each 16 bytes plus 8 per entry. ROOT has two entries and ends at
// 0x20, TYPE_DMO has one and ends at 0x38, TYPE_DIALOG has two and ends at 0x58. An entry added to
// one of them moves the offsets after it.
constexpr size_t TYPE_DMO = 0x20;  // "DEMO" -> LANG_DEMO
constexpr size_t TYPE_DIALOG = 0x38; // 101 -> LANG_101, 102 -> LANG_102
constexpr size_t LANG_DEMO = 0x58;  // 0x409 -> DATA_DEMO
constexpr size_t LANG_101 = 0x70;   // 0x409 -> DATA_101
constexpr size_t LANG_102 = 0x88;   // 0 -> DATA_102_NEUTRAL, 0x409 -> DATA_102_US
// The four data entries follow the last table at 16 bytes each, so they fill 0xA8 up to 0xE8,
// where the names begin.
constexpr size_t DATA_DEMO = 0xA8;
constexpr size_t DATA_101 = 0xB8;
constexpr size_t DATA_102_NEUTRAL = 0xC8;
constexpr size_t DATA_102_US = 0xD8;
constexpr size_t NAME_DMO = 0xE8;
constexpr size_t NAME_DEMO = 0xF0;
// The names end at 0xFA, so the payload starts well clear of them and the bytes between stay zero.
constexpr size_t PAYLOAD = 0x200;

// The four payloads have different sizes (5, 3, 4 and 2 bytes), so the sizes in a listing alone
// show which datum an entry leads to.
const BytesT DEMO_BYTES = {'d', 'e', 'm', 'o', '!'};
const BytesT DIALOG_101 = {1, 0, 1};
const BytesT DIALOG_102_NEUTRAL = {1, 0, 2, 0};
const BytesT DIALOG_102_US = {4, 9};

// One program in both of its layouts, with what a test needs to find a byte of the resource tree
// in the file. Damage is done by writing at at(offset) in a copy of m_rFile.
struct HandBaseC {
    BytesT m_rFile;
    BytesT m_rLoaded; // as the loader lays it out
    uint32_t m_u32Rva = 0;
    // Turns an image address into a file offset. The function holds a share of the writer, so it
    // stays valid after hand_base() has returned, also in copies of this struct.
    std::function<size_t(uint32_t)> m_fFileOffset;

    // File offset of a byte of the resource section.
    size_t at(size_t offset) const { return m_fFileOffset(uint32_t(m_u32Rva + offset)); }
};

// With `relocationsAfter` a section follows the resources, as linkers lay
// programs out; without, the resources are the file's last section.
HandBaseC hand_base(bool relocationsAfter = true)
{
    // Shared and not a local object, because the file offset function handed out below goes on
    // asking the writer after this function has ended.
    auto w = std::make_shared<PeWriterC>(0x140000000ull);
    const size_t text = w->add_section(".text", 0x60000020);
    w->put(text, {0xC3});
    // Room after the resources in the image only, as a linker may leave.
    const size_t rsrc = w->add_section(".rsrc", 0x40000040, 0x800);
    // The data entries need the section's address, so the section is added to the writer before
    // the tree is laid out.
    const uint32_t r = w->section_rva(rsrc);
    HandTreeC t;
    // Named entries stand before ids, and each group is in rising order, as the format demands.
    // The root has one of each: "DMO", then 5.
    t.table(ROOT, 1, 1, {{NAMED | NAME_DMO, SUBDIRECTORY | TYPE_DMO}, {5, SUBDIRECTORY | TYPE_DIALOG}});
    t.table(TYPE_DMO, 1, 0, {{NAMED | NAME_DEMO, SUBDIRECTORY | LANG_DEMO}});
    t.table(TYPE_DIALOG, 0, 2, {{101, SUBDIRECTORY | LANG_101}, {102, SUBDIRECTORY | LANG_102}});
    t.table(LANG_DEMO, 0, 1, {{0x409, DATA_DEMO}});
    t.table(LANG_101, 0, 1, {{0x409, DATA_101}});
    t.table(LANG_102, 0, 2, {{0, DATA_102_NEUTRAL}, {0x409, DATA_102_US}});
    // These sizes and places must match the bytes written at PAYLOAD below. The third datum, for
    // example, is at 0x218 with 4 bytes, and the fourth starts at 0x220.
    t.data_entry(DATA_DEMO, r + PAYLOAD, 5);
    t.data_entry(DATA_101, r + PAYLOAD + 0x10, 3);
    t.data_entry(DATA_102_NEUTRAL, r + PAYLOAD + 0x18, 4);
    t.data_entry(DATA_102_US, r + PAYLOAD + 0x20, 2);
    t.name(NAME_DMO, u"DMO");
    t.name(NAME_DEMO, u"DEMO");
    t.bytes(PAYLOAD, DEMO_BYTES);
    t.bytes(PAYLOAD + 0x10, DIALOG_101);
    t.bytes(PAYLOAD + 0x18, DIALOG_102_NEUTRAL);
    t.bytes(PAYLOAD + 0x20, DIALOG_102_US);
    w->put(rsrc, t.contents(), 1);
    w->set_directory(PeDirectoryE::RESOURCE, r, uint32_t(t.contents().size()));
    if (relocationsAfter)
        w->put(w->add_section(".reloc", 0x42000040), BytesT(12, 0));
    HandBaseC base;
    base.m_rFile = w->build();
    base.m_rLoaded = w->mapped_layout();
    base.m_u32Rva = r;
    base.m_fFileOffset = [w](uint32_t rva) { return w->file_offset(rva); };
    return base;
}

// Copies the bytes so that they can be compared as a vector. A missing entry and an entry of zero
// bytes both come back empty, so a test that cares about the difference asks find() itself.
BytesT bytes_of(const std::optional<ResourceDataC>& d)
{
    return d ? BytesT(d->m_pData, d->m_pData + d->m_uiSize) : BytesT{};
}

// What the loader would map: headers and each section's raw bytes.
BytesT loader_layout(const BytesT& file)
{
    // The parse is checked with EXPECT because ASSERT returns without a value and cannot be used
    // in a function that gives back bytes.
    PeImageC image;
    EXPECT_TRUE(image.parse(file.data(), file.size(), PeInputE::IMAGE_FILE)) << image.reason();
    // Starting from zeros leaves the parts of the image that have no bytes in the file as zero, as
    // they are in a loaded program.
    BytesT out(image.size_of_image(), 0);
    std::copy(file.begin(), file.begin() + image.size_of_headers(), out.begin());
    for (const PeSectionC& s : image.sections())
        std::copy_n(file.begin() + s.m_u32RawOffset, s.copied_size(), out.begin() + s.m_u32Rva);
    return out;
}

// One line of text for a whole tree, in the tree's own order: type/name/language=size, each entry
// followed by a space, hence the space that ends the expected strings. Languages are in decimal,
// so 0x409 reads as 1033. Only the first id is written as a type, so type 5 becomes DIALOG while
// name 101 stays a number.
std::string listing(const PeResourceTreeC& tree)
{
    std::string out;
    for (const PeResourceC& e : tree.entries())
        out += pe_resource_id_text(e.m_rType, true) + "/" + pe_resource_id_text(e.m_rName, false) + "/" +
               std::to_string(e.m_u16Language) + "=" + std::to_string(e.m_rData.m_uiSize) + " ";
    return out;
}

// Overwrites four bytes in place. Unlike the tree writer's u32 it does not grow the buffer, so
// `at` + 4 must lie within it.
void set32(BytesT& b, size_t at, uint32_t v)
{
    pe_put_u32(b.data() + at, v);
}

// Writes the low byte first, the byte order of the format, and likewise needs both bytes to exist.
void set16(BytesT& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// The resource directory entry of the test writer's headers.
constexpr size_t RESOURCE_DIRECTORY_AT = PeWriterC::OPTIONAL_HEADER_AT + 112 + 2 * 8;

} // namespace

// The same expectations run over both layouts, so a wrong step from image address to buffer
// position shows up in one of the two.
TEST(PeResourceTree, ReadsNamedAndIntegerEntriesFromFileAndLoadedImage)
{
    const HandBaseC base = hand_base();
    for (const auto& [layout, bytes] : {std::pair{PeInputE::IMAGE_FILE, &base.m_rFile},
                                        std::pair{PeInputE::LOADED_IMAGE, &base.m_rLoaded}}) {
        SCOPED_TRACE(layout == PeInputE::IMAGE_FILE ? "file" : "loaded image");
        PeResourceTreeC tree;
        ASSERT_EQ(tree.open(bytes->data(), bytes->size(), layout), PeResourceStatusE::OK) << tree.error();
        // The order is that of the tables: the named type before the id, then names and languages
        // as they rise. Dialog 102 appears twice, once for each language.
        EXPECT_EQ(listing(tree), "DMO/DEMO/1033=5 DIALOG/101/1033=3 DIALOG/102/0=4 DIALOG/102/1033=2 ");
        // The tree holds "DMO" and "DEMO", so this match shows that letter case is ignored.
        EXPECT_EQ(bytes_of(tree.find("dmo", "Demo")), DEMO_BYTES);
        EXPECT_EQ(bytes_of(tree.find("DIALOG", "101")), DIALOG_101);
        // A predefined type can be asked for by its word or by its number; both reach the same
        // entry.
        EXPECT_EQ(bytes_of(tree.find("5", "101")), DIALOG_101);
        // The neutral language first, as the loader looks for it first.
        EXPECT_EQ(bytes_of(tree.find("dialog", "102")), DIALOG_102_NEUTRAL);
        EXPECT_FALSE(tree.find("DIALOG", "103"));
        // A name has to match in full: "DEM" is only the start of "DEMO". The next check swaps
        // type and name, which must not match either.
        EXPECT_FALSE(tree.find("DMO", "DEM"));
        EXPECT_FALSE(tree.find("DEMO", "DMO"));
        // A number names an id, never a name written as digits.
        EXPECT_FALSE(tree.find("DIALOG", "0101"));
        EXPECT_FALSE(tree.find("", "DEMO"));
    }
}

// Whether a text means an id or a name depends on its form and on whether it stands for a type;
// the rows hold both directions of the conversion.
TEST(PeResourceTree, IdsAndTheirTexts)
{
    struct RowC {
        const char* m_pText;
        // Words such as BITMAP stand for numbers only when this is set. As a resource's name,
        // "BITMAP" remains a name.
        bool m_bType;
        bool m_bNamed;
        uint16_t m_u16Id;
        // The text expected back from the parsed id. It differs from the input only for "bitmap",
        // which returns as the predefined type's word.
        const char* m_pBack;
    };
    // Digits make an id when the value lies from 1 to 65535 and has no leading zero. So "65535" is
    // an id, while "65536", "0" and "007" are names, and they keep their digits when written back.
    const RowC rows[] = {
        {"BITMAP", true, false, 2, "BITMAP"},  {"bitmap", true, false, 2, "BITMAP"},
        {"DIALOG", true, false, 5, "DIALOG"},  {"MANIFEST", true, false, 24, "MANIFEST"},
        {"BITMAP", false, true, 0, "BITMAP"},  {"196", false, false, 196, "196"},
        {"65535", true, false, 65535, "65535"}, {"65536", false, true, 0, "65536"},
        {"0", false, true, 0, "0"},            {"007", false, true, 0, "007"},
        {"DLL", true, true, 0, "DLL"},         {"TEXT", true, true, 0, "TEXT"},
        {"Zu\xC3\xA9g", false, true, 0, "Zu\xC3\xA9g"},
    };
    for (const RowC& row : rows) {
        SCOPED_TRACE(row.m_pText);
        const auto id = pe_resource_id(row.m_pText, row.m_bType);
        ASSERT_TRUE(id);
        EXPECT_EQ(id->named(), row.m_bNamed);
        // For names the id column is only a filler, so it is compared for ids alone.
        if (!row.m_bNamed) {
            EXPECT_EQ(id->m_u16Id, row.m_u16Id);
        }
        EXPECT_EQ(pe_resource_id_text(*id, row.m_bType), row.m_pBack);
    }
    EXPECT_FALSE(pe_resource_id("", false));
    EXPECT_FALSE(pe_resource_id("\xC3", false));         // cut-off sequence
    EXPECT_FALSE(pe_resource_id("\xC0\xAF", false));     // overlong
    // The limit on a name's length is 255 units: 256 characters are refused here and 255 are taken
    // on the next line.
    EXPECT_FALSE(pe_resource_id(std::string(256, 'x'), false));
    EXPECT_TRUE(pe_resource_id(std::string(255, 'x'), false));
    // Names sort before ids whatever their text, so "ZZ" comes before 1. The next line shows that
    // names compare equal when only their case differs.
    EXPECT_LT(pe_resource_id_compare(*pe_resource_id("ZZ", false), *pe_resource_id("1", false)), 0);
    EXPECT_EQ(pe_resource_id_compare(*pe_resource_id("abc", false), *pe_resource_id("ABC", false)), 0);
}

// Each row breaks one rule of the tree and expects both the status and a piece of the message that
// locates the defect.
TEST(PeResourceTree, DamagedTreesAreRefusedWithTheirDefect)
{
    using B = BytesT&;
    using H = const HandBaseC&;
    struct RowC {
        const char* m_pWhat;
        // Gets the bytes to damage and the base they came from, since the base's at() is what
        // turns a tree offset into a file offset.
        std::function<void(B, H)> m_fDamage;
        PeResourceStatusE m_eStatus;
        const char* m_pDetail; // part of error()
    };
    // The offsets follow the table layout: ROOT + 28 is the 16-byte header, the 8 bytes of the
    // first entry and 4 more, so it is the second word of the DIALOG entry. Some values would pass
    // a careless check. 0x10066 cut to 16 bits is 102, the id it replaces, and a size of
    // 0xFFFFFFFF wraps a 32-bit end address to just below its start. The datum of 0x300 bytes at
    // 0x210 ends at 0x510, inside the section's 0x800 in the image but beyond its file bytes.
    const RowC rows[] = {
        {"not an image", [](B b, H) { b[0] = 'X'; }, PeResourceStatusE::IMAGE_REFUSED, "no MZ header"},
        {"directory between sections",
         [](B b, H h) { set32(b, RESOURCE_DIRECTORY_AT, h.m_u32Rva + 0x1000); }, PeResourceStatusE::DIRECTORY_OUTSIDE,
         "at 0x"},
        {"type table running past the section",
         [](B b, H h) { set16(b, h.at(TYPE_DIALOG + 14), 600); }, PeResourceStatusE::TABLE_OUTSIDE,
         "type DIALOG: 600 entries"},
        {"subdirectory offset past the section",
         [](B b, H h) { set32(b, h.at(ROOT + 28), SUBDIRECTORY | 0x7FFFFFF0); }, PeResourceStatusE::TABLE_OUTSIDE,
         "type DIALOG at 0x"},
        {"name offset past the section", [](B b, H h) { set32(b, h.at(TYPE_DMO + 16), NAMED | 0xFFFF0); },
         PeResourceStatusE::NAME_OUTSIDE, "type DMO, entry 0"},
        {"empty name", [](B b, H h) { set16(b, h.at(NAME_DEMO), 0); }, PeResourceStatusE::NAME_LENGTH_BAD,
         "0 units"},
        {"name running past the section's bytes in the file",
         [](B b, H h) { set32(b, h.at(TYPE_DMO + 16), NAMED | 0x3FC); set16(b, h.at(0x3FC), 4); },
         PeResourceStatusE::NAME_OUTSIDE, "type DMO, entry 0 at"},
        {"name too long", [](B b, H h) { set16(b, h.at(NAME_DEMO), 256); }, PeResourceStatusE::NAME_LENGTH_BAD,
         "256 units"},
        {"data where a type's table belongs", [](B b, H h) { set32(b, h.at(ROOT + 28), TYPE_DIALOG); },
         PeResourceStatusE::ENTRY_KIND_WRONG, "root, entry 1: data where a table belongs"},
        {"language level pointing back at the root",
         [](B b, H h) { set32(b, h.at(LANG_101 + 20), SUBDIRECTORY | ROOT); }, PeResourceStatusE::ENTRY_KIND_WRONG,
         "a table below the languages"},
        {"ids out of order",
         [](B b, H h) { set32(b, h.at(TYPE_DIALOG + 16), 102); set32(b, h.at(TYPE_DIALOG + 24), 101); },
         PeResourceStatusE::ORDER_WRONG, "101 after 102"},
        {"an id repeated", [](B b, H h) { set32(b, h.at(LANG_102 + 24), 0); }, PeResourceStatusE::ORDER_WRONG,
         "type DIALOG, name 102, entry 1: 0 after 0"},
        {"named count covering an id", [](B b, H h) { set16(b, h.at(ROOT + 12), 2); set16(b, h.at(ROOT + 14), 0); },
         PeResourceStatusE::ORDER_WRONG, "root, entry 1: an id among the names"},
        {"id wider than 16 bits", [](B b, H h) { set32(b, h.at(TYPE_DIALOG + 24), 0x10066); },
         PeResourceStatusE::ORDER_WRONG, "out of range"},
        {"data entry past the section", [](B b, H h) { set32(b, h.at(LANG_DEMO + 20), 0xFFF8); },
         PeResourceStatusE::DATA_ENTRY_OUTSIDE, "type DMO, name DEMO, language 1033"},
        {"data in no section", [](B b, H h) { set32(b, h.at(DATA_101), h.m_u32Rva + 0x5000); },
         PeResourceStatusE::DATA_OUTSIDE, "type DIALOG, name 101, language 1033: 0x3 bytes"},
        {"data size wrapping", [](B b, H h) { set32(b, h.at(DATA_101 + 4), 0xFFFFFFFF); },
         PeResourceStatusE::DATA_OUTSIDE, "0xffffffff bytes"},
        {"data in the image only, past the section's bytes in the file",
         [](B b, H h) { set32(b, h.at(DATA_101 + 4), 0x300); }, PeResourceStatusE::DATA_OUTSIDE, "0x300 bytes"},
    };
    for (const RowC& row : rows) {
        SCOPED_TRACE(row.m_pWhat);
        // A new base for each row, so that one row's damage cannot hide or cause another's.
        const HandBaseC base = hand_base();
        BytesT file = base.m_rFile;
        row.m_fDamage(file, base);
        PeResourceTreeC tree;
        EXPECT_EQ(tree.open(file.data(), file.size()), row.m_eStatus) << tree.error();
        EXPECT_NE(tree.error().find(row.m_pDetail), std::string::npos) << tree.error();
        // A refused tree gives out nothing, not even the parts that were sound. DMO/DEMO is intact
        // in the rows that damage only the DIALOG branch, and it must still not be found.
        if (row.m_eStatus != PeResourceStatusE::OK) {
            EXPECT_TRUE(tree.entries().empty());
            EXPECT_FALSE(tree.find("DMO", "DEMO"));
        }
    }
}

TEST(PeResourceTree, SharedSubtreesCostBoundedWork)
{
    // 100 types all pointing at one table of 200 names, all pointing at one
    // language table: 20000 leaves from a few kilobytes.
    PeWriterC w(0x140000000ull);
    w.add_section(".text", 0x60000020);
    const size_t rsrc = w.add_section(".rsrc", 0x40000040);
    const uint32_t r = w.section_rva(rsrc);
    HandTreeC t;
    std::vector<std::pair<uint32_t, uint32_t>> types, names;
    // The parts follow each other without gaps: the names' table at 16 + 800 = 816, the languages'
    // table at 816 + 16 + 1600 = 2432 and the data entry at 2456, which ends the tree at 2472
    // bytes.
    const size_t namesAt = 16 + 8 * 100, languagesAt = namesAt + 16 + 8 * 200, dataAt = languagesAt + 24;
    for (uint32_t i = 1; i <= 100; ++i)
        types.push_back({i, SUBDIRECTORY | uint32_t(namesAt)});
    for (uint32_t i = 1; i <= 200; ++i)
        names.push_back({i, SUBDIRECTORY | uint32_t(languagesAt)});
    t.table(0, 0, 100, types);
    t.table(namesAt, 0, 200, names);
    t.table(languagesAt, 0, 1, {{0, uint32_t(dataAt)}});
    // The datum is the section's own first byte, so it lies within the section, and the number of
    // leaves is left as the reason for the refusal.
    t.data_entry(dataAt, r, 1);
    w.put(rsrc, t.contents(), 1);
    w.set_directory(PeDirectoryE::RESOURCE, r, uint32_t(t.contents().size()));
    const BytesT file = w.build();
    PeResourceTreeC tree;
    EXPECT_EQ(tree.open(file.data(), file.size()), PeResourceStatusE::TOO_MANY_ENTRIES) << tree.error();

    // A program without a resource directory has no resources: no damage.
    PeWriterC bare(0x140000000ull);
    bare.put(bare.add_section(".text", 0x60000020), {0xC3});
    const BytesT plain = bare.build();
    // The same tree object has just refused another file, so opening must also replace the status
    // of the call before.
    EXPECT_EQ(tree.open(plain.data(), plain.size()), PeResourceStatusE::NO_RESOURCES);
}

// Covers both ways the writer can go: a new section when something follows the resources, and a
// rewrite of the last section when nothing does.
TEST(PeResourceWriter, KeepsReplacesAndAddsAndReadsBackByteExact)
{
    for (const bool relocationsAfter : {true, false}) {
        SCOPED_TRACE(relocationsAfter ? "new last section" : "resource section rewritten in place");
        const HandBaseC base = hand_base(relocationsAfter);
        // The pattern filled in below repeats only after 256 bytes, so data shifted by a few bytes
        // would not compare equal.
        BytesT fmod(3000), title = {'k', 'e', 's', 't', 'r', 'u', 'n', 'e'}, dialog = {7, 7, 7, 7, 7, 7, 7};
        for (size_t i = 0; i < fmod.size(); ++i)
            fmod[i] = uint8_t(i * 7 + 1);
        PeResourceWriterC writer;
        // The entries are added out of their final order on purpose; the listing further down
        // shows them sorted by the writer.
        ASSERT_TRUE(writer.add("DLL", "fmod.dll", fmod));
        ASSERT_TRUE(writer.add("TEXT", "TITLE", title));
        ASSERT_TRUE(writer.add("DIALOG", "102", dialog));
        // Empty data is a valid entry and not a request to delete. It takes the place of the
        // base's five bytes, so DMO/DEMO is later listed with size 0.
        ASSERT_TRUE(writer.add("DMO", "DEMO", BytesT{}));
        // The duplicate is recognised without regard to case, and the message quotes the texts of
        // this second call. A refused add leaves the writer usable: apply() below succeeds with
        // the first data for FMOD.DLL.
        EXPECT_FALSE(writer.add("dll", "FMOD.DLL", title));
        EXPECT_EQ(writer.error(), "resource dll/FMOD.DLL added twice");
        EXPECT_FALSE(writer.add("DLL", "", title));

        BytesT out;
        ASSERT_TRUE(writer.apply(base.m_rFile, out)) << writer.error();

        PeImageC before, after;
        ASSERT_TRUE(before.parse(base.m_rFile.data(), base.m_rFile.size(), PeInputE::IMAGE_FILE));
        ASSERT_TRUE(after.parse(out.data(), out.size(), PeInputE::IMAGE_FILE)) << after.reason();
        // A new last section, or the last one rewritten; the others and their
        // bytes as they were.
        const size_t kept = before.sections().size() - (relocationsAfter ? 0 : 1);
        // With .reloc the base has three sections, all kept, and the result has four. Without it
        // only .text is kept out of two, and the result still has two.
        ASSERT_EQ(after.sections().size(), kept + 1);
        for (size_t i = 0; i < kept; ++i) {
            const PeSectionC& s = before.sections()[i];
            EXPECT_EQ(after.sections()[i].m_u32RawOffset, s.m_u32RawOffset);
            EXPECT_TRUE(std::equal(base.m_rFile.begin() + s.m_u32RawOffset,
                                   base.m_rFile.begin() + s.m_u32RawOffset + s.m_u32RawSize,
                                   out.begin() + s.m_u32RawOffset));
        }
        // In both cases the resources are the last section of the result, which is what lets a
        // later run rewrite them in place.
        const PeSectionC& added = after.sections().back();
        EXPECT_EQ(added.m_sName, ".rsrc");
        // The old resources are no longer what tools find by name.
        EXPECT_EQ(after.sections()[1].m_sName, relocationsAfter ? ".rsrc0" : ".rsrc");
        EXPECT_EQ(added.m_u32Rva % after.section_alignment(), 0u);
        EXPECT_EQ(added.m_u32RawOffset % after.file_alignment(), 0u);
        EXPECT_EQ(after.directory(PeDirectoryE::RESOURCE).m_u32Rva, added.m_u32Rva);
        // The image size is the end of the last section rounded up to a whole page of 0x1000: an
        // end at 0x5234 would give 0x6000.
        EXPECT_EQ(after.size_of_image(), (added.m_u32Rva + added.m_u32VirtualSize + 0xFFF) / 0x1000 * 0x1000);
        // The checksum field lies 64 bytes into the optional header. Its position is passed to
        // pe_checksum as well, because the sum must not take in the stored value itself.
        const size_t checksumAt = after.optional_header_at() + 64;
        EXPECT_NE(pe_u32(out.data() + checksumAt), 0u);
        EXPECT_EQ(pe_u32(out.data() + checksumAt), pe_checksum(out.data(), out.size(), checksumAt));

        const BytesT loaded = loader_layout(out);
        // The cast gives both pairs the same type: `out` is not const, so its plain address would
        // be another pointer type and the list could not be deduced.
        for (const auto& [input, image] : {std::pair{PeInputE::IMAGE_FILE, static_cast<const BytesT*>(&out)},
                                           std::pair{PeInputE::LOADED_IMAGE, &loaded}}) {
            PeResourceTreeC tree;
            ASSERT_EQ(tree.open(image->data(), image->size(), input), PeResourceStatusE::OK) << tree.error();
            // Named types first, each table in order; the replaced dialog in
            // one language only.
            EXPECT_EQ(listing(tree),
                      "DLL/FMOD.DLL/0=3000 DMO/DEMO/0=0 TEXT/TITLE/0=8 DIALOG/101/1033=3 DIALOG/102/0=7 ");
            EXPECT_EQ(bytes_of(tree.find("DLL", "FMOD.DLL")), fmod);
            EXPECT_EQ(bytes_of(tree.find("text", "title")), title);
            EXPECT_EQ(bytes_of(tree.find("DIALOG", "101")), DIALOG_101);
            // Adding dialog 102 removed both of the base's languages, so no old 1033 version is
            // left beside the new neutral one.
            EXPECT_EQ(bytes_of(tree.find("DIALOG", "102")), dialog);
            // Checked before the size is read, because bytes_of() would give the same result for a
            // missing entry and reading an absent optional is undefined.
            ASSERT_TRUE(tree.find("DMO", "DEMO"));
            EXPECT_EQ(tree.find("DMO", "DEMO")->m_uiSize, 0u);
        }

        // Again on its own output: the section is rewritten in its place, and
        // the same entries give the same bytes.
        BytesT again;
        ASSERT_TRUE(writer.apply(out, again)) << writer.error();
        EXPECT_EQ(again, out);
        // A second writer that knows only one new entry. What the first writer put into `out` is
        // now the base's own content and has to survive.
        PeResourceWriterC fewer;
        ASSERT_TRUE(fewer.add("DLL", "ZUG.DLL", BytesT(10, 1)));
        BytesT third;
        ASSERT_TRUE(fewer.apply(out, third));
        PeImageC thirdImage;
        ASSERT_TRUE(thirdImage.parse(third.data(), third.size(), PeInputE::IMAGE_FILE));
        EXPECT_EQ(thirdImage.sections().size(), after.sections().size());
        PeResourceTreeC thirdTree;
        ASSERT_EQ(thirdTree.open(third.data(), third.size()), PeResourceStatusE::OK);
        // The five entries of `out` and ZUG.DLL make six.
        EXPECT_EQ(thirdTree.entries().size(), 6u);
        EXPECT_EQ(bytes_of(thirdTree.find("DLL", "FMOD.DLL")), fmod);
    }
}

// A real linker's program: its checksum is the one computed here, and it
// takes resources after its symbol table.
TEST(PeResourceWriter, ExtendsARealLinkersProgram)
{
#ifndef ZX_MINGW_PROGRAM
    // The build defines the program's path only when it has one, so without it the test is
    // reported as skipped and not as passed.
    GTEST_SKIP() << "no Windows cross compiler was found";
#else
    std::ifstream in(ZX_MINGW_PROGRAM, std::ios::binary);
    const BytesT file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PeImageC image;
    ASSERT_TRUE(image.parse(file.data(), file.size(), PeInputE::IMAGE_FILE)) << image.reason();
    const size_t checksumAt = image.optional_header_at() + 64;
    // A zero field would mean that the linker stored no checksum, and the comparison on the next
    // line would then prove nothing.
    ASSERT_NE(pe_u32(file.data() + checksumAt), 0u);
    EXPECT_EQ(pe_checksum(file.data(), file.size(), checksumAt), pe_u32(file.data() + checksumAt));

    PeResourceWriterC writer;
    const BytesT demo(100000, 0x5A);
    ASSERT_TRUE(writer.add("DMO", "DEMO", demo));
    ASSERT_TRUE(writer.add("BITMAP", "196", BytesT(50, 1)));
    BytesT out, again;
    ASSERT_TRUE(writer.apply(file, out)) << writer.error();
    PeResourceTreeC tree;
    ASSERT_EQ(tree.open(out.data(), out.size()), PeResourceStatusE::OK) << tree.error();
    EXPECT_EQ(bytes_of(tree.find("DMO", "DEMO")), demo);
    // Only the two added entries appear, so the program had no resources of its own. This covers a
    // base without a resource tree to merge.
    EXPECT_EQ(listing(tree), "DMO/DEMO/0=100000 BITMAP/196/0=50 ");
    // Everything the linker wrote past the headers is where it was.
    EXPECT_TRUE(std::equal(file.begin() + ptrdiff_t(image.size_of_headers()), file.end(),
                           out.begin() + ptrdiff_t(image.size_of_headers())));
    // The second run starts from a file that already has the resource section, so it takes the
    // rewriting path and has to reproduce that section exactly.
    ASSERT_TRUE(writer.apply(out, again));
    EXPECT_EQ(again, out);
#endif
}

TEST(PeResourceWriter, ASectionWithoutFileBytesDoesNotStopTheRewriteInPlace)
{
    // Its raw size means nothing without a raw offset; taken for file bytes
    // it would hide that the resources end the file, and every packing
    // would add a section.
    BytesT base = hand_base().m_rFile;
    // The base's sections are .text, .rsrc and .reloc, so two headers are skipped to reach .reloc.
    // Within a header the raw size is at 16 and the raw offset at 20.
    const size_t reloc = PeWriterC::SECTION_TABLE_AT + 2 * PeWriterC::SECTION_HEADER_SIZE;
    set32(base, reloc + 16, 0x57000200);
    set32(base, reloc + 20, 0);
    PeResourceWriterC writer;
    ASSERT_TRUE(writer.add("DMO", "DEMO", BytesT{'z', 'x'}));
    BytesT once, twice;
    // The first run works on the base with the altered header, the second on the first one's
    // result. Equal bytes show that the second added no section.
    ASSERT_TRUE(writer.apply(base, once)) << writer.error();
    ASSERT_TRUE(writer.apply(once, twice)) << writer.error();
    EXPECT_EQ(twice, once);
}

// A datum of zero bytes at the very end starts where the section stops, so the reader's range
// check has to accept an address equal to the end.
TEST(PeResourceWriter, AnEmptyEntryAtTheSectionsEndReadsBack)
{
    // Types with ids come last, so the manifest's datum ends the section.
    PeResourceWriterC writer;
    // MANIFEST is type 24 and sorts behind the base's DIALOG, type 5.
    ASSERT_TRUE(writer.add("MANIFEST", "1", BytesT{}));
    BytesT out;
    ASSERT_TRUE(writer.apply(hand_base().m_rFile, out)) << writer.error();
    PeResourceTreeC tree;
    ASSERT_EQ(tree.open(out.data(), out.size()), PeResourceStatusE::OK) << tree.error();
    ASSERT_TRUE(tree.find("MANIFEST", "1"));
    EXPECT_EQ(tree.find("MANIFEST", "1")->m_uiSize, 0u);
}

// Each row makes one change to a sound base and expects apply() to refuse it with a message that
// names the cause.
TEST(PeResourceWriter, RefusesBasesItCannotExtend)
{
    using B = BytesT&;
    struct RowC {
        const char* m_pWhat;
        std::function<void(B)> m_fChange;
        // Only the beginning is compared, so a row may leave out details that follow, such as the
        // offsets in the second row.
        const char* m_pError; // start of error()
    };
    const size_t sizeOfHeadersAt = PeWriterC::OPTIONAL_HEADER_AT + 60;
    // The base has three sections. A fourth header would start here, so the bytes from this point
    // on must be free and must lie within the headers.
    const size_t tableEnd = PeWriterC::SECTION_TABLE_AT + 3 * PeWriterC::SECTION_HEADER_SIZE;
    // The offsets are fields of the optional header: 36 is the file alignment and 60 the size of
    // the headers. The data directories start at 112 with 8 bytes each, so 112 + 4 * 8 + 4 is the
    // size word of entry 4, the signature's. A size other than zero is enough to count as signed.
    const RowC rows[] = {
        {"headers end with the section table", [&](B b) { set32(b, sizeOfHeadersAt, uint32_t(tableEnd)); },
         "its headers have no room for another section header (the section table ends at 0x200, the headers at "
         "0x200): link it with room for one more section"},
        {"something after the section table", [&](B b) { b[tableEnd + 3] = 0x55; },
         "its headers have no room for another section header"},
        {"signed", [](B b) { set32(b, PeWriterC::OPTIONAL_HEADER_AT + 112 + 4 * 8 + 4, 0x100); },
         "it is signed, and new resources would break the signature"},
        {"damaged resources", [](B b) { set32(b, RESOURCE_DIRECTORY_AT, 0x7000); },
         "its resources cannot be read: resource tree damaged: directory outside every section"},
        {"no image", [](B b) { b[0x80] = 'N'; }, "not a usable x86-64 Windows program: no PE signature"},
        // Would pad the output to a gibibyte.
        {"file alignment of 1 GiB", [](B b) { set32(b, PeWriterC::OPTIONAL_HEADER_AT + 36, 0x40000000); },
         "its file alignment (0x40000000) is above 64 KiB"},
    };
    for (const RowC& row : rows) {
        SCOPED_TRACE(row.m_pWhat);
        BytesT base = hand_base().m_rFile;
        row.m_fChange(base);
        PeResourceWriterC writer;
        ASSERT_TRUE(writer.add("DMO", "DEMO", BytesT{1}));
        // Filled beforehand so that the last check can show that a refused base leaves the
        // caller's output as it was.
        BytesT out = {9};
        EXPECT_FALSE(writer.apply(base, out));
        // Searching backwards from position 0 can only match at the start, so a result of 0 means
        // that the message begins with the expected text.
        EXPECT_EQ(writer.error().rfind(row.m_pError, 0), 0u) << writer.error();
        EXPECT_EQ(out, BytesT{9});
    }
}

// The fuzz target's seed is the small program, and its resources read.
TEST(PeResourceTree, TheFuzzSeedIsTheTinyProgram)
{
    const char* source = std::getenv("ZX_SOURCE_DIR");
    // The test needs the source tree's path from the environment, and it must stop here without
    // it, since a string cannot be built from a null pointer.
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/fuzz/corpus/pe_resources/tiny.exe", std::ios::binary);
    ASSERT_TRUE(in) << "seed missing";
    const BytesT file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const zx::test::TinyProgramC program = zx::test::make_tiny_program();
    // Ties the stored seed to the generator byte for byte. A change to make_tiny_program() that
    // alters its output needs the seed file written anew.
    EXPECT_EQ(file, program.m_rFile);
    PeResourceTreeC tree;
    ASSERT_EQ(tree.open(file.data(), file.size()), PeResourceStatusE::OK) << tree.error();
    EXPECT_EQ(listing(tree), "DMO/DEMO/1033=3 DIALOG/101/1033=60 DIALOG/102/1033=70 MANIFEST/1/1033=4 ");
    EXPECT_EQ(bytes_of(tree.find("DIALOG", "102")), program.m_rDialog102);
}

TEST(DibPicture, PictureToBitmapAndBack)
{
    // 3 x 2: rows of 9 bytes padded to 12, bottom row first, blue first.
    const BytesT rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    DialogPictureC picture{rgb.data(), 3, 2, rgb.size()};
    const BytesT dib = dib_from_picture(picture);
    // Two rows of 12 bytes give the 24 bytes after the header; without the padding there would be
    // 18.
    ASSERT_EQ(dib.size(), DIB_HEADER_SIZE + 24);
    // The header fields in turn: its own size at 0, the width at 4, the height at 8 and the bits
    // per pixel at 14. The positive height stands for rows stored from the bottom up.
    EXPECT_EQ(pe_u32(dib.data()), 40u);
    EXPECT_EQ(pe_u32(dib.data() + 4), 3u);
    EXPECT_EQ(pe_u32(dib.data() + 8), 2u);
    EXPECT_EQ(pe_u16(dib.data() + 14), 24u);
    EXPECT_EQ(BytesT(dib.begin() + 40, dib.end()),
              (BytesT{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));
    BytesT back;
    const DialogPictureC again = picture_from_dib(dib.data(), dib.size(), back);
    ASSERT_TRUE(again.usable());
    EXPECT_EQ(again.m_i32Width, 3);
    EXPECT_EQ(BytesT(again.m_pRgb, again.m_pRgb + again.m_uiSize), rgb);

    // Top-down rows are read too; a bitmap cut short or of another depth is not.
    BytesT topDown = dib;
    // A negative height marks rows stored from the top down. The pixel bytes are unchanged, so the
    // row stored first, 12 11 10 and so on, is now the top one and the picture begins with 10, 11,
    // 12.
    set32(topDown, 8, uint32_t(-2));
    EXPECT_TRUE(picture_from_dib(topDown.data(), topDown.size(), back).usable());
    EXPECT_EQ(BytesT(back.begin(), back.begin() + 3), (BytesT{10, 11, 12}));
    // The byte cut off is only padding of the last row, and the bitmap is refused all the same:
    // rows count with their full 12 bytes.
    EXPECT_FALSE(picture_from_dib(dib.data(), dib.size() - 1, back).usable());
    BytesT deeper = dib;
    // Changes the low byte of the depth from 24 to 32 bits per pixel.
    deeper[14] = 32;
    EXPECT_FALSE(picture_from_dib(deeper.data(), deeper.size(), back).usable());
    // A picture without pixels gives no bytes at all, not a header with a size of zero.
    EXPECT_TRUE(dib_from_picture(DialogPictureC{}).empty());
}
