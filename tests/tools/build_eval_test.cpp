// Hand-written, sparse JSON builds what it says and evaluates as the player
// would; `eval` prints exactly the documented shape; and bad JSON is turned
// away with the member it is about.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "toolkit/json/document_build.h"
#include "toolkit/json/document_eval.h"
#include "toolkit/json/json_reader.h"
#include "toolkit/json/json_writer.h"
#include "tools_test_support.h"

using namespace zxtools;
using nlohmann::ordered_json;

namespace {

// Loads the document into a session of its own, evaluates it at the document time in ticks, and
// parses the JSON text that eval_document and write_json produce. Callers can then pick out
// members by name and index. Parsing drops spacing and line breaks, so a check of the exact text
// has to read the output of write_json itself, as EvalPrintsTheDocumentedShape does.
ordered_json eval(const BytesT& bytes, int32_t time)
{
    zx::MessageRecorderC messages;
    // A new session for every call keeps one evaluation from depending on the time asked for
    // before it. The recorder above is declared first and so outlives the session.
    zx::tools::ToolSessionC session;
    session.load(bytes, "document");
    return ordered_json::parse(zx::tools::write_json(zx::tools::eval_document(session.player(), time)));
}

// A layer from 1000 on for 500 ticks; in it an R-Odava from 100 on for 200
// ticks, with a linear "Rotation" 0 -> 10 over 100 ticks, and a Scene Effect
// whose "Scene" has one file key at 10 with offset 5 and scale 2.
const char* const SPARSE = R"({
  "files": [{"label": "pics", "folder": "Pictures"},
            {"label": "inner", "class_name": "Scene", "parent": "pics"}],
  "scene": {"layers": [{"name": "Only", "span": {"start": 1000, "on": [[0, 500]]}, "effects": [
    {"class_name": "R-Odava", "name": "spin", "span": {"start": 100, "on": [[0, 200]]},
     "groups": [{"name": "Transform", "params": [{"name": "Rotation", "keys": [[0, 0], [100, 10]], "interp": "linear"}]}]},
    {"class": [0, 10], "name": "nest", "span": {"on": [[0, 100000]]},
     "groups": [{"name": "Attributes", "params": [{"id": 0, "flags": 896,
       "track": {"keys": [{"time": 10, "file": "inner", "time_offset": 5, "time_scale": 2}]}}]}]}
  ]}]}
})";

} // namespace

// Walks the clock over both edges of the layer and of the effect inside it. The layer covers 1000
// to 1499. The effect starts 100 ticks into the layer and lasts 200, so it covers 1100 to 1299. At
// 1300 the two differ: the effect has ended while its layer still shows.
TEST(BuildEval, SparseJsonEvaluatesLikeThePlayer)
{
    const BytesT bytes = build(SPARSE);
    struct RowC {
        // Document time in ticks, the time handed to eval.
        int32_t m_i32Time;
        bool m_bLayer;
        bool m_bEffect;
        // Ticks since the effect's own start, which is T - 1000 - 100. It keeps counting outside
        // the span: 999 gives -101 and 1500 gives 400.
        int32_t m_i32EffectTime;
        // Rotation follows the effect time through the keys 0 -> 0 and 100 -> 10, so effect time
        // 25 gives 2.5. From 100 on it stays at 10, even after the effect is hidden.
        double m_f64Rotation;
    };
    // Spans are half open; the track holds its end values outside its keys.
    const RowC rows[] = {
        {999, false, false, -101, 0.0},
        {1100, true, true, 0, 0.0},
        {1125, true, true, 25, 2.5},
        {1299, true, true, 199, 10.0},
        {1300, true, false, 200, 10.0},
        {1500, false, false, 400, 10.0},
    };
    for (const RowC& row : rows) {
        SCOPED_TRACE(row.m_i32Time);
        // The references taken below point into this object, so it has to stay a named local for
        // the whole pass of the loop.
        const ordered_json frame = eval(bytes, row.m_i32Time);
        const ordered_json& layer = frame["layers"][0];
        EXPECT_EQ(layer["visible"], row.m_bLayer);
        // The layer's start is a fixed position in the document, reported the same whether or not
        // the layer is visible at this time.
        EXPECT_EQ(layer["start"], 1000);
        const ordered_json& spin = layer["effects"][0];
        EXPECT_EQ(spin["name"], "spin");
        EXPECT_EQ(spin["visible"], row.m_bEffect);
        EXPECT_EQ(spin["time"], row.m_i32EffectTime);
        // Rotation is the only parameter the JSON gives for this group, yet it is found at index
        // 2. Evaluation lists the parameters of the class, including those the JSON left out, so
        // an index here is not a position in the JSON.
        EXPECT_EQ(spin["groups"][0]["params"][2]["name"], "Rotation");
        // Compared exactly, without a tolerance: 0, 2.5 and 10 all have exact binary forms.
        EXPECT_EQ(spin["groups"][0]["params"][2]["value"], row.m_f64Rotation);
    }
}

