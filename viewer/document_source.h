// Where the viewer's document comes from: a document file (.dmo) read whole,
// or a JSON description (.json) built in memory as `zorbanex build` builds
// it, picture "source" paths relative to the JSON file. Read again on every
// reload; the files the last read took (the document and its pictures) are
// the ones to watch. Main thread.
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
    // that cannot be read; InputErrorC for JSON that does not build).
    std::vector<uint8_t> read(ClassRegistryC* registry) const;
    // The same from the file's bytes, already read.
    std::vector<uint8_t> from_file_bytes(std::vector<uint8_t> bytes, ClassRegistryC* registry) const;
    // The document's path, then every picture file the last JSON build read
    // or tried to read (one that is missing too, so that its arrival shows).
    const std::vector<std::string>& files_read() const { return m_rFilesRead; }

private:
    std::string m_sPath;
    bool m_bJson;
    // Set by the reads, which are otherwise free of state.
    mutable std::vector<std::string> m_rFilesRead;
};

} // namespace zx::viewer
