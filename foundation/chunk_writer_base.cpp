// Chunk bookkeeping of both writers: headers written with a zero size that
// is patched when the chunk completes. One thread.
#include "foundation/chunk_writer_base.h"

#include <cstring>

#include "foundation/chunk_walk.h"

using zx::fields::store_u32;

namespace {
constexpr uint32_t CHUNK_HEADER_SIZE = zx::CHUNK_HEADER_BYTES;
constexpr uint32_t TEXT_LENGTH_MAX = 65535;
} // namespace

int32_t ChunkWriterBaseC::get_error() { return m_i32Status; }
int32_t ChunkWriterBaseC::get_chunk_depth() { return static_cast<int32_t>(m_rStarts.size()); }

int32_t ChunkWriterBaseC::fail()
{
    m_i32Status = CHUNK_ERR_WRITE;
    return m_i32Status;
}

int32_t ChunkWriterBaseC::put(const void* data, uint64_t count)
{
    return sink_put(data, count) ? CHUNK_OK : fail();
}

// The length leaves out the literal's NUL, so the signature takes 14 bytes. Clearing the status
// here lets a writer start again after a failed document.
int32_t ChunkWriterBaseC::begin_document()
{
    m_rStarts.clear();
    m_i32Status = CHUNK_OK;
    return put(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
}

int32_t ChunkWriterBaseC::end_status() const
{
    if (m_i32Status != CHUNK_OK)
        return m_i32Status;
    return m_rStarts.empty() ? CHUNK_OK : CHUNK_ERR_OPEN;
}

int32_t ChunkWriterBaseC::start_chunk(uint32_t id, uint32_t version)
{
    if (m_i32Status != CHUNK_OK)
        return m_i32Status;
    if (!sink_is_open())
        return CHUNK_ERR_OPEN;
    // Taken before the header goes out, because the chunk's size counts the header and the size
    // field is found at start + 8.
    const uint64_t start = sink_position();
    // The size field stays 0 until the chunk completes.
    uint8_t header[CHUNK_HEADER_SIZE] = {};
    store_u32(header, id);
    store_u32(header + 4, version);
    const int32_t status = put(header, sizeof header);
    // Only a written header is pushed, so a failed one leaves no chunk to complete.
    if (status == CHUNK_OK)
        m_rStarts.push_back(start);
    return status;
}

int32_t ChunkWriterBaseC::complete_chunk()
{
    if (m_i32Status != CHUNK_OK)
        return m_i32Status;
    if (!sink_is_open() || m_rStarts.empty())
        return CHUNK_ERR_OPEN;
    const uint64_t start = m_rStarts.back();
    m_rStarts.pop_back();
    // Nested chunks lie inside this difference, so they count towards the parent. A header at 14
    // with 8 payload bytes ends at 34: 20 is patched in at offset 22.
    const uint64_t size = sink_position() - start;
    // The size field is 32-bit; a bigger chunk cannot be written truthfully.
    if (size > UINT32_MAX || !sink_patch_u32(start + 8, static_cast<uint32_t>(size)))
        return fail();
    return CHUNK_OK;
}

int32_t ChunkWriterBaseC::write(const void* data, uint32_t count)
{
    if (m_i32Status != CHUNK_OK)
        return m_i32Status;
    if (!sink_is_open())
        return CHUNK_ERR_OPEN;
    // Tested before the pointer, so null data counts as a failed write only when there are bytes
    // to take.
    if (count == 0)
        return CHUNK_OK;
    return data ? put(data, count) : fail();
}

int32_t ChunkWriterBaseC::write_text(const char* text)
{
    if (m_i32Status != CHUNK_OK)
        return m_i32Status;
    if (!sink_is_open())
        return CHUNK_ERR_OPEN;
    const size_t full = text ? std::strlen(text) : 0;
    // The cut keeps the u16 prefix true: 65536 bytes would otherwise store a length of 0. Null
    // text becomes an empty field, just the two prefix bytes.
    const uint32_t length = full > TEXT_LENGTH_MAX ? TEXT_LENGTH_MAX : static_cast<uint32_t>(full);
    uint8_t prefix[2];
    zx::fields::store_u16(prefix, static_cast<uint16_t>(length));
    int32_t status = put(prefix, 2);
    if (status == CHUNK_OK && length > 0)
        status = put(text, length);
    return status;
}
