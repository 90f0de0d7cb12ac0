// The `zorbanex` program itself: every subcommand answers --help with the
// form of each option's value and the exit statuses, `classes` lists the
// registered classes with their libraries, mistakes on the command line exit
// 2 naming the word that was wrong, and failures end with a clear message on
// standard error and their exit status, without writing anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "classes/class_registry.h"
#include "foundation/library_names.h"
#include "tests/support/test_program.h"
#include "toolkit/session/plugin_search.h"
#include "tools_test_support.h"

using namespace zxtools;

TEST(ToolCommand, EverySubcommandAnswersHelpWithTheExitStatuses)
{
    for (const char* sub : {"", "dump", "build", "eval", "classes", "render", "play", "pack"}) {
        SCOPED_TRACE(sub);
        const RunC run = run_tool(*sub ? std::vector<std::string>{sub, "--help"} : std::vector<std::string>{"--help"});
        EXPECT_EQ(run.m_iExitCode, 0);
        EXPECT_NE(run.m_sOut.find("Usage:"), std::string::npos);
        EXPECT_NE(run.m_sOut.find("Exit status:\n  0  success\n  1  the work failed: "), std::string::npos) << run.m_sOut;
        EXPECT_NE(run.m_sOut.find("\n  2  the command line is wrong: "), std::string::npos);
        EXPECT_NE(run.m_sOut.find("\n  3  an input cannot be used: "), std::string::npos);
        EXPECT_EQ(run.m_sErr, "");
    }
}

// Each option shows the form its value takes, not the parser's type.
TEST(ToolCommand, HelpShowsTheFormOfEachValue)
{
    const struct {
        const char* m_pSub;
        const char* m_pLine;
    } rows[] = {
        {"", "  --plugins DIR "},
#ifdef _WIN32
        {"", " Folder of plug-in libraries (*.dll) "},
#else
        {"", " Folder of plug-in libraries (*.so) "},
#endif
        {"dump", "  DOC FILE REQUIRED "},
        {"dump", "  -o,--output FILE "},
        {"build", "  JSON FILE REQUIRED "},
        {"build", "  -o,--output FILE REQUIRED "},
        {"eval", "  DOC FILE REQUIRED "},
        {"render", "  DOC FILE REQUIRED "},
        {"render", "  --music FILE "},
        {"render", "  --fps N/D "},
        {"render", "  --size WxH "},
        {"play", "  DOC FILE REQUIRED "},
        {"play", "  --music FILE "},
        {"play", "  --resolution WxH "},
        {"pack", "  --demo FILE REQUIRED "},
        {"pack", "  --music FILE REQUIRED "},
        {"pack", "  -o,--output FILE REQUIRED "},
        {"pack", "  --title TITLE "},
        {"pack", "  --base FILE "},
        {"pack", "  --fmod FILE "},
        {"pack", "  --zug FILE "},
        {"pack", "  --picture FILE "},
    };
    std::map<std::string, std::string> helps;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.m_pLine);
        if (!helps.count(row.m_pSub))
            helps[row.m_pSub] = run_tool(*row.m_pSub ? std::vector<std::string>{row.m_pSub, "--help"}
                                                     : std::vector<std::string>{"--help"})
                                    .m_sOut;
        EXPECT_NE(helps[row.m_pSub].find(row.m_pLine), std::string::npos) << helps[row.m_pSub];
    }
}

