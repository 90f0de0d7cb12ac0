// The chunk bookkeeping shared by the file and memory writers: the stack of
// open chunks (where each header starts), the sticky status and the string
// field. A derived writer supplies the byte sink through the protected hooks
// below, which sit after the interface's slots. One document, one thread.
//
// Statuses: CHUNK_ERR_OPEN (nothing open, or no chunk to complete) changes no
// state; a failed write or patch makes CHUNK_ERR_WRITE sticky, and every
// later call returns it.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/chunk_writer.h"

class ChunkWriterBaseC : public ChunkWriterC {
public:
    ChunkWriterBaseC(const ChunkWriterBaseC&) = delete;
    ChunkWriterBaseC& operator=(const ChunkWriterBaseC&) = delete;

    int32_t get_error() override;                                // slot 1
    int32_t get_chunk_depth() override;                          // slot 2
    int32_t start_chunk(uint32_t id, uint32_t version) override; // slot 3
    int32_t complete_chunk() override;                           // slot 4
    int32_t write(const void* data, uint32_t count) override;    // slot 5
    int32_t write_text(const char* text) override;               // slot 6

protected:
    ChunkWriterBaseC() = default;
    ~ChunkWriterBaseC() override = default;

    virtual bool sink_is_open() const = 0;                            // slot 7
    virtual bool sink_put(const void* data, uint64_t count) = 0;      // slot 8
    virtual uint64_t sink_position() const = 0;                       // slot 9
    virtual bool sink_patch_u32(uint64_t offset, uint32_t value) = 0; // slot 10

    // A new document: fresh status and stack, then the signature.
    int32_t begin_document();
    // What closing the document reports: the sticky status, else
    // CHUNK_ERR_OPEN while chunks are still open (their sizes are unwritten).
    int32_t end_status() const;
    // Makes CHUNK_ERR_WRITE sticky and returns it.
    int32_t fail();

private:
    int32_t put(const void* data, uint64_t count);

    std::vector<uint64_t> m_rStarts; // offsets of the open chunks' headers
    int32_t m_i32Status = CHUNK_OK;
};
