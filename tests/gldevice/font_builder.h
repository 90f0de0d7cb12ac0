// Builds small PSF1 and PSF2 fonts in memory for the font and text tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontfix {

inline void put_u32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Psf2C {
    uint32_t m_ui32Version = 0;
    uint32_t m_ui32HeaderSize = 32;
    uint32_t m_ui32Flags = 0;
    uint32_t m_ui32Count = 256;
    uint32_t m_ui32Width = 8;
    uint32_t m_ui32Height = 8;
    int64_t m_i64CharSize = -1; // -1: computed
    // Glyph g's rows: every byte of glyph g is (g & 0xFF) unless a pattern is given.
    std::vector<uint8_t> m_rPattern;
    std::string m_sUnicodeTable; // raw bytes appended after the glyphs
};

inline std::vector<uint8_t> build_psf2(const Psf2C& f)
{
    const uint32_t charSize =
        f.m_i64CharSize >= 0 ? static_cast<uint32_t>(f.m_i64CharSize) : f.m_ui32Height * ((f.m_ui32Width + 7) / 8);
    std::vector<uint8_t> out = {0x72, 0xB5, 0x4A, 0x86};
    put_u32(out, f.m_ui32Version);
    put_u32(out, f.m_ui32HeaderSize);
    put_u32(out, f.m_ui32Flags);
    put_u32(out, f.m_ui32Count);
    put_u32(out, charSize);
    put_u32(out, f.m_ui32Height);
    put_u32(out, f.m_ui32Width);
    while (out.size() < f.m_ui32HeaderSize && f.m_ui32HeaderSize < 4096)
        out.push_back(0);
    for (uint32_t g = 0; g < f.m_ui32Count && g < 4096; ++g)
        for (uint32_t b = 0; b < charSize && charSize < 4096; ++b)
            out.push_back(f.m_rPattern.empty() ? static_cast<uint8_t>(g) : f.m_rPattern[b % f.m_rPattern.size()]);
    out.insert(out.end(), f.m_sUnicodeTable.begin(), f.m_sUnicodeTable.end());
    return out;
}

// PSF1: 8 pixels wide, `charSize` rows; glyph g filled with (g & 0xFF).
inline std::vector<uint8_t> build_psf1(uint8_t mode, uint8_t charSize, const std::vector<uint16_t>& table = {})
{
    std::vector<uint8_t> out = {0x36, 0x04, mode, charSize};
    const int count = (mode & 1) ? 512 : 256;
    for (int g = 0; g < count; ++g)
        for (int b = 0; b < charSize; ++b)
            out.push_back(static_cast<uint8_t>(g));
    for (uint16_t v : table) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    return out;
}

} // namespace fontfix
