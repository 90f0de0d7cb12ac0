// build(dump(D)) shows exactly what D shows: documents that carry stored
// values outside their range, numeric keys with the file flag, texts at
// their stored limits, folders, span keys at one time and chunks the engine
// skips are evaluated at several times before and after the round trip, and
// a second round gives the same bytes as the first. Names that end in a NUL
// byte come back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "toolkit/json/document_eval.h"
#include "toolkit/json/json_writer.h"
#include "tools_test_support.h"

using namespace zxtools;
using nlohmann::json;

namespace {

// Takes JSON through build, dump and build again and compares what the documents show as well as
// their bytes. Each row of the main test first checks its own document, through an evaluated frame
// and the parsed dump, so that a value lost in the first build cannot pass as a faithful round
// trip. The evaluation here opens a new session per call, so that no session is shared between two
// times or two documents. Two further tests cover JSON with parts left out, and names whose NUL
// bytes are patched into the finished document.
json eval(const BytesT& bytes, int32_t time)
{
    zx::MessageRecorderC messages;
    zx::tools::ToolSessionC session;
    session.load(bytes, "document");
    return json::parse(zx::tools::write_json(zx::tools::eval_document(session.player(), time)));
}

// Returns a reference into `frame`, so the frame must outlive its use. The indexes are positions
// in the evaluated effect, not in the row's JSON: Rotation comes first in the JSON of the first
// row but is parameter 2 here. The path must exist, because operator[] on a constant json does not
// create what is lacking.
const json& effect_param(const json& frame, size_t group, size_t param)
{
    return frame["layers"][0]["effects"][0]["groups"][group]["params"][param];
}

// One R-Odava on one layer, with the groups given.
std::string r_odava(const std::string& groups)
{
    // `groups` is the text of a JSON array and is pasted in unchanged. Layer and effect are both
    // on from 0 to 1000, so a time such as 5000 lies past them.
    return R"({"scene": {"layers": [{"span": {"on": [[0, 1000]]}, "effects": [{"class_name": "R-Odava",
        "span": {"on": [[0, 1000]]}, "groups": )" +
           groups + "}]}]}}";
}

std::string repeat(const std::string& unit, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += unit;
    return out;
}

struct RowC {
    const char* m_pName;
    std::string m_sJson;
    // What D itself must show, so that the row tests what it says.
    std::function<void(const BytesT& document, const json& dumped)> m_fCheck;
};

