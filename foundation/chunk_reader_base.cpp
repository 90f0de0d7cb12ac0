// The chunk walk of both readers; see chunk_reader_base.h for the rules on
// malformed headers and short chunks. No state beyond the reader object; one
// thread.
#include "foundation/chunk_reader_base.h"

#include <cstdio>
#include <cstring>

#include "foundation/chunk_walk.h"

namespace {
constexpr uint32_t CHUNK_HEADER_SIZE = zx::CHUNK_HEADER_BYTES;
constexpr uint32_t SIGNATURE_PIECE = 64;
} // namespace

ChunkReaderBaseC::ChunkReaderBaseC(ClassRegistryC* registry, ChunkStreamC* stream)
    : m_pStream(stream), m_pRegistry(registry)
{
}

ChunkReaderBaseC::~ChunkReaderBaseC() = default;

// Compares in pieces of at most 64 bytes, so 100 bytes go as 64 and then 36. A mismatch or short
// read stops at that piece, with no seek back and no change to the sticky status. A length of 0
// matches even with a null signature.
bool ChunkReaderBaseC::match_signature(const char* signature, uint32_t length)
{
    if (length > 0 && !signature)
        return false;
    unsigned char piece[SIGNATURE_PIECE];
    for (uint32_t done = 0; done < length;) {
        const uint32_t n = length - done < SIGNATURE_PIECE ? length - done : SIGNATURE_PIECE;
        if (m_pStream->read(piece, n) != n || std::memcmp(piece, signature + done, n) != 0)
            return false;
        done += n;
    }
    return true;
}

void ChunkReaderBaseC::begin_document(uint32_t documentSize)
{
    m_rStack.clear();
    m_ui32DocumentSize = documentSize;
}

void ChunkReaderBaseC::end_document()
{
    m_rStack.clear();
    m_ui32DocumentSize = 0;
}

// On a short read `value` keeps its old content and the status stays as it was; `next_chunk`
// decides what the failure means.
bool ChunkReaderBaseC::read_u32(uint32_t& value)
{
    unsigned char b[4];
    if (m_pStream->read(b, 4) != 4)
        return false;
    value = zx::fields::load_u32(b);
    return true;
}

// The flag is shared by both callers in `next_chunk`, whose failures are not sticky: a loader that
// asks again would otherwise add another text each time.
void ChunkReaderBaseC::report_end(const char* text)
{
    if (m_bEndReported)
        return;
    m_bEndReported = true;
    m_rErrors.emplace_back(text);
}

int32_t ChunkReaderBaseC::next_chunk()
{
    if (m_i32Status != CHUNK_OK)
        return m_i32Status;
    if (!m_pStream->is_open())
        return CHUNK_ERR_OPEN;
    // Tested before the end of the data: a parent that reaches the last byte gives a plain
    // CHUNK_END here, not CHUNK_EOF with an error text.
    if (!m_rStack.empty() && m_pStream->tell() >= m_rStack.back().m_ui32End)
        return CHUNK_END;
    if (m_pStream->at_end()) {
        char text[96];
        std::snprintf(text, sizeof text, "Load Doc: the data ends after %u bytes where a chunk was expected.",
                      m_pStream->length());
        report_end(text);
        return CHUNK_EOF;
    }

    uint32_t id = 0;
    uint32_t version = 0;
    uint32_t size = 0;
    // A short header is not sticky: the loader usually stops here anyway.
    const uint32_t headerStart = m_pStream->tell();
    if (!read_u32(id) || !read_u32(version) || !read_u32(size)) {
        const uint32_t length = m_pStream->length();
        char text[96];
        std::snprintf(text, sizeof text, "Load Doc: %u stray bytes at offset %u are too few for a chunk.",
                      length > headerStart ? length - headerStart : 0, headerStart);
        report_end(text);
        return CHUNK_ERR_READ;
    }

    // A size that cannot hold its own header would walk backwards forever; an
    // end outside the data or the parent would send reads and seeks astray.
    const uint32_t payloadStart = m_pStream->tell();
    const uint64_t limit = m_rStack.empty() ? m_pStream->length() : m_rStack.back().m_ui32End;
    // Summed in 64 bits because the size comes from the data: payload start 26 with size
    // 0xFFFFFFFF gives 4294967309, over any 32-bit limit, where 32 bits would wrap to 13 and could
    // pass.
    const uint64_t end = static_cast<uint64_t>(payloadStart) + size - CHUNK_HEADER_SIZE;
    if (size < CHUNK_HEADER_SIZE || end > limit) {
        char text[128];
        std::snprintf(text, sizeof text, "Load Doc: chunk 0x%08x at offset %u has a bad size %u.", id,
                      payloadStart - CHUNK_HEADER_SIZE, size);
        m_rErrors.emplace_back(text);
        m_i32Status = CHUNK_ERR_READ;
        return m_i32Status;
    }
    // The end fits 32 bits, since it is at most the limit. With payload start 26 and size 20 the
    // entry holds 8 payload bytes and end 34.
    m_rStack.push_back({id, version, size - CHUNK_HEADER_SIZE, static_cast<uint32_t>(end)});
    return CHUNK_OK;
}

