// FileWatcherC on Windows. The system hands its notices over a moment after
// a change, so each check polls for a while: a change must show within 2 s,
// and "nothing" means nothing during 300 ms.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "tests/viewer/watch_wait.h"
#include "viewer/file_watcher.h"

using zx::viewer::FileWatcherC;
namespace fs = std::filesystem;

namespace {

using watchtest::quiet;
using watchtest::seen;

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class FileWatcherWin32Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rFolder = fs::temp_directory_path() / (L"zx-watch-\u00C4-" + std::to_wstring(GetCurrentProcessId()));
        fs::remove_all(m_rFolder);
        fs::create_directories(m_rFolder / "pictures");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_rFolder, ec);
    }

    fs::path m_rFolder;
};

// Rule: a write to a watched file, a new file renamed over it (as editors
// save), its deletion and a watched file that arrives later are all seen;
// files beside them are not. Names are UTF-8 and compared without regard to
// case, as Windows compares them.
TEST_F(FileWatcherWin32Test, SeesWritesAndRenamesOfWatchedFilesOnly)
{
    const fs::path document = m_rFolder / L"Doc_\u6587\u5B57.json";
    const fs::path picture = m_rFolder / "pictures" / "sky.jpg";
    const fs::path later = m_rFolder / "pictures" / "later.jpg";
    write(document, "{}");
    write(picture, "x");
    std::string why;
    auto watcher = FileWatcherC::create({utf8(document), utf8(m_rFolder / "pictures" / "SKY.JPG"), utf8(later)},
                                        &why);
    ASSERT_NE(watcher, nullptr) << why;
    EXPECT_EQ(why, "");
    EXPECT_TRUE(quiet(*watcher));

    write(m_rFolder / "other.txt", "y");
    write(m_rFolder / "pictures" / "other.jpg", "y");
    EXPECT_TRUE(quiet(*watcher)) << "files nobody watches";

    write(picture, "xx");
    EXPECT_TRUE(seen(*watcher)) << "written in place";
    EXPECT_TRUE(quiet(*watcher));

    write(m_rFolder / "doc.json.new", "{ }");
    ASSERT_TRUE(MoveFileExW((m_rFolder / "doc.json.new").c_str(), document.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(seen(*watcher)) << "renamed over";
    EXPECT_TRUE(quiet(*watcher));

    fs::remove(picture);
    EXPECT_TRUE(seen(*watcher)) << "deleted";

    write(later, "z");
    EXPECT_TRUE(seen(*watcher)) << "arrived";
}

// Rule: a later file whose folder cannot be watched is named and left out;
// the document's own folder must be watchable.
TEST_F(FileWatcherWin32Test, FolderThatCannotBeWatched)
{
    const fs::path document = m_rFolder / "doc.json";
    write(document, "{}");
    const fs::path nowhere = m_rFolder / "missing" / "a.jpg";
    std::string why;
    auto watcher = FileWatcherC::create({utf8(document), utf8(nowhere)}, &why);
    ASSERT_NE(watcher, nullptr);
    EXPECT_NE(why.find("cannot watch \"" + utf8(nowhere.parent_path()) + "\""), std::string::npos) << why;
    write(document, "{ }");
    EXPECT_TRUE(seen(*watcher)) << "the folder that could be watched still is";

    watcher = FileWatcherC::create({utf8(nowhere), utf8(document)}, &why);
    EXPECT_EQ(watcher, nullptr);
    EXPECT_NE(why.find("cannot watch"), std::string::npos) << why;
}

} // namespace
