// The chunk walk shared by the file and memory readers: the open-chunk stack,
// the sticky status, the patch list and the error list. Each reader owns a
// byte stream (ChunkStreamC) and hands this base a pointer to it; the base
// adds no virtual slot of its own, so a derived reader's own slots follow
// slot 22 directly. One reader serves one load, on one thread.
//
// Bad input: a chunk header whose size is below 12, or whose end lies past
// the data or past its enclosing chunk, sets the sticky CHUNK_ERR_READ and
// appends a text to the error list. So does a field (`read`, `read_text`)
// that runs past the end of the innermost open chunk: a chunk shorter than
// its fields would otherwise hand its loader the next chunk's header as
// values. The text names the chunk's id and offset, so every loader refuses
// a short chunk the same way without checking sizes itself. No read leaves
// its chunk, no allocation exceeds what is left of it, and every walk makes
// progress.
//
// The data ends at its last byte, for both streams: closing the chunk that
// reaches it (or the byte before it) ends the document. Bytes after the last
// chunk that cannot hold a chunk header give CHUNK_ERR_READ from
// `next_chunk` (not sticky), the end of the data where a chunk was expected
// gives CHUNK_EOF; each says why in the error list, once per reader.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/chunk_reader.h"

// The byte stream under a reader. Positions are absolute, 32-bit.
class ChunkStreamC {
public:
    virtual ~ChunkStreamC() = default;
    virtual bool is_open() const = 0;
    // Reads up to count bytes; returns how many were read.
    virtual uint32_t read(void* buffer, uint32_t count) = 0;
    // Moves to an absolute position; false when the stream cannot.
    virtual bool seek(uint32_t position) = 0;
    virtual uint32_t tell() const = 0;
    // Bytes of data in the stream.
    virtual uint32_t length() const = 0;
    // The end test of `next_chunk`, which the two streams answer differently.
    virtual bool at_end() const = 0;
};

class ChunkReaderBaseC : public ChunkReaderC {
public:
    ChunkReaderBaseC(const ChunkReaderBaseC&) = delete;
    ChunkReaderBaseC& operator=(const ChunkReaderBaseC&) = delete;

    int32_t next_chunk() override;                                  // slot 3
    uint32_t get_chunk_id() override;                               // slot 4
    uint32_t get_chunk_version() override;                          // slot 5
    uint32_t get_chunk_size() override;                             // slot 6
    int32_t get_chunk_depth() override;                             // slot 7
    int32_t leave_chunk() override;                                 // slot 8
    int32_t exit_chunk() override;                                  // slot 9
    int32_t read(void* buffer, uint32_t count) override;            // slot 10
    int32_t read_text(std::string& text) override;                  // slot 11
    int32_t get_error() override;                                   // slot 12
    void add_file_patch(FileHandleC** reference, uint32_t fileIndex) override; // slot 13
    uint32_t get_file_patch_count() override;                       // slot 14
    FileHandleC** get_file_patch_pointer(uint32_t i) override;      // slot 15
    uint32_t get_file_patch_index(uint32_t i) override;             // slot 16
    ClassRegistryC* get_class_registry() override;                  // slot 17
    uint32_t get_error_message_count() override;                    // slot 18
    const char* get_error_message(uint32_t i) override;             // slot 19
    void add_error_message(const char* text) override;              // slot 20
    uint32_t get_size() override;                                   // slot 21
    uint32_t get_position() override;                               // slot 22

protected:
    // The stream belongs to the derived reader and outlives every call here;
    // the base never touches it during construction or destruction.
    ChunkReaderBaseC(ClassRegistryC* registry, ChunkStreamC* stream);
    ~ChunkReaderBaseC() override;

    // Reads the signature through the stream and compares it.
    bool match_signature(const char* signature, uint32_t length);
    // After a successful open: depth 0, document size recorded.
    void begin_document(uint32_t documentSize);
    // After close: stack emptied, size forgotten. Lists and status stay.
    void end_document();

private:
    struct OpenChunkC {
        uint32_t m_ui32Id;
        uint32_t m_ui32Version;
        uint32_t m_ui32Size; // payload bytes (header size - 12)
        uint32_t m_ui32End;  // absolute position behind the payload
    };

    bool read_u32(uint32_t& value);
    // Payload bytes of the innermost open chunk after the current position.
    uint32_t left_in_chunk() const;
    // Sets the sticky CHUNK_ERR_READ for a field that does not fit the
    // innermost open chunk and says so in the error list.
    int32_t refuse_field(uint32_t fieldStart, uint64_t fieldSize);
    // One text for the error list on the unexpected end of the data.
    void report_end(const char* text);
    bool can_read() const { return m_pStream->is_open() && !m_rStack.empty(); }

    ChunkStreamC* m_pStream;
    ClassRegistryC* m_pRegistry;
    std::vector<OpenChunkC> m_rStack;
    int32_t m_i32Status = CHUNK_OK;
    uint32_t m_ui32DocumentSize = 0;
    bool m_bEndReported = false;
    std::vector<std::pair<FileHandleC**, uint32_t>> m_rPatches;
    std::vector<std::string> m_rErrors;
};
