// Output of a render that exists under its name only once the whole run has
// succeeded, so that a failed or interrupted run leaves no empty or partial
// file or folder behind, and nothing the user had before is lost to it.
//
// A file (a video, one PNG, a packed player) is written under a hidden name
// beside its place and renamed onto it by commit(); dropped uncommitted, the
// hidden file goes and an earlier file of that name is untouched. A folder of frames is made
// with any missing parents; dropped uncommitted, the frames noted as written
// that were not there before go, then the folders it made, if empty. Main
// thread.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace zx::tools {

class PartialFileC {
public:
    // ToolErrorC("cannot create \"target\": reason") when the folder does
    // not take a new file. `keepOpen`: the file made stays open for write(),
    // so that nothing put at its name meanwhile can lead the bytes elsewhere;
    // otherwise the caller's writer opens path().
    explicit PartialFileC(std::string target, bool keepOpen = false);
    ~PartialFileC();
    PartialFileC(const PartialFileC&) = delete;
    PartialFileC& operator=(const PartialFileC&) = delete;

    // Where to write until commit().
    const std::string& path() const { return m_sPath; }
    // Appends through the file kept open; ToolErrorC("cannot write
    // \"target\"") when it cannot.
    void write(const void* data, size_t size);
    // Puts the file in its place; ToolErrorC when it cannot.
    void commit();

private:
    // False when a write to the file kept open failed.
    bool close_file();

    std::string m_sTarget;
    std::string m_sPath;
    std::FILE* m_pFile = nullptr;
    bool m_bCommitted = false;
};

class PartialFolderC {
public:
    // ToolErrorC("cannot make the folder ...") when it is not a folder and
    // cannot become one.
    explicit PartialFolderC(std::string folder);
    ~PartialFolderC();
    PartialFolderC(const PartialFolderC&) = delete;
    PartialFolderC& operator=(const PartialFolderC&) = delete;

    const std::string& path() const { return m_sFolder; }
    // A file of this name in the folder belongs to the run.
    void note_written(const std::string& name);
    void commit() { m_bCommitted = true; }

private:
    std::string m_sFolder;
    std::vector<std::string> m_rMade; // parents first
    std::set<std::string> m_rHadBefore;
    std::vector<std::string> m_rWritten;
    bool m_bCommitted = false;
};

} // namespace zx::tools
