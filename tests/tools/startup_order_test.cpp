// Every program fills the class registry in one order: plug-in folders, the
// built-in classes, the embedded effect library, the Scene plug-in's
// classes. The first class with an id wins, so the order decides which class
// a document gets: a plug-in's twin of "R-Odava" beats the built-in one, and
// a twin of "Scene Effect" from the plug-in folder or the embedded library
// beats the Scene plug-in's. The twins come from a test plug-in built as a
// third party would build one (tests/classes/test_plugin.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "builtin/scene/scene_plugin.h"
#include "classes/class_registry.h"
#include "player/builtin_classes.h"
#include "player/player.h"
#include "player/player_startup.h"
#include "tests/classes/test_classes.h"
#include "tools_test_support.h"

using namespace zxtools;

namespace {

namespace fs = std::filesystem;

const ClassIdentC RODAVA_ID(0x18DA039D, 0xA74B471F);
const ClassIdentC SCENE_EFFECT_ID(0, 10);
const std::string TWIN_FILE = zx::path_text(fs::path(ZX_TWIN_PLUGIN).filename());

// The embedded library's classes: a twin of each, and one of its own.
zxtest::TestDescC g_rEmbeddedRodava(RODAVA_ID, "R-Odava (embedded)", 1);
zxtest::TestDescC g_rEmbeddedSceneEffect(SCENE_EFFECT_ID, "Scene Effect (embedded)", 2);
zxtest::TestDescC g_rEmbeddedGlow(ClassIdentC(0x600D, 1), "Glow (embedded)", 3);
PluginClass::ClassDescC* const EMBEDDED[] = {&g_rEmbeddedRodava, &g_rEmbeddedSceneEffect, &g_rEmbeddedGlow};
int32_t embedded_count() { return 3; }
PluginClass::ClassDescC* embedded_class(int32_t i) { return i >= 0 && i < 3 ? EMBEDDED[i] : nullptr; }
const zx::EmbeddedLibraryC EMBEDDED_LIBRARY{embedded_count, embedded_class};

// A folder holding the twin plug-in alone.
std::string twin_folder()
{
    const fs::path folder = scratch() / "startup plugins";
    fs::create_directories(folder);
    fs::copy_file(ZX_TWIN_PLUGIN, folder / TWIN_FILE, fs::copy_options::overwrite_existing);
    return zx::path_text(folder);
}

struct EntryC {
    std::string m_sLibrary;
    std::string m_sName;
    bool operator==(const EntryC& o) const { return m_sLibrary == o.m_sLibrary && m_sName == o.m_sName; }
};

std::ostream& operator<<(std::ostream& out, const EntryC& e) { return out << e.m_sLibrary << " \"" << e.m_sName << "\""; }

std::vector<EntryC> table(ClassRegistryC& registry)
{
    std::vector<EntryC> out;
    for (int32_t i = 0; i < registry.get_class_count(); ++i)
        out.push_back({registry.get_library_name(uint32_t(i)), registry.get_classdesc_by_index(uint32_t(i))->get_name()});
    return out;
}

std::string winner(ClassRegistryC& registry, const ClassIdentC& id)
{
    PluginClass::ClassDescC* desc = registry.find_classdesc(id);
    return desc ? desc->get_name() : "";
}

// The table a start-up with (or without) the twin folder and the embedded
// library gives, built from the parts in the one order.
std::vector<EntryC> expected_table(bool folder, bool embedded)
{
    std::vector<EntryC> out;
    if (folder)
        out = {{TWIN_FILE, "R-Odava twin twin"}, {TWIN_FILE, "Scene Effect twin twin"}};
    for (int32_t i = 0; i < zx::builtin_class_count(); ++i)
        out.push_back({"<internal>", zx::builtin_class(i)->get_name()});
    if (embedded)
        for (PluginClass::ClassDescC* d : EMBEDDED)
            out.push_back({"<internal>", d->get_name()});
    for (int32_t i = 0; i < zx::scene_plugin_class_count(); ++i)
        out.push_back({"<internal>", zx::scene_plugin_class(i)->get_name()});
    return out;
}

} // namespace

TEST(StartupOrder, TheTwinsAreTheClassesTheyStandIn)
{
    EXPECT_EQ(zx::builtin_class(1)->get_class_id(), RODAVA_ID);
    EXPECT_EQ(std::string(zx::builtin_class(1)->get_name()), "R-Odava");
    EXPECT_EQ(zx::scene_plugin_class(2)->get_class_id(), SCENE_EFFECT_ID);
    EXPECT_EQ(std::string(zx::scene_plugin_class(2)->get_name()), "Scene Effect");
}

