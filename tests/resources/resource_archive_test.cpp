// The resource archive format: round trips through the writer and reader,
// lookups ignoring case, appending to and replacing in an executable image,
// and damaged archives, each rejected with its own status and text.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "resources/resource_archive.h"

using namespace zx;

namespace {

using BytesT = std::vector<uint8_t>;

// The iterator range copies exactly the characters of the view, so no terminating NUL is added and
// "hello" becomes 5 bytes, the size the layout figures below count on.
BytesT bytes_of(std::string_view text)
{
    return BytesT(text.begin(), text.end());
}

// Each byte is the seed plus seven times its index, cut to 8 bits. Because 7 is odd, the sequence
// takes all 256 values before it repeats, so longer patterns also hold NULs and bytes above ASCII.
// With seed 3 the bytes begin 3, 10, 17.
BytesT pattern(size_t size, uint8_t seed)
{
    BytesT out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t(seed + i * 7);
    return out;
}

struct SourceC {
    std::string m_sType;
    std::string m_sName;
    BytesT m_rBytes;
};

// Builds an archive from the sources in the order given. `start` is the file offset the archive
// will be placed at; 0 means that it stands alone. A refused entry is recorded as a test failure
// with the writer's reason, but EXPECT does not stop, so an archive without that entry still comes
// back.
BytesT make_archive(const std::vector<SourceC>& sources, uint64_t start = 0)
{
    ResourceArchiveWriterC writer;
    for (const SourceC& s : sources)
        EXPECT_TRUE(writer.add(s.m_sType, s.m_sName, s.m_rBytes)) << writer.error();
    return writer.build(start);
}

// Takes the length from the entry because its data carry no terminator: in the archive they are
// followed directly by padding, other data or the directory.
std::string text_of(const ResourceDataC& d)
{
    return std::string(reinterpret_cast<const char*>(d.m_pData), d.m_uiSize);
}

// Little-endian field access, mirroring the documented layout.
uint64_t get_u(const BytesT& b, size_t at, int width)
{
    uint64_t v = 0;
    // Goes from the highest byte down, so the last one shifted in is the lowest. For the bytes 34
    // 12 (hex) and width 2, v is 0x12 and then 0x1234.
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | b[at + i];
    return v;
}

// The counterpart of get_u. Bits of v above the width are dropped, so the caller must choose the
// width that the field has in the layout, or neighbouring fields are overwritten or left half
// changed.
void set_u(BytesT& b, size_t at, int width, uint64_t v)
{
    for (int i = 0; i < width; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Trailer fields by their offset from the trailer's start.
enum TrailerFieldE : size_t { T_START = 0, T_DIR_OFFSET = 8, T_DIR_SIZE = 16, T_COUNT = 24, T_VERSION = 28 };

// The trailer is found from the end of the bytes, so this also works for an archive behind a host
// image. The bytes must hold at least a whole trailer, or the subtraction wraps around.
size_t trailer_at(const BytesT& b)
{
    return b.size() - RESOURCE_TRAILER_SIZE;
}

void set_trailer(BytesT& b, TrailerFieldE field, uint64_t v)
{
    // The fields from T_COUNT onwards are 4 bytes wide and those before it 8. The comparison
    // relies on the enum values being the real offsets in ascending order.
    set_u(b, trailer_at(b) + field, field >= T_COUNT ? 4 : 8, v);
}

// File position of directory record `index` (walks the records before it).
size_t record_at(const BytesT& b, size_t index)
{
    const size_t t = trailer_at(b);
    // The directory offset is stored relative to the archive start, so both are added to get a
    // file position. For the damage fixture that is 0 + 52.
    size_t at = get_u(b, t + T_START, 8) + get_u(b, t + T_DIR_OFFSET, 8);
    // Records vary in length, so each step reads the two text lengths of the record it passes. In
    // the damage fixture record 1 is at 52 + 20 + 3 + 4 = 79. The trailer and the earlier records
    // must still be intact, so a case that damages them has to locate its record first.
    for (size_t i = 0; i < index; ++i)
        at += RESOURCE_RECORD_SIZE + get_u(b, at + 16, 2) + get_u(b, at + 18, 2);
    return at;
}

// R_TEXT is where the type begins; the name follows at once, with no separator or terminator.
// Where the name starts therefore depends on the type length stored in the same record.
enum RecordFieldE : size_t { R_OFFSET = 0, R_SIZE = 8, R_TYPE_LENGTH = 16, R_NAME_LENGTH = 18, R_TEXT = 20 };

void set_record(BytesT& b, size_t index, RecordFieldE field, uint64_t v)
{
    // Offset and size take 8 bytes, the two text lengths 2. R_TEXT has no fixed width, so the
    // cases that change a letter write the byte directly instead of coming through here.
    const int width = field == R_OFFSET || field == R_SIZE ? 8 : 2;
    set_u(b, record_at(b, index) + field, width, v);
}

// Two entries: data at 16..21 and 32..52, directory at 52 (72 bytes: records
// of 27 and 45 bytes), trailer at 124, 164 bytes in all.
const std::vector<SourceC>& damage_fixture()
{
    // Built once and handed out by reference. The expected statuses and numbers in the damage
    // cases are worked out from these exact sizes, so a change to a name or to the data here
    // changes those texts as well.
    static const std::vector<SourceC> s = {
        {"DMO", "DEMO", bytes_of("hello")},
        {"MP3", "SOUNDTRACK-OF-KESTRUNE", pattern(20, 3)},
    };
    return s;
}

} // namespace

// ---------------------------------------------------------------------------
// Round trip and layout

TEST(ResourceArchive, RoundTripKeepsEveryEntryInOrder)
{
    BytesT binary = pattern(1000, 1);
    binary[10] = 0; // embedded NULs are data like any other byte
    const std::vector<SourceC> sources = {
        {"DLL", "FMOD.DLL", binary},
        {"DMO", "DEMO", bytes_of("document")},
        {"MP3", "MUSIC", {}},
        {"BITMAP", "196", pattern(17, 9)},
        {"TEXT", "TITLE", bytes_of("kestrune")},
    };
    // The reader's entries point into these bytes, so the vector has to outlive the reader and
    // must not be resized while entries are in use.
    const BytesT archive = make_archive(sources);

    ResourceArchiveC reader;
    ASSERT_EQ(reader.open(archive.data(), archive.size()), ArchiveStatusE::OK) << reader.error();
    EXPECT_EQ(reader.error(), "");
    EXPECT_EQ(reader.archive_start(), 0u);
    // An ASSERT, because the loop below indexes the reader's entries by the source count and would
    // run past their end if some were missing.
    ASSERT_EQ(reader.entries().size(), sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const ResourceEntryC& e = reader.entries()[i];
        EXPECT_EQ(e.m_sType, sources[i].m_sType);
        EXPECT_EQ(e.m_sName, sources[i].m_sName);
        // MUSIC has no bytes, so for it this compares two empty vectors: an entry of size 0 is
        // kept and listed, not dropped.
        EXPECT_EQ(BytesT(e.m_rData.m_pData, e.m_rData.m_pData + e.m_rData.m_uiSize), sources[i].m_rBytes);
        // No copy: the entry points into the archive's own bytes.
        EXPECT_GE(e.m_rData.m_pData, archive.data());
        EXPECT_LE(e.m_rData.m_pData + e.m_rData.m_uiSize, archive.data() + archive.size());
    }
}

// An archive without entries is still an archive: open gives OK, not NO_ARCHIVE, and the lookup
// simply finds nothing.
TEST(ResourceArchive, EmptyArchiveReadsAsNoEntries)
{
    const BytesT archive = make_archive({});
    ResourceArchiveC reader;
    ASSERT_EQ(reader.open(archive.data(), archive.size()), ArchiveStatusE::OK) << reader.error();
    EXPECT_TRUE(reader.entries().empty());
    EXPECT_FALSE(reader.find("DMO", "DEMO"));
}

TEST(ResourceArchive, EntryDataAreAlignedInTheFile)
{
    // A host of odd size: the data still start on 16-byte file offsets.
    BytesT image = pattern(1237, 5);
    ResourceArchiveWriterC writer;
    ASSERT_TRUE(writer.add("A", "1", pattern(3, 0)));
    ASSERT_TRUE(writer.add("A", "2", pattern(33, 0)));
    ASSERT_TRUE(writer.add("A", "3", pattern(1, 0)));
    // 1237 is 77 * 16 + 5, so offsets that are multiples of 16 within the archive would be 5 bytes
    // off in the file. The writer has to take the host size into account when it pads. The sizes
    // 3, 33 and 1 are no multiples of 16 either, so padding is needed between the entries too.
    ASSERT_TRUE(writer.append_to(image)) << writer.error();

    ResourceArchiveC reader;
    ASSERT_EQ(reader.open(image.data(), image.size()), ArchiveStatusE::OK) << reader.error();
    EXPECT_EQ(reader.archive_start(), 1237u);
    // The distance is measured from the start of the image, not from the archive start, and says
    // nothing about the alignment of the address in memory, which depends on where the vector
    // lies.
    for (const ResourceEntryC& e : reader.entries())
        EXPECT_EQ((e.m_rData.m_pData - image.data()) % RESOURCE_DATA_ALIGNMENT, 0) << e.m_sName;
}

// ---------------------------------------------------------------------------
// Lookup ignores ASCII case, and only case

TEST(ResourceArchive, LookupIgnoresAsciiCase)
{
    const BytesT archive = make_archive({
        {"DMO", "DEMO", bytes_of("document")},
        {"DLL", "FMOD.DLL", bytes_of("sound")},
        {"DLL", "ZUG.DLL", bytes_of("effects")},
        {"\xC9T", "X", bytes_of("latin-1 type")},
    });
    ResourceArchiveC reader;
    ASSERT_EQ(reader.open(archive.data(), archive.size()), ArchiveStatusE::OK) << reader.error();

    struct CaseC {
        const char* m_pType;
        const char* m_pName;
        const char* m_pExpected; // null: not found
    };
    // Besides the changes of case, the rows cover near misses: a name one letter too long or too
    // short, type and name swapped, a file name without its extension, and an empty type. Each
    // must find nothing, which shows that the whole of both strings is compared and that an empty
    // string is no wildcard.
    const CaseC cases[] = {
        {"DMO", "DEMO", "document"},
        {"dmo", "demo", "document"},
        {"Dmo", "dEmO", "document"},
        {"dll", "fmod.dll", "sound"},
        {"DLL", "zug.dll", "effects"},
        {"\xC9t", "x", "latin-1 type"},
        {"\xE9T", "X", nullptr}, // bytes above ASCII are compared as they are
        {"DMO", "DEMOS", nullptr},
        {"DMO", "DEM", nullptr},
        {"DEMO", "DMO", nullptr},
        {"DLL", "FMOD", nullptr},
        {"", "DEMO", nullptr},
    };
    for (const CaseC& c : cases) {
        // The result is tested before it is read: a lookup that misses hands back an empty value,
        // and ASSERT_TRUE stops the test before that would be dereferenced.
        const auto found = reader.find(c.m_pType, c.m_pName);
        if (c.m_pExpected) {
            ASSERT_TRUE(found) << c.m_pType << "/" << c.m_pName;
            EXPECT_EQ(text_of(*found), c.m_pExpected);
        } else {
            EXPECT_FALSE(found) << c.m_pType << "/" << c.m_pName;
        }
    }
}

// ---------------------------------------------------------------------------
// The writer refuses entries the reader would reject

TEST(ResourceArchiveWriter, RejectsBadTypesAndNames)
{
    // One byte over the limit and exactly at the limit, so the pair pins the boundary: 256 bytes
    // are refused, 255 are accepted for type and name alike.
    const std::string longText(RESOURCE_TEXT_MAX + 1, 'N');
    const std::string longestText(RESOURCE_TEXT_MAX, 'N');
    struct CaseC {
        std::string m_sType;
        std::string m_sName;
        const char* m_pError; // "" when accepted
    };
    // The strings with a NUL are built with an explicit length, since a plain literal would end at
    // the NUL and test only "D" or "DE". The repeated entry differs from the first one in case
    // only, and the error names it in upper case, DMO/DEMO.
    const CaseC cases[] = {
        {"", "DEMO", "resource type is empty"},
        {"DMO", "", "resource name is empty"},
        {longText, "DEMO", "resource type is longer than 255 bytes"},
        {"DMO", longText, "resource name is longer than 255 bytes"},
        {std::string("D\0O", 3), "DEMO", "resource type holds a NUL byte"},
        {"DMO", std::string("DE\0MO", 5), "resource name holds a NUL byte"},
        {"dmo", "Demo", "resource DMO/DEMO added twice"},
        {longestText, longestText, ""},
    };
    for (const CaseC& c : cases) {
        ResourceArchiveWriterC writer;
        // Each case gets a new writer that already holds DMO/DEMO. The duplicate row needs that
        // entry, and it lets the count below show that a refused add leaves the earlier entry in
        // place: 1 after a refusal, 2 after success.
        ASSERT_TRUE(writer.add("DMO", "DEMO", bytes_of("first")));
        const bool added = writer.add(c.m_sType, c.m_sName, bytes_of("second"));
        EXPECT_EQ(added, *c.m_pError == '\0') << c.m_pError;
        EXPECT_EQ(writer.error(), c.m_pError);
        EXPECT_EQ(writer.entry_count(), added ? 2u : 1u);
    }
}

// ---------------------------------------------------------------------------
// Appending to an executable image

TEST(ResourceArchiveWriter, AppendsThenReplacesItsOwnArchive)
{
    const BytesT host = pattern(4001, 11);
    BytesT image = host;

    ResourceArchiveWriterC first;
    ASSERT_TRUE(first.add("DMO", "DEMO", pattern(500, 1)));
    ASSERT_TRUE(first.add("MP3", "MUSIC", pattern(700, 2)));
    ASSERT_TRUE(first.append_to(image)) << first.error();
    // Appending must leave the host's own bytes untouched, or the executable in front of the
    // archive would be changed.
    EXPECT_EQ(BytesT(image.begin(), image.begin() + host.size()), host);

    ResourceArchiveWriterC second;
    ASSERT_TRUE(second.add("TEXT", "TITLE", bytes_of("kestrune")));
    ASSERT_TRUE(second.append_to(image)) << second.error();

    // The old archive is gone, not buried under the new one.
    BytesT expected = host;
    // The start must be the host size here as well: the padding before the data and the start
    // stored in the trailer depend on it, and an archive built for offset 0 would not match byte
    // for byte.
    const BytesT archive = second.build(host.size());
    expected.insert(expected.end(), archive.begin(), archive.end());
    EXPECT_EQ(image, expected);

    ResourceArchiveC reader;
    ASSERT_EQ(reader.open(image.data(), image.size()), ArchiveStatusE::OK) << reader.error();
    EXPECT_EQ(reader.archive_start(), host.size());
    // An entry from the first archive must not be found, since replacing does not merge the old
    // entries into the new archive.
    EXPECT_FALSE(reader.find("DMO", "DEMO"));
    ASSERT_TRUE(reader.find("text", "title"));
    EXPECT_EQ(text_of(*reader.find("text", "title")), "kestrune");
}

TEST(ResourceArchiveWriter, RefusesAnImageEndingInADamagedArchive)
{
    BytesT image = pattern(300, 1);
    ResourceArchiveWriterC writer;
    ASSERT_TRUE(writer.add("DMO", "DEMO", bytes_of("document")));
    ASSERT_TRUE(writer.append_to(image));
    // The directory of this single entry has 27 bytes, far too few for 1000 records, while the
    // trailer can still be recognised. The image therefore counts as ending in a damaged archive,
    // not as a plain host.
    set_trailer(image, T_COUNT, 1000);
    const BytesT damaged = image;

    // The writer looks at the end of the image before it writes. Were the damaged archive taken
    // for host data, the new one would be buried behind it; the image must stay as it was, which
    // the last check compares.
    EXPECT_FALSE(writer.append_to(image));
    EXPECT_EQ(writer.error(), "the image ends in a damaged resource archive: "
                              "resource archive damaged: entry count too large (1000 entries)");
    EXPECT_EQ(image, damaged);
}

// ---------------------------------------------------------------------------
// Damaged archives: each defect has its status and text

TEST(ResourceArchive, DamagedArchivesAreRejected)
{
    const BytesT base = make_archive(damage_fixture());
    // These two checks guard the numbers used in the table: if the layout or the fixture changes,
    // the test stops here instead of failing in many cases with misleading texts.
    ASSERT_EQ(base.size(), 164u);
    ASSERT_EQ(record_at(base, 0), 52u);

    struct CaseC {
        const char* m_pName;
        // Changes a copy of the intact archive in place. It may also shorten the copy or replace
        // it, as the cut trailer and the repeated name do.
        std::function<void(BytesT&)> m_fDamage;
        ArchiveStatusE m_eStatus;
        const char* m_pError;
    };
    // The largest value catches range checks that add before they compare: 52 + HUGE64 wraps to 51
    // and 16 + HUGE64 to 15, both of which look as if they lay within the archive.
    const uint64_t HUGE64 = ~uint64_t(0);
    // The directory must end exactly at the trailer: 52 + 71 is 123, not 124, while 8 + 116
    // reaches 124 but begins in the header. Three bare records of 20 bytes fit into 72, so a count
    // of 3 is only caught when the third record is read; four need 80 and are refused at once. A
    // count of 1 leaves 72 - 27 = 45 bytes over. In the data cases, 32 + 21 is 53, one byte into
    // the directory, and offset 20 lies before 21, where entry 0 ends.
    const CaseC cases[] = {
        {"trailer-magic-missing", [](BytesT& b) { b.pop_back(); },
         ArchiveStatusE::NO_ARCHIVE, "no resource archive"},
        {"trailer-cut-short", [](BytesT& b) { b.erase(b.begin(), b.end() - 30); },
         ArchiveStatusE::TRAILER_TRUNCATED, "resource archive damaged: trailer cut short (30 bytes)"},
        {"version-unknown", [](BytesT& b) { set_trailer(b, T_VERSION, 2); },
         ArchiveStatusE::UNSUPPORTED_VERSION, "resource archive version not supported (version 2)"},
        {"archive-start-past-end", [](BytesT& b) { set_trailer(b, T_START, 164); },
         ArchiveStatusE::ARCHIVE_START_PAST_END, "resource archive damaged: archive start past the end (start 164)"},
        {"archive-start-huge", [&](BytesT& b) { set_trailer(b, T_START, HUGE64); },
         ArchiveStatusE::ARCHIVE_START_PAST_END,
         "resource archive damaged: archive start past the end (start 18446744073709551615)"},
        {"archive-start-misplaced", [](BytesT& b) { set_trailer(b, T_START, 1); },
         ArchiveStatusE::HEADER_MISSING, "resource archive damaged: no header at the archive start (start 1)"},
        {"header-magic-damaged", [](BytesT& b) { b[0] = 'z'; },
         ArchiveStatusE::HEADER_MISSING, "resource archive damaged: no header at the archive start (start 0)"},
        {"directory-offset-past-end", [](BytesT& b) { set_trailer(b, T_DIR_OFFSET, 1000); },
         ArchiveStatusE::DIRECTORY_OUTSIDE,
         "resource archive damaged: directory does not fit before the trailer (offset 1000, size 72)"},
        {"directory-size-huge", [&](BytesT& b) { set_trailer(b, T_DIR_SIZE, HUGE64); },
         ArchiveStatusE::DIRECTORY_OUTSIDE,
         "resource archive damaged: directory does not fit before the trailer (offset 52, size 18446744073709551615)"},
        {"directory-size-short", [](BytesT& b) { set_trailer(b, T_DIR_SIZE, 71); },
         ArchiveStatusE::DIRECTORY_OUTSIDE,
         "resource archive damaged: directory does not fit before the trailer (offset 52, size 71)"},
        {"directory-over-header", [](BytesT& b) { set_trailer(b, T_DIR_OFFSET, 8); set_trailer(b, T_DIR_SIZE, 116); },
         ArchiveStatusE::DIRECTORY_OUTSIDE,
         "resource archive damaged: directory does not fit before the trailer (offset 8, size 116)"},
        {"count-huge", [](BytesT& b) { set_trailer(b, T_COUNT, 0xFFFFFFFFu); },
         ArchiveStatusE::TOO_MANY_ENTRIES, "resource archive damaged: entry count too large (4294967295 entries)"},
        {"count-beyond-directory", [](BytesT& b) { set_trailer(b, T_COUNT, 4); },
         ArchiveStatusE::TOO_MANY_ENTRIES, "resource archive damaged: entry count too large (4 entries)"},
        {"count-one-too-many", [](BytesT& b) { set_trailer(b, T_COUNT, 3); },
         ArchiveStatusE::RECORD_PAST_END, "resource archive damaged: record past the directory end (entry 2)"},
        {"count-one-too-few", [](BytesT& b) { set_trailer(b, T_COUNT, 1); },
         ArchiveStatusE::DIRECTORY_NOT_FILLED, "resource archive damaged: bytes after the last record (45 bytes)"},
        {"name-length-zero", [](BytesT& b) { set_record(b, 0, R_NAME_LENGTH, 0); },
         ArchiveStatusE::TEXT_LENGTH_BAD,
         "resource archive damaged: type or name length out of range (entry 0, lengths 3 and 0)"},
        {"type-length-too-long", [](BytesT& b) { set_record(b, 1, R_TYPE_LENGTH, 256); },
         ArchiveStatusE::TEXT_LENGTH_BAD,
         "resource archive damaged: type or name length out of range (entry 1, lengths 256 and 22)"},
        {"name-length-past-end", [](BytesT& b) { set_record(b, 1, R_NAME_LENGTH, 255); },
         ArchiveStatusE::TEXT_PAST_END, "resource archive damaged: type or name past the directory end (entry 1)"},
        {"type-holds-nul", [](BytesT& b) { b[record_at(b, 0) + R_TEXT + 1] = 0; },
         ArchiveStatusE::TEXT_HAS_NUL, "resource archive damaged: type or name holds a NUL byte (entry 0)"},
        {"data-offset-past-end", [](BytesT& b) { set_record(b, 1, R_OFFSET, 1000); },
         ArchiveStatusE::DATA_OUTSIDE,
         "resource archive damaged: entry data outside the data area (entry 1, MP3/SOUNDTRACK-OF-KESTRUNE)"},
        {"data-size-negative", [&](BytesT& b) { set_record(b, 0, R_SIZE, HUGE64); },
         ArchiveStatusE::DATA_OUTSIDE, "resource archive damaged: entry data outside the data area (entry 0, DMO/DEMO)"},
        {"data-in-header", [](BytesT& b) { set_record(b, 0, R_OFFSET, 0); },
         ArchiveStatusE::DATA_OUTSIDE, "resource archive damaged: entry data outside the data area (entry 0, DMO/DEMO)"},
        {"data-into-directory", [](BytesT& b) { set_record(b, 1, R_SIZE, 21); },
         ArchiveStatusE::DATA_OUTSIDE,
         "resource archive damaged: entry data outside the data area (entry 1, MP3/SOUNDTRACK-OF-KESTRUNE)"},
        {"data-overlap", [](BytesT& b) { set_record(b, 1, R_OFFSET, 20); },
         ArchiveStatusE::DATA_OVERLAP,
         "resource archive damaged: entry data overlap (entry 1, MP3/SOUNDTRACK-OF-KESTRUNE)"},
        {"type-and-name-repeated",
         [](BytesT& b) {
             // The writer refuses a repeated type and name, so the archive is built with two
             // different names of equal length and made to clash afterwards, which leaves all
             // lengths and offsets valid.
             b = make_archive({{"DMO", "DEMO", bytes_of("a")}, {"DMO", "DEMX", bytes_of("b")}});
             // Skips the 3 bytes of the type and then 3 letters of the name, which lands on the X
             // of DEMX. The result DEMo differs from DEMO only in case, so the reader must ignore
             // case when it looks for repeats, though its text shows the name as stored.
             b[record_at(b, 1) + R_TEXT + 3 + 3] = 'o';
         },
         ArchiveStatusE::DUPLICATE_ENTRY, "resource archive damaged: type and name repeated (entry 1, DMO/DEMo)"},
    };
    for (const CaseC& c : cases) {
        BytesT damaged = base;
        c.m_fDamage(damaged);
        ResourceArchiveC reader;
        EXPECT_EQ(reader.open(damaged.data(), damaged.size()), c.m_eStatus) << c.m_pName;
        EXPECT_EQ(reader.status(), c.m_eStatus) << c.m_pName;
        EXPECT_EQ(reader.error(), c.m_pError) << c.m_pName;
        // Several cases damage only entry 1, after entry 0 has been read without fault. Nothing
        // may remain from such a partial read: a rejected archive has no entries, and the lookup
        // below finds none either.
        EXPECT_TRUE(reader.entries().empty()) << c.m_pName;
        EXPECT_FALSE(reader.find("DMO", "DEMO")) << c.m_pName;
    }
}

TEST(ResourceArchive, NothingOrPlainDataIsNoArchive)
{
    ResourceArchiveC reader;
    // A null pointer with size 0 is valid input and gives the same status as data without a
    // trailer. The reader is then opened a second time, so one object can be used for several
    // spans.
    EXPECT_EQ(reader.open(nullptr, 0), ArchiveStatusE::NO_ARCHIVE);
    EXPECT_EQ(reader.error(), "no resource archive");
    const BytesT plain = pattern(4096, 3);
    EXPECT_EQ(reader.open(plain.data(), plain.size()), ArchiveStatusE::NO_ARCHIVE);
    // Without an archive the start is the size of the span, which means that all of it counts as
    // host.
    EXPECT_EQ(reader.archive_start(), plain.size());
}

TEST(ResourceArchive, EveryTruncationIsRejected)
{
    const BytesT base = make_archive(damage_fixture());
    // keep runs from 0 to one less than the full size, so at least one byte is missing each time.
    // The first cut loses the end of the trailer. The second keeps the end but loses the start of
    // the header, so from 40 bytes on the trailer is whole and only the missing header gives the
    // cut away.
    for (size_t keep = 0; keep < base.size(); ++keep) {
        // Cut at the end, then cut at the front.
        ResourceArchiveC reader;
        EXPECT_NE(reader.open(base.data(), keep), ArchiveStatusE::OK) << "first " << keep;
        EXPECT_NE(reader.open(base.data() + base.size() - keep, keep), ArchiveStatusE::OK) << "last " << keep;
    }
}

TEST(ResourceArchive, EveryBitFlipInTheIndexIsCaughtOrHarmless)
{
    // One flipped bit anywhere in the header, directory or trailer: the
    // header and trailer hold no byte that may change unnoticed, and an
    // archive that still reads (a changed letter, a shorter size) hands out
    // only bytes inside the span.
    const BytesT base = make_archive(damage_fixture());
    // Taken from the intact archive before any bit is changed, because record_at trusts the
    // trailer it reads. It serves as the end of the data area for the bounds below.
    const size_t directoryAt = record_at(base, 0);
    for (size_t at = 0; at < base.size(); ++at) {
        if (at >= RESOURCE_HEADER_SIZE && at < directoryAt)
            continue; // entry data: any value is valid
        const bool mustFail = at < RESOURCE_HEADER_SIZE || at >= trailer_at(base);
        for (int bit = 0; bit < 8; ++bit) {
            BytesT flipped = base;
            // Exclusive or changes exactly one bit. The copy is made anew for each bit, so flips
            // do not add up.
            flipped[at] ^= uint8_t(1u << bit);
            ResourceArchiveC reader;
            const ArchiveStatusE status = reader.open(flipped.data(), flipped.size());
            if (mustFail) {
                EXPECT_NE(status, ArchiveStatusE::OK) << "byte " << at << ", bit " << bit;
            }
            // Flips in the directory may go either way. Entry 0 with size 5 becomes 4 or 7 and
            // still ends before 32, so it reads; its highest size bit gives a range far outside
            // and must be rejected with a text.
            if (status != ArchiveStatusE::OK) {
                EXPECT_FALSE(reader.error().empty());
                continue;
            }
            for (const ResourceEntryC& e : reader.entries()) {
                EXPECT_GE(e.m_rData.m_pData, flipped.data() + RESOURCE_HEADER_SIZE) << at << ":" << bit;
                EXPECT_LE(e.m_rData.m_pData + e.m_rData.m_uiSize, flipped.data() + directoryAt) << at << ":" << bit;
            }
        }
    }
}
