// MemoryChunkWriterC: a growing byte vector, sizes patched in place.
#include "foundation/memory_chunk_writer.h"

#include <utility>

#include "foundation/chunk_fields.h"

int32_t MemoryChunkWriterC::open()
{
    m_rData.clear();
    // Set before begin_document, so that sink_is_open() already answers true when the signature is
    // written.
    m_bOpen = true;
    return begin_document();
}

int32_t MemoryChunkWriterC::close()
{
    if (!m_bOpen)
        return CHUNK_ERR_OPEN;
    m_bOpen = false;
    return end_status();
}

std::vector<uint8_t> MemoryChunkWriterC::take_data()
{
    std::vector<uint8_t> out = std::move(m_rData);
    m_rData.clear();
    return out;
}

bool MemoryChunkWriterC::sink_put(const void* data, uint64_t count)
{
    // The first test keeps m_uLimit - count from wrapping. With limit 10, size 7 and count 4, 7
    // exceeds 6 and the write is refused whole, with nothing appended.
    if (count > m_uLimit || m_rData.size() > m_uLimit - count)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_rData.insert(m_rData.end(), bytes, bytes + count);
    return true;
}

bool MemoryChunkWriterC::sink_patch_u32(uint64_t offset, uint32_t value)
{
    // The four bytes must exist already: with 20 bytes, offset 16 is the last one accepted.
    if (offset + 4 > m_rData.size())
        return false;
    zx::fields::store_u32(m_rData.data() + offset, value);
    return true;
}
