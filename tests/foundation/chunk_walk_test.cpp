// The one chunk walk over bytes and the little-endian field codecs: where the
// walk stops and why, and the byte layout of every field, in memory and
// through a reader and writer (fields read together are refused whole).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chunk_test_support.h"
#include "foundation/chunk_fields.h"
#include "foundation/chunk_walk.h"
#include "foundation/memory_chunk_reader.h"
#include "foundation/memory_chunk_writer.h"

namespace {

using zx::ChunkViewC;
using zx::ChunkWalkEndE;
using zxtest::BytesC;

// One case for the walk: the bytes given to it and all it must report. The last field has a
// default because it is compared only for rows that end in BAD_SIZE.
struct WalkRowC {
    const char* m_pName;
    BytesC m_rBytes;
    ChunkWalkEndE m_eEnd;
    // Offset where the walk ended. After a COMPLETE walk it equals the number of bytes; for a
    // header that cannot be accepted it is the offset of that header, so everything before it was
    // visited.
    size_t m_uStop;
    std::vector<uint32_t> m_rIds;     // chunks visited, in order
    std::vector<size_t> m_rOffsets;   // of their headers
    uint32_t m_ui32BadTotal = 0;      // BAD_SIZE: the size the header gives
};

TEST(ChunkWalk, StopsWhereALoaderStopsAndSaysWhy)
{
    // The size in a header counts the header's own 12 bytes. In the second row 14 is 12 plus a
    // two-byte payload, so the next header lies at 14 and the walk ends at 14 + 12 = 26. The stray
    // row leaves 4 + 1 = 5 bytes after offset 12, too few for another header. The last row claims
    // 13 bytes where 12 exist, so its chunk is never visited.
    const WalkRowC rows[] = {
        {"no bytes", BytesC(), ChunkWalkEndE::COMPLETE, 0, {}, {}},
        {"two chunks that cover the bytes", BytesC().header(1, 7, 14).u16(0xBEEF).header(2, 0, 12),
         ChunkWalkEndE::COMPLETE, 26, {1, 2}, {0, 14}},
        {"stray bytes too few for a header", BytesC().header(1, 0, 12).u32(9).u8(1), ChunkWalkEndE::SHORT_HEADER,
         12, {1}, {0}},
        {"a size below the header's own", BytesC().header(1, 0, 12).header(3, 0, 8), ChunkWalkEndE::BAD_SIZE, 12,
         {1}, {0}, 8},
        {"a size past the end", BytesC().header(4, 0, 13), ChunkWalkEndE::BAD_SIZE, 0, {}, {}, 13},
    };
    for (const WalkRowC& row : rows) {
        SCOPED_TRACE(row.m_pName);
        const std::vector<uint8_t>& bytes = row.m_rBytes.bytes();
        std::vector<uint32_t> ids;
        std::vector<size_t> offsets;
        // This visitor returns nothing, and the walk then goes on to the end; the next test uses
        // one that returns a bool.
        const zx::ChunkWalkC walk = zx::for_each_chunk(bytes.data(), bytes.size(), [&](const ChunkViewC& c) {
            ids.push_back(c.m_ui32Id);
            offsets.push_back(c.m_uOffset);
            // The payload pointer points into the caller's buffer, just past the 12-byte header,
            // so a view is usable only as long as that buffer lives.
            EXPECT_EQ(c.m_pData, bytes.data() + c.m_uOffset + 12);
        });
        EXPECT_EQ(walk.m_eEnd, row.m_eEnd);
        EXPECT_EQ(walk.m_uStop, row.m_uStop);
        EXPECT_EQ(ids, row.m_rIds);
        EXPECT_EQ(offsets, row.m_rOffsets);
        // The size read from the header is compared only here, since the other ends have no
        // refused size to report.
        if (row.m_eEnd == ChunkWalkEndE::BAD_SIZE) {
            EXPECT_EQ(walk.m_ui32Total, row.m_ui32BadTotal);
        }
    }
}

TEST(ChunkWalk, GivesVersionAndPayloadAndStopsWhenTheVisitorSaysSo)
{
    // The first chunk's size is 12 + 1 + 2 = 15. A second valid chunk follows it, so a walk that
    // ignored the visitor's answer would show up as two views.
    const std::vector<uint8_t> bytes = BytesC().header(1, 0x00010001, 15).u8(5).u16(6).header(2, 3, 12).bytes();
    std::vector<ChunkViewC> seen;
    const zx::ChunkWalkC walk = zx::for_each_chunk(bytes.data(), bytes.size(), [&](const ChunkViewC& c) {
        // The stored view keeps a pointer into bytes, which outlives seen's use below.
        seen.push_back(c);
        return false;
    });
    EXPECT_EQ(walk.m_eEnd, ChunkWalkEndE::STOPPED);
    // A stopped walk reports the offset of the chunk whose visitor returned false, here 0, and not
    // the end of that chunk at 15.
    EXPECT_EQ(walk.m_uStop, 0u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].m_ui32Version, 0x00010001u);
    // The view gives the payload size without the header: 15 - 12 = 3.
    EXPECT_EQ(seen[0].m_ui32Size, 3u);
    EXPECT_EQ(std::vector<uint8_t>(seen[0].m_pData, seen[0].m_pData + 3), (std::vector<uint8_t>{5, 6, 0}));
}

