// Render output that appears only on success: see partial_output.h.
#include "toolkit/render/partial_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/exclusive_file.h"
#include "foundation/file_path.h"
#include "toolkit/session/tool_session.h"

namespace zx::tools {

namespace fs = std::filesystem;

// For "out/a.mp4" the names tried are "out/.a.mp4.part0", then ".part1" and so on to ".part99".
// Staying in the target's folder lets commit() finish with a plain rename.
PartialFileC::PartialFileC(std::string target, bool keepOpen) : m_sTarget(std::move(target))
{
    const fs::path place = file_path(m_sTarget);
    const fs::path folder = place.parent_path();
    int error = 0;
    // Exclusive creation: never a file someone else is writing.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(1, '.');
        name.append(path_text(place.filename())).append(".part").append(std::to_string(attempt));
        const std::string candidate = path_text(folder / file_path(name));
        if (std::FILE* f = open_exclusive(candidate)) {
            // When closed here, the empty file stays behind and keeps the name taken until the
            // caller's writer opens it.
            if (keepOpen)
                m_pFile = f;
            else
                std::fclose(f);
            m_sPath = candidate;
            return;
        }
        // Saved at once, before another call can change errno. Only a name already taken leads to
        // the next number; any other error ends the search and becomes the message.
        error = errno;
        if (error != EEXIST)
            break;
    }
    throw ToolErrorC("cannot create \"" + m_sTarget + "\": " + std::strerror(error));
}

// Closed before removal, because Windows does not delete a file this stream holds open. A failed
// close does not matter for a file being dropped.
PartialFileC::~PartialFileC()
{
    close_file();
    if (!m_bCommitted)
        std::remove(m_sPath.c_str());
}

bool PartialFileC::close_file()
{
    if (!m_pFile)
        return true;
    // The pointer is cleared even on failure, since fclose ends the stream either way and it must
    // not be closed twice.
    const bool closed = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    return closed;
}

void PartialFileC::write(const void* data, size_t size)
{
    if (!m_pFile || std::fwrite(data, 1, size, m_pFile) != size)
        throw ToolErrorC("cannot write \"" + m_sTarget + "\"");
}

void PartialFileC::commit()
{
    // Closed first: the last bytes may fail only now, and Windows renames
    // no open file.
    if (!close_file())
        throw ToolErrorC("cannot write \"" + m_sTarget + "\"");
    std::error_code ec;
    // Replaces an earlier file of that name. If it fails, m_bCommitted stays false and the
    // destructor removes the hidden file.
    fs::rename(file_path(m_sPath), file_path(m_sTarget), ec);
    if (ec)
        throw ToolErrorC("cannot put the output in place as \"" + m_sTarget + "\": " + ec.message());
    m_bCommitted = true;
}

PartialFolderC::PartialFolderC(std::string folder) : m_sFolder(std::move(folder))
{
    std::error_code ec;
    const fs::path place = file_path(m_sFolder);
    // Names already here are recorded so that the destructor spares them. m_rMade stays empty, so
    // a folder that existed is not removed.
    if (fs::is_directory(place, ec)) {
        for (const auto& entry : fs::directory_iterator(place, ec))
            m_rHadBefore.insert(path_text(entry.path().filename()));
        return;
    }
    fs::path p = place.lexically_normal();
    if (p.filename().empty()) // "frames/"
        p = p.parent_path();
    // Climbs to the nearest existing parent, inserting at the front: for "a/b/c" with only "a"
    // present, m_rMade becomes "a/b", "a/b/c". This must run before create_directories, after
    // which nothing would be missing.
    for (; !p.empty() && !fs::exists(p, ec); p = p.parent_path())
        m_rMade.insert(m_rMade.begin(), path_text(p));
    std::error_code made;
    fs::create_directories(place, made);
    // The folder's presence decides, not the error code, which only adds a reason to the message.
    if (!fs::is_directory(place, ec)) {
        // A constructor that throws gets no destructor call, so the folders made so far are
        // removed here.
        for (auto it = m_rMade.rbegin(); it != m_rMade.rend(); ++it)
            fs::remove(file_path(*it), ec);
        throw ToolErrorC("cannot make the folder \"" + m_sFolder + "\"" +
                         (made ? ": " + made.message() : std::string()));
    }
}

PartialFolderC::~PartialFolderC()
{
    if (m_bCommitted)
        return;
    // Errors are collected and ignored, as a destructor must not throw. Files go before folders
    // because fs::remove takes only an empty folder.
    std::error_code ec;
    for (const std::string& name : m_rWritten)
        if (!m_rHadBefore.count(name))
            fs::remove(file_path(m_sFolder) / file_path(name), ec);
    // Deepest first; a folder that holds anything else stays.
    for (auto it = m_rMade.rbegin(); it != m_rMade.rend(); ++it)
        fs::remove(file_path(*it), ec);
}

// Expects the bare file name, the form in which m_rHadBefore holds its entries.
void PartialFolderC::note_written(const std::string& name) { m_rWritten.push_back(name); }

} // namespace zx::tools
