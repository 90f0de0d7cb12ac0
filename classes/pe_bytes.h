// Little-endian fields of a PE image, read and written byte by byte so that
// no access depends on alignment or on the host's byte order. The caller has
// checked the bounds.
#pragma once

#include <cstdint>

namespace zx {

inline uint16_t pe_u16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t pe_u32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint64_t pe_u64(const uint8_t* p)
{
    return uint64_t(pe_u32(p)) | (uint64_t(pe_u32(p + 4)) << 32);
}

inline void pe_put_u32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

inline void pe_put_u64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace zx
