// Test programs on Linux: posix_spawn, with the folder, the files and the
// environment set up by the spawn itself.
#include "tests/support/test_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace zxtest {
namespace {

// An exit with 3 gives 3; a program killed by a signal has no exit status and gives -1.
int status_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

} // namespace

bool ProgramC::start(const std::vector<std::string>& argv, const ProgramOptionsC& options)
{
    // A program from an earlier start is killed and reaped first, since the new one takes over its
    // id field and its output file.
    end();
    if (argv.empty()) {
        ADD_FAILURE() << "no program to start";
        return false;
    }
    prepare_files(options.m_bJoinError);

    std::map<std::string, std::string> variables;
    for (char** e = environ; *e; ++e) {
        const char* equals = std::strchr(*e, '=');
        if (equals)
            variables[std::string(*e, static_cast<size_t>(equals - *e))] = equals + 1;
    }
    // Applied after the copy of our own variables, so a change wins over an inherited value; the
    // test process's environment stays as it was.
    for (const auto& [name, value] : options.m_rEnvironment) {
        if (value)
            variables[name] = *value;
        else
            variables.erase(name);
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables)
        entries.push_back(name + "=" + value);
    // The pointers are taken only once `entries` is complete, as a growing vector would move its
    // strings and leave them dangling.
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    // The spawn takes pointers to non-const characters, so it gets copies of the arguments; the
    // list ends with a null pointer.
    std::vector<std::string> copies(argv);
    for (std::string& a : copies)
        args.push_back(a.data());
    args.push_back(nullptr);

    // The actions run in the child in the order they are added. Descriptor 1 must be open on the
    // output file before it is duplicated to 2.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string input = options.m_sInputPath.empty() ? "/dev/null" : options.m_sInputPath;
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, m_sOutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (options.m_bJoinError)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, m_sErrorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Last, so the paths above are the test's own.
    if (!options.m_sFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.m_sFolder.c_str());
    pid_t pid = -1;
    // The spawn returns its error number directly, so the message below uses that and not errno.
    const int failure = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(failure);
        return false;
    }
    m_iId = pid;
    m_bEnded = false;
    m_iStatus = -1;
    return true;
}

// With WNOHANG, waitpid returns 0 while the child runs and its id once it has ended. A status can
// be collected only once, so it is stored and m_bEnded stops later calls from asking again.
bool ProgramC::running()
{
    if (m_bEnded)
        return false;
    int status = 0;
    if (waitpid(static_cast<pid_t>(m_iId), &status, WNOHANG) != m_iId)
        return true;
    m_bEnded = true;
    m_iStatus = status_of(status);
    return false;
}

void ProgramC::end()
{
    if (m_bEnded)
        return;
    kill(static_cast<pid_t>(m_iId), SIGKILL);
    // SIGKILL cannot be caught, so this wait is short; it reaps the child, which would otherwise
    // stay a zombie. The status is -1 even if the child had just exited by itself.
    waitpid(static_cast<pid_t>(m_iId), nullptr, 0);
    m_bEnded = true;
    m_iStatus = -1;
}

std::string program_file(const std::string& name) { return name; }

void set_environment(const std::string& name, const std::optional<std::string>& value)
{
    // An empty value still sets the variable here, whereas on Windows it removes it.
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

long process_id() { return static_cast<long>(::getpid()); }

} // namespace zxtest
