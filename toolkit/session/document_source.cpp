// A command's document, from a document file, JSON or standard input: see
// document_source.h.
#include "toolkit/session/document_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "foundation/file_path.h"
#include "toolkit/common/tool_platform.h"
#include "toolkit/json/document_build.h"
#include "toolkit/json/json_reader.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

namespace {

// JSON text starts with an object, after any white space and byte-order mark.
bool looks_like_json(const std::vector<uint8_t>& bytes)
{
    // The size is tested before the bytes are indexed, so input shorter than a byte-order mark is
    // read from 0. EF BB BF 20 7B starts at 3, skips the space and finds '{' at 4.
    size_t i = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    while (i < bytes.size() && std::isspace(bytes[i]))
        ++i;
    // Empty or all-white input leaves i at the size and gives false, so from_file_bytes hands it
    // on as document bytes.
    return i < bytes.size() && bytes[i] == '{';
}

} // namespace

DocumentSourceC::DocumentSourceC(std::string path, DocumentFormE form, bool standardInput)
    : m_sPath(std::move(path)), m_eForm(form)
{
    // Checked at construction, so a command that does not allow "-" fails before anything waits on
    // standard input.
    if (is_standard_stream(m_sPath) && !standardInput)
        throw UsageErrorC("this command reads its document from a file, not from standard input (\"-\")");
    std::string ext = path_text(file_path(m_sPath).extension());
    // Lower case makes "A.JSON" count as JSON. The parameter is unsigned char because std::tolower
    // is undefined for negative values other than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "-" has no extension, so under BY_NAME this stays false for standard input even when its
    // text turns out to be JSON; from_file_bytes decides that from the bytes.
    m_bJson = form == DocumentFormE::JSON || ext == ".json";
    m_rFilesRead = {m_sPath};
}

std::string DocumentSourceC::name() const { return is_standard_stream(m_sPath) ? "standard input" : m_sPath; }

std::vector<uint8_t> DocumentSourceC::read(ClassRegistryC* registry) const
{
    return from_file_bytes(read_raw(), registry);
}

std::vector<uint8_t> DocumentSourceC::read_raw() const
{
    return is_standard_stream(m_sPath) ? read_standard_input() : read_file(m_sPath);
}

std::vector<uint8_t> DocumentSourceC::from_file_bytes(std::vector<uint8_t> bytes, ClassRegistryC* registry) const
{
    const bool standardInput = is_standard_stream(m_sPath);
    if (!m_bJson && !(standardInput && looks_like_json(bytes)))
        return bytes;
    BuildOptionsC options;
    const std::filesystem::path path = file_path(m_sPath);
    // "scenes/a.json" gives "scenes"; a bare "a.json" has no parent and gives ".", as standard
    // input does.
    options.m_sBaseFolder = !standardInput && path.has_parent_path() ? path_text(path.parent_path()) : std::string(".");
    // Collected in a local and moved into m_rFilesRead on success and in both handlers, so a
    // failed build still reports the files it got to and a watcher can wait for them to change.
    std::vector<std::string> files = {m_sPath};
    options.m_pSourcesRead = &files;
    std::vector<uint8_t> document;
    try {
        document = build_document(registry, std::string(bytes.begin(), bytes.end()), options);
    } catch (const JsonErrorC& e) {
        m_rFilesRead = std::move(files);
        throw InputErrorC("\"" + name() + "\": " + e.what());
    } catch (...) {
        m_rFilesRead = std::move(files);
        throw;
    }
    m_rFilesRead = std::move(files);
    return document;
}

std::vector<uint8_t> open_document(const std::string& path, ClassRegistryC* registry, bool standardInput)
{
    return DocumentSourceC(path, DocumentFormE::BY_NAME, standardInput).read(registry);
}

std::vector<uint8_t> read_standard_input()
{
    // Must come before the first read: in text mode Windows turns CR LF into LF and takes 0x1A as
    // the end, which would damage a binary document.
    use_binary_mode(stdin);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error; without this test, input that broke off
    // would pass as complete.
    if (std::ferror(stdin))
        throw ToolErrorC("cannot read standard input");
    return bytes;
}

} // namespace zx::tools
