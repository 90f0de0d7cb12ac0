// POSIX back end of ChildProcessC: posix_spawnp with the read end of a pipe
// as the child's standard input. Our end is close-on-exec, so no other child
// inherits it and the encoder sees the end of its input when we close it.
// SIGPIPE is ignored in the toolbox (a child that stops reading shows up as
// EPIPE) and set back to its default in the child.
#include "toolkit/render/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace zx::tools {

namespace {

// Larger than the default 64 KiB, so that one frame passes in a few writes.
constexpr int PIPE_BYTES = 1 << 20;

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
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_sError = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    fcntl(fds[1], F_SETPIPE_SZ, PIPE_BYTES);
    signal(SIGPIPE, SIG_IGN);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[0]);
    if (result != 0) {
        close(fds[1]);
        m_bNotFound = result == ENOENT;
        m_sError = "cannot start " + argv[0] + ": " + std::strerror(result);
        return false;
    }
    m_iProcess = pid;
    m_iInput = fds[1];
    return true;
}

bool ChildProcessC::write(const void* data, size_t size)
{
    if (m_iInput < 0)
        return false;
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(static_cast<int>(m_iInput), p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int ChildProcessC::finish()
{
    if (m_iInput >= 0) {
        close(static_cast<int>(m_iInput));
        m_iInput = -1;
    }
    if (m_iProcess <= 0)
        return -1;
    int status = 0;
    pid_t r = -1;
    do {
        r = waitpid(static_cast<pid_t>(m_iProcess), &status, 0);
    } while (r < 0 && errno == EINTR);
    m_iProcess = -1;
    if (r < 0)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace zx::tools
