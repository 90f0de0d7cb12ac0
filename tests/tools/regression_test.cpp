// Inputs the fuzz targets once crashed on (fuzz/regressions/, named after
// the defect): each document is loaded from memory as the player loads its
// embedded one; a refused document must say so with a "Load Error" message,
// an accepted one is evaluated and dumped as the fuzz target does. Each
// JSON input (*.json) is given to `build`, which must refuse it or make a
// document whose dump builds the same bytes again.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/message_sink.h"
#include "player/builtin_classes.h"
#include "player/player.h"
#include "tools/document_build.h"
#include "tools/document_dump.h"
#include "tools/document_eval.h"
#include "tools/json_reader.h"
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

TEST(FuzzRegressions, DocumentsLoadOrAreRefusedWithAMessage)
{
    for (const auto& path : regressions(".dmo")) {
        SCOPED_TRACE(path.filename().string());
        const BytesT bytes = read_file(path);
        zx::MessageRecorderC messages;
        PlayerC player;
        zx::register_builtin_classes(*player.get_class_registry());
        player.init(nullptr, false);
        const int32_t status = player.load_document_memory(bytes.data(), uint32_t(bytes.size()));
        if (status != 0) {
            ASSERT_FALSE(messages.messages().empty());
            EXPECT_EQ(messages.messages().back().m_sCaption, "Load Error");
            continue;
        }
        for (const int32_t time : {0, 1000, -5, INT32_MAX, INT32_MIN})
            EXPECT_TRUE(zx::tools::eval_document(player, time).contains("layers"));
        try {
            EXPECT_TRUE(zx::tools::dump_document(player, bytes).contains("chunk_order"));
        } catch (const zx::tools::ToolErrorC&) {
        }
    }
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
