// Reader interface that every class's `load` receives. Walks the chunk tree
// of a document (u32 id, u32 version, u32 size counting the 12-byte header),
// keeps a sticky status, the file-handle patch list, the error list and the
// class registry. Plug-in libraries call these operations through the slot
// table, so the declaration order is binding. One reader serves one load, on
// one thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/chunk_status.h"

class ClassRegistryC;
class FileHandleC;

class ChunkReaderC {
public:
    virtual ~ChunkReaderC() = default;                                                  // slot 0
    virtual int32_t open(const char* fileName, const char* signature, uint32_t sigLength) = 0; // slot 1
    virtual int32_t close() = 0;                                                        // slot 2
    virtual int32_t next_chunk() = 0;                                                   // slot 3
    virtual uint32_t get_chunk_id() = 0;                                                // slot 4
    virtual uint32_t get_chunk_version() = 0;                                           // slot 5
    virtual uint32_t get_chunk_size() = 0;                                              // slot 6
    virtual int32_t get_chunk_depth() = 0;                                              // slot 7
    virtual int32_t leave_chunk() = 0;                                                  // slot 8
    virtual int32_t exit_chunk() = 0;                                                   // slot 9
    // Reads exactly count bytes of the innermost open chunk. A field that
    // runs past that chunk's end is refused: sticky CHUNK_ERR_READ, and a
    // line naming the chunk in the error list.
    virtual int32_t read(void* buffer, uint32_t count) = 0;                             // slot 10
    // Hands back the whole stored text (up to 65535 bytes), never cut short;
    // the length and the text must lie inside the chunk, as for `read`.
    virtual int32_t read_text(std::string& text) = 0;                                   // slot 11
    virtual int32_t get_error() = 0;                                                    // slot 12
    virtual void add_file_patch(FileHandleC** reference, uint32_t fileIndex) = 0;       // slot 13
    virtual uint32_t get_file_patch_count() = 0;                                        // slot 14
    virtual FileHandleC** get_file_patch_pointer(uint32_t i) = 0;                       // slot 15
    virtual uint32_t get_file_patch_index(uint32_t i) = 0;                              // slot 16
    virtual ClassRegistryC* get_class_registry() = 0;                                   // slot 17
    virtual uint32_t get_error_message_count() = 0;                                     // slot 18
    virtual const char* get_error_message(uint32_t i) = 0;                              // slot 19
    virtual void add_error_message(const char* text) = 0;                               // slot 20
    virtual uint32_t get_size() = 0;                                                    // slot 21
    virtual uint32_t get_position() = 0;                                                // slot 22
};
