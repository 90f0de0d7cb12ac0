// Running the player program for the tests: see player_program_support.h.
#include "tests/player/player_program_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "document/scene.h"
#include "gldevice/gl_device.h"
#include "tests/document/test_support.h"

// Starts programs through a shell with their output sent to a temporary file, waits for them to
// end, and looks at or drives the X display by running xdotool, xwininfo and ffmpeg as commands. A
// ProgramRunC owns one child process and its output file: the constructor spawns, running() reaps,
// wait() polls running() up to a deadline, and the destructor kills what is left and deletes the
// file. The window helpers pass window ids as text, so the id that wait_for_window finds can go to
// press_key, window_exists and window_box.
extern char** environ;

namespace fs = std::filesystem;

namespace playertest {

std::string bare_player() { return ZX_PLAYER_BARE; }
std::string toolbox() { return ZX_ZORBANEX_PROGRAM; }
std::string sound_library() { return ZX_SOUND_LIBRARY; }
std::string effect_library() { return ZX_EFFECT_LIBRARY; }

namespace {

// Single quotes stop the shell from expanding anything inside them, but cannot hold a quote
// themselves. Each one therefore closes the string, adds an escaped quote and reopens it: it's
// becomes 'it'\''s'.
std::string shell_quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Standard output of a shell command; empty when it fails.
std::string capture(const std::string& command)
{
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // Output already read is dropped on a nonzero exit, so callers can take an empty string as "no
    // answer".
    return pclose(pipe) == 0 ? out : std::string();
}

} // namespace

ProgramRunC::ProgramRunC(const std::string& folder, const std::string& program, const std::string& args,
                         const std::string& environment)
{
    // Kept out of the program's folder, whose files the cases count.
    static int s_iRun = 0;
    // The process id separates test programs running at the same time, and the counter separates
    // runs within one of them.
    m_sOutputPath = (fs::temp_directory_path() /
                     ("zx_player_output_" + std::to_string(::getpid()) + "_" + std::to_string(++s_iRun) + ".txt"))
                        .string();
    // exec keeps the program's own process id, so signals and xdotool's
    // process searches reach the program rather than the shell.
    const std::string command = "cd " + shell_quoted(folder) + " && exec env " + environment + " " + shell_quoted(program) +
                                " " + args + " > " + shell_quoted(m_sOutputPath) + " 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    // The child inherits this process's environment, DISPLAY included. Only a failure to start the
    // shell is caught here; a bad folder or a missing program shows up later as a nonzero exit
    // code.
    if (posix_spawn(&m_iPid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        ADD_FAILURE() << "cannot start " << command;
        m_iPid = -1;
        m_bEnded = true;
    }
}

ProgramRunC::~ProgramRunC()
{
    // The pid check matters: kill with -1, the value left by a failed start, would signal every
    // process this user may signal.
    if (!m_bEnded && m_iPid > 0) {
        kill(m_iPid, SIGKILL);
        waitpid(m_iPid, nullptr, 0);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove(m_sOutputPath, ec);
}

bool ProgramRunC::running()
{
    if (m_bEnded)
        return false;
    int status = 0;
    // WNOHANG returns 0 at once while the child lives. The call that returns the pid also reaps
    // the child, so m_bEnded must be set then: the system may give that pid to another process.
    if (waitpid(m_iPid, &status, WNOHANG) != m_iPid)
        return true;
    m_bEnded = true;
    // A program that exits with 3 gives 3; one killed by a signal has no exit code and gives -1.
    m_iStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

int ProgramRunC::wait(double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running()) {
        // The deadline is checked only after running() has said the program is still alive, so a
        // program that ended during the last sleep still returns its own code.
        if (std::chrono::steady_clock::now() > until) {
            ADD_FAILURE() << "the program did not end within " << seconds << " s; output:\n" << output();
            kill(m_iPid, SIGKILL);
            waitpid(m_iPid, nullptr, 0);
            m_bEnded = true;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_iStatus;
}

// Reads the file from its start on each call, so it also works during a run, showing what the
// program has written out so far.
std::string ProgramRunC::output() const
{
    std::ifstream in(m_sOutputPath);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

FinishedRunC run_to_end(const std::string& folder, const std::string& program, const std::string& args,
                        const std::string& environment, double seconds)
{
    ProgramRunC run(folder, program, args, environment);
    FinishedRunC r;
    // The wait comes first so that the output is complete; it is copied into r before run's
    // destructor deletes the file.
    r.m_iCode = run.wait(seconds);
    r.m_sOutput = run.output();
    return r;
}

std::vector<uint8_t> plain_document(int32_t width, int32_t height, int32_t length, const float colour[3])
{
    SceneC scene;
    scene.set_size(width, height);
    scene.set_length(length);
    scene.set_layout_color(ColorC{colour[0], colour[1], colour[2], 1.0f});
    return zxtest::write_document(&scene, nullptr, {{CLASSID_OPENGL_DEVICE, "OpenGL Device Driver"}});
}

// An empty base stands for the bare player. ASSERT_* leaves only this function, so a calling test
// goes on after a failed pack unless it checks for that itself.
void pack(const PackC& p, const std::string& output)
{
    std::string command = shell_quoted(toolbox()) + " pack --base " + shell_quoted(p.m_sBase.empty() ? bare_player() : p.m_sBase) +
                          " --demo " + shell_quoted(p.m_sDemo) + " --music " + shell_quoted(p.m_sMusic) + " -o " + shell_quoted(output);
    if (!p.m_sTitle.empty())
        command += " --title " + shell_quoted(p.m_sTitle);
    if (p.m_bLibraries)
        command += " --fmod " + shell_quoted(sound_library()) + " --zug " + shell_quoted(effect_library());
    // The players under test are also given documents and music that do not
    // load or decode.
    command += " --no-check";
    command += " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0) << command << "\n" << out;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are on file before a
    // caller starts a program that reads them.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// Searches at least once, even with zero seconds. When several windows match, the first id printed
// is returned; an empty string means none showed up in time.
std::string wait_for_window(const std::string& nameRegex, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        std::string found = capture("xdotool search --onlyvisible --name " + shell_quoted(nameRegex) + " 2>/dev/null");
        if (const size_t end = found.find('\n'); end != std::string::npos)
            return found.substr(0, end);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    return std::string();
}

std::string window_tree() { return capture("xwininfo -root -tree 2>&1"); }

bool window_exists(const std::string& window)
{
    return std::system(("xdotool getwindowname " + window + " > /dev/null 2>&1").c_str()) == 0;
}

void press_key(const std::string& window, const std::string& key)
{
    // Xvfb runs no window manager: the focus is set directly, then the key
    // goes through the XTEST extension like a real keyboard's.
    const std::string command =
        "xdotool windowfocus " + window + " && sleep 0.2 && xdotool key --delay 50 " + shell_quoted(key);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// Rows run from the top, three bytes a pixel: at width 640, pixel (2, 1) starts at byte (640 + 2)
// * 3 = 1926. Red 255, green 128, blue 0 gives 0xFF8000. The point must lie inside the screen.
uint32_t ScreenC::rgb(int32_t x, int32_t y) const
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(m_i32Width) + static_cast<size_t>(x)) * 3;
    return (uint32_t(m_rRgb[at]) << 16) | (uint32_t(m_rRgb[at + 1]) << 8) | m_rRgb[at + 2];
}

ScreenC grab_screen()
{
    ScreenC screen;
    std::istringstream size(capture("xdotool getdisplaygeometry"));
    size >> screen.m_i32Width >> screen.m_i32Height;
    if (screen.m_i32Width <= 0 || screen.m_i32Height <= 0) {
        ADD_FAILURE() << "xdotool cannot tell the screen size";
        return ScreenC();
    }
    const char* display = std::getenv("DISPLAY");
    const std::string path = fs::temp_directory_path() / ("zx_player_screen_" + std::to_string(::getpid()) + ".rgb");
    const std::string command = "ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size " +
                                std::to_string(screen.m_i32Width) + "x" + std::to_string(screen.m_i32Height) +
                                " -i " + shell_quoted(display ? display : ":0") +
                                " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + shell_quoted(path);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    screen.m_rRgb = read_file(path);
    fs::remove(path);
    // Catches a grab that failed or came out short, so rgb() can rely on a full picture: 640 x 480
    // needs 921600 bytes.
    if (screen.m_rRgb.size() != static_cast<size_t>(screen.m_i32Width) * screen.m_i32Height * 3) {
        ADD_FAILURE() << "screen grab of " << screen.m_rRgb.size() << " bytes";
        return ScreenC();
    }
    return screen;
}

WindowBoxC window_box(const std::string& window)
{
    WindowBoxC box;
    std::istringstream lines(capture("xdotool getwindowgeometry --shell " + window));
    std::string line;
    // Each line has the form WIDTH=640, split at the equals sign; keys not named below are
    // skipped. If xdotool fails there are no lines, and the box keeps its initial values.
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const int32_t value = std::atoi(line.c_str() + eq + 1);
        if (key == "X")
            box.m_i32X = value;
        else if (key == "Y")
            box.m_i32Y = value;
        else if (key == "WIDTH")
            box.m_i32Width = value;
        else if (key == "HEIGHT")
            box.m_i32Height = value;
    }
    return box;
}

} // namespace playertest
