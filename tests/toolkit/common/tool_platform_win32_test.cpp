// The toolbox's platform services on Windows: private temporary files that
// go with their object, and an interrupt that is only noted while a guard
// lives.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <string>

#include "foundation/utf16.h"
#include "toolkit/common/tool_platform.h"

using zx::tools::TempFileC;

namespace {

bool exists(const std::string& path)
{
    return GetFileAttributesW(zx::utf8_to_wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// True when every allowance in the file's DACL is for this user or the
// system itself: nobody else may read the file.
bool only_this_user_allowed(const std::string& path)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring wide = zx::utf8_to_wide(path);
    if (GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    alignas(TOKEN_USER) unsigned char buffer[256];
    DWORD size = 0;
    const bool haveUser = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    unsigned char systemSid[SECURITY_MAX_SID_SIZE];
    size = sizeof systemSid;
    CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid, &size);
    // A null DACL would let everybody in.
    bool only = haveUser && dacl;
    for (DWORD i = 0; only && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        only = GetAce(dacl, i, &ace);
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (!only || header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        PSID sid = const_cast<DWORD*>(&static_cast<const ACCESS_ALLOWED_ACE*>(ace)->SidStart);
        only = EqualSid(sid, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) || EqualSid(sid, systemSid);
    }
    LocalFree(descriptor);
    return only;
}

// Rule: each temporary file is new, in the temporary folder, ends in the
// suffix asked for, is open to this user alone and is gone with its object.
TEST(ToolPlatformWin32Test, TemporaryFilesArePrivateAndGoWithTheirObject)
{
    wchar_t folder[MAX_PATH + 1];
    const std::string temp = zx::wide_to_utf8(std::wstring(folder, GetTempPathW(MAX_PATH + 1, folder)));
    std::string first;
    std::string second;
    {
        const TempFileC a(".wav");
        const TempFileC b("-\xC3\x84.wav");
        first = a.path();
        second = b.path();
        EXPECT_NE(first, second);
        EXPECT_EQ(first.rfind(temp, 0), 0u) << first;
        EXPECT_EQ(first.substr(first.size() - 4), ".wav");
        EXPECT_EQ(second.substr(second.size() - 7), "-\xC3\x84.wav");
        EXPECT_TRUE(exists(first));
        EXPECT_TRUE(exists(second)) << "a suffix outside any code page";
        EXPECT_TRUE(only_this_user_allowed(first));
    }
    EXPECT_FALSE(exists(first));
    EXPECT_FALSE(exists(second));
}

// Rule: Ctrl-C (as Ctrl-Break and closing the console) reaching a process
// that holds a guard is noted instead of ending it. The child gets a console
// of its own, so that the Ctrl-C it sends reaches nobody else; Wine without
// a terminal gives it none.
TEST(ToolPlatformWin32Test, InterruptIsNotedWhileTheGuardLives)
{
    const std::string child = zx::tools::program_folder() + "\\zx_win32_test_child.exe";
    std::wstring line = L"\"" + zx::utf8_to_wide(child) + L"\" interrupt";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                               &startup, &process));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 1234;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (code == 6)
        GTEST_SKIP() << "no console to send Ctrl-C through";
    EXPECT_EQ(code, 42u) << "42: noted; 5: never came; else: the interrupt ended the child";
}

} // namespace