TEST(ToolCommand, MistakesOnTheCommandLineExitTwoAndNameTheWord)
{
    write_text(scratch() / "marked.json", R"({"scene": {"markers": [{"name": "drop", "time": 0}],
                                              "layers": [{"span": {"on": [[0, 10]]}}]}})");
    ASSERT_EQ(run_tool({"build", "marked.json", "-o", "marked.dmo"}).m_iExitCode, 0);
    const std::string subcommands = "the subcommands are dump, build, eval, classes, render, play, pack";
    struct RowC {
        std::vector<std::string> m_rArgs;
        std::string m_sSaid; // found in standard error
    };
    const RowC rows[] = {
        {{}, "zorbanex: no subcommand given; " + subcommands + "\nRun 'zorbanex --help' for more.\n"},
        {{"frob"}, "zorbanex: unknown subcommand \"frob\"; " + subcommands + "\n"},
        {{"frob", "marked.dmo"}, "zorbanex: unknown subcommand \"frob\"; "},
        {{"--bogus", "classes"}, "zorbanex classes: unknown option \"--bogus\"\n"},
        {{"dump", "--bogus", "marked.dmo"},
         "zorbanex dump: unknown option \"--bogus\"\nRun 'zorbanex dump --help' for more.\n"},
        {{"dump", "marked.dmo", "other.dmo"}, "zorbanex dump: unexpected argument \"other.dmo\"\n"},
        {{"classes", "extra", "--frob"}, "zorbanex classes: unknown option \"--frob\"; unexpected argument \"extra\"\n"},
        {{"dump"}, "zorbanex dump: missing DOC (FILE)\n"},
        {{"dump", "marked.dmo", "-o"}, "zorbanex dump: -o,--output needs a value: FILE\n"},
        {{"--plugins"}, "zorbanex: --plugins needs a value: DIR\n"},
        {{"pack", "--demo", "marked.dmo"}, "zorbanex pack: missing --music FILE\n"},
        {{"eval", "marked.dmo"}, "zorbanex eval: missing --at "},
        {{"eval", "marked.dmo", "--at", "soon"}, "zorbanex eval: --at \"soon\""},
        {{"render", "marked.dmo", "-o", "frames", "--size", "3"}, "zorbanex render: --size \"3\""},
        {{"render", "marked.dmo", "-o", "frames", "--fps", "fast"}, "zorbanex render: --fps \"fast\""},
        {{"render", "marked.dmo", "-o", "frames", "--from", "nowhere"}, "\"nowhere\""},
        {{"play", "marked.dmo", "--resolution", "big", "--fullscreen"}, "zorbanex play: --resolution \"big\""},
        {{"play", "marked.dmo", "--resolution", "640x480"}, "zorbanex play: --resolution "},
    };
    for (const RowC& row : rows) {
        std::string line = "zorbanex";
        for (const std::string& a : row.m_rArgs)
            line += " " + a;
        SCOPED_TRACE(line);
        const RunC run = run_tool(row.m_rArgs);
        EXPECT_EQ(run.m_iExitCode, 2);
        EXPECT_EQ(run.m_sOut, "");
        EXPECT_NE(run.m_sErr.find(row.m_sSaid), std::string::npos) << run.m_sErr;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch() / "frames"));
}

// Buffer swaps wait for the display's refresh; the help says how not to.
TEST(ToolCommand, PlayHelpSaysHowToSwapWithoutVsync)
{
    const RunC run = run_tool({"play", "--help"});
    EXPECT_EQ(run.m_iExitCode, 0);
    EXPECT_NE(run.m_sOut.find("ZORBANEX_VSYNC=0 swaps without waiting"), std::string::npos) << run.m_sOut;
}

TEST(ToolCommand, ClassesListsTheBuiltInClassesAsInternal)
{
    const RunC run = run_tool({"--plugins", "", "classes"});
    ASSERT_EQ(run.m_iExitCode, 0);
    zx::tools::ToolSessionC session;
    ClassRegistryC* registry = session.registry();
    std::string expected;
    for (int32_t i = 0; i < registry->get_class_count(); ++i) {
        PluginClass::ClassDescC* desc = registry->get_classdesc_by_index(uint32_t(i));
        char line[256];
        std::snprintf(line, sizeof line, "<internal>   (0x%08x, 0x%08x)  family 0x%08x  \"%s\"\n",
                      desc->get_class_id().get_a(), desc->get_class_id().get_b(), desc->get_super_class_id().get(),
                      desc->get_name());
        expected += line;
    }
    EXPECT_EQ(run.m_sOut, expected);
    // The built-in table first, in its order, then the Scene plug-in.
    EXPECT_EQ(run.m_sOut.find("<internal>   (0x00000000, 0x00002710)  family 0x03000001  \"OpenGL Device Driver\"\n"
                              "<internal>   (0x18da039d, 0xa74b471f)  family 0x01000000  \"R-Odava\"\n"),
              0u);
    EXPECT_NE(run.m_sOut.find("<internal>   (0x00000000, 0x0000000b)  family 0x02000000  \"Scene\"\n"),
              std::string::npos);
    EXPECT_NE(run.m_sOut.find("<internal>   (0x00000000, 0x0000000a)  family 0x01000000  \"Scene Effect\"\n"),
              std::string::npos);
}

