// POSIX back end of tool_platform.h: /proc/self/exe for the program file,
// isatty for the terminal, standard streams as they are (they carry bytes
// already), mkstemps for temporary files, SIGINT and SIGTERM handlers that
// set a flag.
#include "toolkit/common/tool_platform.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "toolkit/common/tool_error.h"

namespace zx::tools {

std::string program_folder()
{
    std::error_code ec;
    // Passing `ec` keeps a failed read of the link from throwing; the caller gets "" instead.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

void use_binary_mode(std::FILE*) {}

namespace {

// The handler may interrupt the program at any instruction, so it only stores to this type, which
// the language allows there.
volatile sig_atomic_t g_iInterrupted = 0;
// There is one saved action per signal, so guards must not overlap: a second would save the first
// one's handler here.
struct sigaction g_rPreviousInt;
struct sigaction g_rPreviousTerm;

void note_interrupt(int) { g_iInterrupted = 1; }

} // namespace

InterruptGuardC::InterruptGuardC()
{
    // Cleared before the handlers go in; clearing afterwards could wipe out a signal that had just
    // arrived.
    g_iInterrupted = 0;
    struct sigaction action = {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_rPreviousInt);
    sigaction(SIGTERM, &action, &g_rPreviousTerm);
}

InterruptGuardC::~InterruptGuardC()
{
    sigaction(SIGINT, &g_rPreviousInt, nullptr);
    sigaction(SIGTERM, &g_rPreviousTerm, nullptr);
}

bool InterruptGuardC::requested() { return g_iInterrupted != 0; }

TempFileC::TempFileC(const std::string& suffix)
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    // mkstemps wants the six X directly before the suffix and is told the suffix length: ".wav"
    // gives "zorbanex-XXXXXX.wav" and 4.
    std::string pattern = (folder / "zorbanex-XXXXXX").string() + suffix;
    // mkstemps writes the chosen name over the X, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        throw ToolErrorC("cannot make a temporary file in \"" + folder.string() + "\": " + std::strerror(errno));
    close(fd);
    m_sPath = name.data();
}

TempFileC::~TempFileC()
{
    if (!m_sPath.empty())
        unlink(m_sPath.c_str());
}

} // namespace zx::tools
