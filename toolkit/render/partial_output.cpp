// Render output that appears only on success: see partial_output.h.
#include "toolkit/render/partial_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "toolkit/session/tool_session.h"

namespace zx::tools {

namespace fs = std::filesystem;

PartialFileC::PartialFileC(std::string target) : m_sTarget(std::move(target))
{
    const fs::path place(m_sTarget);
    const fs::path folder = place.parent_path();
    int error = 0;
    // Exclusive creation ("x"): never a file someone else is writing.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(1, '.');
        name.append(place.filename().string()).append(".part").append(std::to_string(attempt));
        const std::string candidate = (folder / name).string();
        if (std::FILE* f = std::fopen(candidate.c_str(), "wbx")) {
            std::fclose(f);
            m_sPath = candidate;
            return;
        }
        error = errno;
        if (error != EEXIST)
            break;
    }
    throw ToolErrorC("cannot create \"" + m_sTarget + "\": " + std::strerror(error));
}

PartialFileC::~PartialFileC()
{
    if (!m_bCommitted)
        std::remove(m_sPath.c_str());
}

void PartialFileC::commit()
{
    std::error_code ec;
    fs::rename(m_sPath, m_sTarget, ec);
    if (ec)
        throw ToolErrorC("cannot put the output in place as \"" + m_sTarget + "\": " + ec.message());
    m_bCommitted = true;
}

PartialFolderC::PartialFolderC(std::string folder) : m_sFolder(std::move(folder))
{
    std::error_code ec;
    if (fs::is_directory(m_sFolder, ec)) {
        for (const auto& entry : fs::directory_iterator(m_sFolder, ec))
            m_rHadBefore.insert(entry.path().filename().string());
        return;
    }
    fs::path p = fs::path(m_sFolder).lexically_normal();
    if (p.filename().empty()) // "frames/"
        p = p.parent_path();
    for (; !p.empty() && !fs::exists(p, ec); p = p.parent_path())
        m_rMade.insert(m_rMade.begin(), p.string());
    std::error_code made;
    fs::create_directories(m_sFolder, made);
    if (!fs::is_directory(m_sFolder, ec)) {
        for (auto it = m_rMade.rbegin(); it != m_rMade.rend(); ++it)
            fs::remove(*it, ec);
        throw ToolErrorC("cannot make the folder \"" + m_sFolder + "\"" +
                         (made ? ": " + made.message() : std::string()));
    }
}

PartialFolderC::~PartialFolderC()
{
    if (m_bCommitted)
        return;
    std::error_code ec;
    for (const std::string& name : m_rWritten)
        if (!m_rHadBefore.count(name))
            fs::remove(fs::path(m_sFolder) / name, ec);
    // Deepest first; a folder that holds anything else stays.
    for (auto it = m_rMade.rbegin(); it != m_rMade.rend(); ++it)
        fs::remove(*it, ec);
}

void PartialFolderC::note_written(const std::string& name) { m_rWritten.push_back(name); }

} // namespace zx::tools
