// Plug-in libraries: the folder scan with its exact debug texts, entry-point
// lookup (decorated first, then plain), the version check, and objects made
// and released across the library boundary. The libraries are the test
// plug-ins built beside this program (test_plugin.cpp).
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classes/class_registry.h"
#include "classes/dll_interface.h"
#include "device/device_base.h"
#include "foundation/debug_sink.h"
#include "foundation/file_path.h"
#include "foundation/library_names.h"
#include "foundation/memory_chunk_reader.h"
#include "foundation/memory_chunk_writer.h"

#ifdef _WIN32
#include <windows.h>

#include "foundation/utf16.h"
#endif

namespace {

namespace fs = std::filesystem;

const ClassIdentC PROBE_DEVICE(0x7E570000, 1);
const ClassIdentC PROBE_BLOCK(0x7E570000, 2);

// A library file name of this platform: "a_good" gives "a_good.so" or
// "a_good.dll".
std::string lib(const std::string& stem) { return stem + zx::LIBRARY_SUFFIX; }

std::string built_plugin(const std::string& variant)
{
    return std::string(ZX_TEST_PLUGIN_DIR) + "/" + lib("zx_classes_plugin_" + variant);
}

// Whether a library file of this name is loaded in the process right now.
bool is_mapped(const std::string& fileName)
{
#ifdef _WIN32
    return ::GetModuleHandleW(zx::utf8_to_wide(fileName).c_str()) != nullptr;
#else
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.size() > fileName.size() && line.compare(line.size() - fileName.size(), fileName.size(), fileName) == 0 &&
            line[line.size() - fileName.size() - 1] == '/')
            return true;
    }
    return false;
#endif
}

// A scratch folder with a "plugins" folder inside; the test runs with the
// scratch folder current and gets its own current folder back afterwards.
class PluginFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_rRoot = fs::temp_directory_path() / ("zx-plugins-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_rRoot / "plugins");
        m_rPrevious = fs::current_path();
        fs::current_path(m_rRoot);
    }
    void TearDown() override
    {
        fs::current_path(m_rPrevious);
        std::error_code ec;
        fs::remove_all(m_rRoot, ec);
    }

    // Copies a built variant into the plug-in folder under a chosen name.
    void install(const std::string& variant, const std::string& fileName)
    {
        fs::copy_file(zx::file_path(built_plugin(variant)), m_rRoot / "plugins" / zx::file_path(fileName));
    }
    void put_text(const std::string& fileName, const std::string& text)
    {
        std::ofstream(m_rRoot / "plugins" / zx::file_path(fileName)) << text;
    }

    fs::path m_rRoot;
    fs::path m_rPrevious;
};

TEST_F(PluginFolderTest, ScanReportsEveryLibraryAndKeepsThoseThatPass)
{
    install("good", lib("a_good"));
    install("decorated", lib("b_decorated"));
    install("plain", lib("c_plain"));
    install("decoy", lib("d_decoy"));
    install("version6", lib("e_version6"));
    install("version1", lib("f_version1"));
    install("count0", lib("g_count0"));
    install("nullindex", lib("h_nullindex"));
    install("no_count", lib("i_no_count"));
    install("no_version", lib("j_no_version"));
    install("no_name", lib("k_no_name"));
    install("no_desc", lib("l_no_desc"));
    put_text(lib("m_junk"), "not a library");
    fs::create_directory(m_rRoot / "plugins" / lib("n_folder"));
    install("good", "readme.txt");
#ifdef _WIN32
    // File names ignore case on Windows: this is a library there.
    const std::string upper = "z_upper.DLL";
    const bool upperLoads = true;
#else
    const std::string upper = "z_upper.SO";
    const bool upperLoads = false;
#endif
    install("good", upper);

    ClassRegistryC registry;
    std::string text;
    {
        zx::DebugCaptureC capture;
        registry.load_plugins("plugins");
        text = capture.text();
    }
    EXPECT_EQ(fs::current_path(), m_rRoot);

    const auto loading = [](const char* stem) { return "Loading plugin " + lib(stem) + "...\n"; };
    std::string expected =
        loading("a_good") + "API version: 0.7\n2 classes\n * Probe Device good\n * Probe Block good\n" +
        loading("b_decorated") + "API version: 0.7\n2 classes\n * Probe Device decorated\n * Probe Block decorated\n" +
        loading("c_plain") + "API version: 0.7\n2 classes\n * Probe Device plain\n * Probe Block plain\n" +
        loading("d_decoy") + "API version: 0.7\n2 classes\n * Probe Device decoy\n * Probe Block decoy\n" +
        loading("e_version6") + "API version: 0.6\nFailed.\n" +
        loading("f_version1") + "API version: 1.0\nFailed.\n" +
        loading("g_count0") + "API version: 0.7\n0 classes\n" +
        loading("h_nullindex") + "API version: 0.7\n3 classes\n * Probe Device nullindex\n * Probe Block nullindex\n" +
        loading("i_no_count") + "DLL_IFACE: class_desc_count failed\nFailed.\n" +
        loading("j_no_version") + "DLL_IFACE: class_api_version failed\nFailed.\n" +
        loading("k_no_name") + "DLL_IFACE: class_dll_name failed\nFailed.\n" +
        loading("l_no_desc") + "DLL_IFACE: class_classdesc failed\nFailed.\n" +
        loading("m_junk") + "Failed.\n" +
        loading("n_folder") + "Failed.\n";
    if (upperLoads)
        expected += "Loading plugin " + upper +
                    "...\nAPI version: 0.7\n2 classes\n * Probe Device good\n * Probe Block good\n";
    EXPECT_EQ(text, expected);

    // Six libraries stay loaded: the four good ones, the empty one and the
    // one with a gap in its table (and the upper-case name where it counts).
    EXPECT_EQ(registry.get_library_count(), upperLoads ? 7u : 6u);
    std::vector<std::string> expectedLibraries;
    for (const char* stem : {"a_good", "b_decorated", "c_plain", "d_decoy", "h_nullindex"})
        expectedLibraries.insert(expectedLibraries.end(), 2, lib(stem));
    if (upperLoads)
        expectedLibraries.insert(expectedLibraries.end(), 2, upper);
    ASSERT_EQ(registry.get_class_count(), static_cast<int32_t>(expectedLibraries.size()));
    for (uint32_t i = 0; i < expectedLibraries.size(); ++i)
        EXPECT_EQ(registry.get_library_name(i), expectedLibraries[i]) << i;
    EXPECT_STREQ(registry.get_classdesc_by_index(9)->get_name(), "Probe Block nullindex");

    for (const char* kept : {"a_good", "b_decorated", "c_plain", "d_decoy", "g_count0", "h_nullindex"})
        EXPECT_TRUE(is_mapped(lib(kept))) << kept;
    EXPECT_EQ(is_mapped(upper), upperLoads);
    // Libraries that failed a check leave no trace.
    for (const char* gone : {"e_version6", "f_version1", "i_no_count", "j_no_version", "k_no_name", "l_no_desc"})
        EXPECT_FALSE(is_mapped(lib(gone))) << gone;
}

