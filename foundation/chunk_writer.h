// Writer interface that every class's `save` receives. Save operations call
// only slots 3 to 6. A writer writes the 12-byte header on `start_chunk` and
// fixes the size field when the chunk completes; a failed write makes the
// writer's status sticky (CHUNK_ERR_WRITE) and every later call returns it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/chunk_status.h"

class ChunkWriterC {
public:
    virtual ~ChunkWriterC() = default;                                  // slot 0
    virtual int32_t get_error() = 0;                                    // slot 1
    virtual int32_t get_chunk_depth() = 0;                              // slot 2
    virtual int32_t start_chunk(uint32_t id, uint32_t version) = 0;     // slot 3
    virtual int32_t complete_chunk() = 0;                               // slot 4
    virtual int32_t write(const void* data, uint32_t count) = 0;        // slot 5
    // Writes a string field: u16 length, then the bytes. Texts longer than
    // 65535 bytes are cut there; callers cut names to 255 themselves.
    virtual int32_t write_text(const char* text) = 0;                   // slot 6
};

// Writes a string field from a text's stored bytes, NULs included, cut to
// `limit` bytes (names: 255) and to 65535. `write_text` stops at the first
// NUL, so saves of texts read from documents come through here; only `write`
// is called, which every writer takes.
inline int32_t write_stored_text(ChunkWriterC* writer, std::string_view text, size_t limit)
{
    const size_t length = std::min({text.size(), limit, size_t(0xFFFF)});
    const unsigned char prefix[2] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8)};
    int32_t status = writer->write(prefix, 2);
    if (status == CHUNK_OK && length > 0)
        status = writer->write(text.data(), static_cast<uint32_t>(length));
    return status;
}
