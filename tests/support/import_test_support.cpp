// Helpers of the importer tests; see import_test_support.h.
#include "tests/support/import_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "document/importable.h"
#include "foundation/chunk_status.h"

namespace importtest {

// Filled during static initialization, so the picture functions below must not be called from
// another file's global initializers, where this list may still be empty.
const std::vector<std::vector<uint32_t>> QUADRANT_COLOURS = {
    {200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}};

BytesT document_with(const std::function<void(ChunkWriterC*)>& body)
{
    MemoryChunkWriterC writer;
    writer.open();
    writer.start_chunk(0x1000, 1);
    body(&writer);
    writer.complete_chunk();
    // A failed close marks the test as failed but does not stop it; the data is still returned.
    EXPECT_EQ(writer.close(), CHUNK_OK);
    return writer.take_data();
}

BytesT saved_form(ImportableC* object, int32_t* status)
{
    return document_with([&](ChunkWriterC* writer) {
        // The status is carried out through the capture, as the callback returns nothing. A failed
        // save still gives a finished document, with what was written so far.
        const int32_t s = object->save(writer);
        if (status)
            *status = s;
    });
}

std::vector<std::string> LoadResultC::errors() const
{
    std::vector<std::string> out;
    // A result without a reader gives an empty list.
    for (uint32_t i = 0; m_pReader && i < m_pReader->get_error_message_count(); ++i)
        out.emplace_back(m_pReader->get_error_message(i));
    return out;
}

LoadResultC load_form(const BytesT& document, ImportableC* object)
{
    LoadResultC result;
    result.m_pReader = std::make_unique<MemoryChunkReaderC>(nullptr);
    EXPECT_EQ(result.m_pReader->open_memory(document.data(), static_cast<uint32_t>(document.size()),
                                            DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH),
              CHUNK_OK);
    // These checks do not stop the test, so load is called even after one fails; m_i32Status holds
    // load's result alone.
    EXPECT_EQ(result.m_pReader->next_chunk(), CHUNK_OK);
    result.m_i32Status = object->load(result.m_pReader.get());
    return result;
}

namespace {

// Lowest byte first: 00 10 00 00 reads as 0x1000. The caller makes sure four bytes are there.
uint32_t get_u32(const BytesT& data, size_t offset)
{
    return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
           uint32_t(data[offset + 3]) << 24;
}

} // namespace

std::vector<ChunkC> inner_chunks(const BytesT& document)
{
    // Signature, then the file chunk's 12-byte header.
    std::vector<ChunkC> out;
    size_t at = DOCUMENT_SIGNATURE_LENGTH;
    if (document.size() < at + 12)
        return out;
    // The size field counts the 12-byte header too, so the end is measured from the chunk's start.
    // With size 32 there are 20 bytes of body, room for one inner chunk with 8 bytes of its own.
    const size_t end = at + get_u32(document, at + 8);
    at += 12;
    while (at + 12 <= end && end <= document.size()) {
        ChunkC chunk;
        chunk.m_ui32Id = get_u32(document, at);
        chunk.m_ui32Version = get_u32(document, at + 4);
        const uint32_t size = get_u32(document, at + 8);
        // A size below 12 could not cover its own header, and 0 would keep the loop in place for
        // ever. A chunk reaching past its parent ends the walk, with the chunks before it kept.
        if (size < 12 || at + size > end)
            break;
        chunk.m_rBody.assign(document.begin() + long(at + 12), document.begin() + long(at + size));
        out.push_back(chunk);
        at += size;
    }
    return out;
}

void put_text(ChunkWriterC* writer, uint32_t id, const std::string& text)
{
    writer->start_chunk(id, 1);
    // Passed as a C string, so the text ends at its first NUL.
    writer->write_text(text.c_str());
    writer->complete_chunk();
}

void put_u32_field(BytesT& out, uint32_t value)
{
    // Lowest byte first, the order get_u32 reads.
    for (int32_t i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

const BytesT& jpeg_640x480()
{
    // Encoded on the first call; later calls return the same bytes.
    static const BytesT s_rBytes = fixtures::encode_jpeg(fixtures::quadrants(640, 480, QUADRANT_COLOURS), {.m_i32Quality = 90});
    return s_rBytes;
}

const BytesT& jpeg_640x480_35960()
{
    static const BytesT s_rBytes = [] {
        BytesT bytes = fixtures::encode_jpeg(fixtures::quadrants(640, 480, QUADRANT_COLOURS), {.m_i32Quality = 50});
        EXPECT_LE(bytes.size(), 35960u);
        // Bytes after the end marker are not part of the picture.
        if (bytes.size() < 35960u)
            bytes.resize(35960u, 0);
        // A picture of 30000 bytes gains 5960 zeros. One above 35960 fails the check and is left
        // whole, since cutting it would damage the picture.
        return bytes;
    }();
    return s_rBytes;
}

const BytesT& jpeg_512x512()
{
    static const BytesT s_rBytes = fixtures::encode_jpeg(fixtures::quadrants(512, 512, QUADRANT_COLOURS), {.m_i32Quality = 90});
    return s_rBytes;
}

bool near_colour(const uint8_t* pixel, const std::vector<uint32_t>& colour, int32_t tolerance)
{
    // Both sides become signed before the subtraction, so 40 against 45 differs by 5 and does not
    // wrap. A difference equal to the tolerance passes.
    for (size_t c = 0; c < 3; ++c)
        if (std::abs(int32_t(pixel[c]) - int32_t(colour[c])) > tolerance)
            return false;
    return true;
}

} // namespace importtest
