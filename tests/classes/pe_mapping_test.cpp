// The platform-free PE32+ mapper: a reference library mapped byte for byte
// at its own base and at another, its exports found by name and position,
// and a table of broken images, each refused with its own error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "classes/pe_image.h"
#include "classes/pe_mapping.h"
#include "tests/support/pe_writer.h"
#include "tests/support/tiny_library.h"

using namespace zx;
using namespace zx::test;

namespace zx {
// gtest finds PrintTo through the argument's namespace, so it has to stand in zx beside the error
// type. A failed comparison then shows the error's text instead of a bare value.
void PrintTo(PeErrorE error, std::ostream* os)
{
    *os << pe_error_text(error);
}
} // namespace zx

namespace {

// Lies more than 4 GiB from the reference library's base 0x180000000: the difference is
// 0x7FF492340000, so 64-bit relocations must carry into the upper half and 32-bit ones get cut to
// 0x92340000.
constexpr uint64_t OTHER_BASE = 0x7FF612340000;
// This and the next two are plain numbers that nothing dereferences. They differ from each other,
// so an address bound into the wrong slot shows up in the comparison of the buffers.
constexpr uint64_t GET_TICK_COUNT = 0x7FF800001000;
constexpr uint64_t KERNEL_ORDINAL_7 = 0x7FF800002000;
constexpr uint64_t MALLOC = 0x7FF900003000;

// Gives "KERNEL32.dll!GetTickCount" for an import by name and "KERNEL32.dll#7" for one by ordinal.
// The resolver's table, its missing symbol and the import rows of DAMAGES use the same spelling,
// so a change here has to be made there too.
std::string symbol_key(const PeImportC& import)
{
    std::string key(import.m_sLibrary);
    return import.by_ordinal() ? key + "#" + std::to_string(import.m_u16Ordinal)
                               : key + "!" + std::string(import.m_sName);
}

// Resolves the reference library's three imports, except `missing`, and
// records what was asked.
struct ResolverC {
    // Holds a key as symbol_key() spells it. The symbol stays in the table of known ones but is
    // answered with 0.
    std::string m_sMissing;
    // Grows in the order of the mapper's questions and is not cleared between mappings, so a
    // resolver used for two files holds the requests of both.
    std::vector<std::string> m_rAsked;

    // The returned function keeps a pointer to this object, so the resolver must outlive it and
    // must not move while a mapping runs.
    PeImportResolverF function()
    {
        return [this](const PeImportC& import) -> uint64_t {
            const std::string key = symbol_key(import);
            // Recorded before the lookup, so a symbol that is then refused is in the list as well.
            m_rAsked.push_back(key + " hint " + std::to_string(import.m_u16Hint));
            static const std::map<std::string, uint64_t> known = {
                {"KERNEL32.dll!GetTickCount", GET_TICK_COUNT},
                {"KERNEL32.dll#7", KERNEL_ORDINAL_7},
                {"msvcrt.dll!malloc", MALLOC},
            };
            const auto it = known.find(key);
            // 0 is the answer for "not found": the mapper turns it into IMPORT_MISSING, as the
            // import rows of DAMAGES check.
            return (it == known.end() || key == m_sMissing) ? 0 : it->second;
        };
    }
};

// What map_file() leaves behind. m_bOk is false whether parsing or mapping refused the file;
// m_rImage.ok() tells the two apart, and after a failed parse m_rMapping was never run.
struct MappedC {
    PeImageC m_rImage;
    PeMappingC m_rMapping;
    BytesT m_rBuffer;
    bool m_bOk = false;
};

// Parses the file, then maps it into a fresh buffer of exactly the image's size. The base is only
// the address the image is relocated for; the bytes go to the buffer, wherever that lies, so bases
// no process could hand out can be tested.
MappedC map_file(const BytesT& file, uint64_t base, ResolverC& resolver)
{
    MappedC m;
    if (!m.m_rImage.parse(file.data(), file.size()))
        return m;
    // Filled with a value other than zero so that bytes the mapper forgets to write, such as .bss
    // or the gaps between sections, differ from the expected image instead of passing as zeros.
    m.m_rBuffer.assign(m.m_rImage.size_of_image(), 0xCD);
    m.m_bOk = m.m_rMapping.map(m.m_rImage, file.data(), file.size(), m.m_rBuffer.data(), m.m_rBuffer.size(), base,
                               resolver.function());
    return m;
}

// The reference library as it must look once mapped at `base`.
BytesT expected_image(const TinyLibraryC& t, uint64_t base)
{
    // Starts from the writer's own layout of the image, so offsets into the vector are RVAs.
    // Relocations and import addresses are then applied by hand, independently of the mapper.
    BytesT image = t.m_rWriter.mapped_layout();
    // Unsigned, so a base below the preferred one wraps and still adds up correctly. At the
    // preferred base it is 0 and the additions below change nothing.
    const uint64_t delta = base - t.image_base();
    auto add64 = [&](uint32_t rva) { set_le(image, rva, 8, get_le(image, rva, 8) + delta); };
    add64(t.m_u32Word64);
    // A 32-bit relocation adds only the low half of the distance and drops the carry: for
    // OTHER_BASE that is 0x92340000.
    set_le(image, t.m_u32Word32, 4, uint32_t(get_le(image, t.m_u32Word32, 4) + uint32_t(delta)));
    // Only the one callback entry is moved; the zero that ends the list has to stay zero.
    add64(t.m_u32TlsCallbacks);
    // Offsets 0, 8, 16 and 24 of the TLS directory: template start, template end, index slot and
    // callback list, all stored as absolute addresses. The two 32-bit fields behind them are no
    // addresses and stay as they are.
    for (uint32_t field = 0; field < 32; field += 8)
        add64(t.m_u32TlsDirectory + field);
    // Imported addresses replace what the slots held. They are absolute, so the distance between
    // the bases is not added.
    set_le(image, t.m_u32KernelSlots, 8, GET_TICK_COUNT);
    set_le(image, t.m_u32KernelSlots + 8, 8, KERNEL_ORDINAL_7);
    set_le(image, t.m_u32MsvcrtSlots, 8, MALLOC);
    return image;
}

} // namespace

