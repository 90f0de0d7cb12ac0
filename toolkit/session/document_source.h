// Where a command's document comes from, and the one way every command
// opens it: a document file (.dmo) read whole, or a JSON description (.json)
// built in memory as `zorbanex build` builds it, picture "source" paths
// relative to the JSON file. "-" is standard input where the command allows
// it; there the text decides (JSON starts with '{'), and picture paths are
// relative to the current folder. `play --watch` reads the source again on
// every reload; the files the last read took (the document and its
// pictures) are the ones to watch. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ClassRegistryC;

namespace zx::tools {

// The path that names standard input (or output, for -o).
inline bool is_standard_stream(const std::string& path) { return path == "-"; }

enum class DocumentFormE {
    BY_NAME, // .json is JSON; anything else a document file
    JSON,    // JSON whatever the name (`build`)
};

class DocumentSourceC {
public:
    // UsageErrorC for "-" unless `standardInput` allows it.
    explicit DocumentSourceC(std::string path, DocumentFormE form = DocumentFormE::BY_NAME,
                             bool standardInput = false);

    const std::string& path() const { return m_sPath; }
    // How messages name it: the path, or "standard input".
    std::string name() const;
    bool is_json() const { return m_bJson; }
    // The document's bytes; ToolErrorC with the reason (a file that cannot
    // be read; InputErrorC for JSON that does not build).
    std::vector<uint8_t> read(ClassRegistryC* registry) const;
    // The file's (or standard input's) bytes as they are, nothing built.
    std::vector<uint8_t> read_raw() const;
    // The document from bytes already read by read_raw().
    std::vector<uint8_t> from_file_bytes(std::vector<uint8_t> bytes, ClassRegistryC* registry) const;
    // The document's path, then every picture file the last JSON build read
    // or tried to read (one that is missing too, so that its arrival shows).
    const std::vector<std::string>& files_read() const { return m_rFilesRead; }

private:
    std::string m_sPath;
    DocumentFormE m_eForm;
    bool m_bJson;
    // Set by the reads, which are otherwise free of state.
    mutable std::vector<std::string> m_rFilesRead;
};

// What every command that takes a document calls: the bytes the engine is to
// load from `path` (.dmo, .json built against `registry`, or "-" where
// `standardInput` allows it).
std::vector<uint8_t> open_document(const std::string& path, ClassRegistryC* registry, bool standardInput = false);

// All of standard input; ToolErrorC when it cannot be read.
std::vector<uint8_t> read_standard_input();

} // namespace zx::tools
