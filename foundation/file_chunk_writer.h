// Document writer into a file through the C runtime's buffered stream (mode
// "wb"). `open` writes the signature; each chunk's size field is fixed by
// seeking back when the chunk completes. Failures of the file (a full disk,
// a failed flush) make CHUNK_ERR_WRITE sticky; `close` reports what the
// document came to. Owns the open file; destruction closes it. One thread.
#pragma once

#include <cstdio>

#include "foundation/chunk_writer_base.h"

class FileChunkWriterC : public ChunkWriterBaseC {
public:
    FileChunkWriterC() = default;
    ~FileChunkWriterC() override;

    // CHUNK_ERR_OPEN when a file is open already or cannot be created;
    // CHUNK_ERR_WRITE when the signature cannot be written.
    int32_t open(const char* fileName);
    // Closes the file. CHUNK_OK only when every byte reached the file and
    // every chunk was completed; CHUNK_ERR_OPEN when none is open.
    int32_t close();

protected:
    bool sink_is_open() const override { return m_pFile != nullptr; }
    bool sink_put(const void* data, uint64_t count) override;
    uint64_t sink_position() const override { return m_ui64Position; }
    bool sink_patch_u32(uint64_t offset, uint32_t value) override;

private:
    std::FILE* m_pFile = nullptr;
    uint64_t m_ui64Position = 0; // bytes written so far, the end of the file
};