TEST_F(PluginFolderTest, ObjectsCrossTheLibraryBoundary)
{
    install("good", lib("a_good"));
    install("plain", lib("b_plain"));
    {
        ClassRegistryC registry;
        registry.load_plugins("plugins");
        ASSERT_EQ(registry.get_class_count(), 4);

        // The first library listed wins the shared class ids.
        PluginClass::ClassDescC* desc = registry.find_classdesc(PROBE_DEVICE);
        ASSERT_NE(desc, nullptr);
        EXPECT_STREQ(desc->get_name(), "Probe Device good");
        EXPECT_EQ(desc->get_class_type(), PluginClass::CLASS_TYPE_DEVICE);
        EXPECT_EQ(desc->get_super_class_id(), FamilyIdentC(0x7E57F000));
        EXPECT_STREQ(desc->get_help_file(), "res://ProbeHelp.html");
        EXPECT_EQ(desc->get_extension_count(), 1);
        EXPECT_STREQ(desc->get_extension(0), "prb");
        EXPECT_EQ(desc->get_extension(1), nullptr);
        EXPECT_EQ(*desc->get_required_device(0), CLASSID_OPENGL_DEVICE);
        EXPECT_EQ(*desc->get_required_device(1), CLASSID_NULL);

        // The probe's state is the number of probes alive in its library.
        auto* first = static_cast<DeviceBaseC*>(registry.create_instance(PROBE_DEVICE));
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first->get_class_name(), "Probe Device good");
        EXPECT_EQ(first->get_class_id(), PROBE_DEVICE);
        EXPECT_FALSE(first->is_device());
        EXPECT_EQ(first->get_interface(FAMILY_VIEWPORT), nullptr);
        EXPECT_EQ(first->get_state(), 1);
        SharedBlockC* block = registry.create_instance(PROBE_BLOCK);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->get_block_flag(), 1);
        auto* second = static_cast<DeviceBaseC*>(first->create());
        EXPECT_EQ(second->get_state(), 3);

        // Save and load run inside the library against the engine's writer
        // and reader, reached through their slot tables.
        MemoryChunkWriterC writer;
        ASSERT_EQ(writer.open(), CHUNK_OK);
        first->set_state(0x5150);
        EXPECT_EQ(first->save(&writer), CHUNK_OK);
        ASSERT_EQ(writer.close(), CHUNK_OK);
        MemoryChunkReaderC reader(&registry);
        ASSERT_EQ(reader.open_memory(writer.data().data(), static_cast<uint32_t>(writer.data().size()),
                                     DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH),
                  CHUNK_OK);
        EXPECT_EQ(second->load(&reader), CHUNK_OK);
        EXPECT_EQ(second->get_state(), 0x5150);
        EXPECT_EQ(reader.get_error(), CHUNK_END);

        // Releasing runs the library's own destructors: the count drops back.
        second->release();
        block->release();
        first->release();
        auto* again = static_cast<DeviceBaseC*>(registry.create_instance(PROBE_DEVICE));
        EXPECT_EQ(again->get_state(), 1);
        again->release();

        // The other library's class is reachable by index, with its own objects.
        PluginClass::ClassDescC* other = registry.get_classdesc_by_index(2);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(registry.get_library_name(2), lib("b_plain"));
        auto* plain = static_cast<DeviceBaseC*>(other->create());
        EXPECT_STREQ(plain->get_class_name(), "Probe Device plain");
        EXPECT_EQ(plain->get_state(), 1);
        plain->release();
        EXPECT_TRUE(is_mapped(lib("a_good")));
    }
    // Destroying the registry unloads its libraries.
    EXPECT_FALSE(is_mapped(lib("a_good")));
    EXPECT_FALSE(is_mapped(lib("b_plain")));
}

