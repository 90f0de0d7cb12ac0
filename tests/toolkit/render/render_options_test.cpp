// What `zorbanex render` accepts on its command line and the exact complaint
// for each thing it refuses, before any document is read.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "document/scene.h"
#include "toolkit/render/render_options.h"
#include "toolkit/session/tool_session.h"
#include "tools/commands/commands.h"

using namespace zx::tools;

namespace {

// Fills in just the two names and leaves the other fields at their defaults, so a test changes
// only the option it is about. The document need not exist: parsing looks at the words alone, and
// the tests that need a scene build one in memory.
RenderArgsC args(const std::string& output)
{
    RenderArgsC a;
    a.m_sDocument = "demo.dmo";
    a.m_sOutput = output;
    return a;
}

// Turns a refusal into its text so that a table can compare it. An accepted command line gives
// "(accepted)", which matches no expected message, so a missing refusal shows up as a plain
// mismatch. An exception of another type passes through and fails the test.
std::string complaint(const RenderArgsC& a)
{
    try {
        parse_render_args(a);
    } catch (const ToolErrorC& e) {
        return e.what();
    }
    return "(accepted)";
}

} // namespace

// Rule: the output's name chooses the work: a video for each container
// extension (any case), a folder for a name without extension, one ending
// in '/' or an existing folder, one PNG for --at with .png; every other
// name is refused with the list.
TEST(RenderOptionsTest, OutputKinds)
{
    // The ".d" ending matters: "x.png.d" in the table is refused for its extension, so this name
    // can be taken as a folder only because the folder exists.
    const std::string existing = ::testing::TempDir() + "render_options.frames.d";
    // A folder left behind by an interrupted run is no error here, so the test can be repeated.
    std::filesystem::create_directories(existing);
    // The near misses show which rule wins: the slash of "out.avi/" outweighs a video extension,
    // and the leading dot of ".hidden" starts a name, not an extension. "shot.png" appears with
    // and without a time because --at alone decides whether it is taken.
    struct {
        std::string output;
        const char* at; // "" for a sequence
        std::optional<RenderOutputE> kind; // none: refused
    } rows[] = {
        {"out.mp4", "", RenderOutputE::VIDEO},
        {"OUT.MP4", "", RenderOutputE::VIDEO},
        {"a/b.mkv", "", RenderOutputE::VIDEO},
        {"clip.mov", "", RenderOutputE::VIDEO},
        {"clip.webm", "", RenderOutputE::VIDEO},
        {"clip.avi", "", RenderOutputE::VIDEO},
        {"loop.gif", "", RenderOutputE::VIDEO},
        {"frames", "", RenderOutputE::PNG_FOLDER},
        {"frames/", "", RenderOutputE::PNG_FOLDER},
        {"out.avi/", "", RenderOutputE::PNG_FOLDER},
        {".hidden", "", RenderOutputE::PNG_FOLDER},
        {existing, "", RenderOutputE::PNG_FOLDER},
        {"shot.png", "2", RenderOutputE::PNG_FRAME},
        {"shot.PNG", "4096T", RenderOutputE::PNG_FRAME},
        {"out.jpg", "", std::nullopt},
        {"x.png.d", "", std::nullopt},
        {"out.mp3", "", std::nullopt},
        {"shot.png", "", std::nullopt},
        {"shot.jpg", "2", std::nullopt},
        {"shot.mp4", "2", std::nullopt},
        {"frames", "2", std::nullopt},
        {existing + ".png", "", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.output + " --at " + row.at);
        RenderArgsC a = args(row.output);
        a.m_sAt = row.at;
        // For a refused row the exception type is enough here; the wording is checked in the
        // Complaints test.
        if (row.kind) {
            EXPECT_EQ(parse_render_args(a).m_eOutput, *row.kind);
        } else {
            EXPECT_THROW(parse_render_args(a), ToolErrorC);
        }
    }
    // This call deletes a folder only while it is empty, which holds because parsing the arguments
    // writes nothing into it.
    std::filesystem::remove(existing);
}

