// The chunk writers: layouts byte for byte, read back through both readers,
// and how failures are reported.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chunk_test_support.h"
#include "foundation/file_chunk_writer.h"
#include "foundation/memory_chunk_writer.h"

namespace {

using zxtest::BytesC;
using zxtest::OpenedReaderC;
using zxtest::ReaderKindE;

// A top-level chunk with a word, a named child holding an empty child, and a
// second top-level chunk; the same as hand-laid bytes below.
void write_sample(ChunkWriterC* w)
{
    // The word is written straight from memory, so it matches the little-endian u32 in
    // sample_bytes on a little-endian machine.
    const uint32_t word = 0x01020304;
    EXPECT_EQ(w->start_chunk(0x1000, 0x10000), CHUNK_OK);
    EXPECT_EQ(w->write(&word, 4), CHUNK_OK);
    EXPECT_EQ(w->start_chunk(0x10, 1), CHUNK_OK);
    EXPECT_EQ(w->write_text("name"), CHUNK_OK);
    EXPECT_EQ(w->start_chunk(0x11, 2), CHUNK_OK);
    // The depth counts the chunks still open: 0x1000, 0x10 and 0x11.
    EXPECT_EQ(w->get_chunk_depth(), 3);
    // complete_chunk closes the innermost open chunk, so three calls close 0x11, 0x10 and 0x1000
    // in that order. The chunk 0x2000 would otherwise become a child.
    EXPECT_EQ(w->complete_chunk(), CHUNK_OK);
    EXPECT_EQ(w->complete_chunk(), CHUNK_OK);
    EXPECT_EQ(w->complete_chunk(), CHUNK_OK);
    EXPECT_EQ(w->start_chunk(0x2000, 0x10001), CHUNK_OK);
    // An empty text still takes its two-byte length field, which is why this chunk is 14 bytes
    // long and not 12.
    EXPECT_EQ(w->write_text(""), CHUNK_OK);
    EXPECT_EQ(w->complete_chunk(), CHUNK_OK);
    EXPECT_EQ(w->get_chunk_depth(), 0);
    EXPECT_EQ(w->get_error(), CHUNK_OK);
}

// A parent's size includes its children with their headers. Chunk 0x11 is a bare 12; 0x10 is 12 +
// 6 + 12 = 30, where 6 is the two-byte length plus the four letters of the name; 0x1000 is 12 + 4
// + 30 = 46. Any change to write_sample must be made here too.
std::vector<uint8_t> sample_bytes()
{
    return BytesC()
        .signature()
        .header(0x1000, 0x10000, 12 + 4 + 30)
        .u32(0x01020304)
        .header(0x10, 1, 12 + 6 + 12)
        .field("name")
        .header(0x11, 2, 12)
        .header(0x2000, 0x10001, 14)
        .field("")
        .bytes();
}

TEST(ChunkWriterTest, MemoryWriterLaysOutNestedChunks)
{
    MemoryChunkWriterC writer;
    ASSERT_EQ(writer.open(), CHUNK_OK);
    write_sample(&writer);
    EXPECT_EQ(writer.close(), CHUNK_OK);
    EXPECT_EQ(writer.data(), sample_bytes());
}

TEST(ChunkWriterTest, FileWriterLaysOutNestedChunks)
{
    zxtest::TempFileC file("zx-writer");
    FileChunkWriterC writer;
    ASSERT_EQ(writer.open(file.path().c_str()), CHUNK_OK);
    write_sample(&writer);
    EXPECT_EQ(writer.close(), CHUNK_OK);
    // The file is read after close, since bytes may wait in the stream's buffer until then.
    EXPECT_EQ(file.read(), sample_bytes());
}

TEST(ChunkWriterTest, WrittenDocumentReadsBackThroughBothReaders)
{
    MemoryChunkWriterC writer;
    ASSERT_EQ(writer.open(), CHUNK_OK);
    write_sample(&writer);
    ASSERT_EQ(writer.close(), CHUNK_OK);

    // Both readers get the same bytes and must answer each call alike.
    for (ReaderKindE kind : {ReaderKindE::FILE, ReaderKindE::MEMORY}) {
        SCOPED_TRACE(zxtest::reader_kind_name(kind));
        OpenedReaderC reader(kind, writer.data());
        ASSERT_EQ(reader.open_status(), CHUNK_OK);
        uint32_t word = 0;
        std::string text;
        ASSERT_EQ(reader->next_chunk(), CHUNK_OK);
        EXPECT_EQ(reader->get_chunk_id(), 0x1000u);
        EXPECT_EQ(reader->get_chunk_version(), 0x10000u);
        EXPECT_EQ(reader->read(&word, 4), CHUNK_OK);
        EXPECT_EQ(word, 0x01020304u);
        // The word has been read, so the reader stands at the child's header and next_chunk goes
        // down into 0x10. The same happens after the name, which leads to 0x11.
        ASSERT_EQ(reader->next_chunk(), CHUNK_OK);
        EXPECT_EQ(reader->read_text(text), CHUNK_OK);
        EXPECT_EQ(text, "name");
        ASSERT_EQ(reader->next_chunk(), CHUNK_OK);
        EXPECT_EQ(reader->get_chunk_id(), 0x11u);
        // The reader reports the payload size, so a chunk that is only a header has size 0.
        EXPECT_EQ(reader->get_chunk_size(), 0u);
        EXPECT_EQ(reader->exit_chunk(), CHUNK_OK);
        // With 0x11 left, its parent 0x10 has no more children. CHUNK_END ends the search at this
        // level only: two exits lead back to the top, where 0x2000 is still to come.
        EXPECT_EQ(reader->next_chunk(), CHUNK_END);
        EXPECT_EQ(reader->exit_chunk(), CHUNK_OK);
        EXPECT_EQ(reader->exit_chunk(), CHUNK_OK);
        ASSERT_EQ(reader->next_chunk(), CHUNK_OK);
        EXPECT_EQ(reader->get_chunk_version(), 0x10001u);
        EXPECT_EQ(reader->read_text(text), CHUNK_OK);
        EXPECT_EQ(text, "");
        EXPECT_EQ(reader->exit_chunk(), CHUNK_OK);
        EXPECT_EQ(reader->next_chunk(), CHUNK_END);
    }
}

TEST(ChunkWriterTest, TextsAreCutAtTheLengthField)
{
    // The length field has 16 bits, so 65535 is the longest text it can describe; 70000 is well
    // past that.
    const std::string huge(70000, 'q');
    MemoryChunkWriterC writer;
    ASSERT_EQ(writer.open(), CHUNK_OK);
    ASSERT_EQ(writer.start_chunk(1, 1), CHUNK_OK);
    EXPECT_EQ(writer.write_text(huge.c_str()), CHUNK_OK);
    EXPECT_EQ(writer.write_text(nullptr), CHUNK_OK); // an absent text is an empty one
    ASSERT_EQ(writer.complete_chunk(), CHUNK_OK);
    ASSERT_EQ(writer.close(), CHUNK_OK);
    const std::vector<uint8_t>& d = writer.data();
    // Signature, chunk header, length field, the 65535 letters kept, and the bare length field of
    // the null text.
    ASSERT_EQ(d.size(), 14u + 12 + 2 + 65535 + 2);
    // Offset 26 is 14 + 12, the first length field. Both its bytes are 0xFF, so the stored length
    // is that of the cut text and not 70000 wrapped to 16 bits, which would be 4464.
    EXPECT_EQ(d[26], 0xFF);
    EXPECT_EQ(d[27], 0xFF);
    EXPECT_EQ(d[d.size() - 2], 0);
    EXPECT_EQ(d[d.size() - 1], 0);

    OpenedReaderC reader(ReaderKindE::MEMORY, d);
    std::string text;
    ASSERT_EQ(reader->next_chunk(), CHUNK_OK);
    EXPECT_EQ(reader->read_text(text), CHUNK_OK);
    EXPECT_EQ(text, huge.substr(0, 65535));
}

TEST(ChunkWriterTest, CallsWithoutADocumentOrChunkAreRefused)
{
    MemoryChunkWriterC writer;
    const uint32_t word = 1;
    // Without an open document each call is refused with CHUNK_ERR_OPEN, yet the status stays
    // CHUNK_OK. Such a refusal does not stick, unlike a failed write, and the same writer opens
    // normally afterwards.
    EXPECT_EQ(writer.start_chunk(1, 1), CHUNK_ERR_OPEN);
    EXPECT_EQ(writer.write(&word, 4), CHUNK_ERR_OPEN);
    EXPECT_EQ(writer.write_text("a"), CHUNK_ERR_OPEN);
    EXPECT_EQ(writer.complete_chunk(), CHUNK_ERR_OPEN);
    EXPECT_EQ(writer.close(), CHUNK_ERR_OPEN);
    EXPECT_EQ(writer.get_error(), CHUNK_OK);

    ASSERT_EQ(writer.open(), CHUNK_OK);
    // Completing with no chunk open changes nothing.
    EXPECT_EQ(writer.complete_chunk(), CHUNK_ERR_OPEN);
    EXPECT_EQ(writer.get_error(), CHUNK_OK);
    ASSERT_EQ(writer.start_chunk(1, 1), CHUNK_OK);
    // Closing with a chunk still open reports the unfinished document.
    EXPECT_EQ(writer.close(), CHUNK_ERR_OPEN);

    FileChunkWriterC file;
    EXPECT_EQ(file.start_chunk(1, 1), CHUNK_ERR_OPEN);
    EXPECT_EQ(file.close(), CHUNK_ERR_OPEN);
    // A failed open leaves the writer closed but usable, as the successful open below shows.
    EXPECT_EQ(file.open("/nonexistent/zx/out.dmo"), CHUNK_ERR_OPEN);
    zxtest::TempFileC target("zx-writer-twice");
    ASSERT_EQ(file.open(target.path().c_str()), CHUNK_OK);
    // Opening again while a document is open is refused, and the first document can still be
    // closed without error.
    EXPECT_EQ(file.open(target.path().c_str()), CHUNK_ERR_OPEN);
    EXPECT_EQ(file.close(), CHUNK_OK);
}

TEST(ChunkWriterTest, MemoryWriterFailureIsSticky)
{
    MemoryChunkWriterC writer;
    // Room for the signature, one chunk header and a single word: 30 bytes.
    writer.set_limit(14 + 12 + 4);
    ASSERT_EQ(writer.open(), CHUNK_OK);
    ASSERT_EQ(writer.start_chunk(1, 1), CHUNK_OK);
    const uint32_t words[2] = {1, 2};
    // 26 bytes are in use, so 8 more would make 34. The write is refused as a whole: the size
    // checked below stays 26, without even the first word.
    EXPECT_EQ(writer.write(words, 8), CHUNK_ERR_WRITE);
    EXPECT_EQ(writer.get_error(), CHUNK_ERR_WRITE);
    EXPECT_EQ(writer.write(words, 4), CHUNK_ERR_WRITE); // would fit, but the status sticks
    EXPECT_EQ(writer.complete_chunk(), CHUNK_ERR_WRITE);
    EXPECT_EQ(writer.start_chunk(2, 1), CHUNK_ERR_WRITE);
    EXPECT_EQ(writer.write_text("x"), CHUNK_ERR_WRITE);
    EXPECT_EQ(writer.close(), CHUNK_ERR_WRITE);
    EXPECT_EQ(writer.data().size(), 26u);

    // A new document starts clean.
    writer.set_limit(1000);
    // Opening drops both the old bytes and the stuck status, so 14 bytes of signature are all that
    // remains.
    EXPECT_EQ(writer.open(), CHUNK_OK);
    EXPECT_EQ(writer.get_error(), CHUNK_OK);
    // take_data hands the bytes over and leaves the writer empty.
    EXPECT_EQ(writer.take_data().size(), 14u);
    EXPECT_TRUE(writer.data().empty());
}

TEST(ChunkWriterTest, FileWriterReportsAFullDevice)
{
    // Linux provides /dev/full, a device that opens normally but fails every write with "no space
    // left".
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this machine";
    FileChunkWriterC writer;
    // The signature sits in the stream's buffer, so opening succeeds.
    ASSERT_EQ(writer.open("/dev/full"), CHUNK_OK);
    ASSERT_EQ(writer.start_chunk(1, 1), CHUNK_OK);
    const uint32_t word = 7;
    // Signature, header and word are just 30 bytes, which still fit in the stream's buffer, so no
    // failure can be seen yet.
    ASSERT_EQ(writer.write(&word, 4), CHUNK_OK);
    // Fixing the size seeks back, which flushes the buffer into the full device.
    EXPECT_EQ(writer.complete_chunk(), CHUNK_ERR_WRITE);
    EXPECT_EQ(writer.get_error(), CHUNK_ERR_WRITE);
    // As with the memory writer, the failure sticks, and close reports it again.
    EXPECT_EQ(writer.write(&word, 4), CHUNK_ERR_WRITE);
    EXPECT_EQ(writer.close(), CHUNK_ERR_WRITE);

    // Bytes that never leave the buffer fail when the file is closed.
    FileChunkWriterC late;
    ASSERT_EQ(late.open("/dev/full"), CHUNK_OK);
    EXPECT_EQ(late.close(), CHUNK_ERR_WRITE);
    EXPECT_EQ(late.get_error(), CHUNK_ERR_WRITE);
}

} // namespace