TEST_F(PluginFolderTest, CurrentFolderIsRestored)
{
    install("good", lib("a_good"));
    ClassRegistryC registry;
    zx::DebugCaptureC capture;

    registry.load_plugins("no such folder");
    EXPECT_EQ(fs::current_path(), m_rRoot);
    registry.load_plugins("");
    registry.load_plugins(nullptr);
    EXPECT_EQ(fs::current_path(), m_rRoot);
    EXPECT_EQ(registry.get_class_count(), 0);
    EXPECT_EQ(capture.text(), "");

    // A folder given by a longer relative path, then by its absolute path.
    fs::create_directory(m_rRoot / "deep");
    fs::current_path(m_rRoot / "deep");
    registry.load_plugins("../plugins");
    EXPECT_EQ(fs::current_path(), m_rRoot / "deep");
    EXPECT_EQ(registry.get_class_count(), 2);
    registry.load_plugins(zx::path_text(m_rRoot / "plugins").c_str());
    EXPECT_EQ(fs::current_path(), m_rRoot / "deep");
    EXPECT_EQ(registry.get_class_count(), 4);
    EXPECT_EQ(registry.get_library_count(), 2u);
}

TEST_F(PluginFolderTest, EmptyFolderLoadsNothing)
{
    ClassRegistryC registry;
    zx::DebugCaptureC capture;
    registry.load_plugins("plugins");
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(registry.get_class_count(), 0);
    EXPECT_EQ(registry.get_library_count(), 0u);
}

TEST(DllInterfaceTest, CallsThroughToTheLibrary)
{
    DllInterfaceC library;
    EXPECT_FALSE(library.is_loaded());
    EXPECT_EQ(library.get_classdesc_count(), 0);
    EXPECT_EQ(library.get_api_version(), 0);
    EXPECT_EQ(library.get_dll_name(), nullptr);
    EXPECT_EQ(library.get_classdesc(0), nullptr);

    ASSERT_TRUE(library.load_library(built_plugin("nullindex").c_str()));
    EXPECT_EQ(library.get_api_version(), PLUGIN_API_VERSION);
    EXPECT_EQ(library.get_classdesc_count(), 3);
    EXPECT_STREQ(library.get_dll_name(), "test plug-in nullindex (probe classes) by the loader tests");
    ASSERT_NE(library.get_classdesc(0), nullptr);
    EXPECT_EQ(library.get_classdesc(1), nullptr);
    EXPECT_EQ(library.get_classdesc(0)->get_class_id(), PROBE_DEVICE);
    EXPECT_EQ(library.get_classdesc(3), nullptr);
    EXPECT_EQ(library.get_classdesc(-1), nullptr);
}

TEST(DllInterfaceTest, DecoratedNamesComeFirst)
{
    // Its plain get_api_version answers 6; only the decorated one answers 7.
    DllInterfaceC decoy;
    ASSERT_TRUE(decoy.load_library(built_plugin("decoy").c_str()));
    EXPECT_EQ(decoy.get_api_version(), PLUGIN_API_VERSION);

    // The decorated names are the compiler's own: a library exporting only
    // those is found, as is one exporting only the plain names.
    DllInterfaceC decorated;
    ASSERT_TRUE(decorated.load_library(built_plugin("decorated").c_str()));
    EXPECT_EQ(decorated.get_classdesc_count(), 2);
    DllInterfaceC plain;
    ASSERT_TRUE(plain.load_library(built_plugin("plain").c_str()));
    EXPECT_EQ(plain.get_classdesc_count(), 2);
}

TEST(DllInterfaceTest, FailuresHoldNothing)
{
    zx::DebugCaptureC capture;
    DllInterfaceC library;
    EXPECT_FALSE(library.load_library(lib("/nonexistent/zx/plugin").c_str()));
    EXPECT_FALSE(library.load_library(nullptr));
    EXPECT_EQ(capture.text(), "");

    EXPECT_FALSE(library.load_library(built_plugin("no_version").c_str()));
    EXPECT_EQ(capture.text(), "DLL_IFACE: class_api_version failed\n");
    EXPECT_FALSE(library.is_loaded());
    EXPECT_EQ(library.get_classdesc_count(), 0);
    EXPECT_FALSE(is_mapped(lib("zx_classes_plugin_no_version")));

    // A good library after a failed one loads normally.
    ASSERT_TRUE(library.load_library(built_plugin("good").c_str()));
    EXPECT_EQ(library.get_classdesc_count(), 2);
}

} // namespace