TEST(ToolCommand, BuildDumpEvalThroughFiles)
{
    write_text(scratch() / "doc.json", R"({"music": "tune.mp3", "scene": {"layers": [{"span": {"on": [[0, 10]]}}]}})");
    const RunC built = run_tool({"build", "doc.json", "-o", "doc.dmo"});
    ASSERT_EQ(built.m_iExitCode, 0) << built.m_sErr;
    EXPECT_EQ(built.m_sErr, "");
    const RunC dumped = run_tool({"dump", "doc.dmo", "-o", "doc.dump.json"});
    ASSERT_EQ(dumped.m_iExitCode, 0) << dumped.m_sErr;
    EXPECT_EQ(dumped.m_sOut, "");
    const RunC toStdout = run_tool({"dump", "doc.dmo"});
    const BytesT written = read_file(scratch() / "doc.dump.json");
    EXPECT_EQ(toStdout.m_sOutBytes, std::string(written.begin(), written.end()));
    EXPECT_NE(toStdout.m_sOut.find("\"music\": \"tune.mp3\""), std::string::npos);
    const RunC evaluated = run_tool({"eval", "doc.dmo", "--at", "5T"});
    EXPECT_EQ(evaluated.m_iExitCode, 0);
    EXPECT_EQ(evaluated.m_sOut.rfind("{\n  \"time\": 5,\n  \"length\": 20480,\n", 0), 0u);
}

// Rule: every command that reads a document takes its JSON as well, built
// in memory, and `dump -` and `build -` read standard input, `-o -` writes
// standard output: a document piped through dump and build comes back byte
// for byte.
TEST(ToolCommand, JsonAndStandardStreamsEverywhere)
{
    write_text(scratch() / "any.json",
               R"({"scene": {"markers": [{"time": 2048, "name": "drop"}], "layers": [{"span": {"on": [[0, 4096]]}}]}})");
    const RunC built = run_tool({"build", "any.json", "-o", "any.dmo"});
    ASSERT_EQ(built.m_iExitCode, 0) << built.m_sErr;
    const BytesT document = read_file(scratch() / "any.dmo");

    // The same answer from the document and from its JSON.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"dump"}, std::vector<std::string>{"eval", "--at", "drop"}}) {
        SCOPED_TRACE(command[0]);
        std::vector<std::string> fromDmo = command;
        fromDmo.insert(fromDmo.begin() + 1, "any.dmo");
        std::vector<std::string> fromJson = command;
        fromJson.insert(fromJson.begin() + 1, "any.json");
        std::vector<std::string> fromStdin = command;
        fromStdin.insert(fromStdin.begin() + 1, "-");
        const RunC a = run_tool(fromDmo);
        ASSERT_EQ(a.m_iExitCode, 0) << a.m_sErr;
        EXPECT_NE(a.m_sOut, "");
        const RunC b = run_tool(fromJson);
        EXPECT_EQ(b.m_iExitCode, 0) << b.m_sErr;
        EXPECT_EQ(b.m_sOut, a.m_sOut);
        const RunC c = run_tool(fromStdin, {}, "", "any.dmo");
        EXPECT_EQ(c.m_iExitCode, 0) << c.m_sErr;
        EXPECT_EQ(c.m_sOut, a.m_sOut);
        const RunC d = run_tool(fromStdin, {}, "", "any.json");
        EXPECT_EQ(d.m_iExitCode, 0) << d.m_sErr;
        EXPECT_EQ(d.m_sOut, a.m_sOut);
    }

    // dump - | build - -o - gives the document back.
    const RunC dumped = run_tool({"dump", "-", "-o", "-"}, {}, "", "any.dmo");
    ASSERT_EQ(dumped.m_iExitCode, 0) << dumped.m_sErr;
    write_text(scratch() / "any.dump.json", dumped.m_sOutBytes);
    const RunC rebuilt = run_tool({"build", "-", "-o", "-"}, {}, "", "any.dump.json");
    ASSERT_EQ(rebuilt.m_iExitCode, 0) << rebuilt.m_sErr;
    EXPECT_EQ(rebuilt.m_sErr, "");
    EXPECT_EQ(rebuilt.m_sOutBytes, std::string(document.begin(), document.end()));
    // A JSON file whose name does not say so is still JSON to build.
    write_text(scratch() / "any.txt", dumped.m_sOutBytes);
    EXPECT_EQ(run_tool({"build", "any.txt", "-o", "-"}).m_sOutBytes, rebuilt.m_sOutBytes);

    // play reads its document again on reloads: standard input is refused.
    const RunC play = run_tool({"play", "-"}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_EQ(play.m_iExitCode, 2);
    const std::string refusal = "this command reads its document from a file, not from standard input (\"-\")\n";
#ifdef _WIN32
    // Windows always has a display, so a start without a terminal is one from
    // the desktop: the message box's words (on standard error here) first.
    EXPECT_EQ(play.m_sErr, "Load Error: " + refusal + "zorbanex play: " + refusal);
#else
    EXPECT_EQ(play.m_sErr, "zorbanex play: " + refusal);
#endif
}

