// What `play --watch` watches: the document and the picture files its JSON
// reads, each in its own folder; changes to other files go unseen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "toolkit/session/tool_session.h"
#include "toolkit/session/document_source.h"
#include "viewer/file_watcher.h"

using namespace zx::viewer;
using zx::tools::DocumentSourceC;
namespace fs = std::filesystem;

namespace {

class WatchedFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rFolder = fs::temp_directory_path() / ("zx-watch-" + std::to_string(::getpid()));
        fs::remove_all(m_rFolder);
        fs::create_directories(m_rFolder / "pictures");
    }
    void TearDown() override { fs::remove_all(m_rFolder); }

    static void write(const fs::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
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
    auto watcher = FileWatcherC::create({document.string(), picture.string(), later.string()}, &why);
    ASSERT_NE(watcher, nullptr) << why;
    EXPECT_EQ(why, "");
    EXPECT_FALSE(watcher->poll_changed());

    write(m_rFolder / "other.txt", "y");
    write(m_rFolder / "pictures" / "other.jpg", "y");
    EXPECT_FALSE(watcher->poll_changed()) << "files nobody watches";

    write(picture, "xx");
    EXPECT_TRUE(watcher->poll_changed());
    EXPECT_FALSE(watcher->poll_changed()) << "seen once";

    write(m_rFolder / "doc.json.new", "{ }");
    fs::rename(m_rFolder / "doc.json.new", document);
    EXPECT_TRUE(watcher->poll_changed());

    write(later, "z");
    EXPECT_TRUE(watcher->poll_changed());

    // A picture folder that cannot be watched is said and left out; the
    // document's own folder must be watchable.
    const fs::path nowhere = m_rFolder / "missing" / "a.jpg";
    watcher = FileWatcherC::create({document.string(), nowhere.string()}, &why);
    ASSERT_NE(watcher, nullptr);
    EXPECT_NE(why.find("cannot watch \"" + nowhere.parent_path().string() + "\""), std::string::npos) << why;
    watcher = FileWatcherC::create({nowhere.string(), document.string()}, &why);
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
    DocumentSourceC source(document.string());
    EXPECT_EQ(source.files_read(), (std::vector<std::string>{document.string()}));
    zx::tools::ToolSessionC session;

    write(document, picture_json("pictures/missing.jpg"));
    EXPECT_THROW(source.read(session.registry()), std::exception);
    EXPECT_EQ(source.files_read(),
              (std::vector<std::string>{document.string(), (m_rFolder / "pictures/missing.jpg").string()}));

    write(m_rFolder / "pictures" / "a.jpg", "not a picture");
    write(document, picture_json("pictures/a.jpg"));
    EXPECT_THROW(source.read(session.registry()), std::exception);
    EXPECT_EQ(source.files_read(),
              (std::vector<std::string>{document.string(), (m_rFolder / "pictures/a.jpg").string()}));

    DocumentSourceC packed((m_rFolder / "doc.dmo").string());
    EXPECT_EQ(packed.files_read(), (std::vector<std::string>{(m_rFolder / "doc.dmo").string()}));
}
