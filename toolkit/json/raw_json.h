// Raw chunks as JSON, both ways: {"id", "version", "hex"} or
// {"id", "version", "chunks": [...]} for one chunk, {"chunks": [...]} or
// {"hex": "..."} for a body. Used for the chunks the engine skips, editor
// data, file bodies without a shape of their own, and the stored bodies of
// objects whose class is not available.
//
// Reading refuses, with the member's path, what would make a broken
// document: hex digits that are odd in number or not hex, payloads too
// large for a chunk's size field, chunks nested too deep, and, where whole
// chunks are required, bytes whose chunk sizes do not fit. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/json/json_reader.h"
#include "toolkit/json/json_writer.h"
#include "toolkit/json/raw_chunks.h"

namespace zx::tools {

JsonOutT raw_chunk_json(const RawChunkViewC& chunk);
// As chunks when the bytes are whole chunks, else as hex.
JsonOutT raw_body_json(const std::vector<uint8_t>& body);

// The payload a node gives: its "hex" bytes, or its nested "chunks".
std::vector<uint8_t> raw_payload(const JsonNodeC& node, int depth = 0);
// The same, required to be whole chunks (a stored body that is read chunk
// by chunk).
std::vector<uint8_t> raw_chunk_body(const JsonNodeC& node);

} // namespace zx::tools
