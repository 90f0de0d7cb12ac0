// Document reader over a file, read through the C runtime's buffered stream
// (mode "rb"). The document size is the file's length, taken at `open` by
// seeking. Owns the open file; destruction closes it. One load, one thread.
//
// Ends a document exactly as the memory reader does, so a document reads the
// same from a file and from memory: the data ends at its last byte, and a
// single stray byte after the last chunk is no chunk (the document ends with
// CHUNK_END, the signature alone gives CHUNK_EOF).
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
