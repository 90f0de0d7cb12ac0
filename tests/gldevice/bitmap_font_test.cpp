// PSF font parsing: fonts built in code, malformed ones named after their
// defect, each with the exact status it must fail with.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "font_builder.h"
#include "gldevice/bitmap_font.h"

namespace {

using fontfix::Psf2C;

// The name ends in the test's own name, which keeps tests apart but needs a running test:
// GoogleTest has no current test info outside one. The suffix also comes after the extension, so a
// packed font made here does not end in .gz and must be recognised by its content.
std::string temp_path(const std::string& name)
{
    return (std::filesystem::temp_directory_path() /
            (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
        .string();
}

TEST(BitmapFontTest, Psf2WithoutTableIndexesByCode)
{
    // Ten pixels need two bytes a row, so a glyph takes 12 x 2 = 24 bytes. Without a Unicode table
    // the character code is the glyph index, valid from 0 to 99 here.
    Psf2C f;
    f.m_ui32Count = 100;
    f.m_ui32Width = 10;
    f.m_ui32Height = 12;
    const std::vector<uint8_t> data = fontfix::build_psf2(f);
    BitmapFontC font;
    ASSERT_EQ(font.load_memory(data.data(), data.size()), FontStatusE::OK);
    EXPECT_TRUE(font.is_loaded());
    EXPECT_EQ(font.get_width(), 10);
    EXPECT_EQ(font.get_height(), 12);
    EXPECT_EQ(font.get_row_bytes(), 2);
    EXPECT_EQ(font.get_glyph_count(), 100);
    EXPECT_EQ(font.glyph_for_code('A'), 'A');
    EXPECT_EQ(font.glyph_for_code(99), 99);
    EXPECT_EQ(font.glyph_for_code(100), -1);
    // The builder fills a glyph with its own number, so 24 bytes of 42 show that the right glyph
    // was found and that its neighbours do not reach into it.
    const uint8_t* glyph = font.get_glyph(42);
    ASSERT_NE(glyph, nullptr);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(glyph[i], 42);
    // Indexes on both sides of the range give null. As a missing code maps to -1, the result of
    // glyph_for_code can go straight into get_glyph.
    EXPECT_EQ(font.get_glyph(100), nullptr);
    EXPECT_EQ(font.get_glyph(-1), nullptr);
}

TEST(BitmapFontTest, Psf2UnicodeTableMapsLatin1Codes)
{
    Psf2C f;
    f.m_ui32Count = 4;
    // Flag 1 says that a table follows the glyphs. In it 0xFF ends a glyph's entry and 0xFE starts
    // a sequence of combined characters. The literals below are split after some hex escapes
    // because a following letter such as 'e' would be read as another hex digit.
    f.m_ui32Flags = 1;
    // glyph 0: 'A' and 'a'; glyph 1: U+00E9 plus a sequence that must not
    // count; glyph 2: U+263A only (past Latin-1); glyph 3: 'a' again (first wins).
    f.m_sUnicodeTable = std::string("Aa\xFF", 3) + std::string("\xC3\xA9\xFE" "e\xCC\x81\xFF", 7) +
                        std::string("\xE2\x98\xBA\xFF", 4) + std::string("a\xFF", 2);
    const std::vector<uint8_t> data = fontfix::build_psf2(f);
    BitmapFontC font;
    ASSERT_EQ(font.load_memory(data.data(), data.size()), FontStatusE::OK);
    EXPECT_EQ(font.glyph_for_code('A'), 0);
    EXPECT_EQ(font.glyph_for_code('a'), 0);
    EXPECT_EQ(font.glyph_for_code(0xE9), 1);
    // 'e' occurs only inside the sequence, which stands for a combined character and not for a
    // plain 'e'.
    EXPECT_EQ(font.glyph_for_code('e'), -1);
    // Glyph 2 exists, but with a table present the code is no longer used as an index, so an
    // unlisted code finds nothing.
    EXPECT_EQ(font.glyph_for_code(2), -1);
    EXPECT_EQ(font.glyph_for_code(' '), -1);
}

TEST(BitmapFontTest, Psf1PlainAndWithTable)
{
    // PSF1 has no width field: glyphs are 8 pixels wide, and the second argument is the height,
    // which is also the bytes per glyph.
    const std::vector<uint8_t> plain = fontfix::build_psf1(0, 16);
    BitmapFontC font;
    ASSERT_EQ(font.load_memory(plain.data(), plain.size()), FontStatusE::OK);
    EXPECT_EQ(font.get_width(), 8);
    EXPECT_EQ(font.get_height(), 16);
    EXPECT_EQ(font.get_glyph_count(), 256);
    EXPECT_EQ(font.glyph_for_code(255), 255);

    // 512 glyphs with a table: glyph 300 is 'Z', glyph 0 'A' plus a sequence.
    std::vector<uint16_t> table;
    // A PSF1 table uses 16-bit units, with 0xFFFE starting a sequence and 0xFFFF ending a glyph's
    // entry. Glyphs without characters still need their end mark, otherwise 'Z' would belong to an
    // earlier glyph than 300.
    for (int g = 0; g < 512; ++g) {
        if (g == 0) {
            table.insert(table.end(), {'A', 0xFFFE, 'B', 0x0301});
        } else if (g == 300) {
            table.push_back('Z');
        }
        table.push_back(0xFFFF);
    }
    // In the mode, 1 means 512 glyphs and 2 means that a table follows, so 0x03 asks for both.
    const std::vector<uint8_t> withTable = fontfix::build_psf1(0x03, 8, table);
    // The same object is loaded a second time, and the new font replaces the 256 glyphs of the
    // first.
    ASSERT_EQ(font.load_memory(withTable.data(), withTable.size()), FontStatusE::OK);
    EXPECT_EQ(font.get_glyph_count(), 512);
    EXPECT_EQ(font.glyph_for_code('A'), 0);
    EXPECT_EQ(font.glyph_for_code('Z'), 300);
    EXPECT_EQ(font.glyph_for_code('B'), -1);
    // Glyph numbers above 255 do not fit in a byte, so the builder's fill for glyph 300 is 300 -
    // 256 = 44.
    EXPECT_EQ(font.get_glyph(300)[0], 300 & 0xFF);
}

// A malformed font with the one status it must produce; the name is printed when a check fails.
struct BadFontC {
    const char* m_pName;
    std::vector<uint8_t> m_rData;
    FontStatusE m_eStatus;
};

std::vector<BadFontC> bad_fonts()
{
    std::vector<BadFontC> cases;
    // Starts from a font with 8 glyphs and applies one change, so the status that comes back can
    // be put down to that change.
    auto psf2 = [](auto change) {
        Psf2C f;
        f.m_ui32Count = 8;
        change(f);
        return fontfix::build_psf2(f);
    };
    // With no bytes there is no magic number to recognise, so an empty input counts as not a font
    // and not as a truncated one.
    cases.push_back({"empty", {}, FontStatusE::BAD_MAGIC});
    cases.push_back({"not-a-font", {'B', 'D', 'F', ' ', '2', '.', '1'}, FontStatusE::BAD_MAGIC});
    // The magic is right but 8 bytes are less than the 32-byte header, so the font is recognised
    // first and then found too short.
    cases.push_back({"psf2-short-header", {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0}, FontStatusE::TRUNCATED});
    cases.push_back({"psf2-version-1", psf2([](Psf2C& f) { f.m_ui32Version = 1; }), FontStatusE::BAD_HEADER});
    cases.push_back({"psf2-header-size-below-32", psf2([](Psf2C& f) { f.m_ui32HeaderSize = 16; }),
                     FontStatusE::BAD_HEADER});
    // A header size beyond the data is a bad header, whereas glyphs beyond the data are TRUNCATED,
    // as a later case shows.
    cases.push_back({"psf2-header-size-past-end", psf2([](Psf2C& f) { f.m_ui32HeaderSize = 0x7FFFFFFF; }),
                     FontStatusE::BAD_HEADER});
    cases.push_back({"psf2-zero-width", psf2([](Psf2C& f) { f.m_ui32Width = 0; }), FontStatusE::BAD_HEADER});
    cases.push_back({"psf2-zero-height", psf2([](Psf2C& f) { f.m_ui32Height = 0; }), FontStatusE::BAD_HEADER});
    cases.push_back({"psf2-width-past-limit", psf2([](Psf2C& f) { f.m_ui32Width = 256; }),
                     FontStatusE::BAD_HEADER});
    cases.push_back({"psf2-zero-glyphs", psf2([](Psf2C& f) { f.m_ui32Count = 0; }), FontStatusE::BAD_HEADER});
    // Multiplied by the bytes per glyph, such a count can exceed 32 bits, so it must be refused
    // before any size is worked out from it.
    cases.push_back({"psf2-huge-glyph-count", psf2([](Psf2C& f) { f.m_ui32Count = 0xFFFFFFFF; }),
                     FontStatusE::BAD_HEADER});
    // The stored glyph size must agree with the height times the bytes per row; 9 does not.
    cases.push_back({"psf2-charsize-mismatch", psf2([](Psf2C& f) { f.m_i64CharSize = 9; }),
                     FontStatusE::BAD_HEADER});
    cases.push_back({"psf2-charsize-overflowing", psf2([](Psf2C& f) { f.m_i64CharSize = 0xFFFFFFFF; }),
                     FontStatusE::BAD_HEADER});
    {
        std::vector<uint8_t> d = psf2([](Psf2C&) {});
        // The font is otherwise unchanged: losing its last byte cuts the last glyph short.
        d.resize(d.size() - 1);
        cases.push_back({"psf2-glyphs-past-end", d, FontStatusE::TRUNCATED});
    }
    cases.push_back({"psf2-unicode-table-missing",
                     psf2([](Psf2C& f) { f.m_ui32Flags = 1; }), FontStatusE::BAD_UNICODE_TABLE});
    cases.push_back({"psf2-unicode-table-ends-early", psf2([](Psf2C& f) {
                         f.m_ui32Flags = 1;
                         // Ends two entries where the font has eight glyphs. The literal is split
                         // because 'B' is itself a hex digit.
                         f.m_sUnicodeTable = "A\xFF" "B\xFF";
                     }),
                     FontStatusE::BAD_UNICODE_TABLE});
    cases.push_back({"psf2-unicode-table-bad-utf8", psf2([](Psf2C& f) {
                         f.m_ui32Flags = 1;
                         // Eight end marks alone would be eight empty entries. The 0x80 put among
                         // them is a UTF-8 continuation byte with no lead byte before it.
                         f.m_sUnicodeTable = std::string(8, '\xFF');
                         f.m_sUnicodeTable[3] = '\x80';
                     }),
                     FontStatusE::BAD_UNICODE_TABLE});
    cases.push_back({"psf2-unicode-table-cut-utf8", psf2([](Psf2C& f) {
                         f.m_ui32Flags = 1;
                         // Seven empty entries, then a character that opens with 0xE2 and so needs
                         // three bytes, of which the data holds two.
                         f.m_sUnicodeTable = std::string(7, '\xFF') + "\xE2\x98";
                     }),
                     FontStatusE::BAD_UNICODE_TABLE});
    cases.push_back({"psf1-zero-charsize", fontfix::build_psf1(0, 0), FontStatusE::BAD_HEADER});
    // Two bytes of magic and the mode, but not the fourth header byte with the glyph size.
    cases.push_back({"psf1-short-header", {0x36, 0x04, 0}, FontStatusE::TRUNCATED});
    {
        std::vector<uint8_t> d = fontfix::build_psf1(1, 8);
        // Mode 1 promises 512 glyphs of 8 bytes, yet the data is cut to the header and 256 of
        // them, a length that would be right for mode 0.
        d.resize(4 + 256 * 8);
        cases.push_back({"psf1-512-glyphs-past-end", d, FontStatusE::TRUNCATED});
    }
    {
        // 255 end marks and one odd byte: the mark of the last of the 256 glyphs is only half
        // there.
        std::vector<uint8_t> d = fontfix::build_psf1(2, 8, std::vector<uint16_t>(255, 0xFFFF));
        d.push_back(0xFF);
        cases.push_back({"psf1-unicode-table-odd-length", d, FontStatusE::BAD_UNICODE_TABLE});
    }
    return cases;
}

TEST(BitmapFontTest, MalformedFontsFailWithTheirStatusAndLeaveTheFontEmpty)
{
    const std::vector<uint8_t> good = fontfix::build_psf1(0, 8);
    for (const BadFontC& c : bad_fonts()) {
        BitmapFontC font;
        // A good font goes in first, so the checks below prove that a failed load also discards
        // what was loaded before.
        ASSERT_EQ(font.load_memory(good.data(), good.size()), FontStatusE::OK);
        EXPECT_EQ(font.load_memory(c.m_rData.data(), c.m_rData.size()), c.m_eStatus) << c.m_pName;
        EXPECT_FALSE(font.is_loaded()) << c.m_pName;
        EXPECT_EQ(font.glyph_for_code('A'), -1) << c.m_pName;
        EXPECT_EQ(font.get_glyph(0), nullptr) << c.m_pName;
    }
}

TEST(BitmapFontTest, StatusTextsAreDistinct)
{
    EXPECT_STREQ(font_status_text(FontStatusE::TRUNCATED), "the font's glyphs run past the end of the file");
    EXPECT_STREQ(font_status_text(FontStatusE::BAD_MAGIC), "not a PSF font");
}

TEST(BitmapFontTest, LoadsPlainAndGzipFilesAndRejectsBadOnes)
{
    const std::vector<uint8_t> data = fontfix::build_psf1(0, 14);
    const std::string plain = temp_path("font-plain.psf");
    const std::string packed = temp_path("font-packed.psf.gz");
    const std::string cut = temp_path("font-cut.psf.gz");
    const std::string huge = temp_path("font-huge.psf");
    {
        // The temporary stream is destroyed at the end of the statement, which writes out and
        // closes the file before anything loads it.
        std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
        gzFile gz = gzopen(packed.c_str(), "wb");
        ASSERT_NE(gz, nullptr);
        ASSERT_EQ(gzwrite(gz, data.data(), static_cast<unsigned>(data.size())), static_cast<int>(data.size()));
        // gzclose writes the rest of the compressed data, so it must come before the file is read
        // back for the cut copy.
        gzclose(gz);
        std::ifstream in(packed, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Half of the packed file still starts as gzip but ends in mid-stream, so it opens and
        // then fails while being read.
        std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
        // One byte over the limit. Its zeros are no font either, so TOO_LARGE shows that the size
        // is judged before the content.
        std::ofstream(huge, std::ios::binary) << std::string(MAX_FONT_FILE_SIZE + 1, '\0');
    }
    BitmapFontC font;
    EXPECT_EQ(font.load_file(plain), FontStatusE::OK);
    EXPECT_EQ(font.get_height(), 14);
    EXPECT_EQ(font.load_file(packed), FontStatusE::OK);
    EXPECT_EQ(font.get_height(), 14);
    EXPECT_EQ(font.load_file(cut), FontStatusE::CANNOT_READ);
    EXPECT_EQ(font.load_file(huge), FontStatusE::TOO_LARGE);
    EXPECT_EQ(font.load_file(plain + ".missing"), FontStatusE::CANNOT_OPEN);
    // The last three loads failed, and nothing of the packed font loaded before them is left.
    EXPECT_FALSE(font.is_loaded());
    for (const std::string& p : {plain, packed, cut, huge})
        std::remove(p.c_str());
}

TEST(BitmapFontTest, LoadsTheSystemConsoleFont)
{
    const char* path = "/usr/share/consolefonts/Lat15-Fixed16.psf.gz";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is not installed (console-setup-linux)";
    BitmapFontC font;
    ASSERT_EQ(font.load_file(path), FontStatusE::OK);
    EXPECT_EQ(font.get_width(), 8);
    EXPECT_EQ(font.get_height(), 16);
    // 'A' and 'e acute' have ink; the space has none.
    for (uint8_t code : {uint8_t('A'), uint8_t(0xE9)}) {
        // A code without a glyph gives -1 and then null, so the one assertion covers both a
        // missing mapping and a missing glyph.
        const uint8_t* g = font.get_glyph(font.glyph_for_code(code));
        ASSERT_NE(g, nullptr) << int(code);
        int ink = 0;
        // At 8 pixels wide a row is one byte, so this counts the rows that have at least one pixel
        // set.
        for (int i = 0; i < 16; ++i)
            ink += g[i] != 0;
        EXPECT_GT(ink, 4) << int(code);
    }
    // The space must be mapped to a real but blank glyph; a missing one would be null.
    const uint8_t* space = font.get_glyph(font.glyph_for_code(' '));
    ASSERT_NE(space, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(space[i], 0);
}

} // namespace