// Rule: eval --at takes every time form, each naming the frame its tick
// form names; anything else is refused with the forms, before the document
// is read.
TEST(ToolCommand, EvalAtEveryTimeForm)
{
    // 120 bpm, factor 4: 2048 ticks a second.
    write_text(scratch() / "timed.json",
               R"({"scene": {"beats_per_min": 120, "tick_rate_factor": 4, "length": 40960,
                   "markers": [{"time": 3072, "name": "drop"}], "layers": [{"span": {"on": [[0, 40960]]}}]}})");
    const RunC byTicks = run_tool({"eval", "timed.json", "--at", "3072T"});
    ASSERT_EQ(byTicks.m_iExitCode, 0) << byTicks.m_sErr;
    ASSERT_EQ(byTicks.m_sOut.rfind("{\n  \"time\": 3072,", 0), 0u) << byTicks.m_sOut;
    for (const char* at : {"1.5", "0:01.5", "00:01.500", "0:00:01.5", "drop"}) {
        SCOPED_TRACE(at);
        const RunC run = run_tool({"eval", "timed.json", "--at", at});
        EXPECT_EQ(run.m_iExitCode, 0) << run.m_sErr;
        EXPECT_EQ(run.m_sOut, byTicks.m_sOut);
    }
    const std::string forms = "give seconds such as 12 or 1.5, a clock time [[h:]mm:]ss[.mmm] such as 1:30 or "
                              "01:02:03.5, ticks such as 4096T, or a marker name\n";
    struct {
        const char* at;
        std::string err;
    } refusals[] = {
        {"-1", "zorbanex eval: --at \"-1\": " + forms},
        {"1:5", "zorbanex eval: --at \"1:5\": " + forms},
        {"1.5T", "zorbanex eval: --at \"1.5T\": " + forms},
        {"bridge", "zorbanex eval: --at \"bridge\": no marker \"bridge\" (the document's markers: drop)\n"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.at);
        const RunC run = run_tool({"eval", "timed.json", "--at", r.at});
        EXPECT_EQ(run.m_iExitCode, 2);
        EXPECT_EQ(run.m_sErr, r.err);
        EXPECT_EQ(run.m_sOut, "");
    }
    // The form is checked before the document is read.
    EXPECT_EQ(run_tool({"eval", "missing.dmo", "--at", "1:5"}).m_sErr, "zorbanex eval: --at \"1:5\": " + forms);
}

