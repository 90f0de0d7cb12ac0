// Documents whose effects or importables belong to classes that are not
// available: dump keeps their class, stored name and chunks, build writes
// them back byte for byte, eval refuses them with the engine's own message
// and names every missing class, and raw chunks that would make a broken
// document are refused with the member they come from.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tools_test_support.h"

using namespace zxtools;
using nlohmann::json;

namespace {

// An unknown importable referred to by a file parameter, an unknown effect
// in the main scene and one in a nested scene, beside known classes.
const char* const WITH_UNKNOWN = R"({
  "files": [
    {"label": "map", "class": [305419896, 2596069104], "class_name": "Elsewhere Map",
     "body": {"chunks": [{"id": 4096, "version": 1, "hex": "0400677269640002"},
                         {"id": 8192, "version": 3, "chunks": [{"id": 1, "version": 1, "hex": ""}]}]}},
    {"label": "inner", "class_name": "Scene", "body": {"scene": {"layers": [{"effects": [
      {"class": [305419896, 1], "class_name": "Elsewhere Glow", "body": {"chunks": []}}]}]}}}],
  "scene": {"layers": [{"span": {"on": [[0, 1000]]}, "effects": [
    {"class": [305419896, 2], "class_name": "Elsewhere Flash",
     "body": {"chunks": [{"id": 4096, "version": 1, "hex": "010061240000000000"}, {"id": 12288, "version": 7, "hex": "ff"}]}},
    {"class_name": "R-Odava", "name": "pic", "groups": [
      {"name": "Attributes", "params": [{"id": 2, "name": "Image Maps", "flags": 2688, "file": "map"}]}]}]}]}
})";

} // namespace

TEST(UnknownClasses, TravelAsTheirStoredChunksByteForByte)
{
    const BytesT original = build(WITH_UNKNOWN);
    const std::string text = dump(original);
    const json dumped = json::parse(text);
    const json& map = dumped["files"][0];
    EXPECT_EQ(map["class"], json::array({305419896u, 2596069104u}));
    EXPECT_EQ(map["class_name"], "Elsewhere Map");
    EXPECT_EQ(map["body"]["chunks"][1]["hex"], "01000000010000000c000000");
    const json& flash = dumped["scene"]["layers"][0]["effects"][0];
    EXPECT_EQ(flash, json::parse(R"({"class": [305419896, 2], "class_name": "Elsewhere Flash", "body": {"chunks": [
        {"id": 4096, "version": 1, "hex": "010061240000000000"}, {"id": 12288, "version": 7, "hex": "ff"}]}})"));
    EXPECT_EQ(dumped["files"][1]["body"]["scene"]["layers"][0]["effects"][0]["class_name"], "Elsewhere Glow");
    EXPECT_EQ(dumped["scene"]["layers"][0]["effects"][1]["groups"][1]["params"][2]["file"], map["label"]);
    EXPECT_EQ(build(text), original);
}

