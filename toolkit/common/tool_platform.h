// The few platform services the toolbox's commands need beyond the engine:
// where the program file lies, whether standard error is a terminal (for a
// progress line), standard streams that carry bytes, private temporary
// files, and an interrupt (Ctrl-C) that stops a long job cleanly instead of
// killing it. One back end per platform (tool_platform_posix.cpp,
// tool_platform_win32.cpp). Main thread.
#pragma once

#include <cstdio>
#include <string>

namespace zx::tools {

// Folder of the running program's file; "" when the platform cannot say.
std::string program_folder();

// True when standard error goes to a terminal.
bool stderr_is_terminal();

// Makes standard input or output carry bytes unchanged: Windows would
// otherwise turn line ends around and stop reading at a Ctrl-Z byte.
void use_binary_mode(std::FILE* stream);

// While one lives, an interrupt or termination request is only noted, so
// that a job can stop between frames and remove its temporary files.
class InterruptGuardC {
public:
    InterruptGuardC();
    ~InterruptGuardC();
    InterruptGuardC(const InterruptGuardC&) = delete;
    InterruptGuardC& operator=(const InterruptGuardC&) = delete;

    static bool requested();
};

// A new, empty file only this user can read, in the system's temporary
// folder; removed when the object goes. Throws ToolErrorC when none can be
// made.
class TempFileC {
public:
    // `suffix` ends the name, e.g. ".wav".
    explicit TempFileC(const std::string& suffix);
    ~TempFileC();
    TempFileC(const TempFileC&) = delete;
    TempFileC& operator=(const TempFileC&) = delete;

    const std::string& path() const { return m_sPath; }

private:
    std::string m_sPath;
};

} // namespace zx::tools