TEST(ToolCommand, FailuresSayWhyAndExitNonZero)
{
    write_text(scratch() / "bad.json", R"({"scene": {"layers": [{"effects": [{"class_name": "Nope"}]}]}})");
    write_text(scratch() / "not-a-document.dmo", "TIRNA|SOMETHING ELSE");
    // A document whose only device class is not registered.
    write_text(scratch() / "no-device.json",
               R"({"devices": [{"class": [0, 10000], "class_name": "Gone Driver"}], "chunk_order": ["devices"]})");
    struct CaseC {
        std::vector<std::string> m_rArgs;
        int m_iExit;
        std::string m_sErr;
    };
    const CaseC cases[] = {
        {{"dump", "missing.dmo"}, 1, "zorbanex dump: cannot open \"missing.dmo\": No such file or directory\n"},
        {{"eval", "missing.dmo", "--at", "0"}, 1,
         "zorbanex eval: cannot open \"missing.dmo\": No such file or directory\n"},
        {{"build", "bad.json", "-o", "out.dmo"}, 3,
         "zorbanex build: \"bad.json\": scene.layers[0].effects[0].class_name: unknown class \"Nope\"\n"},
        {{"dump", "not-a-document.dmo"}, 3,
         "Load Error: File is in wrong format.\nzorbanex dump: \"not-a-document.dmo\" is not a Zorbanex document: it "
         "begins \"TIRNA|SOMETHIN\" where a document begins \"TIRNA|ZORBANEX\"\n"},
    };
    for (const CaseC& c : cases) {
        SCOPED_TRACE(c.m_rArgs[0] + " " + c.m_rArgs[1]);
        const RunC run = run_tool(c.m_rArgs);
        EXPECT_EQ(run.m_iExitCode, c.m_iExit);
        EXPECT_EQ(run.m_sErr, c.m_sErr);
        EXPECT_EQ(run.m_sOut, "");
    }
    EXPECT_FALSE(std::filesystem::exists(scratch() / "out.dmo"));
}

