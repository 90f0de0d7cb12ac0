// File stream of FileChunkReaderC: C runtime buffered I/O, 32-bit positions.
#include "foundation/file_chunk_reader.h"

#include <cstdint>

bool FileChunkReaderC::FileStreamC::open(const char* fileName)
{
    m_pFile = std::fopen(fileName, "rb");
    if (!m_pFile)
        return false;
    // Positions are 32-bit: a file past 4 GiB cannot be a document.
    long end = -1;
    if (std::fseek(m_pFile, 0, SEEK_END) == 0)
        end = std::ftell(m_pFile);
    // The length must fit in uint32_t, and the stream must be back at byte 0 because the signature
    // is matched from there. If either fails, closing the file keeps is_open() false.
    if (end < 0 || static_cast<unsigned long>(end) > UINT32_MAX || std::fseek(m_pFile, 0, SEEK_SET) != 0) {
        close();
        return false;
    }
    m_ui32Length = static_cast<uint32_t>(end);
    return true;
}

void FileChunkReaderC::FileStreamC::close()
{
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_ui32Length = 0;
}

uint32_t FileChunkReaderC::FileStreamC::read(void* buffer, uint32_t count)
{
    // Elements of size 1 make fread's answer a byte count, so a read across the end returns just
    // what was left.
    return m_pFile ? static_cast<uint32_t>(std::fread(buffer, 1, count, m_pFile)) : 0;
}

bool FileChunkReaderC::FileStreamC::seek(uint32_t position)
{
    return m_pFile && std::fseek(m_pFile, static_cast<long>(position), SEEK_SET) == 0;
}

uint32_t FileChunkReaderC::FileStreamC::tell() const
{
    const long p = m_pFile ? std::ftell(m_pFile) : 0;
    return p > 0 ? static_cast<uint32_t>(p) : 0;
}

bool FileChunkReaderC::FileStreamC::at_end() const
{
    // The zero test comes before the subtraction, since 0 - 1 would wrap to 4294967295. With 10
    // bytes, position 9 already counts as the end, although one byte could still be read.
    return !m_pFile || m_ui32Length == 0 || tell() >= m_ui32Length - 1 || std::feof(m_pFile) != 0;
}

FileChunkReaderC::FileChunkReaderC(ClassRegistryC* registry) : ChunkReaderBaseC(registry, &m_rFile) {}

FileChunkReaderC::~FileChunkReaderC() { m_rFile.close(); }

int32_t FileChunkReaderC::open(const char* fileName, const char* signature, uint32_t sigLength)
{
    if (m_rFile.is_open() || !fileName || !m_rFile.open(fileName))
        return CHUNK_ERR_OPEN;
    // A mismatch closes the file again, so a later open on this reader is not refused as already
    // open.
    if (!match_signature(signature, sigLength)) {
        m_rFile.close();
        return CHUNK_ERR_FORMAT;
    }
    begin_document(m_rFile.length());
    return CHUNK_OK;
}

int32_t FileChunkReaderC::close()
{
    m_rFile.close();
    end_document();
    return CHUNK_OK;
}
