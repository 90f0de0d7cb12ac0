// Raw chunks as JSON: see raw_json.h.
#include "toolkit/json/raw_json.h"

#include <string>

#include "toolkit/json/byte_text.h"

namespace zx::tools {

namespace {
// Raw chunks nest at most this deep in JSON.
constexpr int MAX_RAW_DEPTH = 32;
} // namespace

JsonOutT raw_chunk_json(const RawChunkViewC& chunk)
{
    JsonOutT out = JsonOutT::object();
    out["id"] = chunk.m_ui32Id;
    out["version"] = chunk.m_ui32Version;
    // Chunks nested inside the payload are not taken apart; they stay part of this one hex string.
    out["hex"] = to_hex(chunk.m_pData, chunk.m_ui32Size);
    return out;
}

JsonOutT raw_body_json(const std::vector<uint8_t>& body)
{
    JsonOutT out = JsonOutT::object();
    std::vector<RawChunkViewC> chunks;
    if (parse_chunks(body.data(), body.size(), chunks)) {
        JsonOutT list = JsonOutT::array();
        for (const RawChunkViewC& c : chunks)
            list.push_back(raw_chunk_json(c));
        out["chunks"] = std::move(list);
    } else {
        out["hex"] = to_hex(body.data(), body.size());
    }
    return out;
}

// Works from the inside out: each nested chunk's payload is built by a recursive call, then
// wrapped in its header and appended. The node's own id and version are not read here, since its
// caller writes that header. A node with neither "hex" nor "chunks" gives an empty payload.
std::vector<uint8_t> raw_payload(const JsonNodeC& node, int depth)
{
    if (node.has("hex") && node.has("chunks"))
        node.at("chunks").fail("give either \"hex\" or \"chunks\", not both");
    if (auto hex = node.find("hex")) {
        auto bytes = from_hex(hex->as_text());
        if (!bytes)
            hex->fail("expected an even number of hexadecimal digits");
        return *bytes;
    }
    std::vector<uint8_t> out;
    if (auto chunks = node.find("chunks")) {
        // The outermost call has depth 0, so lists at depths 0 to 31 are read and one at depth 32
        // is refused, even when it is empty.
        if (depth >= MAX_RAW_DEPTH)
            chunks->fail("chunks nest deeper than " + std::to_string(MAX_RAW_DEPTH) + " levels");
        for (size_t i = 0; i < chunks->array_size(); ++i) {
            const JsonNodeC chunk = chunks->item(i);
            chunk.expect_object({"id", "version", "hex", "chunks"});
            const uint32_t id = chunk.at("id").as_u32();
            const uint32_t version = chunk.at("version").as_u32();
            const std::vector<uint8_t> payload = raw_payload(chunk, depth + 1);
            // A payload given as hex returns above without a size check, so it is measured here,
            // before put_chunk narrows the sum to 32 bits.
            if (payload.size() > UINT32_MAX - CHUNK_HEADER_SIZE)
                chunk.fail("the chunk is too large for its size field");
            put_chunk(out, id, version, payload);
        }
    }
    // Chunks that each fit can still be too large together.
    if (out.size() > UINT32_MAX - CHUNK_HEADER_SIZE)
        node.fail("the chunks are too large for the size field of the chunk that holds them");
    return out;
}

std::vector<uint8_t> raw_chunk_body(const JsonNodeC& node)
{
    std::vector<uint8_t> bytes = raw_payload(node);
    std::vector<RawChunkViewC> chunks;
    // Bytes joined from "chunks" carry sizes computed by put_chunk, so a size that does not fit is
    // reported at the "hex" member.
    if (!parse_chunks(bytes.data(), bytes.size(), chunks))
        node.at("hex").fail("the bytes are not whole chunks: a chunk's size does not fit what follows its header");
    return bytes;
}

} // namespace zx::tools