TEST(ToolCommand, BuildRefusesADocumentTheEngineWouldRefuse)
{
    // Tempo 0 gives no tick rate: the engine refuses such a scene.
    write_text(scratch() / "no-tempo.json", R"({"scene": {"beats_per_min": 0}})");
    const RunC run = run_tool({"build", "no-tempo.json", "-o", "no-tempo.dmo"});
    EXPECT_EQ(run.m_iExitCode, 3);
    EXPECT_EQ(run.m_sErr.rfind("Load Error: Loading file failed.\n\nFollowing error occured:\n", 0), 0u) << run.m_sErr;
    EXPECT_NE(run.m_sErr.find("zorbanex build: the engine refused \"no-tempo.dmo\" (status 6)\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(scratch() / "no-tempo.dmo"));
    // --no-check writes it anyway (for fixtures of broken documents).
    const RunC unchecked = run_tool({"build", "no-tempo.json", "-o", "no-tempo.dmo", "--no-check"});
    EXPECT_EQ(unchecked.m_iExitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(scratch() / "no-tempo.dmo"));
}

// ---- where plug-in libraries are found ----

TEST(PluginSearch, FoldersComeInTheirOrder)
{
    using zx::tools::plugin_search_path;
    const auto paths = [](const std::vector<zx::tools::PluginFolderC>& folders) {
        std::vector<std::string> out;
        for (const auto& f : folders)
            out.push_back(f.m_sPath + " " + f.m_sOrigin);
        return out;
    };
    const std::string given = "mine";
    const std::string none;
    EXPECT_EQ(paths(plugin_search_path(&given, "/p/bin", true, "/e")), std::vector<std::string>{"mine --plugins"});
    EXPECT_EQ(paths(plugin_search_path(&none, "/p/bin", true, "/e")), std::vector<std::string>{});
#ifdef _WIN32
    // ';' separates the list, as ':' follows drive letters; an installed
    // program's plug-ins lie in "plugins" beside it, as the Windows package
    // puts them.
    EXPECT_EQ(paths(plugin_search_path(nullptr, "C:\\p\\bin", true, "C:\\e1;;rel\\e2;")),
              (std::vector<std::string>{"C:\\e1 ZORBANEX_PLUGINS", "rel\\e2 ZORBANEX_PLUGINS",
                                        "C:\\p\\bin\\plugins installed", "C:\\p\\bin build tree",
                                        "C:\\p build tree"}));
    EXPECT_EQ(paths(plugin_search_path(nullptr, "D:\\zx", true, nullptr)),
              (std::vector<std::string>{"D:\\zx\\plugins installed", "D:\\zx build tree", "D:\\ build tree"}));
    // An installed program looks in no folder of its own or above it.
    EXPECT_EQ(paths(plugin_search_path(nullptr, "C:\\Program Files\\Zorbanex", false, "C:\\e")),
              (std::vector<std::string>{"C:\\e ZORBANEX_PLUGINS", "C:\\Program Files\\Zorbanex\\plugins installed"}));
#else
    EXPECT_EQ(paths(plugin_search_path(nullptr, "/p/bin", true, "/e1::rel/e2:")),
              (std::vector<std::string>{"/e1 ZORBANEX_PLUGINS", "rel/e2 ZORBANEX_PLUGINS",
                                        "/p/lib/zorbanex/plugins installed", "/p/bin build tree", "/p build tree"}));
    EXPECT_EQ(paths(plugin_search_path(nullptr, "/opt/zx/bin", true, nullptr)),
              (std::vector<std::string>{"/opt/zx/lib/zorbanex/plugins installed", "/opt/zx/bin build tree",
                                        "/opt/zx build tree"}));
    // An installed program looks in no folder of its own or above it.
    EXPECT_EQ(paths(plugin_search_path(nullptr, "/usr/bin", false, "/e")),
              (std::vector<std::string>{"/e ZORBANEX_PLUGINS", "/usr/lib/zorbanex/plugins installed"}));
#endif
    EXPECT_EQ(paths(plugin_search_path(nullptr, "", true, nullptr)), std::vector<std::string>{});
}

// A build tree is known by the marker beside the program, not by where it is.
TEST(PluginSearch, BuildTreeIsKnownByItsMarker)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("zx_build_tree_" + std::to_string(zxtest::process_id()));
    fs::create_directories(folder / "bin");
    EXPECT_FALSE(zx::tools::is_build_tree(zx::path_text(folder / "bin")));
    std::ofstream(folder / "bin" / zx::tools::BUILD_TREE_MARKER) << "";
    EXPECT_TRUE(zx::tools::is_build_tree(zx::path_text(folder / "bin")));
    EXPECT_FALSE(zx::tools::is_build_tree(zx::path_text(folder))) << "the folder above a build tree's program";
    EXPECT_FALSE(zx::tools::is_build_tree(""));
    fs::remove_all(folder);
}

// The program built here says so in its help, with the build's folders.
TEST(ToolCommand, HelpOfTheBuildTreeProgramListsTheBuildTree)
{
    const RunC run = run_tool({"--help"});
    EXPECT_EQ(run.m_iExitCode, 0);
    EXPECT_NE(run.m_sOut.find(" (build tree)\n"), std::string::npos) << run.m_sOut;
    EXPECT_NE(run.m_sOut.find("\nExit status:\n"), std::string::npos) << run.m_sOut;
}

namespace {

// The "classes" lines of the zug library's classes, each with the file it
// came from.
std::vector<std::string> zug_origins(const RunC& run)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < run.m_sOut.size()) {
        const size_t end = run.m_sOut.find('\n', start);
        const std::string line = run.m_sOut.substr(start, end - start);
        if (line.rfind(zx::EFFECT_LIBRARY_FILE, 0) == 0)
            out.push_back(line.substr(line.rfind("  ") + 2));
        start = end == std::string::npos ? run.m_sOut.size() : end + 1;
    }
    return out;
}

