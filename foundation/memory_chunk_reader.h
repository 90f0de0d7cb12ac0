// Document reader over a document image already in memory (the player's
// embedded document). The block is neither copied nor owned: the caller
// keeps it alive until the reader is destroyed. One load, one thread.
//
// The memory stream's rules, which stored documents load by: a read is
// clamped to the data, a seek is clamped into 0 .. length - 1 (not length),
// and the document size is the end position, length - 1. So the end test of
// `next_chunk` and `exit_chunk` is position >= length - 1: a document of the
// signature alone gives CHUNK_EOF, and one stray byte after the last chunk
// goes unnoticed (CHUNK_END). `get_size` and `get_position` answer from the
// block, so a load from memory reports its progress like a load from a file.
#pragma once

#include "foundation/chunk_reader_base.h"

class MemoryChunkReaderC : public ChunkReaderBaseC {
public:
    explicit MemoryChunkReaderC(ClassRegistryC* registry);
    ~MemoryChunkReaderC() override;                                                     // slot 0
    // Reads from memory only: always CHUNK_ERR_OPEN.
    int32_t open(const char* fileName, const char* signature, uint32_t sigLength) override; // slot 1
    int32_t close() override;                                                           // slot 2
    // Attaches the block and checks the signature (CHUNK_ERR_FORMAT and
    // detached on a mismatch); CHUNK_ERR_OPEN when a block is attached.
    virtual int32_t open_memory(const void* data, uint32_t length, const char* signature,
                                uint32_t sigLength);                                   // slot 23

private:
    class MemoryStreamC : public ChunkStreamC {
    public:
        // Origins of `seek_from`, numbered as the stream interface has them.
        static constexpr int32_t SEEK_CURRENT = 0;
        static constexpr int32_t SEEK_ABSOLUTE = 1;
        static constexpr int32_t SEEK_LAST_BYTE = 2;

        void attach(const void* data, uint32_t length);
        void detach() { attach(nullptr, 0); }
        bool is_attached() const { return m_bAttached; }
        uint32_t seek_from(int64_t offset, int32_t origin);

        bool is_open() const override { return m_bAttached; }
        uint32_t read(void* buffer, uint32_t count) override;
        bool seek(uint32_t position) override;
        uint32_t tell() const override { return m_ui32Position; }
        uint32_t length() const override { return m_ui32Length; }
        bool at_end() const override;

    private:
        const unsigned char* m_pData = nullptr;
        uint32_t m_ui32Length = 0;
        uint32_t m_ui32Position = 0;
        bool m_bAttached = false;
    };

    MemoryStreamC m_rMemory;
};
