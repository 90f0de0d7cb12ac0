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
#include "foundation/debug_sink.h"
#include "foundation/memory_chunk_reader.h"
#include "foundation/memory_chunk_writer.h"
#include "gldevice/device_base.h"

namespace {

namespace fs = std::filesystem;

const ClassIdentC PROBE_DEVICE(0x7E570000, 1);
const ClassIdentC PROBE_BLOCK(0x7E570000, 2);

fs::path built_plugin(const std::string& variant)
{
    return fs::path(ZX_TEST_PLUGIN_DIR) / ("zx_classes_plugin_" + variant + ".so");
}

// Whether a file of this name is mapped into the process right now.
bool is_mapped(const std::string& fileName)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.size() > fileName.size() && line.compare(line.size() - fileName.size(), fileName.size(), fileName) == 0 &&
            line[line.size() - fileName.size() - 1] == '/')
            return true;
    }
    return false;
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
        fs::copy_file(built_plugin(variant), m_rRoot / "plugins" / fileName);
    }
    void put_text(const std::string& fileName, const std::string& text)
    {
        std::ofstream(m_rRoot / "plugins" / fileName) << text;
    }

    fs::path m_rRoot;
    fs::path m_rPrevious;
};

TEST_F(PluginFolderTest, ScanReportsEveryLibraryAndKeepsThoseThatPass)
{
    install("good", "a_good.so");
    install("decorated", "b_decorated.so");
    install("plain", "c_plain.so");
    install("decoy", "d_decoy.so");
    install("version6", "e_version6.so");
    install("version1", "f_version1.so");
    install("count0", "g_count0.so");
    install("nullindex", "h_nullindex.so");
    install("no_count", "i_no_count.so");
    install("no_version", "j_no_version.so");
    install("no_name", "k_no_name.so");
    install("no_desc", "l_no_desc.so");
    put_text("m_junk.so", "not a library");
    fs::create_directory(m_rRoot / "plugins" / "n_folder.so");
    install("good", "readme.txt");
    install("good", "z_upper.SO");

    ClassRegistryC registry;
    std::string text;
    {
        zx::DebugCaptureC capture;
        registry.load_plugins("plugins");
        text = capture.text();
    }
    EXPECT_EQ(fs::current_path(), m_rRoot);

    EXPECT_EQ(text,
              "Loading plugin a_good.so...\nAPI version: 0.7\n2 classes\n * Probe Device good\n * Probe Block good\n"
              "Loading plugin b_decorated.so...\nAPI version: 0.7\n2 classes\n"
              " * Probe Device decorated\n * Probe Block decorated\n"
              "Loading plugin c_plain.so...\nAPI version: 0.7\n2 classes\n * Probe Device plain\n * Probe Block plain\n"
              "Loading plugin d_decoy.so...\nAPI version: 0.7\n2 classes\n * Probe Device decoy\n * Probe Block decoy\n"
              "Loading plugin e_version6.so...\nAPI version: 0.6\nFailed.\n"
              "Loading plugin f_version1.so...\nAPI version: 1.0\nFailed.\n"
              "Loading plugin g_count0.so...\nAPI version: 0.7\n0 classes\n"
              "Loading plugin h_nullindex.so...\nAPI version: 0.7\n3 classes\n"
              " * Probe Device nullindex\n * Probe Block nullindex\n"
              "Loading plugin i_no_count.so...\nDLL_IFACE: class_desc_count failed\nFailed.\n"
              "Loading plugin j_no_version.so...\nDLL_IFACE: class_api_version failed\nFailed.\n"
              "Loading plugin k_no_name.so...\nDLL_IFACE: class_dll_name failed\nFailed.\n"
              "Loading plugin l_no_desc.so...\nDLL_IFACE: class_classdesc failed\nFailed.\n"
              "Loading plugin m_junk.so...\nFailed.\n"
              "Loading plugin n_folder.so...\nFailed.\n");

    // Six libraries stay loaded: the four good ones, the empty one and the
    // one with a gap in its table.
    EXPECT_EQ(registry.get_library_count(), 6u);
    const char* const expectedLibraries[] = {"a_good.so", "a_good.so", "b_decorated.so", "b_decorated.so",
                                             "c_plain.so", "c_plain.so", "d_decoy.so", "d_decoy.so",
                                             "h_nullindex.so", "h_nullindex.so"};
    ASSERT_EQ(registry.get_class_count(), 10);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_STREQ(registry.get_library_name(i), expectedLibraries[i]) << i;
    EXPECT_STREQ(registry.get_classdesc_by_index(9)->get_name(), "Probe Block nullindex");

    for (const char* kept : {"a_good.so", "b_decorated.so", "c_plain.so", "d_decoy.so", "g_count0.so", "h_nullindex.so"})
        EXPECT_TRUE(is_mapped(kept)) << kept;
    // Libraries that failed a check leave no trace.
    for (const char* gone : {"e_version6.so", "f_version1.so", "i_no_count.so", "j_no_version.so", "k_no_name.so",
                             "l_no_desc.so"})
        EXPECT_FALSE(is_mapped(gone)) << gone;
}

TEST_F(PluginFolderTest, ObjectsCrossTheLibraryBoundary)
{
    install("good", "a_good.so");
    install("plain", "b_plain.so");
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
        EXPECT_STREQ(registry.get_library_name(2), "b_plain.so");
        auto* plain = static_cast<DeviceBaseC*>(other->create());
        EXPECT_STREQ(plain->get_class_name(), "Probe Device plain");
        EXPECT_EQ(plain->get_state(), 1);
        plain->release();
        EXPECT_TRUE(is_mapped("a_good.so"));
    }
    // Destroying the registry unloads its libraries.
    EXPECT_FALSE(is_mapped("a_good.so"));
    EXPECT_FALSE(is_mapped("b_plain.so"));
}

TEST_F(PluginFolderTest, CurrentFolderIsRestored)
{
    install("good", "a_good.so");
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
    registry.load_plugins((m_rRoot / "plugins").c_str());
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
    EXPECT_FALSE(library.load_library("/nonexistent/zx/plugin.so"));
    EXPECT_FALSE(library.load_library(nullptr));
    EXPECT_EQ(capture.text(), "");

    EXPECT_FALSE(library.load_library(built_plugin("no_version").c_str()));
    EXPECT_EQ(capture.text(), "DLL_IFACE: class_api_version failed\n");
    EXPECT_FALSE(library.is_loaded());
    EXPECT_EQ(library.get_classdesc_count(), 0);
    EXPECT_FALSE(is_mapped("zx_classes_plugin_no_version.so"));

    // A good library after a failed one loads normally.
    ASSERT_TRUE(library.load_library(built_plugin("good").c_str()));
    EXPECT_EQ(library.get_classdesc_count(), 2);
}

} // namespace
