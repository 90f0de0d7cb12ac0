// LibraryC on Windows. A library from memory must run as the system loader
// would run it (its runtime started, exceptions caught inside it, its TLS
// callbacks and DllMain in the system's order, a thread_local per thread)
// without the loader ever seeing a file; broken images are refused with the
// mapper's reason. Libraries from files go through the system loader.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "classes/library.h"
#include "classes/pe_error.h"
#include "foundation/utf16.h"
#include "tests/support/pe_writer.h"
#include "tests/support/tiny_library.h"

using namespace zx;
using namespace zx::test;

namespace {

using AddF = int (*)(int, int);
using TextF = const char* (*)();
using CountF = int (*)();
using LogF = void (*)(char*);
using ThrowF = int (*)(int);
using ThreadIdF = DWORD (*)();
using VersionF = int (*)();
using NewsF = DWORD (*)(int);

// The test libraries lie beside the test program.
std::string beside_program(const char* file)
{
    // A null module handle asks for the path of the running program. The call returns the length
    // without the terminator, which is the length the string is built with.
    wchar_t buffer[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::wstring path(buffer, n);
    // Keeps the last separator so the file name can be appended directly: in C:\t\a.exe it stands
    // at index 4, and cutting to 5 characters leaves C:\t\.
    path.resize(path.find_last_of(L"\\/") + 1);
    return wide_to_utf8(path) + file;
}

// A file that cannot be opened gives an empty vector, which load_from_memory turns into a failure.
BytesT read_file(const std::string& path)
{
    // The path is widened so that characters outside the system code page survive, and binary mode
    // keeps line-end bytes as they are.
    std::ifstream in(utf8_to_wide(path).c_str(), std::ios::binary);
    return BytesT(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A missing symbol comes back as a null function pointer, so callers check the result before the
// first call.
template <class FunctionT>
FunctionT entry(const LibraryC& library, const char* name)
{
    return reinterpret_cast<FunctionT>(library.symbol(name));
}

bool load_from_memory(LibraryC& library, const char* file, const char* name)
{
    // The image is a temporary: the library must not need it after loading.
    const BytesT image = read_file(beside_program(file));
    // An unreadable file returns false before open_memory is reached, so last_error then says
    // nothing about it.
    return !image.empty() && library.open_memory(image.data(), image.size(), name);
}

// File names from the build settings, resolved by beside_program rather than against the current
// folder.
const char* const MAPPED_LIBRARY = ZX_MAPPED_LIBRARY;
const char* const REFUSING_LIBRARY = ZX_MAPPED_LIBRARY_REFUSING;

} // namespace

// ---------------------------------------------------------------------------
// From memory

TEST(LibraryWin32FromMemory, RunsTheLibrarysOwnCodeWithoutTheSystemLoader)
{
    LibraryC library;
    ASSERT_TRUE(load_from_memory(library, MAPPED_LIBRARY, "zx-mapped")) << library.last_error();
    EXPECT_TRUE(library.is_open());
    EXPECT_EQ(library.last_error(), "");
    // There is no file path to report, so the path is a "memory:" prefix and the name given at
    // loading.
    EXPECT_EQ(library.path(), "memory:zx-mapped");

    const auto add = entry<AddF>(library, "zx_mapped_add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);
    // Its runtime started (a dynamic initialiser ran) and its imports lead
    // into the system's libraries.
    ASSERT_NE(entry<TextF>(library, "zx_mapped_greeting"), nullptr);
    EXPECT_STREQ(entry<TextF>(library, "zx_mapped_greeting")(), "mapped library");
    ASSERT_NE(entry<ThreadIdF>(library, "zx_mapped_thread_id"), nullptr);
    EXPECT_EQ(entry<ThreadIdF>(library, "zx_mapped_thread_id")(), ::GetCurrentThreadId());
    // TLS callbacks hear of the attach before DllMain does.
    ASSERT_NE(entry<TextF>(library, "zx_mapped_events"), nullptr);
    // T stands before D, and each appears once: one TLS callback notice, then one from DllMain.
    EXPECT_STREQ(entry<TextF>(library, "zx_mapped_events")(), "TD");

    // The code lies in private memory that no module of the system loader
    // owns: no file stands behind it.
    HMODULE owner = nullptr;
    // With the from-address flag the name argument carries an address inside the code, hence the
    // cast. The unchanged-refcount flag means there would be no handle to free. Failure is the
    // wanted result.
    EXPECT_FALSE(::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                          GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      reinterpret_cast<LPCWSTR>(add), &owner));
    MEMORY_BASIC_INFORMATION info {};
    ASSERT_NE(::VirtualQuery(reinterpret_cast<const void*>(add), &info, sizeof(info)), 0u);
    // Code mapped by the system loader would show as MEM_IMAGE here.
    EXPECT_EQ(info.Type, static_cast<DWORD>(MEM_PRIVATE));
    // Code pages must not stay writable once the image has been filled in and relocated.
    EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));

    EXPECT_EQ(library.symbol("zx_mapped_missing"), nullptr);
    // Export names are matched by exact case.
    EXPECT_EQ(library.symbol("ZX_MAPPED_ADD"), nullptr);
    EXPECT_EQ(library.symbol(nullptr), nullptr);
    library.close();
    EXPECT_FALSE(library.is_open());
    // After close a lookup answers null. The pointer in add still holds the old address and must
    // not be called any more.
    EXPECT_EQ(library.symbol("zx_mapped_add"), nullptr);
}

TEST(LibraryWin32FromMemory, CatchesItsOwnExceptions)
{
    LibraryC library;
    ASSERT_TRUE(load_from_memory(library, MAPPED_LIBRARY, "zx-mapped")) << library.last_error();
    // Depths 0, 1 and 7 must give 8, 108 and 708. On 64-bit Windows, unwinding needs function
    // tables that the system loader normally makes known, so this fails if a library from memory
    // goes without them.
    const auto throwAndCatch = entry<ThrowF>(library, "zx_mapped_throw_and_catch");
    ASSERT_NE(throwAndCatch, nullptr);
    // Depth times 100 plus the length of "too deep".
    for (const int depth : {0, 1, 7})
        EXPECT_EQ(throwAndCatch(depth), depth * 100 + 8) << depth;
}

TEST(LibraryWin32FromMemory, ThreadLocalIsPerThreadAndPerLoad)
{
    LibraryC library;
    ASSERT_TRUE(load_from_memory(library, MAPPED_LIBRARY, "zx-mapped")) << library.last_error();
    const auto count = entry<CountF>(library, "zx_mapped_count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(), 2);
    // Filled by the thread and read only after join, so no lock is needed.
    int other[2] = {};
    std::thread([&] {
        other[0] = count();
        other[1] = count();
    }).join();
    // The new thread starts at 1 although this one has already counted to 2. The 3 below shows the
    // reverse: the other thread's two calls left this counter alone.
    EXPECT_EQ(other[0], 1);
    EXPECT_EQ(other[1], 2);
    EXPECT_EQ(count(), 3);

    // Threads are announced as to a library of the system loader's, and a
    // finished thread's thread_local object is destroyed.
    const auto news = entry<NewsF>(library, "zx_mapped_thread_news");
    ASSERT_NE(news, nullptr);
    // Taken as a starting value because the earlier thread also used the thread_local and has
    // ended, so the total need not be 0 here.
    const DWORD destroyed = news(2);
    DWORD threadId = 0;
    DWORD attachedSeen = 0;
    std::thread([&] {
        threadId = ::GetCurrentThreadId();
        // Read inside the thread: the attach notice must already have arrived before the thread's
        // own code runs.
        attachedSeen = news(0);
        // Uses the thread_local once in this thread, so that there is an object to destroy when it
        // ends.
        count();
    }).join();
    EXPECT_EQ(attachedSeen, threadId);
    // Join returns only after the thread has finished, so its detach notice and the destruction
    // counted below are complete by now.
    EXPECT_EQ(news(1), threadId);
    EXPECT_EQ(news(2), destroyed + 1);

    // A second copy at once keeps counters of its own.
    LibraryC second;
    ASSERT_TRUE(load_from_memory(second, MAPPED_LIBRARY, "zx-mapped-2")) << second.last_error();
    EXPECT_NE(second.symbol("zx_mapped_count"), library.symbol("zx_mapped_count"));
    // The second copy starts at 1 while the first goes on from 3 to 4. A shared counter would
    // break one of the two.
    EXPECT_EQ(entry<CountF>(second, "zx_mapped_count")(), 1);
    EXPECT_EQ(count(), 4);

    // A new load starts afresh.
    library.close();
    // The old function pointers died with close, so the counter is looked up again below. It gives
    // 1, where the old copy would have gone on to 5.
    ASSERT_TRUE(load_from_memory(library, MAPPED_LIBRARY, "zx-mapped")) << library.last_error();
    EXPECT_EQ(entry<CountF>(library, "zx_mapped_count")(), 1);
}

TEST(LibraryWin32FromMemory, DetachesInTheSystemLoadersOrder)
{
    // The same library through the system loader and through ours; each
    // copies its detach announcements into memory of ours before it goes.
    char fromFile[8] = {};
    // Both buffers are declared outside the blocks because the libraries write to them while being
    // unloaded. Zero filling keeps the short texts terminated.
    char fromMemory[8] = {};
    {
        LibraryC library;
        ASSERT_TRUE(library.open_file(beside_program(MAPPED_LIBRARY))) << library.last_error();
        EXPECT_STREQ(entry<TextF>(library, "zx_mapped_events")(), "TD");
        // Must be handed over while the library is still loaded. The detach itself happens when
        // the block ends and the LibraryC is destroyed.
        entry<LogF>(library, "zx_mapped_log_detach")(fromFile);
    }
    {
        LibraryC library;
        ASSERT_TRUE(load_from_memory(library, MAPPED_LIBRARY, "zx-mapped")) << library.last_error();
        entry<LogF>(library, "zx_mapped_log_detach")(fromMemory);
        // Here the unload is asked for explicitly, where the block above leaves it to the
        // destructor.
        library.close();
    }
    // Without this check two empty logs would compare equal and the test would pass with no detach
    // announced at all.
    EXPECT_EQ(std::strlen(fromFile), 2u) << fromFile;
    EXPECT_STREQ(fromMemory, fromFile);
}

TEST(LibraryWin32FromMemory, ALibraryWhoseDllMainRefusesIsNotLoaded)
{
    LibraryC library;
    // An unreadable file would give false as well. The library's name in the error below shows
    // that open_memory was reached and refused.
    EXPECT_FALSE(load_from_memory(library, REFUSING_LIBRARY, "zx-refusing"));
    EXPECT_FALSE(library.is_open());
    EXPECT_NE(library.last_error().find("zx-refusing"), std::string::npos) << library.last_error();
    EXPECT_EQ(library.symbol("zx_mapped_add"), nullptr);
    // The object is usable again.
    ASSERT_TRUE(load_from_memory(library, MAPPED_LIBRARY, "zx-mapped")) << library.last_error();
    EXPECT_EQ(entry<AddF>(library, "zx_mapped_add")(1, 2), 3);
}

// The mapper's reference library, whose few instructions can run: its
// sections get their own protections, its imports by name and by ordinal
// are the system's, and a second copy is relocated.
TEST(LibraryWin32FromMemory, ProtectsRelocatesAndBindsTheReferenceLibrary)
{
    // Holds the bytes of the file together with the offsets of the places checked below, so that
    // the test need not parse the image.
    const TinyLibraryC t = make_tiny_library();
    LibraryC first;
    LibraryC second;
    // Both copies stay open until the end of the test, so they cannot share an address range.
    ASSERT_TRUE(first.open_memory(t.m_rFile.data(), t.m_rFile.size(), "tiny")) << first.last_error();
    ASSERT_TRUE(second.open_memory(t.m_rFile.data(), t.m_rFile.size(), "tiny")) << second.last_error();

    // GetModuleHandleW finds only modules already in the process and adds no reference, so these
    // handles are taken after the two loads and never freed.
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    HMODULE msvcrt = ::GetModuleHandleW(L"msvcrt.dll");
    ASSERT_NE(kernel, nullptr);
    ASSERT_NE(msvcrt, nullptr);
    const uint64_t getTickCount = reinterpret_cast<uintptr_t>(::GetProcAddress(kernel, "GetTickCount"));
    // MAKEINTRESOURCEA puts the number where the name pointer would go, which makes GetProcAddress
    // search by ordinal.
    const uint64_t kernelOrdinal7 = reinterpret_cast<uintptr_t>(::GetProcAddress(kernel, MAKEINTRESOURCEA(7)));
    const uint64_t mallocAddress = reinterpret_cast<uintptr_t>(::GetProcAddress(msvcrt, "malloc"));
    // If the system had nothing at this ordinal, the slot comparison below would have no real
    // address to compare with.
    ASSERT_NE(kernelOrdinal7, 0u);

    std::vector<uint64_t> bases;
    for (const LibraryC* library : {&first, &second}) {
        const auto version = entry<VersionF>(*library, "zx_version");
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version(), 7);
        EXPECT_EQ(entry<VersionF>(*library, "zx_class_count")(), 2);
        // Works back from a known function to the start of the image: an address of 0x180001010
        // with an offset of 0x1010 gives the base 0x180000000.
        const uint64_t base = reinterpret_cast<uintptr_t>(version) - t.m_u32Version;
        bases.push_back(base);
        // Copies width bytes into the low end of a zeroed 64-bit value, so a 4-byte read has zeros
        // above it. Using memcpy avoids any demand on alignment.
        auto word = [base](uint32_t rva, size_t width) {
            uint64_t v = 0;
            std::memcpy(&v, reinterpret_cast<const void*>(static_cast<uintptr_t>(base + rva)), width);
            return v;
        };
        // The relocated words must hold addresses inside this very copy. The 4-byte one keeps only
        // the low half: base 0x180000000 plus offset 0x2000 is stored as 0x80002000.
        EXPECT_EQ(word(t.m_u32Word64, 8), base + t.m_u32ClassDesc);
        EXPECT_EQ(word(t.m_u32Word32, 4), uint32_t(base + t.m_u32ClassCount));
        // Import slots are 8 bytes wide: the first is bound by name and the next one, at +8, by
        // ordinal.
        EXPECT_EQ(word(t.m_u32KernelSlots, 8), getTickCount);
        EXPECT_EQ(word(t.m_u32KernelSlots + 8, 8), kernelOrdinal7);
        EXPECT_EQ(word(t.m_u32MsvcrtSlots, 8), mallocAddress);

        // headers, .text, .rdata, .data, .pdata, .bss; .reloc is released.
        const struct {
            // Offset of the first byte of a section. One query there stands for the section.
            uint32_t m_u32Rva;
            DWORD m_uState;
            DWORD m_uProtect;
        } pages[] = {
            {0, MEM_COMMIT, PAGE_READONLY},       {0x1000, MEM_COMMIT, PAGE_EXECUTE_READ},
            {0x2000, MEM_COMMIT, PAGE_READONLY},  {0x3000, MEM_COMMIT, PAGE_READWRITE},
            {0x4000, MEM_COMMIT, PAGE_READONLY},  {0x5000, MEM_COMMIT, PAGE_READWRITE},
            {0x6000, MEM_RESERVE, 0},
        };
        for (const auto& page : pages) {
            MEMORY_BASIC_INFORMATION info {};
            ASSERT_NE(::VirtualQuery(reinterpret_cast<const void*>(static_cast<uintptr_t>(base + page.m_u32Rva)), &info,
                                     sizeof(info)),
                      0u);
            EXPECT_EQ(info.State, page.m_uState) << std::hex << page.m_u32Rva;
            // A page that is only reserved has no protection to compare.
            if (page.m_uState == MEM_COMMIT) {
                EXPECT_EQ(info.Protect, page.m_uProtect) << std::hex << page.m_u32Rva;
            }
        }
    }
    // At most one copy sits at the preferred base; the other was moved.
    EXPECT_NE(bases[0], bases[1]);
}

namespace {

// One kind of damage and the refusal it must cause. The damage is a plain function pointer, so the
// lambdas in the table cannot capture anything and get all they need as arguments.
struct BrokenImageC {
    const char* m_sName;
    void (*m_fDamage)(BytesT&, const TinyLibraryC&);
    PeErrorE m_eError;
    const char* m_sDetail;
};

// Overwrites the first match in place. Both texts must have the same length, as KERNEL32.dll and
// ZXNOSUCH.dll do with 12 characters each; a longer one would run into the bytes behind it.
void replace_text(BytesT& file, const std::string& from, const std::string& to)
{
    const auto at = std::search(file.begin(), file.end(), from.begin(), from.end());
    // A fatal assertion needs a void function and leaves only this one: the copy is skipped, but
    // the calling test carries on.
    ASSERT_NE(at, file.end()) << from;
    std::copy(to.begin(), to.end(), at);
}

// Each row spoils one thing in an otherwise whole image. In the relocation row, 10 is the 8-byte
// block header plus one 2-byte entry, so the second entry changes; 0x9010 is type 9 in the top
// four bits and page offset 0x010. TLS callbacks are stored as absolute addresses, so 0x1000 is
// outside even though it would be a valid offset. Exception entries are 12 bytes, so 20 is the
// unwind field of the second one.
const BrokenImageC BROKEN_IMAGES[] = {
    {"cut in the optional header", [](BytesT& b, const TinyLibraryC&) { b.resize(0x100); }, PeErrorE::HEADERS_CUT,
     ""},
    {"32-bit machine", [](BytesT& b, const TinyLibraryC&) { set_le(b, PeWriterC::FILE_HEADER_AT, 2, 0x14C); },
     PeErrorE::WRONG_MACHINE, "0x14c"},
    {"relocation type 9",
     [](BytesT& b, const TinyLibraryC& t) { set_le(b, t.at(t.m_u32Relocations + 10), 2, 0x9010); },
     PeErrorE::RELOCATION_TYPE_UNKNOWN, ""},
    {"a library the system does not have",
     [](BytesT& b, const TinyLibraryC&) { replace_text(b, "KERNEL32.dll", "ZXNOSUCH.dll"); },
     PeErrorE::IMPORT_MISSING, "ZXNOSUCH.dll!GetTickCount"},
    {"a symbol the library does not export",
     [](BytesT& b, const TinyLibraryC&) { replace_text(b, "GetTickCount", "GetTickCounX"); },
     PeErrorE::IMPORT_MISSING, "KERNEL32.dll!GetTickCounX"},
    {"TLS callback outside the image",
     [](BytesT& b, const TinyLibraryC& t) { set_le(b, t.at(t.m_u32TlsCallbacks), 8, 0x1000); },
     PeErrorE::TLS_OUT_OF_RANGE, ""},
    {"exception unwind data outside",
     [](BytesT& b, const TinyLibraryC& t) { set_le(b, t.at(t.m_u32ExceptionTable + 20), 4, 0x90000); },
     PeErrorE::EXCEPTION_OUT_OF_RANGE, ""},
};

} // namespace

TEST(LibraryWin32FromMemory, RefusesBrokenImagesWithTheMappersReason)
{
    for (const BrokenImageC& broken : BROKEN_IMAGES) {
        SCOPED_TRACE(broken.m_sName);
        // Built anew for each row, so that damage from one row cannot reach the next.
        TinyLibraryC t = make_tiny_library();
        broken.m_fDamage(t.m_rFile, t);
        LibraryC library;
        EXPECT_FALSE(library.open_memory(t.m_rFile.data(), t.m_rFile.size(), "tiny"));
        EXPECT_FALSE(library.is_open());
        const std::string& error = library.last_error();
        // Searching backwards from position 0 can match only at the start, so the message must
        // begin with the mapper's reason. The detail and the name in brackets may stand anywhere
        // in it.
        EXPECT_EQ(error.rfind(pe_error_text(broken.m_eError), 0), 0u) << error;
        EXPECT_NE(error.find(broken.m_sDetail), std::string::npos) << error;
        EXPECT_NE(error.find("(tiny)"), std::string::npos) << error;
    }

    // A null image is refused even with a nonzero size, and this message carries no library name.
    LibraryC library;
    EXPECT_FALSE(library.open_memory(nullptr, 100, "tiny"));
    EXPECT_EQ(library.last_error(), "empty library image");
}

// ---------------------------------------------------------------------------
// From files

TEST(LibraryWin32FromFile, LoadsThroughTheSystemLoaderCurrentFolderFirst)
{
    wchar_t previous[MAX_PATH];
    const DWORD n = ::GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_GT(n, 0u);
    const std::string full = beside_program(MAPPED_LIBRARY);
    // Cuts the file name off the full path. The separator stays at the end of the folder.
    const std::string folder = full.substr(0, full.size() - std::strlen(MAPPED_LIBRARY));
    ASSERT_TRUE(::SetCurrentDirectoryW(utf8_to_wide(folder).c_str()));

    LibraryC fromFile;
    // The result is kept instead of asserted at once, so the old current folder is restored even
    // when loading fails and later tests are not affected.
    const bool opened = fromFile.open_file(MAPPED_LIBRARY);
    ::SetCurrentDirectoryW(previous);
    ASSERT_TRUE(opened) << fromFile.last_error();
    EXPECT_EQ(fromFile.last_error(), "");
    // The library was asked for by bare name, yet the path reported is the full one.
    EXPECT_EQ(utf8_to_wide(fromFile.path()), utf8_to_wide(full));
    EXPECT_EQ(entry<AddF>(fromFile, "zx_mapped_add")(2, 3), 5);
    EXPECT_EQ(fromFile.symbol("zx_mapped_missing"), nullptr);

    // The system's copy and one from memory are two libraries.
    LibraryC fromMemory;
    ASSERT_TRUE(load_from_memory(fromMemory, MAPPED_LIBRARY, "zx-mapped")) << fromMemory.last_error();
    EXPECT_NE(fromMemory.symbol("zx_mapped_count"), fromFile.symbol("zx_mapped_count"));
    // The file copy counts to 2 before the memory copy is called, so a shared counter would show 3
    // in the last line instead of 1.
    EXPECT_EQ(entry<CountF>(fromFile, "zx_mapped_count")(), 1);
    EXPECT_EQ(entry<CountF>(fromFile, "zx_mapped_count")(), 2);
    EXPECT_EQ(entry<CountF>(fromMemory, "zx_mapped_count")(), 1);
}

TEST(LibraryWin32FromFile, AMissingFileFailsWithTheSystemsMessage)
{
    // A bare name and a full path, since the two may be looked up in different ways. The error
    // must quote each as it was given.
    for (const std::string& name : {std::string("zx_no_such_library.dll"), beside_program("zx_no_such_library.dll")}) {
        LibraryC library;
        EXPECT_FALSE(library.open_file(name));
        EXPECT_FALSE(library.is_open());
        const std::string& error = library.last_error();
        ASSERT_EQ(error.rfind(name + ": ", 0), 0u) << error;
        // The 2 covers the colon and the space, so some text has to follow them.
        EXPECT_GT(error.size(), name.size() + 2) << error;
        EXPECT_EQ(error.find("error "), std::string::npos) << "no system text: " << error;
    }
    // An empty name is refused with a fixed message of its own, without the name prefix demanded
    // above.
    LibraryC library;
    EXPECT_FALSE(library.open_file(""));
    EXPECT_EQ(library.last_error(), "empty library name");
}
