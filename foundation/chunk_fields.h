// Little-endian fields of the stored form, the one codec for every reader of
// documents: over bytes in memory (load_* / store_*) and through a chunk
// reader or writer (read_* / write_*, handing back its status). Bytes are
// assembled explicitly, so the stored form does not depend on the host's
// byte order. Reads through a reader start from a zeroed buffer, so a read
// the reader refuses leaves the value 0.
//
// Engine-internal and header-only: no header of the plug-in SDK includes it
// (plug-ins see only the reader and writer interfaces). Stateless, any
// thread.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"
#include "foundation/types.h"

namespace zx::fields {

// ---- bytes in memory; the caller guarantees the bytes are there

inline uint16_t load_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

inline uint32_t load_u32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline int32_t load_i32(const uint8_t* p) { return static_cast<int32_t>(load_u32(p)); }

inline float load_f32(const uint8_t* p)
{
    const uint32_t bits = load_u32(p);
    float v = 0.0f;
    std::memcpy(&v, &bits, 4);
    return v;
}

inline void store_u16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void store_u32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline void store_f32(uint8_t* p, float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    store_u32(p, bits);
}

// ---- through a chunk reader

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
    *out = load_u32(b);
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
    uint8_t b[4] = {0, 0, 0, 0};
    const int32_t status = reader->read(b, 4);
    *out = load_f32(b);
    return status;
}

// Fields read together are read as one field, as the loaders always have:
// a field that does not fit its chunk is refused whole, and the reader's
// error text names the field's size.

// A class identifier: two u32 words.
inline int32_t read_class_id(ChunkReaderC* reader, ClassIdentC* out)
{
    uint8_t b[8] = {};
    const int32_t status = reader->read(b, 8);
    *out = ClassIdentC(load_u32(b), load_u32(b + 4));
    return status;
}

// Up to four floats.
inline int32_t read_f32s(ChunkReaderC* reader, float* out, uint32_t count)
{
    uint8_t b[16] = {};
    const uint32_t n = count < 4 ? count : 4;
    const int32_t status = reader->read(b, 4 * n);
    for (uint32_t i = 0; i < n; ++i)
        out[i] = load_f32(b + 4 * i);
    return status;
}

// ---- through a chunk writer

inline int32_t write_u8(ChunkWriterC* writer, uint8_t v) { return writer->write(&v, 1); }

inline int32_t write_u32(ChunkWriterC* writer, uint32_t v)
{
    uint8_t b[4];
    store_u32(b, v);
    return writer->write(b, 4);
}

inline int32_t write_i32(ChunkWriterC* writer, int32_t v) { return write_u32(writer, static_cast<uint32_t>(v)); }

inline int32_t write_f32(ChunkWriterC* writer, float v)
{
    uint8_t b[4];
    store_f32(b, v);
    return writer->write(b, 4);
}

inline int32_t write_class_id(ChunkWriterC* writer, const ClassIdentC& id)
{
    uint8_t b[8];
    store_u32(b, id.get_a());
    store_u32(b + 4, id.get_b());
    return writer->write(b, 8);
}

inline int32_t write_f32s(ChunkWriterC* writer, const float* values, uint32_t count)
{
    uint8_t b[16];
    const uint32_t n = count < 4 ? count : 4;
    for (uint32_t i = 0; i < n; ++i)
        store_f32(b + 4 * i, values[i]);
    return writer->write(b, 4 * n);
}

} // namespace zx::fields
