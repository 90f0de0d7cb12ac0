// Text at the edge of Windows: UTF-8 to and from the wide calls' UTF-16;
// file names outside any code page passed as UTF-8 to the narrow calls,
// which the program's manifest (UTF-8 as the active code page, linked into
// this test too) makes take UTF-8, and to std::filesystem through
// file_path.h; files made only when new.
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/exclusive_file.h"
#include "foundation/file_path.h"
#include "foundation/utf16.h"

namespace {

// Rule: every code point survives the trip both ways, including those
// outside the basic plane (surrogate pairs); bytes that are not UTF-8 become
// U+FFFD instead of vanishing.
TEST(Utf16Test, ConvertsBothWays)
{
    struct CaseC {
        const char* m_pUtf8;
        std::wstring m_sWide;
    };
    const CaseC cases[] = {
        {"", L""},
        {"plain.dmo", L"plain.dmo"},
        {"\xC3\x84rger", L"\u00C4rger"},                        // Ärger: two bytes
        {"\xE6\x96\x87\xE5\xAD\x97", L"\u6587\u5B57"},          // 文字: three bytes
        {"\xF0\x9F\x8E\xB5.mp3", std::wstring(L"\xD83C\xDFB5.mp3")}, // U+1F3B5: a surrogate pair
        {"a\\b/c d", L"a\\b/c d"},
    };
    for (const CaseC& c : cases) {
        EXPECT_EQ(zx::utf8_to_wide(c.m_pUtf8), c.m_sWide) << c.m_pUtf8;
        EXPECT_EQ(zx::wide_to_utf8(c.m_sWide), c.m_pUtf8) << c.m_pUtf8;
    }
    EXPECT_EQ(zx::utf8_to_wide(std::string("a\xFF" "b")), L"a\uFFFDb");
    EXPECT_EQ(zx::utf8_to_wide(std::string_view("x\0y", 3)), std::wstring(L"x\0y", 3));
}

// Rule: a name no single-byte code page can spell, made with the wide call,
// opens through std::fopen and std::ifstream when given as UTF-8, and
// through std::filesystem when it passes through file_path.
TEST(Utf16Test, NarrowCallsTakeUtf8Names)
{
    EXPECT_EQ(GetACP(), UINT(CP_UTF8)) << "the manifest's active code page";
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::wstring folder = std::wstring(temp) + L"zx-unicode-" + std::to_wstring(GetCurrentProcessId());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec); // left by an earlier run that failed
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring wideName = folder + L"\\\u00C4rger_\u6587\u5B57.dmo";
    const HANDLE file = CreateFileW(wideName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "ZXDM", 4, &written, nullptr);
    CloseHandle(file);
    const std::string name = zx::wide_to_utf8(wideName);

    std::FILE* f = std::fopen(name.c_str(), "rb");
    ASSERT_NE(f, nullptr) << "fopen " << name;
    char bytes[8] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, f), 4u);
    std::fclose(f);
    EXPECT_EQ(std::string(bytes), "ZXDM");

    std::ifstream stream(name, std::ios::binary);
    std::string text;
    EXPECT_TRUE(std::getline(stream, text)) << "ifstream " << name;
    EXPECT_EQ(text, "ZXDM");
    stream.close();

    namespace fs = std::filesystem;
    const fs::path path = zx::file_path(name);
    EXPECT_EQ(path.wstring(), wideName);
    EXPECT_EQ(zx::path_text(path), name);
    EXPECT_EQ(fs::file_size(path), 4u);
    bool listed = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(path.parent_path()))
        listed = listed || zx::path_text(entry.path().filename()) == "\xC3\x84rger_\xE6\x96\x87\xE5\xAD\x97.dmo";
    EXPECT_TRUE(listed);

    const std::string renamed = name + ".old";
    EXPECT_EQ(std::rename(name.c_str(), renamed.c_str()), 0);
    EXPECT_EQ(std::remove(renamed.c_str()), 0);
    EXPECT_EQ(GetFileAttributesW(wideName.c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveDirectoryW(folder.c_str());
}

// Rule: an exclusive file is made only when the name is free; a second one
// of the same name fails with EEXIST and leaves the first file as it was.
TEST(Utf16Test, ExclusiveFileOnlyWhenNew)
{
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::string name = zx::wide_to_utf8(temp) + "zx-new-\xC3\x84-" + std::to_string(GetCurrentProcessId());
    std::remove(name.c_str());
    std::FILE* first = zx::open_exclusive(name);
    ASSERT_NE(first, nullptr);
    EXPECT_GE(std::fputs("first", first), 0);
    std::fclose(first);
    errno = 0;
    std::FILE* second = zx::open_exclusive(name);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(errno, EEXIST);
    if (second)
        std::fclose(second);
    EXPECT_EQ(std::filesystem::file_size(zx::file_path(name)), 5u) << "the first file is untouched";
    std::remove(name.c_str());
}

} // namespace
