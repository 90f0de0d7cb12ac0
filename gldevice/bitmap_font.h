// BitmapFontC: a console bitmap font (PSF version 1 or 2, as Linux consoles
// use, plain or gzip-compressed) held in memory for the GUI drawing
// interface, which turns its glyphs into OpenGL bitmaps. Character codes 0 to
// 255 are Latin-1: a font with a Unicode table is looked up through it, one
// without is indexed by code directly.
//
// Every size field is checked against the data before anything is taken from
// it: a bad font fails with a status and leaves the object empty. Files are
// read up to MAX_FONT_FILE_SIZE bytes (after decompression). Platform-free;
// a loaded font is read-only and may be shared between threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class FontStatusE {
    OK,
    CANNOT_OPEN,        // no such file, or not readable
    CANNOT_READ,        // read error or corrupt compressed data
    TOO_LARGE,          // more than MAX_FONT_FILE_SIZE bytes
    BAD_MAGIC,          // neither PSF1 nor PSF2
    BAD_HEADER,         // a size field out of range or inconsistent
    TRUNCATED,          // the glyphs run past the end of the data
    BAD_UNICODE_TABLE,  // the Unicode table is malformed or ends early
};

const char* font_status_text(FontStatusE status);

constexpr size_t MAX_FONT_FILE_SIZE = 4u << 20;
constexpr int32_t MAX_FONT_GLYPH_SIDE = 255;
constexpr int32_t MAX_FONT_GLYPHS = 65536;

class BitmapFontC {
public:
    FontStatusE load_file(const std::string& path);
    FontStatusE load_memory(const uint8_t* data, size_t size);

    bool is_loaded() const { return m_i32GlyphCount > 0; }
    int32_t get_width() const { return m_i32Width; }
    int32_t get_height() const { return m_i32Height; }
    int32_t get_glyph_count() const { return m_i32GlyphCount; }
    // Bytes per glyph row: (width + 7) / 8, the leftmost pixel in the top bit.
    int32_t get_row_bytes() const { return (m_i32Width + 7) / 8; }

    // Glyph index drawn for a character code, -1 when the font has none.
    int32_t glyph_for_code(uint8_t code) const { return m_rCodeToGlyph[code]; }
    // `get_height` rows of `get_row_bytes` bytes, top row first; null for a
    // bad index.
    const uint8_t* get_glyph(int32_t index) const;

private:
    FontStatusE parse_psf1(const uint8_t* data, size_t size);
    FontStatusE parse_psf2(const uint8_t* data, size_t size);
    void clear();

    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    int32_t m_i32GlyphCount = 0;
    std::vector<uint8_t> m_rGlyphs;
    std::array<int32_t, 256> m_rCodeToGlyph{};
};