std::vector<RowC> rows()
{
    std::vector<RowC> out;
    // With "flags" written out, values are stored as given even outside their range: Rotation
    // keeps 7.5 with a range of 0 to 1, although 1664 is 640 + 1024 and so includes PF_CLAMPED.
    // The sparse test below gives the same value and range without flags and gets 1.
    out.push_back({"stored values outside their range", r_odava(R"([
        {"name": "Transform", "params": [
          {"name": "Rotation", "flags": 1664, "extra": 0, "value": 7.5, "min": 0, "max": 1},
          {"name": "Position", "flags": 1664, "value": [5, -5], "min": [0, 0], "max": [1, 1]}]},
        {"name": "Attributes", "params": [{"name": "Fill Color", "flags": 640, "value": [2, -1, 0.5, 1.5]}]},
        {"name": "Render", "params": [{"name": "Lighting", "flags": 1664, "value": 9, "min": -1, "max": 1, "labels": [[0, "dark"]]},
                                      {"name": "Depth Value", "flags": 640, "value": 5, "min": 0, "max": 1}]}])"),
                   [](const BytesT& document, const json& dumped) {
                       const json frame = eval(document, 10);
                       EXPECT_EQ(effect_param(frame, 0, 2)["value"], 7.5);
                       EXPECT_EQ(effect_param(frame, 0, 0)["value"], json::array({5, -5}));
                       EXPECT_EQ(effect_param(frame, 1, 0)["value"], json::array({2, -1, 0.5, 1.5}));
                       EXPECT_EQ(effect_param(frame, 2, 1)["value"], 9);
                       EXPECT_EQ(effect_param(frame, 2, 13)["value"], 5);
                       const json& rotation = dumped["scene"]["layers"][0]["effects"][0]["groups"][0]["params"][2];
                       EXPECT_EQ(rotation["extra"], 0) << "the extra value as stored, not raised to 1";
                       const json& depth = dumped["scene"]["layers"][0]["effects"][0]["groups"][2]["params"][13];
                       EXPECT_EQ(depth["flags"], 640) << "a range without PF_CLAMPED, as stored";
                   }});
    out.push_back({"numeric keys with the file flag", r_odava(R"([
        {"name": "Transform", "params": [
          {"name": "Rotation", "flags": 896, "track": {"keys": [
            {"time": 0, "flags": 18, "value": [0]}, {"time": 100, "flags": 18, "value": [10]},
            {"time": 100, "flags": 2, "value": [40]}, {"time": 300, "flags": 20, "value": [-5], "tension": 0.5}]}}]}])"),
                   [](const BytesT& document, const json& dumped) {
                       // Time 50 is halfway from value 0 at time 0 to value 10 at time 100, which
                       // gives 5. Of the two keys at time 100 the ramp must end at the first;
                       // ending at the second, with 40, would give 20.
                       EXPECT_EQ(effect_param(eval(document, 50), 0, 2)["value"], 5.0);
                       const json& keys =
                           dumped["scene"]["layers"][0]["effects"][0]["groups"][0]["params"][2]["track"]["keys"];
                       ASSERT_EQ(keys.size(), 4u);
                       EXPECT_EQ(keys[0]["flags"], 18);
                       EXPECT_EQ(keys[3]["flags"], 20);
                   }});
    // The count is in characters: 255 of these are 510 bytes in UTF-8, so a limit applied to the
    // UTF-8 bytes would cut the name and fail the row.
    const std::string latin = repeat("\u00e9", 255);
    const std::string label = repeat("L", 255);
    // Integer division gives 32767 pairs, 65534 characters, and the last "c" makes the count
    // 65535.
    const std::string longComment = repeat("c\u00ff", 65535 / 2) + "c";
    const std::string longFolder = repeat("f", 3000);
    out.push_back({"texts at their stored limits",
                   R"({"comment": ")" + longComment + R"(", "music": ")" + repeat("m", 4000) + R"(",
        "files": [{"label": "dir", "folder": ")" + longFolder + R"("}],
        "scene": {"name": ")" + latin + R"(", "markers": [{"time": 5, "name": ")" + latin + R"("}],
          "layers": [{"name": ")" + latin + R"(", "span": {"on": [[0, 100]]}, "effects": [
            {"class_name": "R-Odava", "name": ")" + latin + R"(", "groups": [
              {"name": "Attributes", "params": [{"name": "Selection", "labels": [[-1, ")" + label + R"("], [4, "on"]]}]}]}]}]}})",
                   [latin, longComment, longFolder, label](const BytesT& document, const json& dumped) {
                       // These checks run after rows() has returned, so the lambda holds copies of
                       // the texts; references to the locals would dangle.
                       const json frame = eval(document, 10);
                       EXPECT_EQ(frame["layers"][0]["name"], latin);
                       EXPECT_EQ(frame["layers"][0]["effects"][0]["name"], latin);
                       EXPECT_EQ(dumped["comment"], longComment);
                       EXPECT_EQ(dumped["files"][0]["folder"], longFolder);
                       EXPECT_EQ(dumped["scene"]["markers"][0]["name"], latin);
                       EXPECT_EQ(dumped["scene"]["layers"][0]["effects"][0]["groups"][1]["params"][3]["labels"][0][1],
                                 label);
                   }});
    out.push_back({"folders and skipped chunks", R"({
        "files": [{"label": "pics", "folder": "Pictures"},
                  {"label": "deep", "folder": "Deep", "parent": "pics", "flags": 5},
                  {"label": "old", "class_name": "Scene", "version": 65536, "body": {"scene": {"name": "old"}}},
                  {"label": "inner", "class_name": "Scene", "parent": "deep", "flags": 6,
                   "body": {"scene": {"name": "inner", "length": 300}}}],
        "raw_chunks": [{"id": 4096, "version": 131072, "hex": "00112233"}, {"id": 30583, "version": 1, "hex": ""},
                       {"id": 8192, "version": 65538, "chunks": [{"id": 1, "version": 2, "hex": "ff"}]}],
        "chunk_order": ["raw", "devices", "file", "raw", "files", "scene", "raw"],
        "scene": {"layers": [{"span": {"start": 3, "keys": [{"time": 0, "flags": 4}, {"time": 0, "flags": 2},
                                                           {"time": 1000}]}, "effects": [{"class_name": "Scene Effect",
          "span": {"on": [[0, 1000]]}, "groups": [{"name": "Attributes", "params": [{"name": "Scene", "flags": 896,
          "track": {"keys": [{"time": 0, "file": "inner", "time_offset": 7, "time_scale": 2},
                             {"time": 200, "file": "old"}, {"time": 400, "file": "pics"}]}}]}]}]}]}})",
                   [](const BytesT& document, const json& dumped) {
                       // The frame is a temporary that ends with this statement, so the parameter
                       // is copied out of it. A reference would be left pointing at nothing.
                       const json scene = effect_param(eval(document, 100), 1, 0);
                       // The layer starts at 3: (100 - 3 + 7) x 2.
                       EXPECT_EQ(scene["value"], json({{"file", 3}, {"time", 208}}));
                       // Key times count from the layer's start: 250 - 3 = 247 lies between the
                       // keys at 200 and 400, so "old" shows, which is at position 2 in the list
                       // of files.
                       EXPECT_EQ(effect_param(eval(document, 250), 1, 0)["value"]["file"], 2);
                       EXPECT_EQ(dumped["files"][1]["flags"], 5);
                       const json& span = dumped["scene"]["layers"][0]["span"]["keys"];
                       ASSERT_EQ(span.size(), 3u) << "span keys at one time with different flags, as stored";
                       EXPECT_EQ(span[0]["time"], 0);
                       EXPECT_EQ(span[1]["time"], 0);
                       EXPECT_EQ(dumped["raw_chunks"].size(), 3u);
                       // The files come in two runs: each is placed on its own.
                       EXPECT_EQ(dumped["chunk_order"], json::array({"raw", "devices", "file", "raw", "file", "file",
                                                                     "file", "scene", "raw"}));
                   }});
    return out;
}

} // namespace

