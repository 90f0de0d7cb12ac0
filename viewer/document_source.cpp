// The viewer's document, from a document file or JSON: see document_source.h.
#include "viewer/document_source.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "toolkit/json/document_build.h"
#include "toolkit/json/json_reader.h"
#include "toolkit/session/tool_session.h"

namespace zx::viewer {

// The extension alone, in any letter case, decides how later reads treat the bytes: "a.JSON" is
// built, any other file passes through as it is. The file list starts as the document's path, so
// there is something to watch before a read succeeds.
DocumentSourceC::DocumentSourceC(std::string path) : m_sPath(std::move(path))
{
    std::string ext = std::filesystem::path(m_sPath).extension().string();
    // Taken as unsigned char because tolower is undefined for negative values, which plain char
    // can give for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    m_bJson = ext == ".json";
    m_rFilesRead = {m_sPath};
}

std::vector<uint8_t> DocumentSourceC::read(ClassRegistryC* registry) const
{
    return from_file_bytes(zx::tools::read_file(m_sPath), registry);
}

std::vector<uint8_t> DocumentSourceC::from_file_bytes(std::vector<uint8_t> bytes, ClassRegistryC* registry) const
{
    if (!m_bJson)
        return bytes;
    zx::tools::BuildOptionsC options;
    const std::filesystem::path path(m_sPath);
    options.m_sBaseFolder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
    // Declared outside the try block so that a failed build still leaves its list to the handlers,
    // and a picture that stopped it can be watched.
    std::vector<std::string> files = {m_sPath};
    options.m_pSourcesRead = &files;
    std::vector<uint8_t> document;
    try {
        document = zx::tools::build_document(registry, std::string(bytes.begin(), bytes.end()), options);
    } catch (const zx::tools::JsonErrorC& e) {
        m_rFilesRead = std::move(files);
        throw zx::tools::InputErrorC("\"" + m_sPath + "\": " + e.what());
    } catch (...) {
        m_rFilesRead = std::move(files);
        throw;
    }
    m_rFilesRead = std::move(files);
    return document;
}

} // namespace zx::viewer
