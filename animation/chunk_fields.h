// Little-endian field codecs shared by the keys, tracks and parameters: each
// reads or writes one fixed-size field through the chunk reader or writer and
// hands back the reader's or writer's status. Bytes are assembled explicitly,
// so the stored form does not depend on the host's byte order. Reads start
// from a zeroed buffer, so a read the reader refuses leaves the value 0.
// Internal to animation/; stateless, any thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"

namespace zx::fields {

inline int32_t read_u8(ChunkReaderC* reader, uint8_t* out)
{
    uint8_t b = 0;
    const int32_t status = reader->read(&b, 1);
    *out = b;
    return status;
}

inline int32_t read_u32(ChunkReaderC* reader, uint32_t* out)
{
    uint8_t b[4] = {0, 0, 0, 0};
    const int32_t status = reader->read(b, 4);
    *out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return status;
}

inline int32_t read_i32(ChunkReaderC* reader, int32_t* out)
{
    uint32_t v = 0;
    const int32_t status = read_u32(reader, &v);
    *out = static_cast<int32_t>(v);
    return status;
}

inline int32_t read_f32(ChunkReaderC* reader, float* out)
{
    uint32_t v = 0;
    const int32_t status = read_u32(reader, &v);
    std::memcpy(out, &v, 4);
    return status;
}

inline int32_t write_u8(ChunkWriterC* writer, uint8_t v) { return writer->write(&v, 1); }

inline int32_t write_u32(ChunkWriterC* writer, uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return writer->write(b, 4);
}

inline int32_t write_i32(ChunkWriterC* writer, int32_t v) { return write_u32(writer, static_cast<uint32_t>(v)); }

inline int32_t write_f32(ChunkWriterC* writer, float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return write_u32(writer, bits);
}

} // namespace zx::fields