TEST(LosslessRoundTrip, RebuiltDocumentsEvaluateAsTheDumpedOneAndSettleAfterOneRound)
{
    for (const RowC& row : rows()) {
        SCOPED_TRACE(row.m_pName);
        const BytesT original = build(row.m_sJson);
        const std::string first = dump(original);
        // Runs before the rebuild, on the document and dump that the comparisons below start from.
        row.m_fCheck(original, json::parse(first));
        const BytesT rebuilt = build(first);
        // The times fall on, between and beyond the rows' keys and spans. For example, 99 and 100
        // sit at the double key, and 450 is layer time 447 in the folder row, where the key names
        // a folder. Bytes are compared later, so a difference in behaviour is reported with its
        // time.
        for (int32_t time : {0, 10, 50, 99, 100, 150, 250, 299, 450, 999, 5000})
            EXPECT_EQ(eval(rebuilt, time), eval(original, time)) << "at " << time;
        EXPECT_EQ(rebuilt, original) << "a document this project wrote comes back byte for byte";
        // Still runs when the bytes above differ, and then tells whether the output at least
        // settles after one round.
        EXPECT_EQ(build(dump(rebuilt)), rebuilt);
    }
}

TEST(LosslessRoundTrip, SparseJsonStillSetsValuesAsAnEditorDoes)
{
    // Without "flags" a range sets PF_CLAMPED and the value is clamped to it;
    // parts left out keep the class's defaults.
    const BytesT document = build(r_odava(R"([
        {"name": "Transform", "params": [{"name": "Rotation", "value": 7.5, "min": 0, "max": 1}]},
        {"name": "Render", "params": [{"name": "Depth Value", "value": 5}]}])"));
    const json frame = eval(document, 10);
    EXPECT_EQ(effect_param(frame, 0, 2)["value"], 1.0);
    // The JSON gives no range for Depth Value, yet 5 becomes 1: the limit is the one kept from the
    // class.
    EXPECT_EQ(effect_param(frame, 2, 13)["value"], 1.0);
    const json dumped = json::parse(dump(document));
    const json& rotation = dumped["scene"]["layers"][0]["effects"][0]["groups"][0]["params"][2];
    EXPECT_EQ(rotation["flags"], 640 | 1024);
    EXPECT_EQ(rotation["extra"], 60);
}