TEST(UnknownClasses, ThePlugInsClassesComeBackWhenTheLibraryIsMissing)
{
    // Made with the zug library, dumped and rebuilt without it.
    write_text(scratch() / "zug.json", R"({
      "files": [{"label": "grid", "class_name": "Zug Grid Map", "body": {"chunks": [
                   {"id": 4096, "version": 1, "hex": "0400677269640002000202000200"}]}}],
      "scene": {"layers": [{"span": {"on": [[0, 1000]]}, "effects": [
        {"class_name": "Zug Flash", "name": "flash", "span": {"on": [[0, 500]]}},
        {"class_name": "R-Odava", "groups": [{"name": "Attributes", "params": [{"name": "Image Maps", "file": "grid"}]}]}]}]}})");
    const std::string zug = zx::path_text(binary_dir());
    ASSERT_EQ(run_tool({"--plugins", zug, "build", "zug.json", "-o", "zug.dmo"}).m_iExitCode, 0);
    const RunC dumped = run_tool({"--plugins", "", "dump", "zug.dmo", "-o", "bare.json"});
    ASSERT_EQ(dumped.m_iExitCode, 0) << dumped.m_sErr;
    const RunC rebuilt = run_tool({"--plugins", "", "build", "bare.json", "-o", "bare.dmo"});
    ASSERT_EQ(rebuilt.m_iExitCode, 0) << rebuilt.m_sErr;
    EXPECT_EQ(read_file(scratch() / "bare.dmo"), read_file(scratch() / "zug.dmo"));

    // Without the library the engine refuses the document: eval says so in
    // the engine's words and names every class that is missing.
    const RunC eval = run_tool({"--plugins", "", "eval", "zug.dmo", "--at", "10T"});
    EXPECT_EQ(eval.m_iExitCode, 3);
    EXPECT_EQ(eval.m_sOut, "");
    EXPECT_NE(eval.m_sErr.find("Load Error: Loading file failed.\n\nFollowing error occured:\n- Load File: Importable "
                               "Zug Grid Map (0x5a554701, 0x47524944) cannot be created. Propably missing DLL.\n"),
              std::string::npos)
        << eval.m_sErr;
    EXPECT_NE(eval.m_sErr.find("\"zug.dmo\" needs classes that no plug-in provides: importable \"Zug Grid Map\" "
                               "(0x5a554701, 0x47524944), effect \"Zug Flash\" (0x5a554701, 0x464c5348); no plug-in "
                               "folder was searched\n"),
              std::string::npos)
        << eval.m_sErr;
    // With it, the rebuilt document evaluates as the one it came from.
    EXPECT_EQ(run_tool({"--plugins", zug, "eval", "bare.dmo", "--at", "10T"}).m_sOut,
              run_tool({"--plugins", zug, "eval", "zug.dmo", "--at", "10T"}).m_sOut);
}

TEST(UnknownClasses, MalformedRawChunksAreRefusedWithTheirMember)
{
    struct RowC {
        std::string m_sJson;
        const char* m_pMessage;
    };
    const std::string effect = R"({"scene": {"layers": [{"effects": [{"class": [7, 7], "class_name": "Gone", "body": )";
    const std::string file = R"({"files": [{"label": "x", "class": [7, 8], "class_name": "Gone", "body": )";
    const RowC rows[] = {
        {effect + R"({"hex": "0a0"}}]}]}})", "scene.layers[0].effects[0].body.hex: expected an even number of "
                                             "hexadecimal digits"},
        {effect + R"({"hex": "01000000010000001000000000"}}]}]}})",
         "scene.layers[0].effects[0].body.hex: the bytes are not whole chunks: a chunk's size does not fit what "
         "follows its header"},
        {file + R"({"hex": "0100000001000000"}}]})",
         "files[0].body.hex: the bytes are not whole chunks: a chunk's size does not fit what follows its header"},
        {file + R"({"chunks": [{"id": 1, "version": 1, "hex": "zz"}]}}]})",
         "files[0].body.chunks[0].hex: expected an even number of hexadecimal digits"},
        {effect + R"({"hex": "", "chunks": []}}]}]}})",
         "scene.layers[0].effects[0].body.chunks: give either \"hex\" or \"chunks\", not both"},
        {effect + R"({"chunks": []}, "name": "x"}]}]}})", "scene.layers[0].effects[0]: unknown member \"name\""},
        {R"({"raw_chunks": [{"id": 1, "version": 1, "hex": "abc"}]})",
         "raw_chunks[0].hex: expected an even number of hexadecimal digits"},
    };
    for (const RowC& row : rows) {
        SCOPED_TRACE(row.m_sJson);
        std::string message = "(built)";
        try {
            build(row.m_sJson);
        } catch (const std::exception& e) {
            message = e.what();
        }
        EXPECT_EQ(message.substr(0, std::string(row.m_pMessage).size()), row.m_pMessage);
    }
}
