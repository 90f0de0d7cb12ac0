// Document reader over a file, read through the C runtime's buffered stream
// (mode "rb"). The document size is the file's length, taken at `open` by
// seeking. Owns the open file; destruction closes it. One load, one thread.
//
// Differs from the memory reader only at the very end of the data: the end
// test of `next_chunk` is the stream's end-of-file indicator, which is set
// only once a read has run into the end. So a document of the signature
// alone, or one with a stray byte after its last chunk, ends in a short
// header read (CHUNK_ERR_READ) instead of CHUNK_EOF / CHUNK_END.
#pragma once

#include <cstdio>

#include "foundation/chunk_reader_base.h"

class FileChunkReaderC : public ChunkReaderBaseC {
public:
    explicit FileChunkReaderC(ClassRegistryC* registry);
    ~FileChunkReaderC() override;                                                       // slot 0
    int32_t open(const char* fileName, const char* signature, uint32_t sigLength) override; // slot 1
    int32_t close() override;                                                           // slot 2

private:
    class FileStreamC : public ChunkStreamC {
    public:
        ~FileStreamC() override { close(); }
        bool open(const char* fileName);
        void close();
        bool is_open() const override { return m_pFile != nullptr; }
        uint32_t read(void* buffer, uint32_t count) override;
        bool seek(uint32_t position) override;
        uint32_t tell() const override;
        uint32_t length() const override { return m_ui32Length; }
        bool at_end() const override;

    private:
        std::FILE* m_pFile = nullptr;
        uint32_t m_ui32Length = 0;
    };

    FileStreamC m_rFile;
};
