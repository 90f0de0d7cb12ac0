// Helpers of the importer tests: an importable's stored form written inside a
// file chunk through the memory writer and read back through the memory
// reader, hand-made chunk bodies for malformed forms, and pictures encoded
// while the tests run (the picture decoder tests' fixtures).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/memory_chunk_reader.h"
#include "foundation/memory_chunk_writer.h"
#include "tests/support/picture_fixtures.h"

class ImportableC;

namespace importtest {

using BytesT = std::vector<uint8_t>;

// A document holding one file chunk (id 0x1000, version 1) whose body the
// callback writes.
BytesT document_with(const std::function<void(ChunkWriterC*)>& body);
// A document whose file chunk holds the object's `save` output; the save
// status goes to *status when given.
BytesT saved_form(ImportableC* object, int32_t* status = nullptr);

// Reads a document made above: opens it, enters the file chunk and hands the
// reader to the object's `load`. The reader stays for its error list.
struct LoadResultC {
    int32_t m_i32Status = -1;
    std::unique_ptr<MemoryChunkReaderC> m_pReader;
    std::vector<std::string> errors() const;
};
LoadResultC load_form(const BytesT& document, ImportableC* object);

// The chunks (id, version, body) directly inside the document's file chunk.
struct ChunkC {
    uint32_t m_ui32Id = 0;
    uint32_t m_ui32Version = 0;
    BytesT m_rBody;
};
std::vector<ChunkC> inner_chunks(const BytesT& document);

void put_text(ChunkWriterC* writer, uint32_t id, const std::string& text);
void put_u32_field(BytesT& out, uint32_t value);

// Pictures for the tests, made once per process.
// 640 x 480 RGB in four quadrants (see QUADRANT_*), top-left first.
const BytesT& jpeg_640x480();
// The same picture encoded at a lower quality and padded after its end
// marker to exactly 35 960 bytes.
const BytesT& jpeg_640x480_35960();
// 512 x 512 RGB quadrants.
const BytesT& jpeg_512x512();

// Colours of the quadrant pictures: top-left, top-right, bottom-left,
// bottom-right.
extern const std::vector<std::vector<uint32_t>> QUADRANT_COLOURS;

// True when the three samples are within `tolerance` of the colour.
bool near_colour(const uint8_t* pixel, const std::vector<uint32_t>& colour, int32_t tolerance);

} // namespace importtest