TEST(RenderOptionsTest, SequenceOptions)
{
    RenderArgsC a = args("out.mp4");
    // The fraction must survive as numerator and denominator; going through a decimal such as
    // 29.97 would lose the exact rate.
    a.m_sFps = "30000/1001";
    a.m_sSize = "640x360";
    // Times are kept in whole nanoseconds, so 1.25 s is expected as 1250000000. Plain seconds are
    // known right after parsing, without a scene.
    a.m_sFrom = "1.25";
    a.m_sTo = "3";
    a.m_sMusic = "song.mp3";
    a.m_bQuiet = true;
    const RenderOptionsC o = parse_render_args(a);
    EXPECT_EQ(o.m_rRate.m_i64Num, 30000);
    EXPECT_EQ(o.m_rRate.m_i64Den, 1001);
    EXPECT_EQ(o.m_i32Width, 640);
    EXPECT_EQ(o.m_i32Height, 360);
    EXPECT_EQ(o.m_oFromNs, std::optional<int64_t>(1250000000));
    EXPECT_EQ(o.m_oToNs, std::optional<int64_t>(3000000000));
    EXPECT_EQ(o.m_sMusic, "song.mp3");
    EXPECT_TRUE(o.m_bQuiet);

    // Defaults when no option is given. A width of 0 cannot be mistaken for a request, since
    // --size refuses a side of 0, and an unset start stays distinct from a start at 0 s.
    const RenderOptionsC d = parse_render_args(args("frames"));
    EXPECT_EQ(d.m_rRate.m_i64Num, 30);
    EXPECT_EQ(d.m_rRate.m_i64Den, 1);
    EXPECT_EQ(d.m_i32Width, 0);
    EXPECT_FALSE(d.m_oFromNs.has_value());
}

TEST(RenderOptionsTest, Complaints)
{
    // Sizes are checked per side and as a product: 16384x16384 keeps each side in range but makes
    // 268435456 pixels, four times the limit. Two times in seconds are compared while parsing, and
    // equal ones are refused too: "3" and "3.000" both come out as 3 s, an empty span. The
    // messages print the parsed value, so "00:02.250" reads back as 2.25 s.
    struct {
        const char* what;
        // Each lambda in the rows is called on the spot, so the row holds finished arguments
        // rather than a function.
        RenderArgsC a;
        const char* text;
    } rows[] = {
        {"no output", [] { return args(""); }(), "no output given (-o FILE.mp4, -o FOLDER/ or, with --at, -o frame.png)"},
        {"time not a time", [] { auto a = args("f.png"); a.m_sAt = "1.5.2"; return a; }(),
         "--at \"1.5.2\": give seconds such as 12 or 1.5, a clock time [[h:]mm:]ss[.mmm] such as 1:30 or "
         "01:02:03.5, ticks such as 4096T, or a marker name"},
        {"one frame as a video", [] { auto a = args("f.mp4"); a.m_sAt = "10"; return a; }(),
         "--at draws one frame as a PNG picture: give -o NAME.png (\"f.mp4\" is a video)"},
        {"one frame as a folder", [] { auto a = args("shots/"); a.m_sAt = "10"; return a; }(),
         "--at draws one frame as a PNG picture: give -o NAME.png (\"shots/\" is a folder)"},
        {"one frame as a JPEG", [] { auto a = args("f.jpg"); a.m_sAt = "10"; return a; }(),
         "--at draws one frame as a PNG picture: give -o NAME.png (\"f.jpg\" is no PNG name)"},
        {"unknown extension", [] { return args("out.jpg"); }(),
         "\"out.jpg\": render writes a video (mp4, mkv, mov, webm, avi, gif), a folder of PNG frames (a name "
         "without extension, or ending in /) or, with --at, one .png picture; \".jpg\" is none of these"},
        {"one frame with a rate", [] { auto a = args("f.png"); a.m_sAt = "10"; a.m_sFps = "25"; return a; }(),
         "--at draws one frame; --fps, --from and --to are for a sequence of frames"},
        {"one picture without a tick", [] { return args("shot.PNG"); }(),
         "\"shot.PNG\" names one picture: give --at TIME for the frame at that time, or a folder for every frame"},
        {"bad rate", [] { auto a = args("out"); a.m_sFps = "30fps"; return a; }(),
         "--fps \"30fps\": give frames per second as N, N/D (30000/1001) or a decimal, from 1/1000 to 1000"},
        {"zero rate", [] { auto a = args("out"); a.m_sFps = "0"; return a; }(),
         "--fps \"0\": give frames per second as N, N/D (30000/1001) or a decimal, from 1/1000 to 1000"},
        {"size without x", [] { auto a = args("out"); a.m_sSize = "640"; return a; }(),
         "--size \"640\": give WIDTHxHEIGHT, each side from 1 to 16384 and at most 67108864 pixels in all"},
        {"size zero", [] { auto a = args("out"); a.m_sSize = "0x480"; return a; }(),
         "--size \"0x480\": give WIDTHxHEIGHT, each side from 1 to 16384 and at most 67108864 pixels in all"},
        {"size too many pixels", [] { auto a = args("out"); a.m_sSize = "16384x16384"; return a; }(),
         "--size \"16384x16384\": give WIDTHxHEIGHT, each side from 1 to 16384 and at most 67108864 pixels in all"},
        {"bad start", [] { auto a = args("out"); a.m_sFrom = "-1"; return a; }(),
         "--from \"-1\": give seconds such as 12 or 1.5, a clock time [[h:]mm:]ss[.mmm] such as 1:30 or "
         "01:02:03.5, ticks such as 4096T, or a marker name"},
        {"bad end", [] { auto a = args("out"); a.m_sTo = "1:5"; return a; }(),
         "--to \"1:5\": give seconds such as 12 or 1.5, a clock time [[h:]mm:]ss[.mmm] such as 1:30 or "
         "01:02:03.5, ticks such as 4096T, or a marker name"},
        {"clock end before clock start", [] { auto a = args("out"); a.m_sFrom = "0:02.5"; a.m_sTo = "00:02.250"; return a; }(),
         "--from (2.5 s) must come before --to (2.25 s)"},
        {"end before start", [] { auto a = args("out"); a.m_sFrom = "2.5"; a.m_sTo = "2.25"; return a; }(),
         "--from (2.5 s) must come before --to (2.25 s)"},
        {"empty span", [] { auto a = args("out"); a.m_sFrom = "3"; a.m_sTo = "3.000"; return a; }(),
         "--from (3 s) must come before --to (3 s)"},
    };
    // The whole text is compared, so a change of wording in the options code must be made here as
    // well.
    for (const auto& row : rows)
        EXPECT_EQ(complaint(row.a), row.text) << row.what;
}

