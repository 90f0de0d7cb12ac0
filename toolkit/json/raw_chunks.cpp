// Chunks as plain bytes: see raw_chunks.h.
#include "toolkit/json/raw_chunks.h"

#include "foundation/chunk_fields.h"

namespace zx::tools {

// Empties the vector first, so a caller can reuse one. Chunks are pushed while the walk runs,
// before it is known whether they cover the bytes exactly, so on false the vector may hold some of
// them and must not be used.
bool parse_chunks(const uint8_t* data, size_t size, std::vector<RawChunkViewC>& out)
{
    out.clear();
    return for_each_chunk(data, size, [&](const ChunkViewC& chunk) { out.push_back(chunk); }).complete();
}

bool ByteCursorC::read_u32(uint32_t& value)
{
    const uint8_t* p = nullptr;
    if (!read_bytes(4, p))
        return false;
    value = fields::load_u32(p);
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

// Fails without putting the cursor back: with a length of 5 and 3 bytes left, the two length bytes
// stay consumed and the text is unchanged.
bool ByteCursorC::read_text(std::string& text)
{
    const uint8_t* p = nullptr;
    if (!read_bytes(2, p))
        return false;
    const size_t length = fields::load_u16(p);
    if (!read_bytes(length, p))
        return false;
    text.assign(reinterpret_cast<const char*>(p), length);
    return true;
}

bool ByteCursorC::read_bytes(size_t count, const uint8_t*& bytes)
{
    // Compared with what is left instead of adding count to the position, a sum that could wrap.
    // On failure neither the position nor the caller's pointer changes.
    if (count > remaining())
        return false;
    bytes = m_pData + m_uPosition;
    m_uPosition += count;
    return true;
}

void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t b[4];
    fields::store_u32(b, value);
    out.insert(out.end(), b, b + 4);
}

void put_u8(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

void put_i32(std::vector<uint8_t>& out, int32_t value) { put_u32(out, static_cast<uint32_t>(value)); }

void put_f32(std::vector<uint8_t>& out, float value)
{
    uint8_t b[4];
    fields::store_f32(b, value);
    out.insert(out.end(), b, b + 4);
}

void put_text(std::vector<uint8_t>& out, const std::string& text)
{
    // Cut before the cast below, which would turn a length of 65536 into 0. The limit counts
    // bytes, not characters.
    const size_t length = text.size() > MAX_TEXT_LENGTH ? MAX_TEXT_LENGTH : text.size();
    uint8_t prefix[2];
    fields::store_u16(prefix, uint16_t(length));
    out.insert(out.end(), prefix, prefix + 2);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
}

void put_chunk(std::vector<uint8_t>& out, uint32_t id, uint32_t version, const std::vector<uint8_t>& payload)
{
    put_u32(out, id);
    put_u32(out, version);
    // The sum must fit in 32 bits, which raw_payload checks before it calls this. A payload of 8
    // bytes is written with size 20.
    put_u32(out, uint32_t(payload.size() + CHUNK_HEADER_SIZE));
    out.insert(out.end(), payload.begin(), payload.end());
}

} // namespace zx::tools
