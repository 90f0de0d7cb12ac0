// Windows back end of tool_platform.h: GetModuleFileNameW for the program
// file, the console mode for the terminal, _setmode for binary standard
// streams, a console control handler for Ctrl-C, Ctrl-Break and closing the
// console window, and CreateFileW with CREATE_NEW and a DACL naming only the
// current user for temporary files.
#include "toolkit/common/tool_platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <vector>

#include "foundation/utf16.h"
#include "toolkit/common/tool_error.h"

namespace zx::tools {

std::string program_folder()
{
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0)
            return std::string();
        if (n < name.size()) {
            const std::wstring_view path(name.data(), n);
            const size_t slash = path.find_last_of(L"\\/");
            return slash == std::wstring_view::npos ? std::string() : wide_to_utf8(path.substr(0, slash));
        }
        name.resize(name.size() * 2);
    }
}

bool stderr_is_terminal()
{
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void use_binary_mode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

namespace {

std::atomic<bool> g_bInterrupted{false};
// Set when the guard goes: a console that is being closed ends the process
// as soon as the handler returns, so the handler holds it until the job has
// stopped and removed its files. Made once, for the life of the process, as
// a handler may still wait on it when the guard goes.
HANDLE job_stopped()
{
    static const HANDLE s_hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return s_hEvent;
}

// The system ends the process about 5 s after a close; stay inside that.
constexpr DWORD CLOSE_WAIT_MS = 4500;

BOOL WINAPI note_interrupt(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        g_bInterrupted = true;
        return TRUE;
    case CTRL_CLOSE_EVENT:
        g_bInterrupted = true;
        if (job_stopped())
            WaitForSingleObject(job_stopped(), CLOSE_WAIT_MS);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

InterruptGuardC::InterruptGuardC()
{
    g_bInterrupted = false;
    if (job_stopped())
        ResetEvent(job_stopped());
    SetConsoleCtrlHandler(note_interrupt, TRUE);
}

InterruptGuardC::~InterruptGuardC()
{
    SetConsoleCtrlHandler(note_interrupt, FALSE);
    if (job_stopped())
        SetEvent(job_stopped());
}

bool InterruptGuardC::requested() { return g_bInterrupted; }

namespace {

std::string last_error_text() { return std::system_category().message(static_cast<int>(GetLastError())); }

// "D:P(A;;FA;;;<the user's SID>)": full access for this user, nothing
// inherited, nobody else.
std::wstring owner_only_descriptor()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::wstring();
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    std::wstring descriptor;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        wchar_t* sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
            descriptor = std::wstring(L"D:P(A;;FA;;;") + sid + L")";
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return descriptor;
}

} // namespace

TempFileC::TempFileC(const std::string& suffix)
{
    std::vector<wchar_t> folder(MAX_PATH + 1);
    DWORD n = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (n >= folder.size()) {
        folder.resize(n + 1);
        n = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    }
    if (n == 0 || n >= folder.size())
        throw ToolErrorC("cannot make a temporary file: no temporary folder (" + last_error_text() + ")");
    const std::wstring base(folder.data(), n); // ends in a backslash

    const std::wstring sddl = owner_only_descriptor();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (sddl.empty() ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        throw ToolErrorC("cannot make a temporary file: the user's access rights cannot be set (" +
                         last_error_text() + ")");
    const std::unique_ptr<void, decltype(&LocalFree)> descriptorOwner(descriptor, &LocalFree);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};

    const std::wstring wideSuffix = utf8_to_wide(suffix);
    static std::atomic<unsigned> s_uCounter{0};
    LARGE_INTEGER now = {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        QueryPerformanceCounter(&now);
        wchar_t unique[40];
        swprintf(unique, sizeof unique / sizeof unique[0], L"zorbanex-%lx-%x%llx", GetCurrentProcessId(),
                 s_uCounter.fetch_add(1), static_cast<unsigned long long>(now.QuadPart & 0xffffff));
        const std::wstring path = base + unique + wideSuffix;
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            m_sPath = wide_to_utf8(path);
            return;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw ToolErrorC("cannot make a temporary file in \"" + wide_to_utf8(base) + "\": " + last_error_text());
}

TempFileC::~TempFileC()
{
    if (!m_sPath.empty())
        DeleteFileW(utf8_to_wide(m_sPath).c_str());
}

} // namespace zx::tools