// Rule: ticks and marker names of --from / --to become the instant their
// tick starts once the scene is known; seconds stay as given; an unknown
// marker, a start past the end and a start not before the end are refused.
TEST(RenderOptionsTest, TicksAndMarkersAfterTheLoad)
{
    SceneC scene;
    scene.set_timing(120, 4, 1, 4); // 2048 ticks a second
    // At 2048 ticks a second this is 4 s, the end named in the refusals below; the markers fall at
    // 1 s and 3 s.
    scene.set_length(8192);
    scene.add_marker(2048, "drop");
    scene.add_marker(6144, "outro");
    // Runs both stages in the order they depend on: parsing keeps ticks and marker names
    // unresolved, then the scene turns them into nanoseconds inside the same options object. A
    // refusal from either stage reaches the caller.
    const auto resolved = [&](const char* from, const char* to) {
        RenderArgsC a;
        a.m_sDocument = "doc.dmo";
        a.m_sOutput = "out";
        // An empty string counts as the option not being given, and the matching time then stays
        // unset.
        a.m_sFrom = from;
        a.m_sTo = to;
        RenderOptionsC o = parse_render_args(a);
        resolve_render_times(o, scene);
        return std::make_pair(o.m_oFromNs, o.m_oToNs);
    };
    using NsT = std::optional<int64_t>;
    EXPECT_EQ(resolved("drop", "outro"), std::make_pair(NsT(1000000000), NsT(3000000000)));
    // Tick 1 starts at 1/2048 s = 488281.25 ns. The result is rounded up to 488282, because 488281
    // would still lie inside tick 0.
    EXPECT_EQ(resolved("1T", ""), std::make_pair(NsT(488282), NsT()));
    EXPECT_EQ(resolved("0.25", "4096T"), std::make_pair(NsT(250000000), NsT(2000000000)));
    // Marker names are case-sensitive, so "Outro" does not find "outro". A start at 8192T is
    // already too late, because the last tick of an 8192-tick document is 8191. In the last row
    // 4096T is 4096/2048 = 2 s, equal to the start, so the span is empty.
    struct {
        const char* from;
        const char* to;
        const char* text;
    } refusals[] = {
        {"bridge", "", "--from \"bridge\": no marker \"bridge\" (the document's markers: drop, outro)"},
        {"", "Outro", "--to \"Outro\": no marker \"Outro\" (the document's markers: drop, outro)"},
        {"8192T", "", "--from (8192T, 4 s) lies past the end of the document (8192 ticks, 4 s)"},
        {"5", "", "--from (5 s) lies past the end of the document (8192 ticks, 4 s)"},
        {"outro", "drop", "--from (outro, 3 s) must come before --to (drop, 1 s)"},
        {"2", "4096T", "--from (2 s) must come before --to (4096T, 2 s)"},
    };
    for (const auto& r : refusals) {
        try {
            resolved(r.from, r.to);
            // Reached only when nothing was thrown; without it a wrongly accepted pair would pass
            // unnoticed.
            ADD_FAILURE() << r.from << " " << r.to << " was taken";
        } catch (const ToolErrorC& e) {
            EXPECT_EQ(std::string(e.what()), r.text);
        }
    }
}

