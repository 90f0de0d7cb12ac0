// Where the viewer's document comes from: a document file (.dmo) read whole,
// or a JSON description (.json) built in memory as `zorbanex build` builds
// it, picture "source" paths relative to the JSON file. Read again on every
// reload. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ClassRegistryC;

namespace zx::viewer {

class DocumentSourceC {
public:
    explicit DocumentSourceC(std::string path);

    const std::string& path() const { return m_sPath; }
    bool is_json() const { return m_bJson; }
    // The document's bytes; zx::tools::ToolErrorC with the reason (a file
    // that cannot be read, JSON that does not build).
    std::vector<uint8_t> read(ClassRegistryC* registry) const;
    // The same from the file's bytes, already read.
    std::vector<uint8_t> from_file_bytes(std::vector<uint8_t> bytes, ClassRegistryC* registry) const;

private:
    std::string m_sPath;
    bool m_bJson;
};

} // namespace zx::viewer