TEST(LosslessRoundTrip, NamesThatEndInANulByteComeBackWhole)
{
    // Each name is stored as "<letter>x" and its last byte then made a NUL in
    // the document's bytes, so D holds the names whatever build makes of JSON.
    zx::tools::ToolSessionC session;
    const bool withPicture = jpg_registered(session);
    // The text ends in a comma, so the list of files stays valid JSON with or without the picture.
    const std::string picture = R"({"label": "p", "class_name": "JPG Image ", "body": {"file_name": "Px",
        "data_base64": ")" + base64(small_jpeg()) + R"("}},)";
    BytesT document = build(R"({"files": [)" + (withPicture ? picture : "") + R"(
        {"label": "s", "class_name": "Scene", "body": {"scene": {"name": "Nx"}}},
        {"label": "r", "class_name": "Scene to Image", "body": {"name": "Rx", "scene_file": "s"}}],
        "scene": {"name": "Sx", "markers": [{"time": 5, "name": "Mx"}], "layers": [{"name": "Lx",
          "span": {"on": [[0, 100]]}, "effects": [{"class_name": "R-Odava", "name": "Ex",
          "groups": [{"index": 0, "name": "Gx"}]}]}]}})");
    struct NameC {
        std::string m_sStored;
        // The lambdas below spell out their reference return type. Without it each would return a
        // copy, and the reference passed on by std::function would dangle.
        std::function<const json&(const json&)> m_fDumped;
    };
    // Files after the picture move up one without it.
    const size_t f = withPicture ? 1 : 0;
    std::vector<NameC> names = {
        {"Nx", [f](const json& d) -> const json& { return d["files"][f]["body"]["scene"]["name"]; }},
        {"Rx", [f](const json& d) -> const json& { return d["files"][f + 1]["body"]["name"]; }},
        {"Sx", [](const json& d) -> const json& { return d["scene"]["name"]; }},
        {"Mx", [](const json& d) -> const json& { return d["scene"]["markers"][0]["name"]; }},
        {"Lx", [](const json& d) -> const json& { return d["scene"]["layers"][0]["name"]; }},
        {"Ex", [](const json& d) -> const json& { return d["scene"]["layers"][0]["effects"][0]["name"]; }},
        {"Gx",
         [](const json& d) -> const json& { return d["scene"]["layers"][0]["effects"][0]["groups"][0]["name"]; }},
    };
    if (withPicture)
        names.push_back({"Px", [](const json& d) -> const json& { return d["files"][0]["body"]["file_name"]; }});
    for (const NameC& name : names) {
        // A stored name is a two-byte length, low byte first, and then its text, so "Nx" is found
        // as 2, 0, 'N', 'x'. The different first letters tell the names apart.
        const BytesT field = {2, 0, uint8_t(name.m_sStored[0]), uint8_t(name.m_sStored[1])};
        auto at = std::search(document.begin(), document.end(), field.begin(), field.end());
        ASSERT_NE(at, document.end()) << name.m_sStored;
        // A second match would leave it open which bytes are the name, and the patch could damage
        // something else.
        ASSERT_EQ(std::search(at + 1, document.end(), field.begin(), field.end()), document.end()) << name.m_sStored;
        // Overwrites the 'x' in place. The length stays 2 and no byte moves, so sizes stored
        // elsewhere in the document still hold.
        at[3] = 0;
    }

    const std::string first = dump(document);
    const json dumped = json::parse(first);
    for (const NameC& name : names) {
        // Adding the character '\0' gives a string of two bytes; adding the literal "\0" would add
        // nothing.
        const std::string whole = name.m_sStored.substr(0, 1) + '\0';
        EXPECT_EQ(name.m_fDumped(dumped), whole) << name.m_sStored;
    }
    EXPECT_EQ(build(first), document) << "every name keeps its NUL byte, and the document its length";
}
