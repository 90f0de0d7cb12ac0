// The chunk reader's status rules, run as one table against both readers;
// then the lists, progress, and a walk over damaged documents that must end.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chunk_test_support.h"

namespace {

using zxtest::BytesC;
using zxtest::OpenedReaderC;
using zxtest::ReaderKindE;

// Lets a test case be plain data: run_step turns one of these codes into one reader call, so the
// same list of steps can be played against the file reader and the memory reader.
enum class OpE {
    NEXT,      // next_chunk() -> status
    EXIT,      // exit_chunk() -> status
    LEAVE,     // leave_chunk() -> status
    READ,      // read(arg bytes) -> status
    READ_U32,  // read(4) -> status; on success the value must be arg
    READ_TEXT, // read_text() -> status; on success the text must be m_sText
    ID,        // get_chunk_id()
    VERSION,   // get_chunk_version()
    SIZE,      // get_chunk_size()
    DEPTH,     // get_chunk_depth()
    ERROR,     // get_error()
    POSITION,  // get_position()
    DOC_SIZE,  // get_size()
};

// m_ui32Arg has two meanings. For READ it is the byte count to ask for; for READ_U32 it is the
// value that must come back. The other operations leave it 0. The expected results are 64 bits
// wide so that signed statuses and unsigned 32-bit getter values fit the same field.
struct StepC {
    OpE m_eOp;
    uint32_t m_ui32Arg;
    int64_t m_i64File;   // expected result with the file reader
    int64_t m_i64Memory; // expected result with the memory reader
    std::string m_sText;
};

// The same result from both readers.
StepC both(OpE op, int64_t expected) { return {op, 0, expected, expected, {}}; }
// Results that differ between the readers.
StepC each(OpE op, int64_t file, int64_t memory) { return {op, 0, file, memory, {}}; }
// Checks the status only; the bytes that were read are dropped.
StepC read(uint32_t count, int64_t status) { return {OpE::READ, count, status, status, {}}; }
// Expects success from both readers, so a word that must be refused is written as read(4, status)
// instead.
StepC read_u32(uint32_t value) { return {OpE::READ_U32, value, CHUNK_OK, CHUNK_OK, {}}; }
// The text is compared even when the status is an error. Leaving it out therefore demands that a
// refused read_text leaves the caller's empty string empty.
StepC read_text(int64_t status, std::string text = {}) { return {OpE::READ_TEXT, 0, status, status, std::move(text)}; }

// One document with the calls to make on it. The steps run in order on one reader, so a step's
// expected result depends on those before it, such as a sticky error set earlier.
struct ReaderCaseC {
    const char* m_pName;
    BytesC m_rBytes;
    int32_t m_i32Open; // expected status of open / open_memory, both readers
    std::vector<StepC> m_rSteps;
    std::vector<std::string> m_rMessages; // the error list afterwards
};

// Starts a document with a valid signature. It takes 14 bytes and a chunk header 12, so the first
// chunk stands at offset 14 and its payload at 26; the offsets in the messages below follow from
// that.
BytesC doc() { return BytesC().signature(); }

// Builds the table shared by both readers. Sizes passed to header() include the 12 header bytes,
// while get_chunk_size() reports the payload alone. The sizes are typed by hand, so changing a
// chunk's fields means recomputing its size and that of each chunk around it.
std::vector<ReaderCaseC> reader_cases()
{
    // 65535 is the largest length the u16 prefix of a string field can hold.
    const std::string longText(65535, 'x');
    std::vector<ReaderCaseC> cases;

    // Running out of data before any chunk gives CHUNK_EOF, which is not sticky: get_error() stays
    // CHUNK_OK. The second next_chunk() returns the same status but adds no second message. The
    // memory reader reports a size one less than the byte count, 13 for 14 bytes.
    cases.push_back({"signature only", doc(), CHUNK_OK,
                     {each(OpE::DOC_SIZE, 14, 13), both(OpE::NEXT, CHUNK_EOF), both(OpE::ERROR, CHUNK_OK),
                      both(OpE::NEXT, CHUNK_EOF), both(OpE::DEPTH, 0)},
                     {"Load Doc: the data ends after 14 bytes where a chunk was expected."}});

    // As long as the real signature but with other text. After the failed open the reader acts as
    // unopened: position and size are 0, and no message is recorded.
    cases.push_back({"wrong signature", BytesC().text("TIRNA|ZORBANEY").header(1, 1, 12), CHUNK_ERR_FORMAT,
                     {both(OpE::NEXT, CHUNK_ERR_OPEN), both(OpE::POSITION, 0), both(OpE::DOC_SIZE, 0)},
                     {}});

    // Ten bytes cannot hold the 14-byte signature. This gives the same status as a mismatch, not a
    // read error.
    cases.push_back({"shorter than the signature", BytesC().text("TIRNA|ZORB"), CHUNK_ERR_FORMAT,
                     {both(OpE::NEXT, CHUNK_ERR_OPEN)},
                     {}});

    // CHUNK_END inside an empty chunk only says it has no more children; it is not sticky and the
    // chunk stays open until exit_chunk(). Closing the second chunk, which ends at 14 + 12 + 16 =
    // 42, the end of the data, is what makes CHUNK_END sticky.
    cases.push_back({"chunk of size 12 has no children",
                     doc().header(0x1000, 1, 12).header(0x2000, 2, 16).u32(0xCAFEF00D), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), both(OpE::ID, 0x1000), both(OpE::VERSION, 1), both(OpE::SIZE, 0),
                      both(OpE::NEXT, CHUNK_END), both(OpE::DEPTH, 1), both(OpE::ERROR, CHUNK_OK),
                      both(OpE::EXIT, CHUNK_OK), both(OpE::NEXT, CHUNK_OK), both(OpE::ID, 0x2000),
                      both(OpE::VERSION, 2), both(OpE::SIZE, 4), read_u32(0xCAFEF00D), both(OpE::EXIT, CHUNK_OK),
                      both(OpE::ERROR, CHUNK_END), both(OpE::NEXT, CHUNK_END), both(OpE::DEPTH, 0)},
                     {}});

    // Chunk 0x10 spans 14 to 54, with children at 26 to 42 and 42 to 54. CHUNK_END does not close
    // a level, so the depth stays at 2 until exit_chunk(). After a child is closed, the getters
    // describe the parent again.
    cases.push_back({"children are exhausted level by level",
                     doc().header(0x10, 1, 40).header(0xA, 1, 16).u32(7).header(0xB, 1, 12).header(0x20, 3, 12),
                     CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), both(OpE::ID, 0x10), both(OpE::SIZE, 28),
                      both(OpE::NEXT, CHUNK_OK), both(OpE::ID, 0xA), read_u32(7),
                      both(OpE::NEXT, CHUNK_END), both(OpE::DEPTH, 2), both(OpE::EXIT, CHUNK_OK),
                      both(OpE::DEPTH, 1), both(OpE::NEXT, CHUNK_OK), both(OpE::ID, 0xB),
                      both(OpE::EXIT, CHUNK_OK), both(OpE::NEXT, CHUNK_END), both(OpE::DEPTH, 1),
                      both(OpE::ID, 0x10), both(OpE::EXIT, CHUNK_OK), both(OpE::DEPTH, 0),
                      both(OpE::NEXT, CHUNK_OK), both(OpE::ID, 0x20), both(OpE::VERSION, 3),
                      both(OpE::EXIT, CHUNK_OK), both(OpE::NEXT, CHUNK_END)},
                     {}});

    // exit_chunk() moves to the chunk's end whatever was read: 14 + 20 = 34, where the next header
    // begins. Without that jump the unread payload would be taken for a header.
    cases.push_back({"an ignored payload is skipped",
                     doc().header(1, 1, 20).u32(1).u32(2).header(2, 1, 16).u32(9), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), both(OpE::EXIT, CHUNK_OK), both(OpE::POSITION, 34),
                      both(OpE::NEXT, CHUNK_OK), both(OpE::ID, 2), read_u32(9), both(OpE::EXIT, CHUNK_OK),
                      both(OpE::ERROR, CHUNK_END)},
                     {}});

    // Fields stay inside their chunk: a chunk shorter than its fields never
    // hands its loader the next chunk's header as values.
    cases.push_back({"a field past the end of its chunk is refused, not taken from the next chunk",
                     doc().header(1, 1, 16).u32(1).header(2, 1, 16).u32(2), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), read_u32(1), read(4, CHUNK_ERR_READ), both(OpE::POSITION, 30),
                      both(OpE::ERROR, CHUNK_ERR_READ), both(OpE::NEXT, CHUNK_ERR_READ),
                      both(OpE::EXIT, CHUNK_ERR_READ)},
                     {"Load Doc: chunk 0x00000001 at offset 14 holds 4 bytes; a field of 4 bytes at byte 4 runs "
                      "past its end."}});

    // The bound is checked against the whole request, so none of the 4 available bytes is consumed
    // and the position stays at 26, the start of the payload.
    cases.push_back({"a field larger than its whole chunk is refused before reading",
                     doc().header(1, 1, 16).u32(1).header(2, 1, 16).u32(2), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), read(8, CHUNK_ERR_READ), both(OpE::POSITION, 26)},
                     {"Load Doc: chunk 0x00000001 at offset 14 holds 4 bytes; a field of 8 bytes at byte 0 runs "
                      "past its end."}});

    // The string needs 2 + 10 = 12 bytes from offset 38, ending at 50. That lies inside the
    // parent, which ends at 58, but past the child's end at 42. Checking only the parent or the
    // document would let it through.
    cases.push_back({"a string past the end of a child chunk, with its parent's bytes behind it",
                     doc().header(0x10, 1, 44).header(0x11, 1, 16).u16(10).text("ab").header(0x12, 1, 16).u32(7),
                     CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), both(OpE::NEXT, CHUNK_OK), read_text(CHUNK_ERR_READ),
                      both(OpE::DEPTH, 2), both(OpE::NEXT, CHUNK_ERR_READ)},
                     {"Load Doc: chunk 0x00000011 at offset 26 holds 4 bytes; a field of 12 bytes at byte 0 runs "
                      "past its end."}});

    // The payload is 2 + 2 + 4 = 8 bytes, exactly 20 - 12. Reaching the end is no error, and a
    // read of 0 bytes there still succeeds; only a field that crosses the end is refused.
    cases.push_back({"fields that fill their chunk exactly, then the parent's next child",
                     doc().header(0x10, 1, 48).header(0x11, 1, 20).field("ab").u32(9).header(0x12, 1, 16).u32(7),
                     CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), both(OpE::NEXT, CHUNK_OK), read_text(CHUNK_OK, "ab"), read_u32(9),
                      read(0, CHUNK_OK), both(OpE::NEXT, CHUNK_END), both(OpE::EXIT, CHUNK_OK),
                      both(OpE::NEXT, CHUNK_OK), both(OpE::ID, 0x12), read_u32(7), both(OpE::EXIT, CHUNK_OK)},
                     {}});

    // Both chunks end at offset 42, the end of the data. The inner exit_chunk() succeeds but sets
    // the sticky CHUNK_END, so the outer one returns CHUNK_END without closing anything and the
    // depth stays at 1. A loader cannot count on unwinding to depth 0 here.
    cases.push_back({"closing the last chunk ends the document at any depth",
                     doc().header(0x10, 1, 28).header(0x11, 1, 16).u32(5), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), both(OpE::NEXT, CHUNK_OK), read_u32(5),
                      both(OpE::EXIT, CHUNK_OK), both(OpE::ERROR, CHUNK_END), both(OpE::DEPTH, 1),
                      both(OpE::EXIT, CHUNK_END), both(OpE::NEXT, CHUNK_END), both(OpE::LEAVE, CHUNK_END),
                      read(1, CHUNK_END), both(OpE::DEPTH, 1)},
                     {}});

    // Stray bytes after the last chunk: the same from a file and from memory.
    cases.push_back({"one stray byte after the last chunk ends the document", doc().header(1, 1, 12).u8(0),
                     CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), both(OpE::EXIT, CHUNK_OK), both(OpE::ERROR, CHUNK_END),
                      both(OpE::NEXT, CHUNK_END), both(OpE::ERROR, CHUNK_END)},
                     {}});

    // Unlike the single stray byte above, five bytes do not make exit_chunk() end the document.
    // The next next_chunk() reports them as an error that is not sticky, and the call after that
    // finds CHUNK_EOF without adding another message.
    cases.push_back({"five stray bytes after the last chunk are a short header",
                     doc().header(1, 1, 12).u32(0).u8(0), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), both(OpE::EXIT, CHUNK_OK), both(OpE::ERROR, CHUNK_OK),
                      both(OpE::NEXT, CHUNK_ERR_READ), both(OpE::ERROR, CHUNK_OK), both(OpE::NEXT, CHUNK_EOF)},
                     {"Load Doc: 5 stray bytes at offset 26 are too few for a chunk."}});

    // The same rule when no chunk came before: the short header opens nothing and leaves the
    // sticky status clear.
    cases.push_back({"a header cut short is not sticky", doc().u32(1).u8(0), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_ERR_READ), both(OpE::ERROR, CHUNK_OK), both(OpE::DEPTH, 0),
                      both(OpE::NEXT, CHUNK_EOF)},
                     {"Load Doc: 5 stray bytes at offset 14 are too few for a chunk."}});

    // The size is 12 + 2 + 4 = 18: an empty string still takes its two length bytes, and the word
    // behind it must be found right after them.
    cases.push_back({"a string of length 0", doc().header(1, 1, 18).field("").u32(0x55), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), read_text(CHUNK_OK, ""), read_u32(0x55), both(OpE::EXIT, CHUNK_OK)},
                     {}});

    // The short string behind the long one shows that the reader moved on by exactly 2 + 65535
    // bytes; a shortened length would make the second read fail or return x's.
    cases.push_back({"a string of the greatest length comes back whole",
                     doc().header(1, 1, 12 + 2 + 65535 + 4).field(longText).field("ok"), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), read_text(CHUNK_OK, longText), read_text(CHUNK_OK, "ok"),
                      both(OpE::EXIT, CHUNK_OK), both(OpE::ERROR, CHUNK_END)},
                     {}});

    // The refused field counts its length prefix: 2 + 100 = 102 bytes against a payload of 17 - 12
    // = 5. From then on the calls return the same sticky error without adding messages, and the
    // chunk stays open at depth 1.
    cases.push_back({"a string running past the end of the data",
                     doc().header(1, 1, 17).u16(100).text("abc"), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), read_text(CHUNK_ERR_READ), both(OpE::ERROR, CHUNK_ERR_READ),
                      read_text(CHUNK_ERR_READ), read(1, CHUNK_ERR_READ), both(OpE::NEXT, CHUNK_ERR_READ),
                      both(OpE::EXIT, CHUNK_ERR_READ), both(OpE::LEAVE, CHUNK_ERR_READ), both(OpE::DEPTH, 1)},
                     {"Load Doc: chunk 0x00000001 at offset 14 holds 5 bytes; a field of 102 bytes at byte 0 runs "
                      "past its end."}});

    // The length prefix is bound-checked as a field of its own, before its value can be used.
    cases.push_back({"a string whose length is cut off", doc().header(1, 1, 13).u8(4), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), read_text(CHUNK_ERR_READ), both(OpE::ERROR, CHUNK_ERR_READ)},
                     {"Load Doc: chunk 0x00000001 at offset 14 holds 1 bytes; a field of 2 bytes at byte 0 runs "
                      "past its end."}});

    // The sticky error is looked at before the byte count, so even a read of 0 bytes fails here,
    // although it succeeds at the end of an undamaged chunk.
    cases.push_back({"a read running past the end of the data", doc().header(1, 1, 16).u32(3), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), read(8, CHUNK_ERR_READ), both(OpE::ERROR, CHUNK_ERR_READ),
                      both(OpE::NEXT, CHUNK_ERR_READ), read(0, CHUNK_ERR_READ)},
                     {"Load Doc: chunk 0x00000001 at offset 14 holds 4 bytes; a field of 8 bytes at byte 0 runs "
                      "past its end."}});

    // With no chunk open the calls are refused with CHUNK_ERR_OPEN, but this is not sticky: the
    // document can still be walked afterwards.
    cases.push_back({"at depth 0 the getters answer 0 and chunk operations refuse",
                     doc().header(0x1234, 7, 12), CHUNK_OK,
                     {both(OpE::ID, 0), both(OpE::VERSION, 0), both(OpE::SIZE, 0), both(OpE::DEPTH, 0),
                      read(4, CHUNK_ERR_OPEN), read_text(CHUNK_ERR_OPEN), both(OpE::EXIT, CHUNK_ERR_OPEN),
                      both(OpE::LEAVE, CHUNK_ERR_OPEN), both(OpE::ERROR, CHUNK_OK), both(OpE::NEXT, CHUNK_OK),
                      both(OpE::ID, 0x1234), both(OpE::VERSION, 7), both(OpE::SIZE, 0)},
                     {}});

    // This is the last chunk, so exit_chunk() would make CHUNK_END sticky. leave_chunk() lowers
    // the depth and leaves get_error() at CHUNK_OK.
    cases.push_back({"leave_chunk drops the chunk without ending the document",
                     doc().header(1, 1, 16).u32(1), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), both(OpE::LEAVE, CHUNK_OK), both(OpE::DEPTH, 0),
                      both(OpE::ERROR, CHUNK_OK)},
                     {}});

    // 11 is one less than the header itself needs. The chunk is not opened, and unlike a short
    // header this error is sticky.
    cases.push_back({"a size below the header", doc().header(0x1000, 1, 11).u32(0).u32(0), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_ERR_READ), both(OpE::ERROR, CHUNK_ERR_READ), both(OpE::DEPTH, 0),
                      both(OpE::NEXT, CHUNK_ERR_READ)},
                     {"Load Doc: chunk 0x00001000 at offset 14 has a bad size 11."}});

    // A child of size 0 would end where it begins, so a walk that accepted it could meet the same
    // header again. The parent stays open, but the sticky error also blocks leaving it through
    // exit_chunk().
    cases.push_back({"a size of 0 inside a chunk", doc().header(0x10, 1, 36).header(0x42, 1, 0).u32(0).u32(0).u32(0),
                     CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), both(OpE::NEXT, CHUNK_ERR_READ), both(OpE::DEPTH, 1),
                      both(OpE::EXIT, CHUNK_ERR_READ)},
                     {"Load Doc: chunk 0x00000042 at offset 26 has a bad size 0."}});

    // Only 16 bytes remain from the chunk's start at offset 14, so a size of 100 is refused when
    // the chunk is opened, not when its payload is read.
    cases.push_back({"a size past the end of the data", doc().header(0x2000, 1, 100).u32(0), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_ERR_READ), both(OpE::ERROR, CHUNK_ERR_READ)},
                     {"Load Doc: chunk 0x00002000 at offset 14 has a bad size 100."}});

    // Added to offset 14 in 32 bits, this size wraps round to 13, which would look like an end
    // inside the data. The bound check has to hold without such a sum overflowing.
    cases.push_back({"the largest size", doc().header(0x2000, 1, 0xFFFFFFFF).u32(0), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_ERR_READ)},
                     {"Load Doc: chunk 0x00002000 at offset 14 has a bad size 4294967295."}});

    // The child would end at 26 + 20 = 46. The document goes on to 58, but the parent ends at 42,
    // so a child is measured against its parent and not just against the data.
    cases.push_back({"a child past the end of its parent",
                     doc().header(0x10, 1, 28).header(0x11, 1, 20).u32(0).header(0x20, 1, 16).u32(0), CHUNK_OK,
                     {both(OpE::NEXT, CHUNK_OK), both(OpE::NEXT, CHUNK_ERR_READ), both(OpE::DEPTH, 1),
                      both(OpE::ERROR, CHUNK_ERR_READ)},
                     {"Load Doc: chunk 0x00000011 at offset 26 has a bad size 20."}});

    return cases;
}

