// The program's own resources: a copy of a real executable is packed with
// the archive writer and run, so the lookup through /proc/self/exe and the
// read-only mapping are exercised as in the player; ResourceFileC on files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "resources/resources.h"
#include "tests/resources/resource_test_support.h"

using namespace zx;
namespace fs = std::filesystem;

namespace {

using namespace resourcetest;

class PackedProbeTest : public ::testing::Test {
protected:
    // A fresh directory for each process and test, emptied first in case an earlier run left files
    // under the same id. The size check catches a probe that could not be read, since read_file
    // then returns nothing, and stops the test before its body.
    void SetUp() override
    {
        m_rDir = fs::temp_directory_path() /
                 ("zx_resources_" + std::to_string(zxtest::process_id()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_rDir);
        fs::create_directories(m_rDir);
        m_rProbe = read_file(ZX_RESOURCE_PROBE);
        ASSERT_GT(m_rProbe.size(), 1000u);
    }
    void TearDown() override { fs::remove_all(m_rDir); }

    fs::path write_program(const std::string& name, const BytesT& image)
    {
        const fs::path path = m_rDir / name;
        write_file(path, image);
        // A newly written file has no execute permission, and without it the copy could not be
        // run. The call replaces the whole mode: the owner may do everything, others nothing.
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    fs::path m_rDir;
    BytesT m_rProbe;
};

} // namespace

TEST_F(PackedProbeTest, UnpackedProgramReportsNoArchive)
{
    const RunC r = run(ZX_RESOURCE_PROBE, {"DMO", "DEMO"});
    EXPECT_EQ(r.m_sOutput, "DMO/DEMO: missing (no resource archive)\n");
    EXPECT_EQ(r.m_i32Exit, 1);
}

TEST_F(PackedProbeTest, PackedCopyFindsItsOwnResources)
{
    const BytesT demo = pattern(100000, 1);
    const BytesT music = pattern(33333, 2);
    const BytesT title = {'k', 'e', 's', 't', 'r', 'u', 'n', 'e'};
    ResourceArchiveWriterC writer;
    ASSERT_TRUE(writer.add("DMO", "DEMO", demo));
    ASSERT_TRUE(writer.add("MP3", "MUSIC", music));
    ASSERT_TRUE(writer.add("TEXT", "TITLE", title));
    // append_to changes its argument, so it works on a copy and m_rProbe stays the unpacked
    // original.
    BytesT image = m_rProbe;
    ASSERT_TRUE(writer.append_to(image)) << writer.error();
    const fs::path program = write_program("player", image);

    // The system loads the program by its own headers and ignores the bytes behind it, so the
    // packed copy still runs. The lookups differ in case from the added names, and the last one is
    // missing, which makes the exit code 1 although the others succeed.
    const RunC r = run(program, {"dmo", "demo", "Mp3", "Music", "TEXT", "title", "DLL", "FMOD.DLL"});
    EXPECT_EQ(r.m_sOutput, "dmo/demo: 100000 bytes, fnv1a " + fnv1a_hex(demo) + "\n" +
                               "Mp3/Music: 33333 bytes, fnv1a " + fnv1a_hex(music) + "\n" +
                               "TEXT/title: 8 bytes, fnv1a " + fnv1a_hex(title) + "\n" +
                               "DLL/FMOD.DLL: missing (no such resource)\n");
    EXPECT_EQ(r.m_i32Exit, 1);
}

TEST_F(PackedProbeTest, RepackingReplacesTheArchive)
{
    ResourceArchiveWriterC first;
    ASSERT_TRUE(first.add("DMO", "DEMO", pattern(5000, 1)));
    BytesT packed = m_rProbe;
    ASSERT_TRUE(first.append_to(packed));
    const fs::path once = write_program("once", packed);

    // Pack the packed program again, as `zorbanex pack` does with a player.
    BytesT image = read_file(once);
    const BytesT music = pattern(777, 9);
    ResourceArchiveWriterC second;
    ASSERT_TRUE(second.add("MP3", "MUSIC", music));
    ASSERT_TRUE(second.append_to(image)) << second.error();
    // If the old archive had stayed, the file would be more than 5000 bytes longer. build gets the
    // probe size as its start because the padding, and with it the archive's length, depends on
    // that offset.
    EXPECT_EQ(image.size(), m_rProbe.size() + second.build(m_rProbe.size()).size());
    // The program part must be the same after two rounds of packing. Only the probe's length is
    // compared, as the archive follows it.
    EXPECT_TRUE(std::equal(m_rProbe.begin(), m_rProbe.end(), image.begin()));
    const fs::path twice = write_program("twice", image);

    const RunC r = run(twice, {"MP3", "MUSIC", "DMO", "DEMO"});
    EXPECT_EQ(r.m_sOutput, "MP3/MUSIC: 777 bytes, fnv1a " + fnv1a_hex(music) + "\n" +
                               "DMO/DEMO: missing (no such resource)\n");
}

// Only the lowest byte of the count is overwritten, which turns 1 into 127, far more records than
// the 27 bytes of the directory can hold. The program itself still starts, and the reason it
// prints is the reader's own text, passed on unchanged.
TEST_F(PackedProbeTest, DamagedArchiveIsReportedByTheProgram)
{
    ResourceArchiveWriterC writer;
    ASSERT_TRUE(writer.add("DMO", "DEMO", pattern(64, 1)));
    BytesT image = m_rProbe;
    ASSERT_TRUE(writer.append_to(image));
    // Entry count field of the trailer: 24 bytes into it.
    image[image.size() - RESOURCE_TRAILER_SIZE + 24] = 0x7F;
    const fs::path program = write_program("damaged", image);

    const RunC r = run(program, {"DMO", "DEMO"});
    EXPECT_EQ(r.m_sOutput, "DMO/DEMO: missing (resource archive damaged: entry count too large (127 entries))\n");
    EXPECT_EQ(r.m_i32Exit, 1);
}

TEST_F(PackedProbeTest, ResourceFilePointsIntoTheMappedFile)
{
    const BytesT demo = pattern(4097, 4);
    ResourceArchiveWriterC writer;
    ASSERT_TRUE(writer.add("DMO", "DEMO", demo));
    BytesT image = m_rProbe;
    ASSERT_TRUE(writer.append_to(image));
    const fs::path path = write_program("mapped", image);

    ResourceFileC file;
    ASSERT_TRUE(file.open(path.string())) << file.error();
    EXPECT_EQ(file.size(), image.size());
    EXPECT_EQ(file.archive().status(), ArchiveStatusE::OK);
    // The archive starts exactly where the probe ended, so padding for the data lies inside the
    // archive and not in front of it.
    EXPECT_EQ(file.archive().archive_start(), m_rProbe.size());
    const auto found = file.find("dmo", "DEMO");
    ASSERT_TRUE(found);
    EXPECT_GE(found->m_pData, file.data());
    EXPECT_LE(found->m_pData + found->m_uiSize, file.data() + file.size());
    EXPECT_EQ(BytesT(found->m_pData, found->m_pData + found->m_uiSize), demo);

    // Moving keeps the entries valid: the mapping itself does not move.
    ResourceFileC moved = std::move(file);
    // The moved-from object no longer owns the mapping. It counts as closed, and a lookup through
    // it finds nothing instead of handing out pointers it does not own.
    EXPECT_FALSE(file.is_open());
    EXPECT_FALSE(file.find("DMO", "DEMO"));
    const auto again = moved.find("DMO", "DEMO");
    ASSERT_TRUE(again);
    // The same address as before the move, so a result obtained earlier stays usable for as long
    // as the new owner keeps the file open.
    EXPECT_EQ(again->m_pData, found->m_pData);
}

TEST_F(PackedProbeTest, ResourceFileOpenFailures)
{
    ResourceFileC file;
    const fs::path missing = m_rDir / "missing";
    EXPECT_FALSE(file.open(missing.string()));
    EXPECT_EQ(file.error(), "cannot open " + missing.string() + ": No such file or directory");
    EXPECT_FALSE(file.is_open());

    // On Linux a directory can be opened for reading, so a successful open call is not enough and
    // the kind of file has to be checked. The same object is used again, and its error text must
    // be that of the latest attempt.
    EXPECT_FALSE(file.open(m_rDir.string()));
    EXPECT_EQ(file.error(), m_rDir.string() + " is not a regular file");

    const fs::path empty = write_program("empty", {});
    // An empty file is no failure, although mmap refuses a length of 0: it opens with size 0 and
    // merely has no archive.
    ASSERT_TRUE(file.open(empty.string())) << file.error();
    EXPECT_EQ(file.size(), 0u);
    EXPECT_EQ(file.archive().status(), ArchiveStatusE::NO_ARCHIVE);
}

TEST(ProgramResources, TestProgramMapsItselfWithoutArchive)
{
    const ResourceFileC& program = program_resources();
    ASSERT_TRUE(program.is_open()) << program.error();
    // Comparing with the size of /proc/self/exe shows that the whole executable is covered,
    // including its end, where an archive would be.
    EXPECT_EQ(program.size(), fs::file_size("/proc/self/exe"));
    EXPECT_EQ(program.archive().status(), ArchiveStatusE::NO_ARCHIVE);
    EXPECT_EQ(&program_resources(), &program); // mapped once
    EXPECT_FALSE(find_resource("DMO", "DEMO"));
}
