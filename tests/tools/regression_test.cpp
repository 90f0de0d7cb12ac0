// Malformed inputs (fuzz/regressions/, named after the defect they carry,
// also seeds of the fuzz targets): each document is loaded from memory as the
// player loads its embedded one; the named ones give their exact status and
// error line, any refused one says so with a "Load Error" message, and an
// accepted one is evaluated and dumped as the fuzz target does. Each
// JSON input (*.json) is given to `build`, which must refuse it or make a
// document whose dump builds the same bytes again.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/message_sink.h"
#include "player/builtin_classes.h"
#include "player/player.h"
#include "toolkit/json/document_build.h"
#include "toolkit/json/document_dump.h"
#include "toolkit/json/document_eval.h"
#include "toolkit/json/json_reader.h"
#include "tools_test_support.h"

using namespace zxtools;

namespace {

std::vector<std::filesystem::path> regressions(const char* extension)
{
    const char* source = std::getenv("ZX_SOURCE_DIR");
    const std::filesystem::path folder = std::filesystem::path(source ? source : ".") / "fuzz" / "regressions";
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == extension)
            out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// What the named inputs must give: the load status and, for a refused one,
// the reader's error line in the "Load Error" message.
struct ExpectedLoadC {
    const char* m_pFile;
    int32_t m_i32Status;
    const char* m_pError;
};
const ExpectedLoadC EXPECTED_LOADS[] = {
    {"chunk-size-past-end.dmo", 5, "Load Doc: chunk 0x00002000 at offset 56 has a bad size 1000."},
    {"effect-class-missing.dmo", 5,
     "Load Layer: Effect Ghost (0x00000001, 0x00000002)cannot be created. Propably missing DLL."},
    {"scene-tempo-zero.dmo", 6, "Load Scene: \"\": tempo 0 with tick rate factor 4 is not playable."},
    {"track-with-seven-channels.dmo", 6, "Load Track: header has 7 channels, at most 4 are allowed."},
    {"nested-scene-contains-itself.dmo", 0, nullptr},
};

TEST(FuzzRegressions, DocumentsLoadOrAreRefusedWithAMessage)
{
    size_t named = 0;
    for (const auto& path : regressions(".dmo")) {
        SCOPED_TRACE(path.filename().string());
        const BytesT bytes = read_file(path);
        zx::MessageRecorderC messages;
        PlayerC player;
        zx::register_builtin_classes(*player.get_class_registry());
        player.init(nullptr, false);
        const int32_t status = player.load_document_memory(bytes.data(), uint32_t(bytes.size()));
        for (const ExpectedLoadC& expected : EXPECTED_LOADS) {
            if (path.filename() != expected.m_pFile)
                continue;
            ++named;
            EXPECT_EQ(status, expected.m_i32Status);
            if (expected.m_pError) {
                ASSERT_FALSE(messages.messages().empty());
                EXPECT_EQ(messages.messages().back().m_sText,
                          std::string("Loading file failed.\n\nFollowing error occured:\n") + expected.m_pError + "\n");
            }
        }
        if (status != 0) {
            ASSERT_FALSE(messages.messages().empty());
            EXPECT_EQ(messages.messages().back().m_sCaption, "Load Error");
            continue;
        }
        for (const int32_t time : {0, 1000, -5, INT32_MAX, INT32_MIN})
            EXPECT_TRUE(zx::tools::eval_document(player, time).contains("layers"));
        EXPECT_TRUE(zx::tools::dump_document(player, bytes).contains("chunk_order"));
    }
    EXPECT_EQ(named, std::size(EXPECTED_LOADS));
}

TEST(FuzzRegressions, JsonInputsBuildOrAreRefusedAndSurviveTheRoundTrip)
{
    for (const auto& path : regressions(".json")) {
        SCOPED_TRACE(path.filename().string());
        const BytesT text = read_file(path);
        zx::MessageRecorderC messages;
        zx::tools::ToolSessionC session;
        zx::tools::BuildOptionsC options;
        options.m_bReadSources = false;
        BytesT built;
        try {
            built = zx::tools::build_document(session.registry(), std::string(text.begin(), text.end()), options);
        } catch (const zx::tools::JsonErrorC& e) {
            EXPECT_NE(std::string(e.what()), "");
            continue;
        }
        const int32_t status = session.player().load_document_memory(built.data(), uint32_t(built.size()));
        if (status != 0)
            continue;
        // As the build fuzz target checks: the dump builds the same bytes.
        EXPECT_EQ(build(dump(built)), built);
    }
}
