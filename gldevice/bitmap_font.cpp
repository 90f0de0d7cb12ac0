/*
 * Loads PSF console fonts, plain or gzip-compressed, into one packed block of glyph bytes and a
 * 256-entry map from character code to glyph index. A file is first unpacked into memory and then
 * takes the same path as a memory load, where the leading magic bytes choose the parser. Both
 * parsers check the sizes before copying glyphs, then fill the map from the font's Unicode table
 * or, without one, directly by index. A parser may fail halfway, so the caller clears the object
 * on a bad status.
 */
#include "gldevice/bitmap_font.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr uint8_t PSF1_MAGIC[2] = {0x36, 0x04};
constexpr uint8_t PSF1_MODE512 = 0x01;
constexpr uint8_t PSF1_MODEHASTAB = 0x02;
// Either of these two mode bits means a Unicode table follows the glyphs.
constexpr uint8_t PSF1_MODEHASSEQ = 0x04;
constexpr uint16_t PSF1_SEPARATOR = 0xFFFF;
constexpr uint16_t PSF1_STARTSEQ = 0xFFFE;

constexpr uint8_t PSF2_MAGIC[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t PSF2_HAS_UNICODE_TABLE = 0x01;
constexpr size_t PSF2_HEADER_SIZE = 32;
constexpr uint8_t PSF2_SEPARATOR = 0xFF;
constexpr uint8_t PSF2_STARTSEQ = 0xFE;

// Reads little-endian whatever the host's byte order: 20 00 00 00 in hex gives 32. The top byte is
// widened to unsigned first, as shifting a value of 128 or more by 24 would overflow a signed int.
uint32_t read_u32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// One UTF-8 code point from [p, end); false on a malformed sequence.
bool next_utf8(const uint8_t*& p, const uint8_t* end, uint32_t* cp)
{
    // The caller must ensure p < end, since the lead byte is read unchecked. Its high bits give
    // the count of continuation bytes, each adding six bits: C3 A9 gives 3, then 3 * 64 + 0x29 =
    // 0xE9.
    const uint8_t lead = *p++;
    int more = 0;
    if (lead < 0x80) {
        *cp = lead;
        return true;
    }
    if ((lead & 0xE0) == 0xC0) {
        *cp = lead & 0x1F;
        more = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        *cp = lead & 0x0F;
        more = 2;
    } else if ((lead & 0xF8) == 0xF0) {
        *cp = lead & 0x07;
        more = 3;
    } else {
        return false;
    }
    for (; more > 0; --more) {
        if (p >= end || (*p & 0xC0) != 0x80)
            return false;
        *cp = (*cp << 6) | (*p++ & 0x3F);
    }
    return true;
}

} // namespace

const char* font_status_text(FontStatusE status)
{
    switch (status) {
    case FontStatusE::OK: return "font loaded";
    case FontStatusE::CANNOT_OPEN: return "cannot open the font file";
    case FontStatusE::CANNOT_READ: return "cannot read the font file";
    case FontStatusE::TOO_LARGE: return "the font file is too large";
    case FontStatusE::BAD_MAGIC: return "not a PSF font";
    case FontStatusE::BAD_HEADER: return "the font header is invalid";
    case FontStatusE::TRUNCATED: return "the font's glyphs run past the end of the file";
    case FontStatusE::BAD_UNICODE_TABLE: return "the font's Unicode table is invalid";
    }
    return "unknown font status";
}

void BitmapFontC::clear()
{
    m_i32Width = m_i32Height = m_i32GlyphCount = 0;
    m_rGlyphs.clear();
    // The parsers rely on -1 here: they fill a code only while its entry is negative.
    m_rCodeToGlyph.fill(-1);
}

const uint8_t* BitmapFontC::get_glyph(int32_t index) const
{
    if (index < 0 || index >= m_i32GlyphCount)
        return nullptr;
    // Glyphs lie back to back, so glyph 65 of an 8 x 16 font starts at byte 65 * 1 * 16 = 1040.
    // The pointer refers to the font's own storage and dies with the next load.
    return m_rGlyphs.data() + static_cast<size_t>(index) * get_row_bytes() * m_i32Height;
}

FontStatusE BitmapFontC::load_file(const std::string& path)
{
    clear();
    // gzread passes uncompressed files through unchanged.
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return FontStatusE::CANNOT_OPEN;
    std::vector<uint8_t> data;
    uint8_t chunk[16384];
    FontStatusE status = FontStatusE::OK;
    for (;;) {
        const int n = gzread(f, chunk, sizeof chunk);
        if (n < 0) {
            status = FontStatusE::CANNOT_READ;
            break;
        }
        if (n == 0)
            break;
        // Tested on unpacked bytes before they are appended, so a small file that expands hugely
        // is stopped after at most one chunk too many.
        if (data.size() + static_cast<size_t>(n) > MAX_FONT_FILE_SIZE) {
            status = FontStatusE::TOO_LARGE;
            break;
        }
        data.insert(data.end(), chunk, chunk + n);
    }
    // A gzip stream cut short ends without an error from gzread; gzclose_r
    // reports it (Z_BUF_ERROR).
    if (gzclose_r(f) != Z_OK && status == FontStatusE::OK)
        status = FontStatusE::CANNOT_READ;
    if (status != FontStatusE::OK)
        return status;
    return load_memory(data.data(), data.size());
}

