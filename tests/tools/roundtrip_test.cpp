// dump and build are inverse for documents written by this project: a
// document made in code with the engine's classes, and documents built from
// the JSON fixtures of the fuzz corpus, come back byte for byte; a dump of
// the rebuilt document is the same text.
#include <gtest/gtest.h>

#include <filesystem>

#include "toolkit/json/json_reader.h"
#include "tools_test_support.h"

using namespace zxtools;

namespace {

// The corpus is looked up from ZX_SOURCE_DIR. When the variable is not set, "." makes the path
// relative to the current folder, so the tests then have to be started from the source root.
std::string source_dir()
{
    const char* dir = std::getenv("ZX_SOURCE_DIR");
    return dir ? dir : ".";
}

} // namespace

// The bytes are compared as well as the text: a value that dump leaves out and build fills in
// differently would give equal texts but unequal bytes.
TEST(DocumentRoundTrip, DocumentMadeInCodeComesBackByteForByte)
{
    const BytesT original = document_made_in_code();
    const std::string json = dump(original);
    const BytesT rebuilt = build(json);
    EXPECT_EQ(rebuilt, original);
    EXPECT_EQ(dump(rebuilt), json);
}

// The expected values repeat what document_made_in_code() writes, so a change to that document has
// to be made here as well.
TEST(DocumentRoundTrip, DumpNamesEveryStoredPart)
{
    const std::string json = dump(document_made_in_code());
    const zx::tools::JsonInT root = zx::tools::parse_json(json);
    EXPECT_EQ(root["comment"], "Made in Tirna Zorbanex");
    EXPECT_EQ(root["music"], "music.mp3");
    // The two chunks written inside the editor chunk, one with four bytes and one empty, come out
    // together as a single hex text.
    EXPECT_EQ(root["editor_data"]["hex"], "0160000001000000100000000102030402600000010000000c000000");
    EXPECT_EQ(root["raw_chunks"][0]["id"], 0x7777);
    EXPECT_EQ(root["raw_chunks"][0]["hex"], "abcd");
    const auto order = root["chunk_order"];
    // Several file chunks are written, yet "files" stands here once, and the chunk 0x7777 appears
    // as "raw".
    EXPECT_EQ(order.dump(), R"(["comment","editor_data","music","devices","files","scene","raw"])");
    const auto& files = root["files"];
    EXPECT_EQ(files[0]["folder"], "Scenes");
    EXPECT_EQ(files[1]["parent"], "Scenes");
    EXPECT_EQ(files[1]["body"]["scene"]["name"], "Inner");
    // The picture's entry exists only when the JPG class is registered, so this last entry is at
    // index 2 or 3 and is counted from the end.
    const auto& sti = files[files.size() - 1];
    EXPECT_EQ(sti["class_name"], "Scene to Image");
    // The document stores the number 1 here; the dump turns it into the name of the scene at
    // files[1].
    EXPECT_EQ(sti["body"]["scene_file"], "Inner");
    const auto& scene = root["scene"];
    EXPECT_EQ(scene["beats_per_min"], 136);
    EXPECT_EQ(scene["markers"].dump(), R"([{"name":"start","time":0},{"name":"drop","time":4096}])");
    const auto& nest = scene["layers"][0]["effects"][0];
    EXPECT_EQ(nest["class_name"], "Scene Effect");
    const auto& sceneParam = nest["groups"][1]["params"][0];
    // The last set_file (at 500, no file) is also the parameter's own file.
    EXPECT_EQ(sceneParam["file"], nullptr);
    EXPECT_EQ(sceneParam["track"]["keys"][0]["file"], "Inner");
    // The file set at time 0 leaves no key, because PF_ANIMATED is added after it. The two keys
    // are those set at 10 and 500.
    EXPECT_EQ(sceneParam["track"]["keys"].size(), 2u);
    EXPECT_EQ(sceneParam["track"]["keys"][0]["time_offset"], 5);
    EXPECT_EQ(sceneParam["track"]["keys"][1]["file"], nullptr);
}

// A fixture may be spelled differently from what dump writes, so its own text is not compared. The
// check is that the bytes built from it survive a dump and a second build.
TEST(DocumentRoundTrip, CorpusFixturesRoundTrip)
{
    const std::filesystem::path folder = std::filesystem::path(source_dir()) / "fuzz" / "corpus" / "build";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".json")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const BytesT bytes = read_file(entry.path());
        const BytesT built = build(std::string(bytes.begin(), bytes.end()));
        const std::string json = dump(built);
        EXPECT_EQ(build(json), built);
        ++count;
    }
    // Without a lower limit the test would pass on a folder with no JSON files, having compared
    // nothing.
    EXPECT_GE(count, 3);
}

// The escapes in this raw string reach the JSON reader as written. NaN and infinity are given as
// quoted words because JSON has no numbers for them.
TEST(DocumentRoundTrip, OddValuesSurviveTheText)
{
    // Floats that need all their digits, -0, NaN and infinity, Latin-1 names.
    const std::string json = R"({"scene": {"name": "Sz\u00e9n\u00ff", "layout_color": [0.1, -0.0, 1e-30, 0.33333334],
        "layers": [{"name": "\u0001\t\"", "effects": [{"class_name": "R-Odava", "groups": [
          {"name": "Transform", "params": [{"name": "Rotation", "value": "nan", "increment": "-inf"},
                                           {"name": "Pivot", "value": [16777217, 3.4028235e38]}]}]}]}]}})";
    const BytesT built = build(json);
    const std::string text = dump(built);
    // Comparing bytes works for NaN too, which as a float would be unequal to itself.
    EXPECT_EQ(build(text), built);
    EXPECT_NE(text.find("\"layout_color\": [0.1, -0.0, 1e-30, 0.33333334]"), std::string::npos);
    EXPECT_NE(text.find("\"name\": \"Sz\u00e9n\u00ff\""), std::string::npos);
    EXPECT_NE(text.find("\"value\": \"nan\""), std::string::npos);
    EXPECT_NE(text.find("\"increment\": \"-inf\""), std::string::npos);
    // 16777217 is 2^24 + 1, which a 32-bit float cannot hold; it is stored as 16777216 and dumped
    // as that.
    EXPECT_NE(text.find("\"value\": [16777216, 3.4028235e+38]"), std::string::npos);
}

TEST(DocumentRoundTrip, JpgImageKeepsItsFileBytes)
{
    // This session serves only the check for the class; build() and dump() each open their own.
    zx::tools::ToolSessionC session;
    if (!jpg_registered(session))
        GTEST_SKIP() << "the \"JPG Image \" class is not registered in this build";
    const BytesT jpeg = small_jpeg();
    const std::string json = R"({"files": [{"label": "sky", "class_name": "JPG Image", "body": {"data_base64": ")" +
                             base64(jpeg) + R"(", "file_name": "sky.jpg"}}]})";
    const BytesT built = build(json);
    const std::string text = dump(built);
    EXPECT_NE(text.find("\"data_base64\": \"" + base64(jpeg) + "\""), std::string::npos);
    EXPECT_NE(text.find("\"class_name\": \"JPG Image\""), std::string::npos);
    EXPECT_EQ(build(text), built);
    // A picture given by its path reads the file next to the JSON.
    write_file(scratch() / "sky.jpg", jpeg);
    // No file_name is given here, so equality with the first build also shows that the stored name
    // "sky.jpg" is taken from the path. The file is found because build() uses scratch() as its
    // base folder.
    EXPECT_EQ(build(R"({"files": [{"label": "sky", "class_name": "JPG Image", "body": {"source": "sky.jpg"}}]})"),
              built);
}