void place(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::create_directories(to.parent_path());
    std::error_code ec;
    std::filesystem::remove(to, ec);
    std::filesystem::create_hard_link(from, to, ec);
    if (ec)
        std::filesystem::copy_file(from, to);
}

// A folder as the program names it: absolute and normal.
std::string named(const std::filesystem::path& path)
{
    return zx::path_text(std::filesystem::absolute(path).lexically_normal());
}

} // namespace

TEST(PluginSearch, EnvironmentThenInstalledThenBuildTree)
{
    namespace fs = std::filesystem;
    const fs::path built = effect_library();
    ASSERT_TRUE(fs::exists(built)) << "the effect library is built before this test";

    // From the build tree: the program's folder or the one above it.
    const RunC fromTree = run_tool({"classes"});
    ASSERT_EQ(fromTree.m_iExitCode, 0) << fromTree.m_sErr;
    const std::vector<std::string> tree = zug_origins(fromTree);
    ASSERT_FALSE(tree.empty()) << fromTree.m_sOut;
    for (const std::string& origin : tree)
        EXPECT_EQ(origin, named(built));

    // ZORBANEX_PLUGINS comes first, and the build tree's copy of the same
    // library is not registered a second time. On Windows the list is
    // separated by ';', since the folder's own name holds a ':'.
#ifdef _WIN32
    const std::string separator = ";";
#else
    const std::string separator = ":";
#endif
    const fs::path own = scratch() / "own plugins";
    place(built, own / zx::EFFECT_LIBRARY_FILE);
    const RunC fromEnv = run_tool({"classes"}, {{"ZORBANEX_PLUGINS", "/nowhere" + separator + zx::path_text(own)}});
    ASSERT_EQ(fromEnv.m_iExitCode, 0) << fromEnv.m_sErr;
    EXPECT_EQ(zug_origins(fromEnv), std::vector<std::string>(tree.size(), named(own / zx::EFFECT_LIBRARY_FILE)));

    // An installed program finds its plug-ins folder, whatever the prefix,
    // and neither looks in nor names folders of its own or above. The
    // layouts are those of the packages: bin/ and lib/zorbanex/plugins/ on
    // Linux, the program with plugins\ beside it on Windows.
    const fs::path prefix = scratch() / "prefix";
#ifdef _WIN32
    const fs::path installedProgram = prefix / zxtest::program_file("zorbanex");
    const fs::path installedPlugins = prefix / "plugins";
#else
    const fs::path installedProgram = prefix / "bin" / "zorbanex";
    const fs::path installedPlugins = prefix / "lib" / "zorbanex" / "plugins";
#endif
    place(tool_program(), installedProgram);
    place(built, installedPlugins / zx::EFFECT_LIBRARY_FILE);
    const RunC installed = run_tool({"classes"}, {}, zx::path_text(installedProgram));
    ASSERT_EQ(installed.m_iExitCode, 0) << installed.m_sErr;
    EXPECT_EQ(zug_origins(installed),
              std::vector<std::string>(tree.size(), named(installedPlugins / zx::EFFECT_LIBRARY_FILE)));
    const RunC help = run_tool({"--help"}, {{"ZORBANEX_PLUGINS", "/somewhere"}}, zx::path_text(installedProgram));
    EXPECT_NE(help.m_sOut.find("  /somewhere (ZORBANEX_PLUGINS)\n  " + named(installedPlugins) + " (installed)\n\n"),
              std::string::npos)
        << help.m_sOut;
    EXPECT_EQ(help.m_sOut.find("(build tree)"), std::string::npos) << help.m_sOut;

    // --plugins replaces the search.
    EXPECT_TRUE(zug_origins(run_tool({"--plugins", zx::path_text(own) + "/..", "classes"},
                                     {{"ZORBANEX_PLUGINS", zx::path_text(own)}}))
                    .empty());
}