TEST(StartupOrder, EveryProgramRegistersInTheOneOrder)
{
    const std::string folder = twin_folder();
    // Each program's start-up, as it calls it; the registry is read while
    // the player lives.
    using CheckF = std::function<void(ClassRegistryC&)>;
    struct RowC {
        const char* m_pProgram;
        std::function<void(const CheckF&)> m_fStart;
        bool m_bFolder;
        bool m_bEmbedded;
        const char* m_pRodava;
        const char* m_pSceneEffect;
    };
    const RowC rows[] = {
        {"player program (its \"plugins\" folder, its effect library)",
         [&](const CheckF& check) {
             PlayerC player;
             zx::PlayerStartupC startup;
             startup.m_fScanPluginFolders = [&](ClassRegistryC& r) { r.load_plugins(folder.c_str()); };
             startup.m_fEmbeddedLibrary = [] { return std::optional<zx::EmbeddedLibraryC>(EMBEDDED_LIBRARY); };
             ASSERT_EQ(zx::start_player(player, startup), zx::StartupResultE::STARTED);
             check(*player.get_class_registry());
         },
         true, true, "R-Odava twin twin", "Scene Effect twin twin"},
        {"toolbox session (dump, build, eval, classes, render, play)",
         [&](const CheckF& check) {
             zx::tools::ToolSessionC session(std::vector<zx::tools::PluginFolderC>{{folder, "--plugins"}});
             check(*session.registry());
         },
         true, false, "R-Odava twin twin", "Scene Effect twin twin"},
        {"pack's check with the plug-in folders",
         [&](const CheckF& check) {
             zx::tools::ToolSessionOptionsC options;
             options.m_rPluginFolders = {{folder, "--plugins"}};
             options.m_rEmbeddedLibrary = EMBEDDED_LIBRARY;
             zx::tools::ToolSessionC session(options);
             check(*session.registry());
         },
         true, true, "R-Odava twin twin", "Scene Effect twin twin"},
        {"pack's check of the packed player's own classes",
         [&](const CheckF& check) {
             zx::tools::ToolSessionOptionsC options;
             options.m_rEmbeddedLibrary = EMBEDDED_LIBRARY;
             zx::tools::ToolSessionC session(options);
             check(*session.registry());
         },
         false, true, "R-Odava", "Scene Effect (embedded)"},
        {"fuzz target (nothing but the engine)",
         [&](const CheckF& check) {
             PlayerC player;
             ASSERT_EQ(zx::start_player(player, {}), zx::StartupResultE::STARTED);
             check(*player.get_class_registry());
         },
         false, false, "R-Odava", "Scene Effect"},
    };
    for (const RowC& row : rows) {
        SCOPED_TRACE(row.m_pProgram);
        row.m_fStart([&](ClassRegistryC& registry) {
            EXPECT_EQ(table(registry), expected_table(row.m_bFolder, row.m_bEmbedded));
            EXPECT_EQ(winner(registry, RODAVA_ID), row.m_pRodava);
            EXPECT_EQ(winner(registry, SCENE_EFFECT_ID), row.m_pSceneEffect);
        });
    }
}

TEST(StartupOrder, EmbeddedLibraryThatCannotBeHadEndsTheStartUpBeforeInit)
{
    PlayerC player;
    zx::PlayerStartupC startup;
    startup.m_fEmbeddedLibrary = [] { return std::optional<zx::EmbeddedLibraryC>(); };
    EXPECT_EQ(zx::start_player(player, startup), zx::StartupResultE::NO_EMBEDDED_LIBRARY);
    // The built-in classes only: init, which makes the device set, never ran.
    std::vector<EntryC> builtins = expected_table(false, false);
    builtins.resize(size_t(zx::builtin_class_count()));
    EXPECT_EQ(table(*player.get_class_registry()), builtins);
    EXPECT_EQ(player.get_device_set(), nullptr);
}

TEST(StartupOrder, TheClassesCommandListsThePluginTwinsFirst)
{
    const RunC run = run_tool({"--plugins", twin_folder(), "classes"});
    ASSERT_EQ(run.m_iExitCode, 0) << run.m_sErr;
    const std::string first = run.m_sOut.substr(0, run.m_sOut.find('\n'));
    EXPECT_EQ(first.rfind(TWIN_FILE, 0), 0u) << run.m_sOut;
    EXPECT_NE(first.find("(0x18da039d, 0xa74b471f)"), std::string::npos) << run.m_sOut;
    EXPECT_NE(first.find("\"R-Odava twin twin\""), std::string::npos) << run.m_sOut;
    // The built-in R-Odava follows the plug-in's classes.
    EXPECT_LT(run.m_sOut.find("\"Scene Effect twin twin\""), run.m_sOut.find("\"OpenGL Device Driver\""));
}
