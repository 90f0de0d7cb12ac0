// Document writer into a byte vector it owns, used by tests and tools to
// build documents in memory. `open` starts a new document with the
// signature; each chunk's size field is patched in place when the chunk
// completes. An optional byte limit makes writes past it fail, so callers
// can test how their save operations pass a write failure on. One thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/chunk_writer_base.h"

class MemoryChunkWriterC : public ChunkWriterBaseC {
public:
    MemoryChunkWriterC() = default;
    ~MemoryChunkWriterC() override = default;

    // Empties the data and writes the signature; reopening starts over.
    int32_t open();
    // Ends the document; the data stay readable. CHUNK_ERR_OPEN when none
    // is open or a chunk is still open.
    int32_t close();

    const std::vector<uint8_t>& data() const { return m_rData; }
    // Hands the bytes over and leaves the writer empty.
    std::vector<uint8_t> take_data();
    // Writes that would make the document longer than this fail.
    void set_limit(size_t bytes) { m_uLimit = bytes; }

protected:
    bool sink_is_open() const override { return m_bOpen; }
    bool sink_put(const void* data, uint64_t count) override;
    uint64_t sink_position() const override { return m_rData.size(); }
    bool sink_patch_u32(uint64_t offset, uint32_t value) override;

private:
    std::vector<uint8_t> m_rData;
    size_t m_uLimit = std::numeric_limits<size_t>::max();
    bool m_bOpen = false;
};
