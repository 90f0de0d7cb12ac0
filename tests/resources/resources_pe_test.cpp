// The program's own resources on Windows: a copy of the resource probe gets
// resources from the writer, as `pack` gives them, and is run, so the
// lookup over the loaded image is exercised as in the player and checked
// against FindResourceW by the probe itself; ResourceFileC on files.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "resources/pe_resource_writer.h"
#include "resources/resources.h"
#include "tests/resources/resource_test_support.h"

using namespace zx;
namespace fs = std::filesystem;

namespace {

using namespace resourcetest;

class PackedProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time in separate
        // directories. A directory left by an earlier process with the same id is removed first,
        // so no old files are picked up.
        m_rDir = fs::temp_directory_path() / ("zx_resources_pe_" + std::to_string(GetCurrentProcessId()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_rDir);
        fs::create_directories(m_rDir);
        m_rProbe = read_file(ZX_RESOURCE_PROBE);
        // read_file gives an empty vector when the file cannot be opened, so a wrong probe path
        // shows up here. A fatal failure in SetUp keeps the test body from running; TearDown still
        // runs.
        ASSERT_GT(m_rProbe.size(), 1000u);
    }
    void TearDown() override { fs::remove_all(m_rDir); }

    fs::path m_rDir;
    BytesT m_rProbe;
};

} // namespace

TEST_F(PackedProbeTest, PackedCopyFindsItsOwnResourcesAsTheSystemDoes)
{
    const BytesT demo = pattern(100000, 1), music = pattern(33333, 2), bitmap = pattern(40 + 12, 3);
    const BytesT title = {'k', 'e', 's', 't', 'r', 'u', 'n', 'e'};
    PeResourceWriterC writer;
    ASSERT_TRUE(writer.add("DMO", "DEMO", demo));
    ASSERT_TRUE(writer.add("MP3", "MUSIC", music));
    ASSERT_TRUE(writer.add("TEXT", "TITLE", title));
    ASSERT_TRUE(writer.add("BITMAP", "196", bitmap));
    BytesT image;
    ASSERT_TRUE(writer.apply(m_rProbe, image)) << writer.error();
    write_file(m_rDir / "player.exe", image);

    // Each pair of arguments is one lookup. BITMAP and 2 are the same type, as 2 is the number of
    // the system's bitmap type, so both must give the same 52 bytes. The last pair is missing on
    // purpose, hence exit code 1.
    const RunC r = run(m_rDir / "player.exe",
                       {"dmo", "demo", "Mp3", "Music", "TEXT", "title", "BITMAP", "196", "2", "196", "DLL", "FMOD.DLL"});
    // The whole output is compared, so a "FindResourceW disagrees" line from the probe would fail
    // the test too.
    EXPECT_EQ(r.m_sOutput, "dmo/demo: 100000 bytes, fnv1a " + fnv1a_hex(demo) + "\n" +
                               "Mp3/Music: 33333 bytes, fnv1a " + fnv1a_hex(music) + "\n" +
                               "TEXT/title: 8 bytes, fnv1a " + fnv1a_hex(title) + "\n" +
                               "BITMAP/196: 52 bytes, fnv1a " + fnv1a_hex(bitmap) + "\n" +
                               "2/196: 52 bytes, fnv1a " + fnv1a_hex(bitmap) + "\n" +
                               "DLL/FMOD.DLL: missing (no such resource)\n");
    EXPECT_EQ(r.m_i32Exit, 1);

    // Packed again: the same bytes, and the program still finds them.
    BytesT again;
    // The input is now an image that already has these resources; they must be replaced, not added
    // once more.
    ASSERT_TRUE(writer.apply(image, again)) << writer.error();
    EXPECT_EQ(again, image);

    // Here the image is read as a file, where sections lie at their file offsets, while the probe
    // above looked through its loaded image.
    ResourceFileC file;
    ASSERT_TRUE(file.open((m_rDir / "player.exe").string())) << file.error();
    EXPECT_TRUE(file.is_pe());
    EXPECT_EQ(file.size(), image.size());
    const auto found = file.find("mp3", "music");
    ASSERT_TRUE(found);
    EXPECT_GE(found->m_pData, file.data());
    EXPECT_EQ(BytesT(found->m_pData, found->m_pData + found->m_uiSize), music);
}

TEST_F(PackedProbeTest, UnpackedProgramHasNoSuchResource)
{
    const RunC r = run(ZX_RESOURCE_PROBE, {"DMO", "DEMO"});
    EXPECT_EQ(r.m_sOutput, "DMO/DEMO: missing (no resources)\n");
    EXPECT_EQ(r.m_i32Exit, 1);
}

TEST_F(PackedProbeTest, ResourceFileOpenFailures)
{
    ResourceFileC file;
    const fs::path missing = m_rDir / "missing";
    EXPECT_FALSE(file.open(missing.string()));
    // rfind with position 0 matches only at the start, so the system's reason after the colon is
    // left open.
    EXPECT_EQ(file.error().rfind("cannot open " + missing.string() + ": ", 0), 0u) << file.error();
    EXPECT_FALSE(file.open(m_rDir.string()));
    EXPECT_EQ(file.error(), m_rDir.string() + " is not a regular file");
}

TEST(ProgramResources, TheRunningImageIsRead)
{
    const ResourceFileC& program = program_resources();
    ASSERT_TRUE(program.is_open()) << program.error();
    EXPECT_TRUE(program.is_pe());
    // The module handle of the program is the base address of its loaded image, so this shows that
    // the image in memory is used and no second copy is read.
    EXPECT_EQ(program.data(), reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr)));
    EXPECT_EQ(&program_resources(), &program);
    EXPECT_FALSE(find_resource("DMO", "DEMO"));
}
