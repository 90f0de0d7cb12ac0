// A program started by the toolbox with a pipe on its standard input (the
// video encoder, fed raw frames). Its standard output and error are the
// toolbox's own. One back end per platform (child_process_posix.cpp,
// child_process_win32.cpp).
//
// A child that stops reading (it failed, or was killed) makes write() answer
// false instead of ending the toolbox with a broken-pipe signal. Destroying
// a running child closes its input and waits for it. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zx::tools {

class ChildProcessC {
public:
    ChildProcessC() = default;
    ~ChildProcessC();
    ChildProcessC(const ChildProcessC&) = delete;
    ChildProcessC& operator=(const ChildProcessC&) = delete;

    // Starts argv[0], looked up through PATH (on Windows: beside the
    // program, then PATH, with ".exe" added to a name without extension),
    // with the other strings as its arguments. False with error() set on
    // failure; not_found() tells a program that is not installed from
    // other failures.
    bool start(const std::vector<std::string>& argv);
    bool is_running() const { return m_iProcess != -1; }

    // Writes all bytes to the child's input; false when it no longer reads.
    bool write(const void* data, size_t size);

    // Closes the child's input and waits for it to end. Its exit status, or
    // 128 + the signal that ended it; -1 when nothing was running.
    int finish();

    const std::string& error() const { return m_sError; }
    bool not_found() const { return m_bNotFound; }

private:
    // A pid and a descriptor, or a process handle and a pipe handle; -1
    // for none.
    intptr_t m_iProcess = -1;
    intptr_t m_iInput = -1; // our end of the pipe
    std::string m_sError;
    bool m_bNotFound = false;
};

} // namespace zx::tools