TEST(PeMapping, ParsesTheReferenceLibrary)
{
    const TinyLibraryC t = make_tiny_library();
    PeImageC image;
    ASSERT_TRUE(image.parse(t.m_rFile.data(), t.m_rFile.size())) << image.reason();
    EXPECT_EQ(image.image_base(), 0x180000000u);
    // One 4 KiB page for the headers and one for each of the six sections: 7 * 0x1000.
    EXPECT_EQ(image.size_of_image(), 0x7000u);
    EXPECT_EQ(image.entry_point(), t.m_u32Entry);
    // An assertion that ends the test, because the lines below index into the list.
    ASSERT_EQ(image.sections().size(), 6u);
    EXPECT_EQ(image.sections()[0].m_sName, ".text");
    // Masked, so that other flags of the section do not matter.
    EXPECT_EQ(image.sections()[0].m_u32Characteristics & PE_SECTION_EXECUTE, PE_SECTION_EXECUTE);
    // .bss has no bytes in the file and a virtual size only.
    EXPECT_EQ(image.sections()[4].m_u32RawSize, 0u);
    EXPECT_EQ(image.sections()[4].extent(), 0x80u);
    // The section spans 0x80 bytes, so offset 0x7F is its last: one byte there fits, but two would
    // end at 0x81, and the whole range has to lie inside.
    EXPECT_EQ(image.section_holding(t.m_u32Bss + 0x7F, 1), &image.sections()[4]);
    EXPECT_EQ(image.section_holding(t.m_u32Bss + 0x7F, 2), nullptr);
    EXPECT_EQ(image.section_holding(0x10, 1), nullptr); // the headers are no section
}

TEST(PeMapping, MapsByteForByteAtAnotherBase)
{
    const TinyLibraryC t = make_tiny_library();
    ResolverC resolver;
    const MappedC m = map_file(t.m_rFile, OTHER_BASE, resolver);
    ASSERT_TRUE(m.m_bOk) << m.m_rMapping.reason();
    // Compares the whole buffer, so a stray write fails the test just as a missed relocation does.
    EXPECT_EQ(m.m_rBuffer, expected_image(t, OTHER_BASE));
    // Requests follow the order of the import descriptors and, within a library, of its entries.
    // The hints come from the entries that hold the names; an import by ordinal has no such entry
    // and reports 0.
    EXPECT_EQ(resolver.m_rAsked, (std::vector<std::string>{"KERNEL32.dll!GetTickCount hint 496",
                                                           "KERNEL32.dll#7 hint 0", "msvcrt.dll!malloc hint 928"}));

    const PeMappingC& mapping = m.m_rMapping;
    EXPECT_EQ(mapping.base(), OTHER_BASE);
    // The mapping reports entry point and TLS addresses with the new base added, while the
    // exception table is given as an RVA.
    EXPECT_EQ(mapping.entry_point(), OTHER_BASE + t.m_u32Entry);
    EXPECT_EQ(mapping.exception_table_rva(), t.m_u32ExceptionTable);
    EXPECT_EQ(mapping.exception_table_count(), 2u);
    const PeTlsC& tls = mapping.tls();
    EXPECT_TRUE(tls.m_bPresent);
    // The file stores these as addresses for the preferred base. They come out right only if the
    // directory is read after the relocations were applied.
    EXPECT_EQ(tls.m_u64TemplateStart, OTHER_BASE + t.m_u32TlsTemplate);
    EXPECT_EQ(tls.m_u64TemplateEnd, OTHER_BASE + t.m_u32TlsTemplate + 8);
    EXPECT_EQ(tls.m_u64IndexSlot, OTHER_BASE + t.m_u32TlsIndex);
    EXPECT_EQ(tls.m_u32ZeroFill, 8u);
    EXPECT_EQ(tls.m_rCallbacks, std::vector<uint64_t>{OTHER_BASE + t.m_u32TlsCallback});
}