uint32_t ChunkReaderBaseC::get_chunk_id() { return m_rStack.empty() ? 0 : m_rStack.back().m_ui32Id; }
uint32_t ChunkReaderBaseC::get_chunk_version() { return m_rStack.empty() ? 0 : m_rStack.back().m_ui32Version; }
uint32_t ChunkReaderBaseC::get_chunk_size() { return m_rStack.empty() ? 0 : m_rStack.back().m_ui32Size; }
int32_t ChunkReaderBaseC::get_chunk_depth() { return static_cast<int32_t>(m_rStack.size()); }

// Skips whatever the loader left unread, unopened child chunks included, by seeking to the stored
// end. The entry is popped before the seek, so the depth drops even when the seek fails.
int32_t ChunkReaderBaseC::leave_chunk()
{
    if (m_i32Status != CHUNK_OK)
        return m_i32Status;
    if (!can_read())
        return CHUNK_ERR_OPEN;
    const uint32_t end = m_rStack.back().m_ui32End;
    m_rStack.pop_back();
    if (!m_pStream->seek(end)) {
        m_i32Status = CHUNK_ERR_READ;
        return m_i32Status;
    }
    return CHUNK_OK;
}

// Unlike `leave_chunk`, this may set the sticky status to CHUNK_END. The closing call itself still
// returns CHUNK_OK, so the loader finishes normally and only later calls see the end.
int32_t ChunkReaderBaseC::exit_chunk()
{
    if (m_i32Status != CHUNK_OK)
        return m_i32Status;
    if (!can_read())
        return CHUNK_ERR_OPEN;
    const int32_t status = leave_chunk();
    if (status != CHUNK_OK)
        return status;
    // Closing the chunk that reaches the last byte ends the document at
    // whatever depth; later calls see CHUNK_END and pop nothing more.
    if (m_pStream->tell() >= m_ui32DocumentSize || m_pStream->at_end())
        m_i32Status = CHUNK_END;
    return CHUNK_OK;
}

// Callers check `can_read` first, as an empty stack has no last entry. A short header read can
// leave the position past the chunk's end; the comparison then gives 0 where the unsigned
// difference would wrap to a huge count.
uint32_t ChunkReaderBaseC::left_in_chunk() const
{
    const uint32_t position = m_pStream->tell();
    const uint32_t end = m_rStack.back().m_ui32End;
    return end > position ? end - position : 0;
}