// Performs one step and returns its status or getter value widened to 64 bits. The text argument
// is filled by READ_TEXT and READ_U32 and left alone by the other operations.
int64_t run_step(ChunkReaderC* reader, const StepC& step, std::string& text)
{
    switch (step.m_eOp) {
    case OpE::NEXT: return reader->next_chunk();
    case OpE::EXIT: return reader->exit_chunk();
    case OpE::LEAVE: return reader->leave_chunk();
    case OpE::READ: {
        // One byte more than asked for, so that a read of 0 bytes still gets a real buffer
        // pointer; data() of an empty vector may be null.
        std::vector<uint8_t> buffer(step.m_ui32Arg + 1);
        return reader->read(buffer.data(), step.m_ui32Arg);
    }
    case OpE::READ_U32: {
        // Zeroed so that building the number below has defined input even when the read is
        // refused.
        uint8_t b[4] = {};
        const int32_t status = reader->read(b, 4);
        // Puts the word together from little-endian bytes, independent of the host's byte order:
        // 0D F0 FE CA gives 0xCAFEF00D. The top byte is made unsigned first, because shifting 0xCA
        // by 24 as an int would not fit. The value goes out as decimal text, since the return
        // value carries the status.
        text = std::to_string(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
        return status;
    }
    case OpE::READ_TEXT: return reader->read_text(text);
    case OpE::ID: return reader->get_chunk_id();
    case OpE::VERSION: return reader->get_chunk_version();
    case OpE::SIZE: return reader->get_chunk_size();
    case OpE::DEPTH: return reader->get_chunk_depth();
    case OpE::ERROR: return reader->get_error();
    case OpE::POSITION: return reader->get_position();
    case OpE::DOC_SIZE: return reader->get_size();
    }
    // Reached only if m_eOp holds a value that is not one of the enumerators.
    return -1;
}

// Takes the reader kind as its parameter, so each TEST_P below runs once per kind listed in the
// instantiation.
class ChunkReaderRulesTest : public testing::TestWithParam<ReaderKindE> {};

// Plays the whole table against one kind of reader, with a new reader for each case so that no
// sticky status or message carries over.
TEST_P(ChunkReaderRulesTest, StatusRules)
{
    const ReaderKindE kind = GetParam();
    for (const ReaderCaseC& c : reader_cases()) {
        SCOPED_TRACE(c.m_pName);
        OpenedReaderC reader(kind, c.m_rBytes.bytes());
        // A wrong open status ends the whole test, because the steps would mean nothing on such a
        // reader. A wrong step is only noted and the case goes on, so one early mismatch can bring
        // further failures after it.
        ASSERT_EQ(reader.open_status(), c.m_i32Open);
        for (size_t i = 0; i < c.m_rSteps.size(); ++i) {
            const StepC& step = c.m_rSteps[i];
            // Starts empty at each step, so text left from an earlier read cannot satisfy a later
            // one.
            std::string text;
            const int64_t got = run_step(reader.get(), step, text);
            const int64_t want = kind == ReaderKindE::FILE ? step.m_i64File : step.m_i64Memory;
            EXPECT_EQ(got, want) << "step " << i;
            // The value is compared only after a successful read; for a refused one the status is
            // the whole result.
            if (got == CHUNK_OK && step.m_eOp == OpE::READ_U32) {
                EXPECT_EQ(text, std::to_string(step.m_ui32Arg)) << "step " << i;
            }
            if (step.m_eOp == OpE::READ_TEXT) {
                // Sizes are compared first and the contents as a plain truth value, so a mismatch
                // in the 65535-byte string prints two numbers and not the text.
                EXPECT_EQ(text.size(), step.m_sText.size()) << "step " << i;
                EXPECT_TRUE(text == step.m_sText) << "step " << i;
            }
        }
        std::vector<std::string> messages;
        for (uint32_t i = 0; i < reader->get_error_message_count(); ++i)
            messages.emplace_back(reader->get_error_message(i));
        // Compares the whole list, so a missing, extra or reordered message fails, and an empty
        // expectation means the case must stay silent.
        EXPECT_EQ(messages, c.m_rMessages);
    }
}

TEST_P(ChunkReaderRulesTest, PatchAndErrorListsKeepTheirOrder)
{
    // Only a recognisable address to compare with; there is no object behind it, so the test must
    // not dereference it.
    ClassRegistryC* const registry = reinterpret_cast<ClassRegistryC*>(0x1000);
    OpenedReaderC reader(GetParam(), doc().header(1, 1, 12).bytes(), registry);
    EXPECT_EQ(reader->get_class_registry(), registry);

    FileHandleC* first = nullptr;
    FileHandleC* second = nullptr;
    EXPECT_EQ(reader->get_file_patch_count(), 0u);
    reader->add_file_patch(&first, 7);
    reader->add_file_patch(&second, 0);
    // The same pointer is added a second time with another index. Both entries must survive, in
    // the order they were added.
    reader->add_file_patch(&first, 3);
    ASSERT_EQ(reader->get_file_patch_count(), 3u);
    EXPECT_EQ(reader->get_file_patch_pointer(0), &first);
    EXPECT_EQ(reader->get_file_patch_index(0), 7u);
    EXPECT_EQ(reader->get_file_patch_pointer(1), &second);
    EXPECT_EQ(reader->get_file_patch_index(1), 0u);
    EXPECT_EQ(reader->get_file_patch_pointer(2), &first);
    EXPECT_EQ(reader->get_file_patch_index(2), 3u);
    // An index equal to the count answers null.
    EXPECT_EQ(reader->get_file_patch_pointer(3), nullptr);

    std::string owned = "Load Doc: FileHandle patching failed.";
    reader->add_error_message(owned.c_str());
    // Overwrites the source string after handing it over; the first message must still read as
    // before, so the reader has to keep its own copy.
    owned.assign("overwritten");
    reader->add_error_message("second");
    ASSERT_EQ(reader->get_error_message_count(), 2u);
    EXPECT_STREQ(reader->get_error_message(0), "Load Doc: FileHandle patching failed.");
    EXPECT_STREQ(reader->get_error_message(1), "second");
    EXPECT_EQ(reader->get_error_message(2), nullptr);
}

TEST_P(ChunkReaderRulesTest, ProgressFollowsTheStream)
{
    // 14 + 112 + 12 = 138 bytes. The first chunk's 100-byte payload is skipped unread, so the
    // position has to jump from 26 to 126.
    const BytesC bytes = doc().header(1, 1, 112).text(std::string(100, 'a')).header(2, 1, 12);
    OpenedReaderC reader(GetParam(), bytes.bytes());
    // The memory reader's size is again one less than the byte count.
    const uint32_t documentSize = GetParam() == ReaderKindE::FILE ? 138 : 137;
    EXPECT_EQ(reader->get_size(), documentSize);
    EXPECT_EQ(reader->get_position(), 14u);
    ASSERT_EQ(reader->next_chunk(), CHUNK_OK);
    EXPECT_EQ(reader->get_position(), 26u);
    ASSERT_EQ(reader->exit_chunk(), CHUNK_OK);
    EXPECT_EQ(reader->get_position(), 126u);
    ASSERT_EQ(reader->next_chunk(), CHUNK_OK);
    ASSERT_EQ(reader->exit_chunk(), CHUNK_OK);
    // The memory stream never stands behind its last byte.
    EXPECT_EQ(reader->get_position(), documentSize);
    EXPECT_EQ(reader->close(), CHUNK_OK);
    EXPECT_EQ(reader->get_position(), 0u);
    EXPECT_EQ(reader->get_size(), 0u);
    EXPECT_EQ(reader->next_chunk(), CHUNK_END); // the sticky status outlives the stream
}

TEST_P(ChunkReaderRulesTest, ClosedReaderRefusesEverything)
{
    // The chunk is still open when the reader is closed, so no CHUNK_END has been set. That is why
    // the calls after close() answer CHUNK_ERR_OPEN here, while in the test above the sticky
    // CHUNK_END comes first.
    OpenedReaderC reader(GetParam(), doc().header(1, 1, 16).u32(0).bytes());
    ASSERT_EQ(reader->next_chunk(), CHUNK_OK);
    EXPECT_EQ(reader->close(), CHUNK_OK);
    EXPECT_EQ(reader->get_chunk_depth(), 0);
    uint8_t b[4];
    std::string text;
    EXPECT_EQ(reader->next_chunk(), CHUNK_ERR_OPEN);
    EXPECT_EQ(reader->read(b, 4), CHUNK_ERR_OPEN);
    EXPECT_EQ(reader->read_text(text), CHUNK_ERR_OPEN);
    EXPECT_EQ(reader->exit_chunk(), CHUNK_ERR_OPEN);
    EXPECT_EQ(reader->get_error(), CHUNK_OK);
}

// Damaged documents: every byte of a small nested document replaced by a few
// telling values. Each walk must end in a bounded number of calls, and the
// reader must stay inside the data.
TEST_P(ChunkReaderRulesTest, DamagedDocumentsEndTheWalk)
{
    // A 92-byte document with nesting, strings and a field behind a child: the u32(9) belongs to
    // chunk 0x10, whose size is 12 + 6 + 14 + 4 = 36. The outer chunk holds 12 + 4 + 36 + 14 = 66.
    const BytesC good = doc()
                            .header(0x1000, 0x10000, 12 + 4 + 36 + 14)
                            .u32(3)
                            .header(0x10, 1, 36)
                            .field("name")
                            .header(0x11, 2, 14)
                            .u16(0)
                            .u32(9)
                            .header(0x12, 1, 14)
                            .field("")
                            .header(0x2000, 0x10000, 12);
    // 0x0B and 0x0C are 11 and 12, the two sides of the smallest valid chunk size when they land
    // in a size's low byte.
    const uint8_t values[] = {0x00, 0x01, 0x0B, 0x0C, 0x7F, 0xFF};
    // One byte is changed at a time, giving 92 * 6 = 552 documents for each reader kind.
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t value : values) {
            std::vector<uint8_t> bytes = good.bytes();
            bytes[at] = value;
            OpenedReaderC reader(GetParam(), bytes);
            // Damage within the signature makes the open fail, so there is nothing to walk.
            if (reader.open_status() != CHUNK_OK)
                continue;
            int calls = 0;
            // Depth-first: open every chunk, read a text and a word, descend.
            while (calls < 1000) {
                ++calls;
                const int32_t s = reader->next_chunk();
                if (s == CHUNK_OK) {
                    std::string text;
                    uint32_t word = 0;
                    // Both results are ignored on purpose: a refused read leaves a sticky error,
                    // which the next next_chunk() returns. The reads do not follow the real layout
                    // either; in chunk 0x1000 the low half of u32(3) is taken as a string length
                    // of 3.
                    reader->read_text(text);
                    reader->read(&word, 4);
                    EXPECT_LE(text.size(), bytes.size());
                    continue;
                }
                // The order of the tests matters: exit_chunk() is called only when a level has run
                // out of children and a chunk is open. If it succeeds the walk goes on with the
                // parent's next child; other statuses end the walk.
                if (s != CHUNK_END || reader->get_chunk_depth() == 0 || reader->exit_chunk() != CHUNK_OK)
                    break;
            }
            // Reaching 1000 calls means the walk did not stop by itself, for instance by meeting
            // the same chunk over and over.
            EXPECT_LT(calls, 1000) << "byte " << at << " = " << int(value);
            EXPECT_LE(reader->get_position(), bytes.size());
        }
    }
}

