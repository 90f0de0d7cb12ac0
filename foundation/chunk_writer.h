// Writer interface that every class's `save` receives. Save operations call
// only slots 3 to 6. A writer writes the 12-byte header on `start_chunk` and
// fixes the size field when the chunk completes; a failed write makes the
// writer's status sticky (CHUNK_ERR_WRITE) and every later call returns it.
#pragma once

#include <cstdint>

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
