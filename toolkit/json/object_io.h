// Running an object's own `load` over body bytes the toolbox made, and
// capturing the body an object's own `save` writes. The body is placed in a
// small document of its own (signature, one enclosing chunk, a trailing empty
// chunk), so the object meets a reader positioned exactly as inside a real
// document, with the same registry; file references it records are handed
// back for the caller to resolve. One thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class ChunkReaderC;
class ChunkWriterC;
class ClassRegistryC;
class FileHandleC;

namespace zx::tools {

struct BodyLoadC {
    int32_t m_i32Status = 0;
    // (address of a handle pointer, stored file index) per reference.
    std::vector<std::pair<FileHandleC**, uint32_t>> m_rPatches;
    std::vector<std::string> m_rErrors;
};

BodyLoadC load_body(ClassRegistryC* registry, const std::vector<uint8_t>& body,
                    const std::function<int32_t(ChunkReaderC*)>& load);

// The bytes `save` writes inside its enclosing chunk; false when the save or
// the writer fails.
bool save_body(const std::function<int32_t(ChunkWriterC*)>& save, std::vector<uint8_t>& body);

} // namespace zx::tools
