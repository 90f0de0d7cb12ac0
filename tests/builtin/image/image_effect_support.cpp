// Fixtures of the R-Odava tests: see image_effect_support.h.
#include "image_effect_support.h"

#include <cstdio>
#include <cstring>

#include "foundation/memory_chunk_reader.h"

namespace zxtest {

const ClassIdentC StubImageC::CLASS_ID{0x7E57, 100};
const ClassIdentC StubImageMapC::CLASS_ID{0x7E57, 101};

std::vector<std::string> GLRecorderC::starting_with(const std::string& prefix) const
{
    std::vector<std::string> out;
    // The match is on plain text: "clear" also finds "clear_color", and an empty prefix returns
    // every call.
    for (const std::string& call : m_rCalls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            out.push_back(call);
    return out;
}

std::string GLRecorderC::hex(uint32_t v)
{
    char text[16];
    // Four digits is a minimum, so wider values are not cut: 0x12345 stays "0x12345".
    std::snprintf(text, sizeof text, "0x%04x", v);
    return text;
}

std::string GLRecorderC::num(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

std::vector<uint8_t> save_wrapped(EditableBlockC* object)
{
    MemoryChunkWriterC writer;
    writer.open();
    writer.start_chunk(0x2000, 1);
    // Saving between start_chunk and complete_chunk nests the object's chunks inside the outer
    // one, where inner_chunks looks for them.
    object->save(&writer);
    writer.complete_chunk();
    writer.close();
    return writer.take_data();
}

int32_t load_wrapped(const std::vector<uint8_t>& data, EditableBlockC* object)
{
    MemoryChunkReaderC reader(nullptr);
    int32_t status = reader.open_memory(data.data(), static_cast<uint32_t>(data.size()), DOCUMENT_SIGNATURE,
                                        DOCUMENT_SIGNATURE_LENGTH);
    if (status == CHUNK_OK)
        status = reader.next_chunk();
    if (status == CHUNK_OK)
        status = object->load(&reader);
    return status;
}

std::vector<ChunkInfoC> inner_chunks(const std::vector<uint8_t>& data)
{
    // Copies the bytes because a chunk offset need not be aligned; the caller checks the range
    // first.
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, data.data() + at, 4);
        return v;
    };
    std::vector<ChunkInfoC> out;
    const size_t outer = DOCUMENT_SIGNATURE_LENGTH;
    if (data.size() < outer + 12)
        return out;
    // The stored size includes the 12-byte header, so it is added to the chunk's start.
    const size_t end = outer + u32(outer + 8);
    for (size_t at = outer + 12; at + 12 <= end && at + 12 <= data.size();) {
        const uint32_t size = u32(at + 8);
        out.push_back({u32(at), u32(at + 4), static_cast<uint32_t>(at), size});
        // A size below 12 cannot cover its own header, and 0 would repeat this offset forever. The
        // entry is still listed.
        if (size < 12)
            break;
        at += size;
    }
    return out;
}

} // namespace zxtest
