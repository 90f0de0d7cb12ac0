// Memory stream of MemoryChunkReaderC, with the clamping rules that stored
// documents rely on (see the header).
#include "foundation/memory_chunk_reader.h"

#include <cstring>

void MemoryChunkReaderC::MemoryStreamC::attach(const void* data, uint32_t length)
{
    m_pData = static_cast<const unsigned char*>(data);
    m_ui32Length = data ? length : 0;
    m_ui32Position = 0;
    m_bAttached = data != nullptr;
}

uint32_t MemoryChunkReaderC::MemoryStreamC::read(void* buffer, uint32_t count)
{
    if (!m_pData || m_ui32Position >= m_ui32Length)
        return 0;
    // Comparing with the bytes left, instead of adding count to the position, cannot wrap for a
    // huge count. Length 10, position 8 and count 5 give 2.
    const uint32_t n = count > m_ui32Length - m_ui32Position ? m_ui32Length - m_ui32Position : count;
    std::memcpy(buffer, m_pData + m_ui32Position, n);
    m_ui32Position += n;
    return n;
}

uint32_t MemoryChunkReaderC::MemoryStreamC::seek_from(int64_t offset, int32_t origin)
{
    // An origin other than the two tested below leaves the offset as an absolute position.
    int64_t target = offset;
    if (origin == SEEK_CURRENT)
        target += m_ui32Position;
    else if (origin == SEEK_LAST_BYTE)
        target += static_cast<int64_t>(m_ui32Length) - 1;
    // Clamped to the last byte, not behind it: the document size and every
    // end test of this reader follow from that.
    const int64_t last = m_ui32Length > 0 ? static_cast<int64_t>(m_ui32Length) - 1 : 0;
    // With length 10, a target of 50 lands on 9 and one of -5 on 0. An empty block gives 0.
    m_ui32Position = static_cast<uint32_t>(target < 0 ? 0 : (target > last ? last : target));
    return m_ui32Position;
}

bool MemoryChunkReaderC::MemoryStreamC::seek(uint32_t position)
{
    // The clamping hides an overshoot: the answer is true even then, and only tell() shows where
    // the position landed.
    seek_from(position, SEEK_ABSOLUTE);
    return true;
}

bool MemoryChunkReaderC::MemoryStreamC::at_end() const
{
    // A read can leave the position at length, a seek at most at length - 1, and both count as the
    // end. The zero test keeps length - 1 from wrapping.
    return m_ui32Length == 0 || m_ui32Position >= m_ui32Length - 1;
}

MemoryChunkReaderC::MemoryChunkReaderC(ClassRegistryC* registry) : ChunkReaderBaseC(registry, &m_rMemory) {}

MemoryChunkReaderC::~MemoryChunkReaderC() = default;

int32_t MemoryChunkReaderC::open(const char*, const char*, uint32_t) { return CHUNK_ERR_OPEN; }

int32_t MemoryChunkReaderC::close()
{
    m_rMemory.detach();
    end_document();
    return CHUNK_OK;
}

int32_t MemoryChunkReaderC::open_memory(const void* data, uint32_t length, const char* signature,
                                        uint32_t sigLength)
{
    if (m_rMemory.is_attached() || !data)
        return CHUNK_ERR_OPEN;
    m_rMemory.attach(data, length);
    if (!match_signature(signature, sigLength)) {
        m_rMemory.detach();
        return CHUNK_ERR_FORMAT;
    }
    const uint32_t position = m_rMemory.tell();
    // The size is measured by seeking, so a 100-byte block gives 99. The position behind the
    // signature is saved first and restored after, as the chunks are read on from there. A saved
    // position of 100 would come back as 99, which is still the end.
    const uint32_t documentSize = m_rMemory.seek_from(0, MemoryStreamC::SEEK_LAST_BYTE);
    m_rMemory.seek_from(position, MemoryStreamC::SEEK_ABSOLUTE);
    begin_document(documentSize);
    return CHUNK_OK;
}
