// LibraryC: libraries from files and from memory. Libraries from memory must
// leave no file behind and must never be confused with a library loaded
// earlier from another image under the same descriptor number.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "classes/library.h"

using namespace zx;
namespace fs = std::filesystem;

namespace {

using BytesT = std::vector<uint8_t>;
using NameF = const char* (*)();
using AddF = int (*)(int, int);
using CountF = int (*)();

BytesT read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return BytesT(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string name_of(const LibraryC& library)
{
    const auto f = reinterpret_cast<NameF>(library.symbol("zx_test_library_name"));
    return f ? f() : "<no symbol>";
}

int count_calls(const LibraryC& library)
{
    const auto f = reinterpret_cast<CountF>(library.symbol("zx_test_library_count_calls"));
    return f ? f() : -1;
}

size_t open_descriptors()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

bool load_from_memory(LibraryC& library, const char* file, const char* name)
{
    // The image is a temporary: the library must not need it after loading.
    const BytesT image = read_file(file);
    return !image.empty() && library.open_memory(image.data(), image.size(), name);
}

} // namespace

// ---------------------------------------------------------------------------
// From memory

TEST(LibraryFromMemory, LoadsAndCallsWithoutWritingAFile)
{
    LibraryC library;
    ASSERT_TRUE(load_from_memory(library, ZX_TEST_LIBRARY_BETA, "zx-beta")) << library.last_error();
    EXPECT_TRUE(library.is_open());
    EXPECT_EQ(library.last_error(), "");
    EXPECT_EQ(name_of(library), "beta");
    const auto add = reinterpret_cast<AddF>(library.symbol("zx_test_library_add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);
    EXPECT_EQ(library.symbol("zx_test_library_missing"), nullptr);

    // The loader's own record says it loaded our descriptor, and that
    // descriptor is an anonymous in-memory file, not a file on any disk.
    ASSERT_EQ(library.path().rfind("/proc/self/fd/", 0), 0u) << library.path();
    EXPECT_EQ(fs::read_symlink(library.path()).string(), "/memfd:zx-beta (deleted)");
}

TEST(LibraryFromMemory, ResidentLibraryUnderTheSameNumberIsNotHandedBack)
{
    // alpha cannot be unloaded: after close it stays resident under its
    // /proc/self/fd/N text while N becomes free again.
    LibraryC alpha;
    ASSERT_TRUE(load_from_memory(alpha, ZX_TEST_LIBRARY_ALPHA, "zx-alpha")) << alpha.last_error();
    EXPECT_EQ(name_of(alpha), "alpha");
    const std::string alphaPath = alpha.path();
    alpha.close();
    EXPECT_FALSE(alpha.is_open());

    // The trap is real here: a new in-memory file gets the same number, and
    // loading it naively yields the resident alpha instead of beta.
    // (In a fresh process the number is simply the lowest free one.)
    const int alphaNumber = std::stoi(alphaPath.substr(std::string("/proc/self/fd/").size()));
    const BytesT beta = read_file(ZX_TEST_LIBRARY_BETA);
    int fd = ::memfd_create("zx-naive", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, beta.data(), beta.size()), static_cast<ssize_t>(beta.size()));
    if (fd != alphaNumber) {
        ASSERT_EQ(::dup3(fd, alphaNumber, O_CLOEXEC), alphaNumber);
        ::close(fd);
        fd = alphaNumber;
    }
    void* naive = ::dlopen(alphaPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(naive, nullptr) << ::dlerror();
    EXPECT_STREQ(reinterpret_cast<NameF>(::dlsym(naive, "zx_test_library_name"))(), "alpha");
    ::dlclose(naive);
    ::close(fd);

    // LibraryC gets beta.
    LibraryC library;
    ASSERT_TRUE(load_from_memory(library, ZX_TEST_LIBRARY_BETA, "zx-beta")) << library.last_error();
    EXPECT_EQ(name_of(library), "beta");
    EXPECT_NE(library.path(), alphaPath);
    EXPECT_EQ(fs::read_symlink(library.path()).string(), "/memfd:zx-beta (deleted)");
}

TEST(LibraryFromMemory, ReopeningGivesAFreshCopy)
{
    // Both the unloadable alpha and the ordinary beta come back fresh: their
    // call counters start again at 1.
    for (const char* file : {ZX_TEST_LIBRARY_ALPHA, ZX_TEST_LIBRARY_BETA}) {
        LibraryC library;
        ASSERT_TRUE(load_from_memory(library, file, "zx-counter")) << library.last_error();
        EXPECT_EQ(count_calls(library), 1) << file;
        EXPECT_EQ(count_calls(library), 2) << file;
        library.close();
        ASSERT_TRUE(load_from_memory(library, file, "zx-counter")) << library.last_error();
        EXPECT_EQ(count_calls(library), 1) << file;
    }
}

TEST(LibraryFromMemory, TwoLibrariesAtOnceStayApart)
{
    LibraryC alpha;
    LibraryC beta;
    ASSERT_TRUE(load_from_memory(alpha, ZX_TEST_LIBRARY_ALPHA, "zx-alpha")) << alpha.last_error();
    ASSERT_TRUE(load_from_memory(beta, ZX_TEST_LIBRARY_BETA, "zx-beta")) << beta.last_error();
    EXPECT_NE(alpha.path(), beta.path());
    EXPECT_EQ(name_of(alpha), "alpha");
    EXPECT_EQ(name_of(beta), "beta");
    EXPECT_NE(alpha.symbol("zx_test_library_name"), beta.symbol("zx_test_library_name"));
}

TEST(LibraryFromMemory, BadImagesFailCleanly)
{
    BytesT garbage(4096);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 31 + 7);
    BytesT truncated = read_file(ZX_TEST_LIBRARY_BETA);
    truncated.resize(200); // a real ELF header, then nothing

    const size_t descriptors = open_descriptors();
    struct CaseC {
        const char* m_pName;
        const void* m_pImage;
        size_t m_uiSize;
        const char* m_pErrorPart;
    };
    const CaseC cases[] = {
        {"garbage", garbage.data(), garbage.size(), "invalid ELF header (garbage)"},
        {"truncated", truncated.data(), truncated.size(), "(truncated)"},
        {"null", nullptr, 100, "empty library image"},
        {"empty", garbage.data(), 0, "empty library image"},
    };
    for (const CaseC& c : cases) {
        LibraryC library;
        EXPECT_FALSE(library.open_memory(c.m_pImage, c.m_uiSize, c.m_pName)) << c.m_pName;
        EXPECT_FALSE(library.is_open()) << c.m_pName;
        EXPECT_EQ(library.path(), "") << c.m_pName;
        EXPECT_EQ(library.symbol("zx_test_library_name"), nullptr) << c.m_pName;
        EXPECT_NE(library.last_error().find(c.m_pErrorPart), std::string::npos)
            << c.m_pName << ": " << library.last_error();
    }
    EXPECT_EQ(open_descriptors(), descriptors); // no in-memory file left open
}

TEST(LibraryFromMemory, ClosingReleasesTheInMemoryFile)
{
    const size_t descriptors = open_descriptors();
    {
        LibraryC library;
        ASSERT_TRUE(load_from_memory(library, ZX_TEST_LIBRARY_BETA, "zx-beta"));
        EXPECT_EQ(open_descriptors(), descriptors + 1); // kept while loaded
    }
    EXPECT_EQ(open_descriptors(), descriptors);
}

// ---------------------------------------------------------------------------
// Ownership

TEST(Library, MovingTransfersTheLibrary)
{
    LibraryC first;
    ASSERT_TRUE(load_from_memory(first, ZX_TEST_LIBRARY_BETA, "zx-beta"));
    const std::string path = first.path();

    LibraryC second(std::move(first));
    EXPECT_FALSE(first.is_open());
    EXPECT_EQ(first.symbol("zx_test_library_name"), nullptr);
    EXPECT_EQ(name_of(second), "beta");
    EXPECT_EQ(second.path(), path);

    // Assigning over an open library releases the one it held.
    const size_t descriptors = open_descriptors();
    LibraryC third;
    ASSERT_TRUE(load_from_memory(third, ZX_TEST_LIBRARY_ALPHA, "zx-alpha"));
    EXPECT_EQ(open_descriptors(), descriptors + 1);
    third = std::move(second);
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_EQ(name_of(third), "beta");
}

// ---------------------------------------------------------------------------
// From files

TEST(LibraryFromFile, LoadsByPath)
{
    LibraryC library;
    ASSERT_TRUE(library.open_file(ZX_TEST_LIBRARY_BETA)) << library.last_error();
    EXPECT_EQ(name_of(library), "beta");
    EXPECT_EQ(fs::canonical(library.path()), fs::canonical(ZX_TEST_LIBRARY_BETA));
}

TEST(LibraryFromFile, BareNameIsTakenFromTheCurrentFolderFirst)
{
    const fs::path file(ZX_TEST_LIBRARY_BETA);
    const fs::path before = fs::current_path();
    fs::current_path(file.parent_path());
    LibraryC library;
    const bool opened = library.open_file(file.filename().string());
    fs::current_path(before);
    ASSERT_TRUE(opened) << library.last_error();
    EXPECT_EQ(name_of(library), "beta");
}

TEST(LibraryFromFile, BareNameFallsBackToTheLibrarySearch)
{
    // No libc.so.6 in the test's folder: the system's search finds it.
    ASSERT_FALSE(fs::exists("libc.so.6"));
    LibraryC library;
    ASSERT_TRUE(library.open_file("libc.so.6")) << library.last_error();
    EXPECT_NE(library.symbol("getpid"), nullptr);
}

TEST(LibraryFromFile, FailuresSayWhy)
{
    struct CaseC {
        std::string m_sPath;
        std::string m_sErrorPart;
    };
    const CaseC cases[] = {
        {"", "empty library name"},
        {"zx-no-such-library.so", "zx-no-such-library.so: cannot open shared object file"},
        {"/nonexistent/zx.so", "/nonexistent/zx.so: cannot open shared object file"},
    };
    for (const CaseC& c : cases) {
        LibraryC library;
        EXPECT_FALSE(library.open_file(c.m_sPath)) << c.m_sPath;
        EXPECT_FALSE(library.is_open());
        EXPECT_NE(library.last_error().find(c.m_sErrorPart), std::string::npos) << library.last_error();
    }
}