TEST(PeMapping, AtItsPreferredBaseOnlyTheImportsChange)
{
    const TinyLibraryC t = make_tiny_library();
    ResolverC resolver;
    const MappedC m = map_file(t.m_rFile, t.image_base(), resolver);
    ASSERT_TRUE(m.m_bOk) << m.m_rMapping.reason();
    // With a distance of 0 the expected image differs from the writer's layout in the three import
    // slots alone.
    EXPECT_EQ(m.m_rBuffer, expected_image(t, t.image_base()));
    // The stored pointer is still the one the file was built with.
    EXPECT_EQ(get_le(m.m_rBuffer, t.m_u32Word64, 8), t.image_base() + t.m_u32ClassDesc);
    EXPECT_EQ(m.m_rMapping.tls().m_rCallbacks, std::vector<uint64_t>{t.image_base() + t.m_u32TlsCallback});
}

TEST(PeMapping, FindsExportsByNameAndByPosition)
{
    const TinyLibraryC t = make_tiny_library();
    ResolverC resolver;
    const MappedC m = map_file(t.m_rFile, OTHER_BASE, resolver);
    ASSERT_TRUE(m.m_bOk) << m.m_rMapping.reason();
    const PeExportTableC& exports = m.m_rMapping.exports();
    // The first table entry has ordinal 5, so position 1 stands for ordinal 6. The positions
    // checked below must not be mixed up with ordinals.
    EXPECT_EQ(exports.ordinal_base(), 5u);
    EXPECT_EQ(exports.function_count(), 4u);
    EXPECT_EQ(exports.name_count(), 4u);

    // Names are compared whole and case-sensitively; a forwarder is no code.
    const struct {
        const char* m_sName;
        uint32_t m_u32Rva;
    } names[] = {
        {"zx_version", t.m_u32Version},  {"zx_class_desc", t.m_u32ClassDesc}, {"zx_class_count", t.m_u32ClassCount},
        {"zx_forward", 0},               {"zx_class", 0},                     {"zx_class_descx", 0},
        {"ZX_VERSION", 0},               {"", 0},                             {"other.zx_thing", 0},
    };
    // The rows with 0 cover a forwarder that does have a name, a mere prefix of a real name, a
    // real name with a letter too many, and a different case.
    for (const auto& row : names) {
        EXPECT_EQ(exports.find(row.m_sName), row.m_u32Rva) << row.m_sName;
        // The base is added only to an export that was found. Otherwise the result is a plain 0,
        // never the base itself, so callers can test it against 0.
        EXPECT_EQ(m.m_rMapping.find_export(row.m_sName), row.m_u32Rva ? OTHER_BASE + row.m_u32Rva : 0) << row.m_sName;
    }

    // Positions count from the table's first entry: the ordinal base is not
    // subtracted, so position 1 is the descriptor getter, not ordinal 1.
    const uint32_t positions[] = {t.m_u32Version, t.m_u32ClassDesc, t.m_u32ClassCount, 0, 0, 0};
    // Position 3 lies inside the table of four and still gives 0, because it holds no code;
    // positions 4 and 5 lie behind its end.
    for (uint32_t p = 0; p < std::size(positions); ++p) {
        EXPECT_EQ(exports.find_position(p), positions[p]) << p;
        EXPECT_EQ(m.m_rMapping.find_export(p), positions[p] ? OTHER_BASE + positions[p] : 0) << p;
    }
    // A position far behind the table has to be answered with 0 as well, not read from whatever
    // follows.
    EXPECT_EQ(exports.find_position(1023), 0u);
}

TEST(PeMapping, AnImageWithoutDirectoriesStaysAtItsBase)
{
    // Has a single section and no directories, so there is nothing to relocate with, nothing to
    // import and nothing exported.
    PeWriterC w(0x10000000);
    const size_t text = w.add_section(".text", 0x60000020);
    w.put(text, {0xC3});
    const BytesT file = w.build();
    ResolverC resolver;

    const MappedC home = map_file(file, w.image_base(), resolver);
    ASSERT_TRUE(home.m_bOk) << home.m_rMapping.reason();
    EXPECT_EQ(home.m_rBuffer, w.mapped_layout());
    // An entry point of 0 means there is none, so it stays 0 instead of becoming the base address.
    EXPECT_EQ(home.m_rMapping.entry_point(), 0u);
    EXPECT_FALSE(home.m_rMapping.tls().m_bPresent);
    EXPECT_EQ(home.m_rMapping.exception_table_count(), 0u);
    EXPECT_EQ(home.m_rMapping.exports().function_count(), 0u);
    EXPECT_EQ(home.m_rMapping.find_export("anything"), 0u);
    // Checked before the second mapping because both share this resolver.
    EXPECT_TRUE(resolver.m_rAsked.empty());

    // Refused although the code is a lone return instruction with no address in it: the mapper
    // cannot know that and goes by the absent relocation table.
    const MappedC moved = map_file(file, OTHER_BASE, resolver);
    EXPECT_FALSE(moved.m_bOk);
    EXPECT_EQ(moved.m_rMapping.error(), PeErrorE::RELOCATIONS_MISSING);
}

