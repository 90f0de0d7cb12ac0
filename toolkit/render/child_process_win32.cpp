// Windows back end of ChildProcessC: CreateProcessW with the read end of an
// anonymous pipe as the child's standard input. That end and copies of our
// standard output and error are made inheritable, our end is not, so the
// encoder sees the end of its input when we close ours. The child shares our console, so
// Ctrl-C reaches it as well. A child that stops reading shows up as a failed
// WriteFile (broken pipe); Windows has no signal to ignore.
#include "toolkit/render/child_process.h"

#include <windows.h>

#include <system_error>
#include <vector>

#include "foundation/command_line_quoting.h"
#include "foundation/utf16.h"
#include "toolkit/common/tool_platform.h"

namespace zx::tools {

namespace {

// Larger than the default 4 KiB, so that one frame passes in a few writes.
constexpr DWORD PIPE_BYTES = 1 << 20;

std::string error_text(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

bool is_file(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file `name` starts, as CreateProcessW wants it: a name with a folder
// is taken as it is; a bare name is looked for beside the program, then in
// every folder of PATH. A name without extension gets ".exe"; one with an
// extension is also tried with ".exe" added. "" when none is there.
std::wstring find_program(const std::string& name)
{
    const std::wstring wide = utf8_to_wide(name);
    const size_t slash = wide.find_last_of(L"\\/:");
    const std::wstring file = slash == std::wstring::npos ? wide : wide.substr(slash + 1);
    std::vector<std::wstring> candidates;
    if (file.find(L'.') != std::wstring::npos)
        candidates.push_back(wide);
    candidates.push_back(wide + L".exe");
    if (slash != std::wstring::npos) {
        for (const std::wstring& candidate : candidates)
            if (is_file(candidate))
                return candidate;
        return std::wstring();
    }

    std::vector<std::wstring> folders;
    const std::string own = program_folder();
    if (!own.empty())
        folders.push_back(utf8_to_wide(own));
    const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size > 0) {
        std::wstring path(size, L'\0');
        path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find(L';', start);
            if (end == std::wstring::npos)
                end = path.size();
            std::wstring folder = path.substr(start, end - start);
            if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
                folder = folder.substr(1, folder.size() - 2);
            if (!folder.empty())
                folders.push_back(folder);
            start = end + 1;
        }
    }
    for (std::wstring folder : folders) {
        if (folder.back() != L'\\' && folder.back() != L'/')
            folder += L'\\';
        for (const std::wstring& candidate : candidates)
            if (is_file(folder + candidate))
                return folder + candidate;
    }
    return std::wstring();
}

// An inheritable copy of one of our standard handles; null when we have none.
HANDLE inheritable_copy(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (handle && handle != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return copy;
    return nullptr;
}

HANDLE handle_of(intptr_t value) { return reinterpret_cast<HANDLE>(value); }

} // namespace

ChildProcessC::~ChildProcessC() { finish(); }

bool ChildProcessC::start(const std::vector<std::string>& argv)
{
    finish();
    m_sError.clear();
    m_bNotFound = false;
    if (argv.empty()) {
        m_sError = "no program given";
        return false;
    }
    const std::wstring program = find_program(argv[0]);
    if (program.empty()) {
        m_bNotFound = true;
        m_sError = "cannot start " + argv[0] + ": " + error_text(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::wstring line;
    append_quoted_argument(line, program);
    for (size_t i = 1; i < argv.size(); ++i)
        append_quoted_argument(line, utf8_to_wide(argv[i]));

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, PIPE_BYTES)) {
        m_sError = "cannot make a pipe: " + error_text(GetLastError());
        return false;
    }
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = inheritable_copy(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable_copy(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    const DWORD error = started ? ERROR_SUCCESS : GetLastError();
    CloseHandle(readEnd);
    for (const HANDLE copy : {startup.hStdOutput, startup.hStdError})
        if (copy)
            CloseHandle(copy);
    if (!started) {
        CloseHandle(writeEnd);
        m_bNotFound = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        m_sError = "cannot start " + argv[0] + ": " + error_text(error);
        return false;
    }
    CloseHandle(process.hThread);
    m_iProcess = reinterpret_cast<intptr_t>(process.hProcess);
    m_iInput = reinterpret_cast<intptr_t>(writeEnd);
    return true;
}

bool ChildProcessC::write(const void* data, size_t size)
{
    if (m_iInput == -1)
        return false;
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > PIPE_BYTES ? PIPE_BYTES : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(handle_of(m_iInput), p, chunk, &written, nullptr))
            return false;
        p += written;
        size -= written;
    }
    return true;
}

int ChildProcessC::finish()
{
    if (m_iInput != -1) {
        CloseHandle(handle_of(m_iInput));
        m_iInput = -1;
    }
    if (m_iProcess == -1)
        return -1;
    const HANDLE process = handle_of(m_iProcess);
    m_iProcess = -1;
    DWORD code = 0;
    const bool ended = WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return ended ? static_cast<int>(code) : -1;
}

} // namespace zx::tools
