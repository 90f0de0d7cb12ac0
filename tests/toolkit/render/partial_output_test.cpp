// Output that appears only when the run succeeds: what a dropped file or
// folder leaves behind, with and without things the user had there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toolkit/render/partial_output.h"
#include "toolkit/session/tool_session.h"

using namespace zx::tools;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own, named after the test, and compares the whole of it as a
// list of lines. SetUp clears the folder too, since a run that was cut short never reached
// TearDown.
class PartialOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rRoot = fs::path(::testing::TempDir()) /
                  ("partial_output_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_rRoot);
        fs::create_directories(m_rRoot);
    }
    void TearDown() override { fs::remove_all(m_rRoot); }

    // Every path under the root, relative, sorted; with file contents.
    std::vector<std::string> tree() const
    {
        std::vector<std::string> paths;
        // Nothing is filtered, so a temporary file left under any name makes the comparison fail.
        // Folders appear as a bare path, files as path=first line.
        for (const auto& entry : fs::recursive_directory_iterator(m_rRoot)) {
            std::string line = fs::relative(entry.path(), m_rRoot).generic_string();
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path());
                std::string text;
                std::getline(in, text);
                line += "=" + text;
            }
            paths.push_back(line);
        }
        // Directory iteration has no fixed order; the expected lists are written in sorted order.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a commit or a call of tree().
    void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    fs::path m_rRoot;
};

} // namespace

TEST_F(PartialOutputTest, File)
{
    // The rows cross an existing file with a commit: without the commit the name keeps what it
    // had, "old" or nothing at all.
    struct {
        const char* what;
        bool had; // the user had a file of that name
        bool commit;
        std::vector<std::string> after;
    } rows[] = {
        {"new, failed", false, false, {}},
        {"new, done", false, true, {"out.mp4=new"}},
        {"replacing, failed", true, false, {"out.mp4=old"}},
        {"replacing, done", true, true, {"out.mp4=new"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(m_rRoot / "out.mp4");
        if (row.had)
            write(m_rRoot / "out.mp4", "old");
        {
            // The inner block ends the object's life before tree() looks; a row without a commit
            // relies on the destructor to clean up.
            PartialFileC file((m_rRoot / "out.mp4").string());
            EXPECT_NE(file.path(), (m_rRoot / "out.mp4").string());
            write(file.path(), "new");
            if (row.commit)
                file.commit();
        }
        EXPECT_EQ(tree(), row.after);
    }
    // A missing parent folder is reported by the constructor, before anything is written, and the
    // message names the path asked for, not the temporary one.
    try {
        PartialFileC nowhere((m_rRoot / "no" / "out.mp4").string());
        ADD_FAILURE() << "made a file in a missing folder";
    } catch (const ToolErrorC& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot create \"" + (m_rRoot / "no" / "out.mp4").string() + "\": No such file or directory");
    }
}

// Written through the file the helper made (a packed player), not by name.
TEST_F(PartialOutputTest, FileKeptOpen)
{
    struct {
        const char* what;
        bool had;
        bool commit;
        std::vector<std::string> after;
    } rows[] = {
        {"new, failed", false, false, {}},
        {"new, done", false, true, {"player=new"}},
        {"replacing, failed", true, false, {"player=old"}},
        {"replacing, done", true, true, {"player=new"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(m_rRoot / "player");
        if (row.had)
            write(m_rRoot / "player", "old");
        {
            PartialFileC file((m_rRoot / "player").string(), true);
            // Two writes of 2 and 1 bytes must join to "new": the second goes on where the first
            // ended.
            file.write("ne", 2);
            file.write("w", 1);
            if (row.commit)
                file.commit();
        }
        EXPECT_EQ(tree(), row.after);
    }
    // Made without the second argument, the object only lends its path, so write() must throw
    // rather than drop the data.
    PartialFileC byName((m_rRoot / "frame.png").string());
    try {
        byName.write("x", 1);
        ADD_FAILURE() << "wrote through a file that was not kept open";
    } catch (const ToolErrorC& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write \"" + (m_rRoot / "frame.png").string() + "\"");
    }
}

TEST_F(PartialOutputTest, Folder)
{
    struct {
        const char* what;
        const char* folder;
        bool had; // the folder existed, with the user's notes and an older frame 0
        bool commit;
        // A failed run takes back the folders it made, "a" and "a/b" included, but in an existing
        // folder just the files that were not there before. Frame 0 therefore stays, already
        // overwritten with "new", while frame 1 goes.
        std::vector<std::string> after;
    } rows[] = {
        {"new nested, failed", "a/b/frames", false, false, {}},
        {"new with slash, failed", "frames/", false, false, {}},
        {"new nested, done", "a/b/frames", false, true,
         {"a", "a/b", "a/b/frames", "a/b/frames/frame_000000.png=new", "a/b/frames/frame_000001.png=new"}},
        {"existing, failed", "frames", true, false,
         {"frames", "frames/frame_000000.png=new", "frames/notes.txt=mine"}},
        {"existing, done", "frames", true, true,
         {"frames", "frames/frame_000000.png=new", "frames/frame_000001.png=new", "frames/notes.txt=mine"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The whole root is cleared, not just row.folder, because the nested rows also make its
        // parents.
        fs::remove_all(m_rRoot);
        fs::create_directories(m_rRoot);
        const fs::path folder = m_rRoot / row.folder;
        if (row.had) {
            fs::create_directories(folder);
            write(folder / "notes.txt", "mine");
            write(folder / "frame_000000.png", "old");
        }
        {
            PartialFolderC frames(folder.string());
            for (const char* name : {"frame_000000.png", "frame_000001.png"}) {
                // The name is noted before the write, while an older frame can still be told from
                // a new one; afterwards both files exist.
                frames.note_written(name);
                write(folder / name, "new");
            }
            if (row.commit)
                frames.commit();
        }
        EXPECT_EQ(tree(), row.after);
    }
    // A path that runs through a regular file cannot become a folder: the constructor throws and
    // leaves that file as it was.
    fs::remove_all(m_rRoot);
    fs::create_directories(m_rRoot);
    write(m_rRoot / "file", "x");
    EXPECT_THROW(PartialFolderC((m_rRoot / "file" / "frames").string()), ToolErrorC);
    EXPECT_EQ(tree(), std::vector<std::string>{"file=x"});
}