TEST(PeMapping, RefusesABufferOrBaseItCannotUse)
{
    const TinyLibraryC t = make_tiny_library();
    PeImageC image;
    ASSERT_TRUE(image.parse(t.m_rFile.data(), t.m_rFile.size()));
    // Has exactly the needed size, so the first call below, which states one byte less, is refused
    // for that byte alone.
    BytesT buffer(image.size_of_image());
    ResolverC resolver;
    PeMappingC mapping;

    EXPECT_FALSE(mapping.map(image, t.m_rFile.data(), t.m_rFile.size(), buffer.data(), buffer.size() - 1,
                             OTHER_BASE, resolver.function()));
    EXPECT_EQ(mapping.error(), PeErrorE::BUFFER_TOO_SMALL);
    EXPECT_FALSE(mapping.map(image, t.m_rFile.data(), t.m_rFile.size(), buffer.data(), buffer.size(), 0,
                             resolver.function()));
    EXPECT_EQ(mapping.error(), PeErrorE::BASE_BAD);
    // The base itself is valid, but base plus image size (0x7000) would run past the end of the
    // 64-bit range.
    EXPECT_FALSE(mapping.map(image, t.m_rFile.data(), t.m_rFile.size(), buffer.data(), buffer.size(),
                             UINT64_MAX - 0x1000, resolver.function()));
    EXPECT_EQ(mapping.error(), PeErrorE::BASE_BAD);
    // The parser's checks hold only for the bytes it saw.
    EXPECT_FALSE(mapping.map(image, t.m_rFile.data(), t.m_rFile.size() - 1, buffer.data(), buffer.size(),
                             OTHER_BASE, resolver.function()));
    EXPECT_EQ(mapping.error(), PeErrorE::HEADERS_CUT);
    // An image that failed to parse must not be mapped: the mapper passes on the parser's error
    // and reason instead of giving its own.
    PeImageC broken;
    EXPECT_FALSE(broken.parse(t.m_rFile.data(), 10));
    EXPECT_FALSE(mapping.map(broken, t.m_rFile.data(), 10, buffer.data(), buffer.size(), OTHER_BASE,
                             resolver.function()));
    EXPECT_EQ(mapping.error(), PeErrorE::HEADERS_CUT);
    EXPECT_EQ(mapping.reason(), broken.reason());
    // A failed mapping hands out nothing.
    EXPECT_EQ(mapping.find_export(1), 0u);
    // 0 and not a base address, so a caller cannot mistake it for something to jump to.
    EXPECT_EQ(mapping.entry_point(), 0u);
}

// The fuzz target's seed is a whole library that maps.
TEST(PeMapping, TheFuzzSeedMaps)
{
    // The environment has to name the source tree. Without it the test fails, and it stops here
    // because a std::string must not be built from a null pointer.
    const char* source = std::getenv("ZX_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/fuzz/corpus/pe_image/tiny.dll", std::ios::binary);
    ASSERT_TRUE(in) << "seed missing";
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const BytesT file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ResolverC resolver;
    const MappedC m = map_file(file, OTHER_BASE, resolver);
    // Either step may have refused the file, so both reasons are printed.
    ASSERT_TRUE(m.m_bOk) << m.m_rImage.reason() << m.m_rMapping.reason();
    EXPECT_NE(m.m_rMapping.find_export("zx_class_desc"), 0u);
    // The line above ruled out 0, so this cannot hold merely because both lookups failed.
    EXPECT_EQ(m.m_rMapping.find_export(1), m.m_rMapping.find_export("zx_class_desc"));
    EXPECT_EQ(resolver.m_rAsked.size(), 3u);
}