FontStatusE BitmapFontC::load_memory(const uint8_t* data, size_t size)
{
    clear();
    if (!data && size > 0)
        return FontStatusE::CANNOT_READ;
    if (size > MAX_FONT_FILE_SIZE)
        return FontStatusE::TOO_LARGE;
    FontStatusE status = FontStatusE::BAD_MAGIC;
    // The magics differ in length, so each is compared only when enough bytes exist. Input shorter
    // than both stays BAD_MAGIC.
    if (size >= 4 && std::memcmp(data, PSF2_MAGIC, 4) == 0)
        status = parse_psf2(data, size);
    else if (size >= 2 && std::memcmp(data, PSF1_MAGIC, 2) == 0)
        status = parse_psf1(data, size);
    if (status != FontStatusE::OK)
        clear();
    return status;
}

FontStatusE BitmapFontC::parse_psf1(const uint8_t* data, size_t size)
{
    if (size < 4)
        return FontStatusE::TRUNCATED;
    const uint8_t mode = data[2];
    const uint32_t charSize = data[3];
    const uint32_t count = (mode & PSF1_MODE512) ? 512 : 256;
    if (charSize == 0)
        return FontStatusE::BAD_HEADER;
    // PSF1 glyphs are 8 pixels wide, one byte per row, so the character size is also the height.
    // With 256 glyphs of 16 rows the data needs 4 + 4096 bytes.
    const size_t glyphBytes = static_cast<size_t>(count) * charSize;
    if (4 + glyphBytes > size)
        return FontStatusE::TRUNCATED;

    m_i32Width = 8;
    m_i32Height = static_cast<int32_t>(charSize);
    m_i32GlyphCount = static_cast<int32_t>(count);
    m_rGlyphs.assign(data + 4, data + 4 + glyphBytes);

    // Without a table, codes map to the first 256 glyphs; the upper half of a 512-glyph font has
    // no code then.
    if (!(mode & (PSF1_MODEHASTAB | PSF1_MODEHASSEQ))) {
        for (uint32_t c = 0; c < 256; ++c)
            m_rCodeToGlyph[c] = static_cast<int32_t>(c);
        return FontStatusE::OK;
    }
    size_t pos = 4 + glyphBytes;
    for (uint32_t glyph = 0; glyph < count; ++glyph) {
        bool inSequence = false;
        for (;;) {
            if (pos + 2 > size)
                return FontStatusE::BAD_UNICODE_TABLE;
            const uint16_t v = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
            pos += 2;
            if (v == PSF1_SEPARATOR)
                break;
            // A start mark opens sequences of several characters, which a single code cannot
            // select, so the rest of this glyph's entry is skipped up to the separator. When two
            // glyphs list one code, the first keeps it.
            if (v == PSF1_STARTSEQ)
                inSequence = true;
            else if (!inSequence && v < 256 && m_rCodeToGlyph[v] < 0)
                m_rCodeToGlyph[v] = static_cast<int32_t>(glyph);
        }
    }
    return FontStatusE::OK;
}

FontStatusE BitmapFontC::parse_psf2(const uint8_t* data, size_t size)
{
    if (size < PSF2_HEADER_SIZE)
        return FontStatusE::TRUNCATED;
    const uint32_t version = read_u32(data + 4);
    const uint32_t headerSize = read_u32(data + 8);
    const uint32_t flags = read_u32(data + 12);
    const uint32_t count = read_u32(data + 16);
    const uint32_t charSize = read_u32(data + 20);
    const uint32_t height = read_u32(data + 24);
    const uint32_t width = read_u32(data + 28);
    // The character size must match the padded rows: a 12 x 24 glyph has 2 bytes per row, so 48.
    // The header may be longer than 32 bytes, and the glyphs begin after its stated length.
    if (version != 0 || headerSize < PSF2_HEADER_SIZE || headerSize > size || width == 0 ||
        width > MAX_FONT_GLYPH_SIDE || height == 0 || height > MAX_FONT_GLYPH_SIDE || count == 0 ||
        count > MAX_FONT_GLYPHS || charSize != height * ((width + 7) / 8))
        return FontStatusE::BAD_HEADER;
    const uint64_t glyphBytes = static_cast<uint64_t>(count) * charSize;
    if (headerSize + glyphBytes > size)
        return FontStatusE::TRUNCATED;

    m_i32Width = static_cast<int32_t>(width);
    m_i32Height = static_cast<int32_t>(height);
    m_i32GlyphCount = static_cast<int32_t>(count);
    m_rGlyphs.assign(data + headerSize, data + headerSize + glyphBytes);

    if (!(flags & PSF2_HAS_UNICODE_TABLE)) {
        for (uint32_t c = 0; c < 256; ++c)
            m_rCodeToGlyph[c] = c < count ? static_cast<int32_t>(c) : -1;
        return FontStatusE::OK;
    }
    const uint8_t* p = data + headerSize + glyphBytes;
    const uint8_t* end = data + size;
    for (uint32_t glyph = 0; glyph < count; ++glyph) {
        bool inSequence = false;
        for (;;) {
            if (p >= end)
                return FontStatusE::BAD_UNICODE_TABLE;
            // Bytes FE and FF never occur in UTF-8, so both marks can be tested before decoding.
            if (*p == PSF2_SEPARATOR) {
                ++p;
                break;
            }
            if (*p == PSF2_STARTSEQ) {
                ++p;
                inSequence = true;
                continue;
            }
            uint32_t cp = 0;
            if (!next_utf8(p, end, &cp))
                return FontStatusE::BAD_UNICODE_TABLE;
            if (!inSequence && cp < 256 && m_rCodeToGlyph[cp] < 0)
                m_rCodeToGlyph[cp] = static_cast<int32_t>(glyph);
        }
    }
    return FontStatusE::OK;
}