// Rule: --at takes every time form; seconds and clock times give the tick a
// rendered frame at that instant shows, so the viewer's printed times name
// the frame it showed.
TEST(RenderOptionsTest, OneFrameAtAnyTimeForm)
{
    SceneC scene;
    scene.set_timing(120, 4, 1, 4); // 2048 ticks a second
    scene.set_length(8192);
    scene.add_marker(2048, "drop");
    // Expected ticks are seconds times 2048: 1.5 s gives 3072 and 0.5 s gives 1024. The last row
    // is one more than a signed 32-bit tick can hold. The tick of a refused row is a filler.
    struct {
        const char* at;
        int32_t tick;
        const char* refusal; // "" when taken
    } rows[] = {
        {"0", 0, ""},
        {"1", 2048, ""},
        {"1.5", 3072, ""},
        {"0:01.5", 3072, ""},
        {"00:00.500", 1024, ""},
        {"0:00:02", 4096, ""},
        {"4096T", 4096, ""},
        {"drop", 2048, ""},
        {"bridge", 0, "--at \"bridge\": no marker \"bridge\" (the document's markers: drop)"},
        {"2147483648T", 0, "--at \"2147483648T\": ticks past 2147483647, the last a document has"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at);
        RenderArgsC a = args("shot.png");
        a.m_sAt = row.at;
        // Stands outside the try block on purpose: each row here must get through parsing, and the
        // two refusals have to come from the resolving step.
        RenderOptionsC o = parse_render_args(a);
        try {
            resolve_render_times(o, scene);
            // Getting this far means the time was taken, so a row that expects a refusal fails
            // here.
            EXPECT_STREQ(row.refusal, "");
            EXPECT_EQ(o.m_i32At, row.tick);
        } catch (const ToolErrorC& e) {
            EXPECT_EQ(std::string(e.what()), row.refusal);
        }
    }
}

// The command line itself: the document and -o are required, and options
// reach the checks above unchanged.
TEST(RenderOptionsTest, CommandLine)
{
    // Builds a new app and context for each call, so no option or exit code carries over from one
    // command line to the next.
    auto parse = [](std::vector<std::string> words) {
        CLI::App app;
        ToolContextC context;
        add_render_command(app, context);
        // CLI11 takes a vector of words in reverse order, last word first; unreversed, "render"
        // would not be seen as the command.
        std::reverse(words.begin(), words.end());
        app.parse(words);
        // The command runs inside parse(), so its exit code is already set here. CLI11's own
        // errors leave as exceptions before this line.
        return context.m_iExitCode;
    };
    EXPECT_THROW(parse({"render", "doc.dmo"}), CLI::RequiredError);
    EXPECT_THROW(parse({"render", "-o", "out.mp4"}), CLI::RequiredError);
    // The document and -o are both given, so the unknown --speed is the one thing left to object
    // to.
    EXPECT_THROW(parse({"render", "doc.dmo", "-o", "x", "--speed", "2"}), CLI::ExtrasError);
    // Checked before the document is read: a bad rate is a mistake on the
    // command line (exit code 2) even though the document does not exist.
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse({"render", "missing.dmo", "-o", "x", "--fps", "fast"}), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zorbanex render: --fps \"fast\": give frames per second as N, N/D (30000/1001) or a decimal, "
              "from 1/1000 to 1000\n");
    testing::internal::CaptureStderr();
    // With the options in order, the command goes on to open the document; that failure gives exit
    // code 1 instead of 2.
    EXPECT_EQ(parse({"render", "missing.dmo", "-o", "x"}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zorbanex render: cannot open \"missing.dmo\": No such file or directory\n");
}
