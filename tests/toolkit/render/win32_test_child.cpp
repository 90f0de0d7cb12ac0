// The child the Windows process tests start. Its arguments arrive through
// ProgramArgumentsC, as in the toolbox's own main.
//   echo OUT CODE ARG...  writes every ARG, each ended by a NUL byte, then the
//                         number of bytes its standard input held, to OUT;
//                         exits with CODE
//   quit CODE             exits with CODE at once, reading nothing
//   interrupt             holds an InterruptGuardC and sends Ctrl-C to its
//                         console; exits 42 once the guard noted it, 5 when
//                         it never came, 6 when there is no console to send
//                         it through
#include <windows.h>

#include <cstdlib>
#include <string>

#include "foundation/program_arguments.h"
#include "foundation/utf16.h"
#include "toolkit/common/tool_platform.h"

int main(int argc, char** argv)
{
    zx::ProgramArgumentsC arguments(argc, argv);
    const int count = arguments.count();
    char** values = arguments.values();
    if (count < 2)
        return 100;
    const std::string mode = values[1];
    if (mode == "quit" && count >= 3)
        return std::atoi(values[2]);
    if (mode == "interrupt") {
        const zx::tools::InterruptGuardC guard;
        if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
            return 6;
        for (int waited = 0; waited < 5000; waited += 10) {
            if (zx::tools::InterruptGuardC::requested())
                return 42;
            Sleep(10);
        }
        return 5;
    }
    if (mode != "echo" || count < 4)
        return 101;
    std::string report;
    for (int i = 4; i < count; ++i)
        report.append(values[i]).push_back('\0');
    size_t input = 0;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n > 0)
        input += n;
    report += std::to_string(input);
    const HANDLE out = CreateFileW(zx::utf8_to_wide(values[2]).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return 102;
    DWORD written = 0;
    WriteFile(out, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    CloseHandle(out);
    return std::atoi(values[3]);
}