namespace {

// Descriptors for `libraries` libraries that all share one lookup table of
// `symbols` entries, each naming the same function.
BytesT library_with_shared_imports(uint32_t libraries, uint32_t symbols)
{
    // The file stays small while the work it asks for is libraries times symbols, since each
    // descriptor points at the same two tables.
    PeWriterC w(0x10000000);
    const size_t names = w.add_section(".rdata", 0x40000040);
    const size_t lookup = w.add_section(".ilt", 0x40000040, 0, 5);
    const size_t slots = w.add_section(".idata", 0xC0000040, 0, 5);
    const size_t directory = w.add_section(".idir", 0x40000040, 0, 6);
    // A hint of 0, the name "f" and its closing zero, aligned to 2 bytes as the format wants.
    const uint32_t hintName = w.put(names, {0, 0, 'f', 0}, 2);
    const uint32_t library = w.put_text(names, "a.dll");
    // One entry more than there are symbols; it stays zero and ends the table. For 2048 symbols
    // that makes 8 * 2049 = 16392 bytes, just over four 4 KiB pages.
    BytesT table(8 * (size_t(symbols) + 1));
    for (uint32_t i = 0; i < symbols; ++i)
        set_le(table, 8 * size_t(i), 8, hintName);
    // Written twice because binding overwrites the address table. The lookup table keeps the name
    // entries, so the next library can read them again after the shared slots have been filled.
    const uint32_t lookupTable = w.put(lookup, table);
    const uint32_t addressTable = w.put(slots, table);
    // The extra descriptor stays zero and marks the end of the list.
    BytesT descriptors(20 * (size_t(libraries) + 1));
    for (size_t i = 0; i < libraries; ++i) {
        // Offsets within a 20-byte import descriptor: 0 the lookup table, 12 the library's name,
        // 16 the address table. The fields between them stay zero.
        set_le(descriptors, 20 * i, 4, lookupTable);
        set_le(descriptors, 20 * i + 12, 4, library);
        set_le(descriptors, 20 * i + 16, 4, addressTable);
    }
    const uint32_t at = w.put(directory, descriptors, 4);
    w.set_directory(PeDirectoryE::IMPORT, at, uint32_t(descriptors.size()));
    return w.build();
}

} // namespace

// Tables that share their entries could make the binding run far beyond the
// file's size: the counts are capped over the whole image.
TEST(PeMapping, CapsImportCountsOverAllLibraries)
{
    const struct {
        uint32_t m_u32Libraries;
        uint32_t m_u32Symbols;
        PeErrorE m_eError;
        // Requests seen by the time mapping ends. A refusal comes in the middle of the binding, so
        // everything below the cap has been asked by then.
        size_t m_uiAsked;
    } rows[] = {
        {PE_IMPORT_LIBRARY_MAX + 1, 1, PeErrorE::COUNT_TOO_LARGE, PE_IMPORT_LIBRARY_MAX},
        {32, 2048, PeErrorE::NONE, PE_IMPORT_SYMBOL_MAX},
        {33, 2048, PeErrorE::COUNT_TOO_LARGE, PE_IMPORT_SYMBOL_MAX},
    };
    // 32 * 2048 = 65536 requests reach the symbol cap exactly and still pass; a 33rd library goes
    // over it, though its own table is no larger than the others. The first row meets the library
    // cap instead, with one symbol for each library.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.m_u32Libraries) + " libraries of " + std::to_string(row.m_u32Symbols));
        const BytesT file = library_with_shared_imports(row.m_u32Libraries, row.m_u32Symbols);
        PeImageC image;
        ASSERT_TRUE(image.parse(file.data(), file.size())) << image.reason();
        BytesT buffer(image.size_of_image());
        size_t asked = 0;
        PeMappingC mapping;
        // Mapped at its own base, because the file has no relocations and would be refused
        // elsewhere before the counts matter.
        const bool mapped = mapping.map(image, file.data(), file.size(), buffer.data(), buffer.size(),
                                        image.image_base(), [&asked](const PeImportC&) -> uint64_t {
                                            ++asked;
                                            // Any value but 0 will do, as 0 would end the mapping
                                            // with IMPORT_MISSING.
                                            return 0x1000;
                                        });
        EXPECT_EQ(mapped, row.m_eError == PeErrorE::NONE);
        EXPECT_EQ(mapping.error(), row.m_eError) << mapping.reason();
        EXPECT_EQ(asked, row.m_uiAsked);
    }
}