// Runs the suite for both kinds and names the runs by reader, as in StatusRules/File, so a failure
// shows which reader broke. GoogleTest needs these names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(BothReaders, ChunkReaderRulesTest,
                         testing::Values(ReaderKindE::FILE, ReaderKindE::MEMORY),
                         [](const testing::TestParamInfo<ReaderKindE>& info) {
                             return std::string(zxtest::reader_kind_name(info.param));
                         });

// One reader goes through all the steps, which shows that a failed open leaves it ready for
// another try, and that an open on an already open reader is refused without disturbing it.
TEST(FileChunkReaderTest, OpenRefusals)
{
    FileChunkReaderC reader(nullptr);
    EXPECT_EQ(reader.open("/nonexistent/zx/doc.dmo", DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), CHUNK_ERR_OPEN);
    EXPECT_EQ(reader.open(nullptr, DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), CHUNK_ERR_OPEN);

    zxtest::TempFileC file("zx-open");
    file.write(doc().header(1, 1, 12).bytes());
    ASSERT_EQ(reader.open(file.path().c_str(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), CHUNK_OK);
    EXPECT_EQ(reader.open(file.path().c_str(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), CHUNK_ERR_OPEN);
    EXPECT_EQ(reader.next_chunk(), CHUNK_OK); // the first open is untouched
    EXPECT_EQ(reader.close(), CHUNK_OK);
    // A second close() is harmless and also returns CHUNK_OK.
    EXPECT_EQ(reader.close(), CHUNK_OK);
    // Reopening after close starts at depth 0 behind the signature.
    ASSERT_EQ(reader.open(file.path().c_str(), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), CHUNK_OK);
    EXPECT_EQ(reader.get_chunk_depth(), 0);
    EXPECT_EQ(reader.get_position(), 14u);
}

// Tells the refusals apart: a path or a null block gives CHUNK_ERR_OPEN, while a valid pointer
// with 0 bytes counts as a document without a signature and gives CHUNK_ERR_FORMAT.
TEST(MemoryChunkReaderTest, OpenRefusals)
{
    const std::vector<uint8_t> bytes = doc().header(1, 1, 12).bytes();
    MemoryChunkReaderC reader(nullptr);
    EXPECT_EQ(reader.open("doc.dmo", DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), CHUNK_ERR_OPEN);
    EXPECT_EQ(reader.open_memory(nullptr, 10, DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), CHUNK_ERR_OPEN);
    EXPECT_EQ(reader.open_memory(bytes.data(), 0, DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH), CHUNK_ERR_FORMAT);
    ASSERT_EQ(reader.open_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), DOCUMENT_SIGNATURE,
                                 DOCUMENT_SIGNATURE_LENGTH),
              CHUNK_OK);
    EXPECT_EQ(reader.open_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), DOCUMENT_SIGNATURE,
                                 DOCUMENT_SIGNATURE_LENGTH),
              CHUNK_ERR_OPEN);
    // The refused second open must leave the first one in place at the first chunk.
    EXPECT_EQ(reader.next_chunk(), CHUNK_OK);
    EXPECT_EQ(reader.close(), CHUNK_OK);
    EXPECT_EQ(reader.next_chunk(), CHUNK_ERR_OPEN);
}

} // namespace