TEST(ChunkFields, BytesInMemoryAreLittleEndian)
{
    // The lowest byte comes first. The 16-bit load takes just the first two bytes, 0x78 and 0x56,
    // which gives 0x5678.
    const uint8_t word[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(zx::fields::load_u32(word), 0x12345678u);
    EXPECT_EQ(zx::fields::load_u16(word), 0x5678u);
    const uint8_t minusOne[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(zx::fields::load_i32(minusOne), -1);
    // 1.0f has the bit pattern 0x3F800000, stored from its lowest byte up.
    const uint8_t one[4] = {0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(zx::fields::load_f32(one), 1.0f);

    uint8_t out[4] = {};
    zx::fields::store_u32(out, 0x12345678u);
    EXPECT_EQ(std::memcmp(out, word, 4), 0);
    zx::fields::store_f32(out, 1.0f);
    EXPECT_EQ(std::memcmp(out, one, 4), 0);
    zx::fields::store_u16(out, 0xBEEF);
    EXPECT_EQ(out[0], 0xEF);
    EXPECT_EQ(out[1], 0xBE);
}

TEST(ChunkFields, WrittenAndReadThroughTheChunkReaderAndWriter)
{
    MemoryChunkWriterC writer;
    ASSERT_EQ(writer.open(), CHUNK_OK);
    ASSERT_EQ(writer.start_chunk(0x1000, 1), CHUNK_OK);
    // These three values are exact in binary, so they can be compared with EXPECT_EQ after the
    // round trip.
    const float floats[3] = {1.0f, -2.5f, 0.125f};
    EXPECT_EQ(zx::fields::write_u8(&writer, 0xAB), CHUNK_OK);
    EXPECT_EQ(zx::fields::write_i32(&writer, -2), CHUNK_OK);
    EXPECT_EQ(zx::fields::write_class_id(&writer, ClassIdentC(0x11223344, 0x55667788)), CHUNK_OK);
    EXPECT_EQ(zx::fields::write_f32s(&writer, floats, 3), CHUNK_OK);
    // The payload is 1 + 4 + 8 + 12 = 25 bytes, so the finished header must hold 37, which the
    // caller never passes in.
    ASSERT_EQ(writer.complete_chunk(), CHUNK_OK);
    // The memory reader ends the data one byte early: a trailing chunk.
    ASSERT_EQ(writer.start_chunk(0, 0), CHUNK_OK);
    ASSERT_EQ(writer.complete_chunk(), CHUNK_OK);
    ASSERT_EQ(writer.close(), CHUNK_OK);
    const std::vector<uint8_t> bytes = writer.take_data();
    // Laid out by hand, independently of the field writers: -2 becomes 0xFFFFFFFE, the class
    // identifier is its first word and then its second, and the floats appear as their bit
    // patterns, with 0xC0200000 for -2.5.
    const std::vector<uint8_t> expected = BytesC()
                                              .signature()
                                              .header(0x1000, 1, 12 + 1 + 4 + 8 + 12)
                                              .u8(0xAB)
                                              .u32(0xFFFFFFFE)
                                              .u32(0x11223344)
                                              .u32(0x55667788)
                                              .u32(0x3F800000)
                                              .u32(0xC0200000)
                                              .u32(0x3E000000)
                                              .header(0, 0, 12)
                                              .bytes();
    EXPECT_EQ(bytes, expected);

    MemoryChunkReaderC reader(nullptr);
    ASSERT_EQ(reader.open_memory(bytes.data(), uint32_t(bytes.size()), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH),
              CHUNK_OK);
    ASSERT_EQ(reader.next_chunk(), CHUNK_OK);
    uint8_t u8 = 0;
    int32_t i32 = 0;
    ClassIdentC id;
    float back[3] = {};
    // Fields carry no tags or names in the bytes, so they must be read in the order and with the
    // types they were written.
    EXPECT_EQ(zx::fields::read_u8(&reader, &u8), CHUNK_OK);
    EXPECT_EQ(zx::fields::read_i32(&reader, &i32), CHUNK_OK);
    EXPECT_EQ(zx::fields::read_class_id(&reader, &id), CHUNK_OK);
    EXPECT_EQ(zx::fields::read_f32s(&reader, back, 3), CHUNK_OK);
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(id.get_a(), 0x11223344u);
    EXPECT_EQ(id.get_b(), 0x55667788u);
    EXPECT_EQ(back[1], -2.5f);
    EXPECT_EQ(back[2], 0.125f);
}

TEST(ChunkFields, FieldsReadTogetherAreRefusedWhole)
{
    // A chunk with six bytes where a class identifier's eight are read.
    const std::vector<uint8_t> bytes =
        BytesC().signature().header(0x5000, 1, 18).u32(7).u16(8).header(0, 0, 12).bytes();
    MemoryChunkReaderC reader(nullptr);
    ASSERT_EQ(reader.open_memory(bytes.data(), uint32_t(bytes.size()), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH),
              CHUNK_OK);
    ASSERT_EQ(reader.next_chunk(), CHUNK_OK);
    // Starting from (1, 2) makes the outcome visible: a first word of 0 afterwards means that the
    // refused read cleared the identifier. It neither kept the old 1 nor took the 7 that was there
    // to read.
    ClassIdentC id(1, 2);
    EXPECT_EQ(zx::fields::read_class_id(&reader, &id), CHUNK_ERR_READ);
    EXPECT_EQ(id.get_a(), 0u) << "nothing of a refused field is taken";
    // One refused field leaves one message, although the identifier consists of two words.
    ASSERT_EQ(reader.get_error_message_count(), 1u);
    // Offset 14 is the chunk's header, right after the 14-byte signature. The 6 bytes held are 18
    // - 12, and byte 0 counts from the start of the payload.
    EXPECT_EQ(std::string(reader.get_error_message(0)),
              "Load Doc: chunk 0x00005000 at offset 14 holds 6 bytes; a field of 8 bytes at byte 0 runs past its "
              "end.");
}

} // namespace
