// The one walk over chunks laid end to end in memory, for code that looks
// at stored bytes without loading them (the toolbox's dump and diagnosis,
// the search for missing classes). Each chunk is u32 id, u32 version, u32
// size counting its 12-byte header, then the payload; all little-endian.
//
// The walk stops where a loader's `next_chunk` stops: at a header that does
// not fit in what is left (SHORT_HEADER, also for 1 to 11 stray bytes) and
// at a size below the header's own or past the end of the bytes (BAD_SIZE).
// It reports where and why, so every caller draws the same line; a visitor
// may stop it early by returning false. No allocation, any thread.
//
// Engine-internal and header-only: not part of the plug-in SDK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "foundation/chunk_fields.h"

namespace zx {

constexpr uint32_t CHUNK_HEADER_BYTES = 12;

struct ChunkViewC {
    uint32_t m_ui32Id = 0;
    uint32_t m_ui32Version = 0;
    const uint8_t* m_pData = nullptr; // payload
    uint32_t m_ui32Size = 0;          // payload bytes
    size_t m_uOffset = 0;             // of the header, from the start of the walk
};

enum class ChunkWalkEndE {
    COMPLETE,     // the chunks cover the bytes exactly
    SHORT_HEADER, // fewer than 12 bytes left at m_uStop
    BAD_SIZE,     // the header at m_uStop gives a size below 12 or past the end
    STOPPED,      // the visitor returned false for the chunk at m_uStop
};

struct ChunkWalkC {
    ChunkWalkEndE m_eEnd = ChunkWalkEndE::COMPLETE;
    size_t m_uStop = 0;         // offset where the walk ended (the size of the bytes when complete)
    uint32_t m_ui32Id = 0;      // BAD_SIZE: the id and size the header gives
    uint32_t m_ui32Total = 0;

    bool complete() const { return m_eEnd == ChunkWalkEndE::COMPLETE; }
};

// visit(const ChunkViewC&) returns void, or bool (false stops the walk).
template <class F>
ChunkWalkC for_each_chunk(const uint8_t* data, size_t size, F&& visit)
{
    ChunkWalkC walk;
    size_t position = 0;
    while (position < size) {
        walk.m_uStop = position;
        if (size - position < CHUNK_HEADER_BYTES) {
            walk.m_eEnd = ChunkWalkEndE::SHORT_HEADER;
            return walk;
        }
        const uint8_t* header = data + position;
        const uint32_t total = fields::load_u32(header + 8);
        if (total < CHUNK_HEADER_BYTES || total > size - position) {
            walk.m_eEnd = ChunkWalkEndE::BAD_SIZE;
            walk.m_ui32Id = fields::load_u32(header);
            walk.m_ui32Total = total;
            return walk;
        }
        const ChunkViewC chunk{fields::load_u32(header), fields::load_u32(header + 4), header + CHUNK_HEADER_BYTES,
                               total - CHUNK_HEADER_BYTES, position};
        if constexpr (std::is_void_v<std::invoke_result_t<F&, const ChunkViewC&>>) {
            visit(chunk);
        } else if (!visit(chunk)) {
            walk.m_eEnd = ChunkWalkEndE::STOPPED;
            return walk;
        }
        position += total;
    }
    walk.m_uStop = position;
    return walk;
}

} // namespace zx
