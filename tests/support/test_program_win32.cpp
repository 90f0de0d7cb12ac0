// Test programs on Windows: CreateProcessW with files for the standard
// handles and an environment block of our own.
#include "tests/support/test_program.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cwctype>
#include <map>

#include "foundation/command_line_quoting.h"
#include "foundation/utf16.h"

namespace zxtest {
namespace {

// The handle is inheritable so that the child can use it as a standard stream. Full sharing lets
// the tests read the output while the program still writes. Writing empties an existing file; a
// failure gives INVALID_HANDLE_VALUE.
HANDLE open_inheritable(const std::string& path, bool write)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileW(zx::utf8_to_wide(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::wstring upper(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

// Ours with the changes, sorted by name without regard to case as Windows
// expects; names are compared the same way.
std::wstring environment_block(const ProgramOptionsC& options)
{
    // "Path" and "PATH" share the key "PATH", so a change replaces the inherited entry whatever
    // its case, while the entry keeps its own spelling.
    std::map<std::wstring, std::wstring> variables; // upper-case name -> "Name=value"
    if (wchar_t* block = GetEnvironmentStringsW()) {
        // The block is a run of null-terminated strings closed by an empty one, so each step skips
        // the text and its null.
        for (const wchar_t* e = block; *e; e += wcslen(e) + 1) {
            const std::wstring entry(e);
            const size_t equals = entry.find(L'=', 1); // "=C:=C:\..." names start with '='
            if (equals != std::wstring::npos)
                variables[upper(entry.substr(0, equals))] = entry;
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : options.m_rEnvironment) {
        const std::wstring wide = zx::utf8_to_wide(name);
        if (value)
            variables[upper(wide)] = wide + L"=" + zx::utf8_to_wide(*value);
        else
            variables.erase(upper(wide));
    }
    std::wstring block;
    for (const auto& [key, entry] : variables)
        block += entry + L'\0';
    // One more null closes the block: A=1 and B=2 become "A=1", null, "B=2", null, null.
    block += L'\0';
    return block;
}

HANDLE handle_of(void* p) { return static_cast<HANDLE>(p); }

} // namespace

// Windows takes a single command line, so the arguments are quoted and joined, then started with
// the files as standard handles. On success the object keeps the process handle until running() or
// end() closes it.
bool ProgramC::start(const std::vector<std::string>& argv, const ProgramOptionsC& options)
{
    end();
    if (argv.empty()) {
        ADD_FAILURE() << "no program to start";
        return false;
    }
    prepare_files(options.m_bJoinError);

    // Not const, because CreateProcessW may write into the command line buffer it is given.
    std::wstring line;
    for (const std::string& a : argv)
        zx::append_quoted_argument(line, zx::utf8_to_wide(a));
    std::wstring environment = environment_block(options);

    const HANDLE input = open_inheritable(options.m_sInputPath.empty() ? "NUL" : options.m_sInputPath, false);
    const HANDLE output = open_inheritable(m_sOutputPath, true);
    // Joined streams use one handle and so one file position; two separate openings would
    // overwrite each other's text.
    const HANDLE error = options.m_bJoinError ? output : open_inheritable(m_sErrorPath, true);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process = {};
    const std::wstring folder = zx::utf8_to_wide(options.m_sFolder);
    BOOL started = FALSE;
    DWORD failure = ERROR_INVALID_HANDLE;
    // Wine, busy with many starts at once, now and then refuses one with an
    // internal error that a second try does not meet.
    for (int attempt = 0; attempt < 3 && !started && (attempt == 0 || failure == ERROR_INTERNAL_ERROR); ++attempt) {
        if (attempt > 0)
            Sleep(200);
        started = input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE && error != INVALID_HANDLE_VALUE &&
                  CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                 environment.data(), folder.empty() ? nullptr : folder.c_str(), &startup, &process);
        failure = started ? ERROR_SUCCESS : GetLastError();
    }
    // The child has its own inherited copies, so ours are closed whether or not it started. When
    // the streams are joined, the invalid value stands in for `error`, so the shared handle is not
    // closed twice.
    for (const HANDLE h : {input, output, error == output ? INVALID_HANDLE_VALUE : error})
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    if (!started) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::system_category().message(static_cast<int>(failure));
        return false;
    }
    // The thread handle is not used; the process handle is needed for waiting, the exit code and
    // termination.
    CloseHandle(process.hThread);
    m_pHandle = process.hProcess;
    m_iId = static_cast<long>(process.dwProcessId);
    m_bEnded = false;
    m_iStatus = -1;
    return true;
}

// A wait of 0 ms only asks whether the process has ended. The first call that finds it ended
// stores the exit code and closes the handle; after that m_bEnded answers alone.
bool ProgramC::running()
{
    if (m_bEnded)
        return false;
    if (WaitForSingleObject(handle_of(m_pHandle), 0) == WAIT_TIMEOUT)
        return true;
    DWORD code = 0;
    GetExitCodeProcess(handle_of(m_pHandle), &code);
    CloseHandle(handle_of(m_pHandle));
    m_pHandle = nullptr;
    m_bEnded = true;
    // Codes beyond the int range turn negative: 0xC0000005 becomes -1073741819.
    m_iStatus = static_cast<int>(code);
    return false;
}

void ProgramC::end()
{
    if (m_bEnded)
        return;
    TerminateProcess(handle_of(m_pHandle), 1);
    // TerminateProcess only requests the end, so this waits until the process is really gone. The
    // 1 passed as exit code is not reported; the status is set to -1 as on Linux.
    WaitForSingleObject(handle_of(m_pHandle), INFINITE);
    CloseHandle(handle_of(m_pHandle));
    m_pHandle = nullptr;
    m_bEnded = true;
    m_iStatus = -1;
}

std::string program_file(const std::string& name) { return name + ".exe"; }

void set_environment(const std::string& name, const std::optional<std::string>& value)
{
    // An empty value removes the variable, as on Windows a variable cannot
    // be empty.
    _wputenv_s(zx::utf8_to_wide(name).c_str(), value ? zx::utf8_to_wide(*value).c_str() : L"");
}

long process_id() { return static_cast<long>(GetCurrentProcessId()); }

} // namespace zxtest