// Broken images: each damage to the reference library, the error it must
// give, and the text its reason must hold.
namespace {

// One row of the table below. The damage is done to the file's bytes; the library passed along
// supplies the RVAs of the structures to hit. Rows about missing imports leave the bytes alone and
// make the resolver refuse instead.
struct DamageC {
    const char* m_sName;
    std::function<void(BytesT&, const TinyLibraryC&)> m_fDamage;
    PeErrorE m_eError;
    const char* m_sMissing = ""; // the import the resolver cannot find
    // Text that must occur somewhere in the reason, such as the section or symbol at fault, beside
    // the error's own text.
    const char* m_sDetail = "";
};

// Used with the offsets of the PE file header: 2 is the section count, 16 the size of the optional
// header, 18 the flags that mark a library.
constexpr size_t FH = PeWriterC::FILE_HEADER_AT;
// Used with the offsets of the PE32+ optional header: 16 is the entry point, 24 the image base, 56
// the size of the image, 60 the size of the headers, 108 the number of directories.
constexpr size_t OH = PeWriterC::OPTIONAL_HEADER_AT;

// File offset of a field in a section's header: 8 is the virtual size, 12 the RVA, 16 the raw
// size, 20 the raw data's offset. Sections count from 0 in the reference library's order, so 1 is
// .rdata and 5 is .reloc.
size_t section_field(size_t section, size_t field)
{
    return PeWriterC::SECTION_TABLE_AT + section * PeWriterC::SECTION_HEADER_SIZE + field;
}

// The directories follow the first 112 bytes of the optional header, 8 bytes each: field 0 is the
// RVA, field 4 the size. The import directory, number 1, thus starts at OH + 120.
size_t directory_field(PeDirectoryE which, size_t field)
{
    return OH + 112 + 8 * size_t(which) + field;
}

void set32(BytesT& b, size_t at, uint64_t v)
{
    set_le(b, at, 4, v);
}

using T = const TinyLibraryC&;
using B = BytesT&;

// Structures inside sections are reached through t.at(), which turns an RVA into a file offset;
// header fields sit at fixed offsets. A new row should spoil one thing only, since the first check
// that fails decides the error. Relocation entries hold the type in the top 4 bits and the page
// offset in the rest: 0x4010 is type 4 at offset 0x10.
const DamageC DAMAGES[] = {
    // Headers cut short or not what they claim.
    {"empty file", [](B b, T) { b.clear(); }, PeErrorE::HEADERS_CUT},
    {"cut in the DOS header", [](B b, T) { b.resize(40); }, PeErrorE::HEADERS_CUT},
    {"cut in the optional header", [](B b, T) { b.resize(0x100); }, PeErrorE::HEADERS_CUT},
    {"cut in the section table", [](B b, T) { b.resize(PeWriterC::SECTION_TABLE_AT + 100); }, PeErrorE::HEADERS_CUT},
    {"cut before the end of the headers", [](B b, T) { b.resize(0x300); }, PeErrorE::HEADERS_CUT},
    {"header offset past the end", [](B b, T) { set32(b, 0x3C, 0xFFFFFFF0); }, PeErrorE::HEADERS_CUT},
    {"no MZ", [](B b, T) { b[1] = 'X'; }, PeErrorE::NOT_AN_IMAGE},
    {"no PE signature", [](B b, T) { b[PeWriterC::NT_HEADERS_AT + 1] = 'X'; }, PeErrorE::NO_PE_SIGNATURE},
    {"32-bit machine", [](B b, T) { set_le(b, FH, 2, 0x14C); }, PeErrorE::WRONG_MACHINE, "", "0x14c"},
    {"PE32 optional header", [](B b, T) { set_le(b, OH, 2, 0x10B); }, PeErrorE::NOT_PE32_PLUS},
    {"a program, not a library", [](B b, T) { set_le(b, FH + 18, 2, 0x0022); }, PeErrorE::NOT_A_LIBRARY},
    {"no sections", [](B b, T) { set_le(b, FH + 2, 2, 0); }, PeErrorE::SECTION_COUNT_BAD},
    {"65535 sections", [](B b, T) { set_le(b, FH + 2, 2, 0xFFFF); }, PeErrorE::SECTION_COUNT_BAD},
    {"optional header too small", [](B b, T) { set_le(b, FH + 16, 2, 100); }, PeErrorE::HEADER_SIZES_BAD},
    {"directories past the optional header", [](B b, T) { set_le(b, FH + 16, 2, 112 + 8 * 4); },
     PeErrorE::HEADER_SIZES_BAD},
    {"size of headers below the section table", [](B b, T) { set32(b, OH + 60, 0x200); }, PeErrorE::HEADER_SIZES_BAD},
    {"size of headers above size of image", [](B b, T) { set32(b, OH + 56, 0x200); }, PeErrorE::HEADER_SIZES_BAD},
    {"image base wraps", [](B b, T) { set_le(b, OH + 24, 8, 0xFFFFFFFFFFFFF000); }, PeErrorE::HEADER_SIZES_BAD},

    // Counts and sizes that would overflow or run far beyond the file.
    {"directory count wraps", [](B b, T) { set32(b, OH + 108, 0xFFFFFFFF); }, PeErrorE::COUNT_TOO_LARGE},
    {"size of image past the cap", [](B b, T) { set32(b, OH + 56, 0xFFFFF000); }, PeErrorE::IMAGE_TOO_LARGE},
    {"export function count huge", [](B b, T t) { set32(b, t.at(t.m_u32ExportDirectory + 20), 0x40000001); },
     PeErrorE::COUNT_TOO_LARGE},
    {"export name count huge", [](B b, T t) { set32(b, t.at(t.m_u32ExportDirectory + 24), 0xFFFFFFFF); },
     PeErrorE::COUNT_TOO_LARGE},

    // Sections.
    {"section raw data past the end", [](B b, T) { set32(b, section_field(1, 20), uint32_t(b.size() - 0x10)); },
     PeErrorE::SECTION_OUTSIDE_FILE, "", ".rdata"},
    {"section raw size wraps", [](B b, T) { set32(b, section_field(1, 16), 0xFFFFFFFF); },
     PeErrorE::SECTION_OUTSIDE_FILE},
    {"section past size of image", [](B b, T) { set32(b, section_field(5, 8), 0x2000); },
     PeErrorE::SECTION_OUTSIDE_IMAGE, "", ".reloc"},
    {"section virtual size wraps", [](B b, T) { set32(b, section_field(0, 8), 0xFFFFFFFF); },
     PeErrorE::SECTION_OUTSIDE_IMAGE},
    {"sections overlap", [](B b, T) { set32(b, section_field(2, 12), 0x2000); }, PeErrorE::SECTIONS_OVERLAP},
    {"section over the headers", [](B b, T) { set32(b, section_field(0, 12), 0x200); }, PeErrorE::SECTIONS_OVERLAP},

    // Addresses outside every section.
    {"entry point in the headers", [](B b, T) { set32(b, OH + 16, 0x10); }, PeErrorE::ENTRY_OUTSIDE},
    {"import directory in the headers", [](B b, T) { set32(b, directory_field(PeDirectoryE::IMPORT, 0), 0x10); },
     PeErrorE::DIRECTORY_OUTSIDE, "", "import"},
    {"export directory size wraps",
     [](B b, T) { set32(b, directory_field(PeDirectoryE::EXPORT, 4), 0xFFFFFFFF); }, PeErrorE::DIRECTORY_OUTSIDE},
    {"relocation directory across sections",
     [](B b, T t) { set32(b, directory_field(PeDirectoryE::BASE_RELOCATION, 4), t.m_u32RelocationsSize + 0x1000); },
     PeErrorE::DIRECTORY_OUTSIDE},
    {"TLS directory past the image", [](B b, T) { set32(b, directory_field(PeDirectoryE::TLS, 0), 0x90000); },
     PeErrorE::DIRECTORY_OUTSIDE},

    // Relocations.
    {"relocation block past its directory", [](B b, T t) { set32(b, t.at(t.m_u32Relocations + 4), 0x1000); },
     PeErrorE::RELOCATION_OUT_OF_RANGE},
    {"relocation directory ends in a block header",
     [](B b, T) { set32(b, directory_field(PeDirectoryE::BASE_RELOCATION, 4), 16 + 4); },
     PeErrorE::RELOCATION_OUT_OF_RANGE, "", "header cut"},
    {"relocation block of size 0", [](B b, T t) { set32(b, t.at(t.m_u32Relocations + 4), 0); },
     PeErrorE::RELOCATION_OUT_OF_RANGE},
    {"relocation block of odd size", [](B b, T t) { set32(b, t.at(t.m_u32Relocations + 4), 9); },
     PeErrorE::RELOCATION_OUT_OF_RANGE},
    {"relocation page past the image", [](B b, T t) { set32(b, t.at(t.m_u32Relocations), 0x100000); },
     PeErrorE::RELOCATION_OUT_OF_RANGE},
    {"relocated word past the image",
     [](B b, T t) {
         set32(b, t.at(t.m_u32Relocations), 0x6000); // the last page
         // The first entry after the 8-byte block header: type 10, a 64-bit word, at offset 0xFFC.
         // It starts inside the image at 0x6FFC but would end at 0x7004, past the size of 0x7000.
         set_le(b, t.at(t.m_u32Relocations + 8), 2, 0xAFFC);
     },
     PeErrorE::RELOCATION_OUT_OF_RANGE, "", "0x6ffc"},
    {"relocation type 4", [](B b, T t) { set_le(b, t.at(t.m_u32Relocations + 10), 2, 0x4010); },
     PeErrorE::RELOCATION_TYPE_UNKNOWN, "", "type 4"},
    {"relocation type 9", [](B b, T t) { set_le(b, t.at(t.m_u32Relocations + 10), 2, 0x9010); },
     PeErrorE::RELOCATION_TYPE_UNKNOWN, "", "type 9"},

    // Imports.
    {"missing import by name", [](B, T) {}, PeErrorE::IMPORT_MISSING, "KERNEL32.dll!GetTickCount",
     "KERNEL32.dll!GetTickCount"},
    {"missing import by ordinal", [](B, T) {}, PeErrorE::IMPORT_MISSING, "KERNEL32.dll#7", "KERNEL32.dll#7"},
    {"missing import from the second library", [](B, T) {}, PeErrorE::IMPORT_MISSING, "msvcrt.dll!malloc",
     "msvcrt.dll!malloc"},
    {"import library name outside", [](B b, T t) { set32(b, t.at(t.m_u32ImportDirectory + 12), 0x90000); },
     PeErrorE::IMPORT_OUT_OF_RANGE},
    {"import name entry outside", [](B b, T t) { set_le(b, t.at(t.m_u32KernelLookup), 8, 0x90000); },
     PeErrorE::IMPORT_OUT_OF_RANGE},
    {"import name entry beyond 32 bits",
     [](B b, T t) { set_le(b, t.at(t.m_u32KernelLookup), 8, 0x100000000ull + t.m_u32GetTickCountName); },
     PeErrorE::IMPORT_OUT_OF_RANGE},
    {"import without an address table", [](B b, T t) { set32(b, t.at(t.m_u32ImportDirectory + 16), 0); },
     PeErrorE::IMPORT_OUT_OF_RANGE},
    {"import address table outside", [](B b, T t) { set32(b, t.at(t.m_u32ImportDirectory + 16), 0x6FF8); },
     PeErrorE::IMPORT_OUT_OF_RANGE},

    // Exports.
    {"export directory too small", [](B b, T) { set32(b, directory_field(PeDirectoryE::EXPORT, 4), 20); },
     PeErrorE::EXPORT_OUT_OF_RANGE},
    {"export address table outside", [](B b, T t) { set32(b, t.at(t.m_u32ExportDirectory + 28), 0x90000); },
     PeErrorE::EXPORT_OUT_OF_RANGE},
    {"export name table outside", [](B b, T t) { set32(b, t.at(t.m_u32ExportDirectory + 32), 0x2FF8); },
     PeErrorE::EXPORT_OUT_OF_RANGE},
    {"export name in the headers", [](B b, T t) { set32(b, t.at(t.m_u32ExportNames), 0x10); },
     PeErrorE::EXPORT_OUT_OF_RANGE},
    {"export ordinal past the address table", [](B b, T t) { set_le(b, t.at(t.m_u32ExportOrdinals), 2, 4); },
     PeErrorE::EXPORT_OUT_OF_RANGE},

    // TLS and the exception table, read after relocation.
    {"TLS directory too small", [](B b, T) { set32(b, directory_field(PeDirectoryE::TLS, 4), 24); },
     PeErrorE::TLS_OUT_OF_RANGE},
    {"TLS callback outside the image",
     [](B b, T t) { set_le(b, t.at(t.m_u32TlsCallbacks), 8, t.image_base() + 0x100000); },
     PeErrorE::TLS_OUT_OF_RANGE},
    {"TLS template ends before it starts",
     [](B b, T t) { set_le(b, t.at(t.m_u32TlsDirectory + 8), 8, t.image_base() + t.m_u32TlsTemplate - 8); },
     PeErrorE::TLS_OUT_OF_RANGE},
    {"TLS index slot below the image", [](B b, T t) { set_le(b, t.at(t.m_u32TlsDirectory + 16), 8, 0x1000); },
     PeErrorE::TLS_OUT_OF_RANGE},
    {"exception table of partial entries", [](B b, T) { set32(b, directory_field(PeDirectoryE::EXCEPTION, 4), 20); },
     PeErrorE::EXCEPTION_OUT_OF_RANGE},
    {"exception entry ends where it begins",
     [](B b, T t) { set32(b, t.at(t.m_u32ExceptionTable + 4), t.m_u32Version); }, PeErrorE::EXCEPTION_OUT_OF_RANGE},
    {"exception unwind data outside", [](B b, T t) { set32(b, t.at(t.m_u32ExceptionTable + 20), 0x90000); },
     PeErrorE::EXCEPTION_OUT_OF_RANGE},
};

} // namespace

