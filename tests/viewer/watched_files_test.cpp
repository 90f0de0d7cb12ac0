// What `play --watch` watches: the document and the picture files its JSON
// reads, each in its own folder; changes to other files go unseen. inotify
// tells at once, Windows a moment later: a change must show within 2 s, and
// "nothing" means nothing during 300 ms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/file_path.h"
#include "tests/support/test_program.h"
#include "tests/viewer/watch_wait.h"
#include "toolkit/session/tool_session.h"
#include "toolkit/session/document_source.h"
#include "viewer/file_watcher.h"

using namespace zx::viewer;
using zx::tools::DocumentSourceC;
namespace fs = std::filesystem;

namespace {

using watchtest::quiet;
using watchtest::seen;

std::string text(const fs::path& path) { return zx::path_text(path); }

class WatchedFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rFolder = fs::temp_directory_path() / ("zx-watch-" + std::to_string(zxtest::process_id()));
        fs::remove_all(m_rFolder);
        fs::create_directories(m_rFolder / "pictures");
    }
    void TearDown() override { fs::remove_all(m_rFolder); }

    static void write(const fs::path& path, const std::string& contents)
    {
        std::ofstream(path, std::ios::binary) << contents;
    }

    fs::path m_rFolder;
};

} // namespace

// Rule: a change to any watched file is seen once, whether written in place
// or renamed over; files beside them that are not watched change nothing; a
// watched file that does not exist yet is seen when it arrives.
TEST_F(WatchedFilesTest, WatcherSeesEveryWatchedFileAndNoOther)
{
    const fs::path document = m_rFolder / "doc.json";
    const fs::path picture = m_rFolder / "pictures" / "sky.jpg";
    const fs::path later = m_rFolder / "pictures" / "later.jpg";
    write(document, "{}");
    write(picture, "x");
    std::string why;
    auto watcher = FileWatcherC::create({text(document), text(picture), text(later)}, &why);
    ASSERT_NE(watcher, nullptr) << why;
    EXPECT_EQ(why, "");
    EXPECT_TRUE(quiet(*watcher));

    write(m_rFolder / "other.txt", "y");
    write(m_rFolder / "pictures" / "other.jpg", "y");
    EXPECT_TRUE(quiet(*watcher)) << "files nobody watches";

    write(picture, "xx");
    EXPECT_TRUE(seen(*watcher));
    EXPECT_TRUE(quiet(*watcher)) << "seen once";

    write(m_rFolder / "doc.json.new", "{ }");
    fs::rename(m_rFolder / "doc.json.new", document);
    EXPECT_TRUE(seen(*watcher));

    write(later, "z");
    EXPECT_TRUE(seen(*watcher));

    // A picture folder that cannot be watched is said and left out; the
    // document's own folder must be watchable.
    const fs::path nowhere = m_rFolder / "missing" / "a.jpg";
    watcher = FileWatcherC::create({text(document), text(nowhere)}, &why);
    ASSERT_NE(watcher, nullptr);
    EXPECT_NE(why.find("cannot watch \"" + text(nowhere.parent_path()) + "\""), std::string::npos) << why;
    watcher = FileWatcherC::create({text(nowhere), text(document)}, &why);
    EXPECT_EQ(watcher, nullptr);
    EXPECT_NE(why.find("cannot watch"), std::string::npos) << why;
}

// Rule: the files a JSON read are the document, then every picture "source"
// the build read or tried to read, even when the build then failed (so a
// missing picture is watched until it arrives); a .dmo is the file alone.
TEST_F(WatchedFilesTest, DocumentSourceNamesThePicturesItRead)
{
    const fs::path document = m_rFolder / "doc.json";
    const auto picture_json = [](const std::string& source) {
        return R"({"format":"zorbanex-document","format_version":1,"files":[
            {"label":"a.jpg","class_name":"JPG Image","body":{"source":")" + source + R"("}}]})";
    };
    DocumentSourceC source(text(document));
    EXPECT_EQ(source.files_read(), (std::vector<std::string>{text(document)}));
    zx::tools::ToolSessionC session;

    write(document, picture_json("pictures/missing.jpg"));
    EXPECT_THROW(source.read(session.registry()), std::exception);
    EXPECT_EQ(source.files_read(),
              (std::vector<std::string>{text(document), text(m_rFolder / "pictures/missing.jpg")}));

    write(m_rFolder / "pictures" / "a.jpg", "not a picture");
    write(document, picture_json("pictures/a.jpg"));
    EXPECT_THROW(source.read(session.registry()), std::exception);
    EXPECT_EQ(source.files_read(),
              (std::vector<std::string>{text(document), text(m_rFolder / "pictures/a.jpg")}));

    DocumentSourceC packed(text(m_rFolder / "doc.dmo"));
    EXPECT_EQ(packed.files_read(), (std::vector<std::string>{text(m_rFolder / "doc.dmo")}));
}