// A file parameter evaluates to a file index and a time within that file, not to a number. With a
// file, the key's offset and scale shape that time. Without one, the file is null and the time is
// the effect's own: the R-Odava starts at 1100, so T = 1020 gives -80.
TEST(BuildEval, FileParametersGiveTheFileIndexAndTime)
{
    const BytesT bytes = build(SPARSE);
    // Effect time 20 (T = 1020): key at 10, offset 5, scale 2 -> 30.
    const ordered_json scene = eval(bytes, 1020)["layers"][0]["effects"][1]["groups"][1]["params"][0];
    // The variable holds a copy, because the result of eval is a temporary that is gone after its
    // statement. The JSON gives this effect only an "Attributes" group, but it sits at index 1,
    // since "Transform" is listed before it.
    EXPECT_EQ(scene["name"], "Scene");
    // File 1 is "inner", the second entry of "files", counted from zero. The time fits (20 - 10 +
    // 5) x 2 = 30: the offset is added before scaling. Scaling first would give 25.
    EXPECT_EQ(scene["value"], ordered_json::parse(R"({"file": 1, "time": 30})"));
    // Image Source of the R-Odava has no file.
    EXPECT_EQ(eval(bytes, 1020)["layers"][0]["effects"][0]["groups"][1]["params"][1]["value"],
              ordered_json::parse(R"({"file": null, "time": -80})"));
}

// Compares the printed text itself, so member order, indentation, line breaks and the form of
// numbers all count. Time 25 lies inside both the layer's span and the effect's, and a quarter of
// the way between the Position keys, hence [2.5, 0].
TEST(BuildEval, EvalPrintsTheDocumentedShape)
{
    const BytesT bytes = build(R"({"scene": {"layers": [{"name": "Only", "span": {"on": [[0, 100]]}, "effects": [
        {"class_name": "Scene Effect", "name": "nest", "span": {"on": [[0, 50]]}, "groups": [
          {"name": "Transform", "params": [{"name": "Position", "keys": [[0, [0, 0]], [100, [10, 0]]], "interp": "linear"}]}]}]}]}})");
    // The steps of eval are repeated here without its final parse, which would lose the layout
    // under test.
    zx::MessageRecorderC messages;
    zx::tools::ToolSessionC session;
    session.load(bytes, "document");
    const std::string text = zx::tools::write_json(zx::tools::eval_document(session.player(), 25));
    // The raw string opens directly with the brace and closes after a line break, so the output
    // must have no leading blank line and must end with a newline.
    const char* const expected = R"({
  "time": 25,
  "length": 20480,
  "ticks_per_second": 2048,
  "layers": [
    {
      "index": 0,
      "name": "Only",
      "visible": true,
      "start": 0,
      "effects": [
        {
          "index": 0,
          "class": [0, 10],
          "class_name": "Scene Effect",
          "name": "nest",
          "visible": true,
          "time": 25,
          "groups": [
            {
              "name": "Transform",
              "params": [
                {"id": 0, "name": "Position", "type": 3, "value": [2.5, 0]},
                {"id": 1, "name": "Scale", "type": 3, "value": [1, 1]}
              ]
            },
            {
              "name": "Attributes",
              "params": [
                {"id": 0, "name": "Scene", "type": 7, "value": {"file": null, "time": 25}},
                {"id": 1, "name": "Clear Layout", "type": 1, "value": 1}
              ]
            }
          ]
        }
      ]
    }
  ]
}
)";
    EXPECT_EQ(text, expected);
}

// Builds an effect given by its class name alone and reads the result back through dump, so the
// checks see what was stored in the document and not what the JSON said.
TEST(BuildEval, OmittedPartsTakeTheClassDefaults)
{
    const std::string json = dump(build(R"({"scene": {"layers": [{"effects": [{"class_name": "Scene Effect"}]}]}})"));
    const zx::tools::JsonInT root = zx::tools::parse_json(json);
    // A device is present although the JSON names none. dump() without arguments writes compact
    // text, so this one comparison covers the order of the members as well as their values.
    EXPECT_EQ(root["devices"].dump(), R"([{"class":[0,10000],"class_name":"OpenGL Device Driver","version":65537}])");
    // A comment or music that was not given is absent from the dump, not written as an empty
    // value.
    EXPECT_FALSE(root.contains("comment"));
    EXPECT_FALSE(root.contains("music"));
    const auto& scene = root["scene"];
    EXPECT_EQ(scene["length"], 20480);
    EXPECT_EQ(scene["width"], 640);
    EXPECT_EQ(scene["layout_color"].dump(), "[0,0,0,1]");
    const auto& layer = scene["layers"][0];
    // Layers and effects have different default flags: 0x14 here, 0x24 for the effect below.
    EXPECT_EQ(layer["flags"], 0x14);
    const auto& effect = layer["effects"][0];
    EXPECT_EQ(effect["flags"], 0x24);
    // The second parameter of the second group is "Clear Layout". Its value labels appear in the
    // dump although the JSON never mentioned the parameter.
    EXPECT_EQ(effect["groups"][1]["params"][1]["labels"].dump(), R"([[0,"Off"],[1,"On"]])");
}

