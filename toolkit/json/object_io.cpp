// Object bodies through the objects' own load and save: see object_io.h.
#include "toolkit/json/object_io.h"

#include <cstdint>

#include "foundation/memory_chunk_reader.h"
#include "foundation/memory_chunk_writer.h"
#include "toolkit/json/raw_chunks.h"

namespace zx::tools {

namespace {
constexpr uint32_t BODY_CHUNK_ID = 0x1000;
constexpr uint32_t BODY_CHUNK_VERSION = 1;
} // namespace

BodyLoadC load_body(ClassRegistryC* registry, const std::vector<uint8_t>& body,
                    const std::function<int32_t(ChunkReaderC*)>& load)
{
    std::vector<uint8_t> document(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE + DOCUMENT_SIGNATURE_LENGTH);
    put_chunk(document, BODY_CHUNK_ID, BODY_CHUNK_VERSION, body);
    // The memory reader ends its data one byte early; a trailing chunk keeps
    // the body's last byte inside it.
    put_chunk(document, 0, 0, {});

    BodyLoadC result;
    // open_memory takes a 32-bit size, so a larger document is refused here rather than having its
    // length cut off by the cast below.
    if (document.size() > UINT32_MAX) {
        result.m_i32Status = CHUNK_ERR_READ;
        return result;
    }
    MemoryChunkReaderC reader(registry);
    result.m_i32Status = reader.open_memory(document.data(), static_cast<uint32_t>(document.size()),
                                            DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    // next_chunk enters the enclosing chunk, so that load starts at the body's first byte. Each
    // step runs only if the one before succeeded, and the status is that of the first step to
    // fail.
    if (result.m_i32Status == CHUNK_OK)
        result.m_i32Status = reader.next_chunk();
    if (result.m_i32Status == CHUNK_OK)
        result.m_i32Status = load(&reader);
    // Patches and messages are copied out because the reader ends with this function. This happens
    // whatever the status, so a failed load still hands back its messages.
    for (uint32_t i = 0; i < reader.get_file_patch_count(); ++i)
        result.m_rPatches.emplace_back(reader.get_file_patch_pointer(i), reader.get_file_patch_index(i));
    for (uint32_t i = 0; i < reader.get_error_message_count(); ++i) {
        const char* text = reader.get_error_message(i);
        result.m_rErrors.emplace_back(text ? text : "");
    }
    return result;
}

bool save_body(const std::function<int32_t(ChunkWriterC*)>& save, std::vector<uint8_t>& body)
{
    MemoryChunkWriterC writer;
    if (writer.open() != CHUNK_OK || writer.start_chunk(BODY_CHUNK_ID, BODY_CHUNK_VERSION) != CHUNK_OK)
        return false;
    const int32_t status = save(&writer);
    if (!chunk_ok(status) || writer.complete_chunk() != CHUNK_OK || writer.close() != CHUNK_OK)
        return false;
    // The body starts behind the signature and the enclosing chunk's header. Data shorter than
    // that would put the start beyond the end. The caller's vector is changed only on success.
    const std::vector<uint8_t>& data = writer.data();
    const size_t start = DOCUMENT_SIGNATURE_LENGTH + CHUNK_HEADER_SIZE;
    if (data.size() < start)
        return false;
    body.assign(data.begin() + static_cast<std::ptrdiff_t>(start), data.end());
    return true;
}

} // namespace zx::tools
