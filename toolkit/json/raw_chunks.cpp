// Chunks as plain bytes: see raw_chunks.h.
#include "toolkit/json/raw_chunks.h"

#include <cstring>

namespace zx::tools {

namespace {

uint32_t get_u32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

bool parse_chunks(const uint8_t* data, size_t size, std::vector<RawChunkViewC>& out)
{
    out.clear();
    size_t position = 0;
    while (position < size) {
        if (size - position < CHUNK_HEADER_SIZE)
            return false;
        const uint8_t* header = data + position;
        const uint32_t total = get_u32(header + 8);
        if (total < CHUNK_HEADER_SIZE || total > size - position)
            return false;
        out.push_back({get_u32(header), get_u32(header + 4), header + CHUNK_HEADER_SIZE, total - CHUNK_HEADER_SIZE});
        position += total;
    }
    return true;
}

bool ByteCursorC::read_u32(uint32_t& value)
{
    const uint8_t* p = nullptr;
    if (!read_bytes(4, p))
        return false;
    value = get_u32(p);
    return true;
}

bool ByteCursorC::read_i32(int32_t& value)
{
    uint32_t v = 0;
    if (!read_u32(v))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool ByteCursorC::read_u8(uint8_t& value)
{
    const uint8_t* p = nullptr;
    if (!read_bytes(1, p))
        return false;
    value = *p;
    return true;
}

bool ByteCursorC::read_text(std::string& text)
{
    const uint8_t* p = nullptr;
    if (!read_bytes(2, p))
        return false;
    const size_t length = size_t(p[0]) | size_t(p[1]) << 8;
    if (!read_bytes(length, p))
        return false;
    text.assign(reinterpret_cast<const char*>(p), length);
    return true;
}

bool ByteCursorC::read_bytes(size_t count, const uint8_t*& bytes)
{
    if (count > remaining())
        return false;
    bytes = m_pData + m_uPosition;
    m_uPosition += count;
    return true;
}

void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void put_u8(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

void put_i32(std::vector<uint8_t>& out, int32_t value) { put_u32(out, static_cast<uint32_t>(value)); }

void put_f32(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put_u32(out, bits);
}

void put_text(std::vector<uint8_t>& out, const std::string& text)
{
    const size_t length = text.size() > MAX_TEXT_LENGTH ? MAX_TEXT_LENGTH : text.size();
    out.push_back(uint8_t(length));
    out.push_back(uint8_t(length >> 8));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

void put_chunk(std::vector<uint8_t>& out, uint32_t id, uint32_t version, const std::vector<uint8_t>& payload)
{
    put_u32(out, id);
    put_u32(out, version);
    put_u32(out, uint32_t(payload.size() + CHUNK_HEADER_SIZE));
    out.insert(out.end(), payload.begin(), payload.end());
}

} // namespace zx::tools