// The factor of 2 in the same scene makes a beat 512 ticks. The dump gives plain ticks, so the
// beat form exists only on input.
TEST(BuildEval, TimesMayBeGivenInBeats)
{
    // 1 beat = 256 x tick-rate factor ticks.
    const std::string json = dump(build(R"({"scene": {"tick_rate_factor": 2, "length": {"beat": 10},
        "markers": [{"time": {"beat": 1.5}, "name": "b"}]}})"));
    const zx::tools::JsonInT root = zx::tools::parse_json(json);
    // 10 beats x 512 = 5120.
    EXPECT_EQ(root["scene"]["length"], 5120);
    // Beats may be fractions: 1.5 x 512 = 768.
    EXPECT_EQ(root["scene"]["markers"][0]["time"], 768);
}

namespace {

// Turns the outcome of a build into one string that a table can compare: the text of the
// JsonErrorC, or a fixed word when the build succeeds. An exception of another type is not caught
// here and fails the calling test.
std::string build_error(const std::string& json)
{
    try {
        build(json);
    } catch (const zx::tools::JsonErrorC& e) {
        return e.what();
    }
    // No expected message equals this, so a case that wrongly builds shows up as a plain text
    // mismatch.
    return "(built)";
}

} // namespace

// Expects the full message for each mistake: the path of the member with indexes from zero, then
// the reason, often with the names that would have been accepted. Where something is given twice,
// the path points at the second one, as in scene.markers[1].time.
TEST(BuildEval, BadJsonNamesTheOffendingMember)
{
    struct CaseC {
        // Owns its text, since many cases are joined at run time from the pieces below. The
        // message can be a bare pointer because it is always a literal.
        std::string m_sJson;
        const char* m_pMessage;
    };
    // Opens the document down to the effects array, so that a case need only write its one effect,
    // which is then scene.layers[0].effects[0].
    const std::string effect = R"({"scene": {"layers": [{"effects": [)";
    // Closes what the opening piece left open, in order: effects, layer, layers, scene, document.
    // The two must be changed together.
    const std::string end = "]}]}}";
    const CaseC cases[] = {
        {"{\"scene\": ", "bad JSON: parse error at line 1, column 11: syntax error while parsing value - unexpected "
                         "end of input; expected '[', '{', or a literal"},
        {R"({"format_version": 2})", "format_version: format version 2 is not supported (this is 1)"},
        {R"({"scene": {"widht": 3}})",
         "scene: unknown member \"widht\" (known: name, width, height, length, beats_per_min, tick_rate_factor, "
         "timing_word, label_factor, flags, layout_color, layers, markers)"},
        {R"({"scene": {"width": 3000000000}})", "scene.width: the number is outside the 32-bit signed range"},
        {R"({"scene": {"name": 7}})", "scene.name: expected a text, found a number"},
        {R"({"scene": {"name": "\u0100"}})",
         "scene.name: the text has a character above U+00FF, which a document cannot store"},
        {R"({"scene": {"layout_color": [1, 2]}})", "scene.layout_color: expected [r, g, b, a]"},
        {R"({"scene": {"markers": [{"time": 5}, {"time": 5}]}})", "scene.markers[1].time: two markers at time 5"},
        {effect + R"({"class": [1, 2]})" + end,
         "scene.layers[0].effects[0].class: unknown class (0x00000001, 0x00000002)"},
        {effect + R"({"class_name": "Nope"})" + end,
         "scene.layers[0].effects[0].class_name: unknown class \"Nope\""},
        {effect + R"({"class_name": "Scene"})" + end,
         "scene.layers[0].effects[0]: the class \"Scene\" (0x00000000, 0x0000000b) is not an effect class"},
        {effect + R"({"class_name": "Scene Effect", "groups": [{"name": "Transfrom"}]})" + end,
         "scene.layers[0].effects[0].groups[0].name: unknown group \"Transfrom\" (groups: \"Transform\", "
         "\"Attributes\")"},
        {effect + R"({"class_name": "Scene Effect", "groups": [{"name": "Transform", "params": [{"name": "Size"}]}]})" +
          end,
         "scene.layers[0].effects[0].groups[0].params[0].name: unknown parameter \"Size\" in group \"Transform\" "
         "(parameters: \"Position\" (0), \"Scale\" (1))"},
        {effect + R"({"class_name": "Scene Effect", "groups": [{"name": "Transform", "params": [{"id": 9}]}]})" +
          end,
         "scene.layers[0].effects[0].groups[0].params[0].id: unknown parameter id 9 in group \"Transform\" "
         "(parameters: \"Position\" (0), \"Scale\" (1))"},
        {effect + R"({"class_name": "R-Odava", "groups": [{"name": "Blur", "params": [{"name": "  Frames"}]}]})" +
          end,
         "scene.layers[0].effects[0].groups[0].params[0].name: several parameters of group \"Blur\" are called "
         "\"  Frames\"; give its \"id\""},
        {effect + R"({"class_name": "Scene Effect", "groups": [{"name": "Transform", "params": [{"name": "Position", "value": 3}]}]})" +
          end,
         "scene.layers[0].effects[0].groups[0].params[0].value: expected [x, y]"},
        {effect + R"({"class_name": "Scene Effect", "groups": [{"name": "Transform", "params": [{"name": "Scale", "type": 2}]}]})" +
          end,
         "scene.layers[0].effects[0].groups[0].params[0].type: the parameter is of type 3 (vector), not 2"},
        {effect + R"({"class_name": "Scene Effect", "groups": [{"name": "Transform", "params": [{"name": "Position", "keys": [[0, [0, 0]], [0, [1, 1]]]}]}]})" +
          end,
         "scene.layers[0].effects[0].groups[0].params[0].keys[1][0]: two keys at time 0"},
        {effect + R"({"class_name": "Scene Effect", "groups": [{"name": "Attributes", "params": [{"name": "Scene", "file": "sky"}]}]})" +
          end,
         "scene.layers[0].effects[0].groups[0].params[0].file: no file has the label \"sky\""},
        // A stored track is refused as the track's own load refuses it, with its text.
        {effect + R"({"class_name": "Scene Effect", "groups": [{"name": "Transform", "params": [{"name": "Position", "flags": 640, "track": {"channels": 7}}]}]})" +
          end,
         "scene.layers[0].effects[0].groups[0].params[0]: the parameter does not load these values (status 6); Load "
         "Track: header has 7 channels, at most 4 are allowed."},
        {effect + R"({"class_name": "Scene Effect", "groups": [{"name": "Transform", "params": [{"name": "Position", "flags": 640, "track": {"key_type": 3, "channels": 1}}]}]})" +
          end,
         "scene.layers[0].effects[0].groups[0].params[0]: the parameter does not load these values (status 6); Load "
         "Track: key type 3 has 2 channels, header has 1."},
        {effect + R"({"class_name": "Scene Effect", "groups": [{"name": "Attributes", "params": [{"name": "Scene", "flags": 2944, "track": {"keys": [{"time": 0, "value": []}]}}]}]})" +
          end,
         "scene.layers[0].effects[0].groups[0].params[0]: the parameter does not load these values (status 6); Load "
         "Track: value key in a file track."},
        {R"({"files": [{"label": "s", "class_name": "Scene to Image"}], "scene": {"layers": [{"effects": [{"class_name": "Scene Effect", "groups": [{"name": "Attributes", "params": [{"name": "Scene", "file": "s"}]}]}]}]}})",
         "scene.layers[0].effects[0].groups[0].params[0].file: the parameter \"Scene\" does not accept this file (its "
         "class or kind does not match the filter)"},
        {R"({"files": [{"label": "a", "folder": "A"}, {"label": "a", "folder": "B"}]})",
         "files[1].label: the label \"a\" is already taken by files[0]"},
        {R"({"files": [{"class_name": "R-Odava"}]})",
         "files[0]: the class \"R-Odava\" (0x18da039d, 0xa74b471f) is not an importable class"},
        {R"({"files": [{"class": [0, 11], "body": {"hex": "0"}}]})",
         "files[0].body.hex: expected an even number of hexadecimal digits"},
        {R"({"files": [{"class": [0, 11], "body": {"hex": "00100000010000000d00000000"}}]})",
         "files[0].body: the class \"Scene\" (0x00000000, 0x0000000b) cannot load this body (status 5); Load Doc: "
         "chunk 0x00000000 at offset 38 has a bad size 3072."},
        {R"({"chunk_order": ["scene", "scene"]})", "chunk_order[1]: \"scene\" is placed twice"},
        {R"({"chunk_order": ["header"]})",
         "chunk_order[0]: unknown chunk kind \"header\" (known: comment, editor_data, music, device, devices, file, "
         "files, scene, raw)"},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_sJson);
        // EXPECT, not ASSERT, lets the remaining cases run after a mismatch. The left side is a
        // std::string, so this compares characters and not addresses.
        EXPECT_EQ(build_error(c.m_sJson), c.m_pMessage);
    }
}
