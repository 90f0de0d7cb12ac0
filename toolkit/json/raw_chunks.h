// The chunk container seen as plain bytes, for the parts of a document the
// toolbox keeps as they are: the top-level chunks around the objects, chunks
// of classes the toolbox has no JSON shape for, and the bodies that objects
// write through their own `save`. A chunk is u32 id, u32 version, u32 size
// (the 12-byte header included), then its payload; all little-endian.
//
// Parsing is strict: a run of bytes parses as chunks only when the chunks
// cover it exactly (foundation/chunk_walk.h draws the line). Views point into
// the caller's bytes. Stateless helpers; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/chunk_walk.h"

class ChunkWriterC;

namespace zx::tools {

constexpr uint32_t CHUNK_HEADER_SIZE = CHUNK_HEADER_BYTES;
constexpr size_t MAX_TEXT_LENGTH = 0xFFFF;

using RawChunkViewC = ChunkViewC;

// The chunks that exactly fill [data, data + size); false when they do not.
bool parse_chunks(const uint8_t* data, size_t size, std::vector<RawChunkViewC>& out);

// Little-endian reads over a payload that never run past its end.
class ByteCursorC {
public:
    ByteCursorC(const uint8_t* data, size_t size) : m_pData(data), m_uSize(size) {}

    bool read_u32(uint32_t& value);
    bool read_i32(int32_t& value);
    bool read_u8(uint8_t& value);
    // A string field: u16 length, then the bytes.
    bool read_text(std::string& text);
    bool read_bytes(size_t count, const uint8_t*& bytes);

    size_t remaining() const { return m_uSize - m_uPosition; }
    const uint8_t* position() const { return m_pData + m_uPosition; }

private:
    const uint8_t* m_pData;
    size_t m_uSize;
    size_t m_uPosition = 0;
};

// Little-endian writes into a byte vector (payloads made by the toolbox).
void put_u8(std::vector<uint8_t>& out, uint8_t value);
void put_u32(std::vector<uint8_t>& out, uint32_t value);
void put_i32(std::vector<uint8_t>& out, int32_t value);
void put_f32(std::vector<uint8_t>& out, float value);
// Texts longer than a string field holds (65535 bytes) are cut; callers
// that take texts from users check MAX_TEXT_LENGTH first.
void put_text(std::vector<uint8_t>& out, const std::string& text);
void put_chunk(std::vector<uint8_t>& out, uint32_t id, uint32_t version, const std::vector<uint8_t>& payload);

} // namespace zx::tools