// Works back from the stored end: a chunk with 4 payload bytes and end 30 has its payload at 26
// and its header at 14, and a field starting at 28 is reported at byte 2.
int32_t ChunkReaderBaseC::refuse_field(uint32_t fieldStart, uint64_t fieldSize)
{
    const OpenChunkC& chunk = m_rStack.back();
    const uint32_t payloadStart = chunk.m_ui32End - chunk.m_ui32Size;
    char text[160];
    std::snprintf(text, sizeof text,
                  "Load Doc: chunk 0x%08x at offset %u holds %u bytes; a field of %llu bytes at byte %u runs past "
                  "its end.",
                  chunk.m_ui32Id, payloadStart - CHUNK_HEADER_SIZE, chunk.m_ui32Size,
                  static_cast<unsigned long long>(fieldSize), fieldStart - payloadStart);
    m_rErrors.emplace_back(text);
    m_i32Status = CHUNK_ERR_READ;
    return m_i32Status;
}

int32_t ChunkReaderBaseC::read(void* buffer, uint32_t count)
{
    if (m_i32Status != CHUNK_OK)
        return m_i32Status;
    if (!can_read())
        return CHUNK_ERR_OPEN;
    if (count == 0)
        return CHUNK_OK;
    // Refused before the stream is touched, so the position stays at the field's start and the
    // buffer is not partly filled.
    if (count > left_in_chunk())
        return refuse_field(m_pStream->tell(), count);
    if (!buffer || m_pStream->read(buffer, count) != count) {
        m_i32Status = CHUNK_ERR_READ;
        return m_i32Status;
    }
    return CHUNK_OK;
}

int32_t ChunkReaderBaseC::read_text(std::string& text)
{
    text.clear();
    if (m_i32Status != CHUNK_OK)
        return m_i32Status;
    if (!can_read())
        return CHUNK_ERR_OPEN;
    // Taken before the length prefix so that the message covers the whole field: a length of 300
    // with 10 bytes left is reported as a field of 302 bytes.
    const uint32_t fieldStart = m_pStream->tell();
    if (left_in_chunk() < 2)
        return refuse_field(fieldStart, 2);
    unsigned char b[2];
    if (m_pStream->read(b, 2) != 2) {
        m_i32Status = CHUNK_ERR_READ;
        return m_i32Status;
    }
    const uint32_t length = zx::fields::load_u16(b);
    // Refused before anything is allocated for it.
    if (length > left_in_chunk())
        return refuse_field(fieldStart, 2 + static_cast<uint64_t>(length));
    text.resize(length);
    if (length > 0 && m_pStream->read(text.data(), length) != length) {
        text.clear();
        m_i32Status = CHUNK_ERR_READ;
        return m_i32Status;
    }
    return CHUNK_OK;
}

int32_t ChunkReaderBaseC::get_error() { return m_i32Status; }

// Keeps the address for later, so `reference` must still be valid when a caller takes it back
// through `get_file_patch_pointer` and writes through it.
void ChunkReaderBaseC::add_file_patch(FileHandleC** reference, uint32_t fileIndex)
{
    m_rPatches.emplace_back(reference, fileIndex);
}

uint32_t ChunkReaderBaseC::get_file_patch_count() { return static_cast<uint32_t>(m_rPatches.size()); }

FileHandleC** ChunkReaderBaseC::get_file_patch_pointer(uint32_t i)
{
    return i < m_rPatches.size() ? m_rPatches[i].first : nullptr;
}

uint32_t ChunkReaderBaseC::get_file_patch_index(uint32_t i)
{
    return i < m_rPatches.size() ? m_rPatches[i].second : 0;
}

ClassRegistryC* ChunkReaderBaseC::get_class_registry() { return m_pRegistry; }

uint32_t ChunkReaderBaseC::get_error_message_count() { return static_cast<uint32_t>(m_rErrors.size()); }

// The pointer goes into the list's own string and stays good only until another message is added,
// which may move the strings.
const char* ChunkReaderBaseC::get_error_message(uint32_t i)
{
    return i < m_rErrors.size() ? m_rErrors[i].c_str() : nullptr;
}

void ChunkReaderBaseC::add_error_message(const char* text)
{
    m_rErrors.emplace_back(text ? text : "");
}

uint32_t ChunkReaderBaseC::get_size() { return m_pStream->is_open() ? m_ui32DocumentSize : 0; }
uint32_t ChunkReaderBaseC::get_position() { return m_pStream->is_open() ? m_pStream->tell() : 0; }