TEST(PeMapping, RefusesBrokenImagesWithTheirReason)
{
    for (const DamageC& d : DAMAGES) {
        SCOPED_TRACE(d.m_sName);
        // Built anew for each row, because the damage changes the file in place and must not leak
        // into the next row.
        TinyLibraryC t = make_tiny_library();
        d.m_fDamage(t.m_rFile, t);
        ResolverC resolver;
        resolver.m_sMissing = d.m_sMissing;
        // Mapped away from the preferred base, so the relocations are really needed and damage to
        // them counts.
        const MappedC m = map_file(t.m_rFile, OTHER_BASE, resolver);
        EXPECT_FALSE(m.m_bOk);
        // The error is taken from the step that refused: the mapping never ran if the parser said
        // no.
        const bool parsed = m.m_rImage.ok();
        const PeErrorE error = parsed ? m.m_rMapping.error() : m.m_rImage.error();
        const std::string& reason = parsed ? m.m_rMapping.reason() : m.m_rImage.reason();
        EXPECT_EQ(error, d.m_eError) << reason;
        // Searching backwards from position 0 can match only at the start, so this asks that the
        // reason begin with the error's general text.
        EXPECT_EQ(reason.rfind(pe_error_text(d.m_eError), 0), 0u) << reason;
        EXPECT_NE(reason.find(d.m_sDetail), std::string::npos) << reason;
        if (!parsed) {
            // A refused image must not offer the sections it had read before the damage was met.
            EXPECT_TRUE(m.m_rImage.sections().empty());
        }
        // Whatever was read before the refusal stays unknown to the caller.
        EXPECT_EQ(m.m_rMapping.find_export(1), 0u);
        EXPECT_EQ(m.m_rMapping.find_export("zx_class_desc"), 0u);
        EXPECT_EQ(m.m_rMapping.entry_point(), 0u);
        // Some rows fail only at the TLS or exception data, late in the mapping. Callbacks
        // collected by then must be dropped too, or a caller could run them from a half-built
        // image.
        EXPECT_TRUE(m.m_rMapping.tls().m_rCallbacks.empty());
    }
}
