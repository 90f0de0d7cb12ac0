// FileChunkWriterC: buffered writes, sizes patched by seeking back.
#include "foundation/file_chunk_writer.h"

#include "foundation/chunk_fields.h"

FileChunkWriterC::~FileChunkWriterC()
{
    if (m_pFile)
        std::fclose(m_pFile);
}

int32_t FileChunkWriterC::open(const char* fileName)
{
    if (m_pFile || !fileName)
        return CHUNK_ERR_OPEN;
    m_pFile = std::fopen(fileName, "wb");
    if (!m_pFile)
        return CHUNK_ERR_OPEN;
    // Reset before begin_document, because the signature goes through sink_put, which advances
    // this count.
    m_ui64Position = 0;
    return begin_document();
}

int32_t FileChunkWriterC::close()
{
    if (!m_pFile)
        return CHUNK_ERR_OPEN;
    // Buffered bytes meet the disk here; a failure now is a failed write.
    const bool flushed = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    // The failure is recorded before end_status is asked, so that it shows in the result.
    if (!flushed)
        fail();
    return end_status();
}

bool FileChunkWriterC::sink_put(const void* data, uint64_t count)
{
    if (std::fwrite(data, 1, count, m_pFile) != count)
        return false;
    m_ui64Position += count;
    return true;
}

bool FileChunkWriterC::sink_patch_u32(uint64_t offset, uint32_t value)
{
    uint8_t bytes[4];
    zx::fields::store_u32(bytes, value);
    // The value overwrites four bytes already counted, so m_ui64Position stays as it is. Patching
    // offset 8 of a 100-byte file rewrites bytes 8 to 11 and then returns the stream to 100, where
    // the next sink_put appends.
    return std::fseek(m_pFile, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fwrite(bytes, 1, 4, m_pFile) == 4 &&
           std::fseek(m_pFile, static_cast<long>(m_ui64Position), SEEK_SET) == 0;
}
