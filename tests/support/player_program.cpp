// Running the player program for the tests: see player_program.h.
#include "tests/support/player_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "document/scene.h"
#include "foundation/file_path.h"
#include "gldevice/gl_device.h"
#include "tests/support/document_fixtures.h"

namespace fs = std::filesystem;

namespace playertest {

std::string bare_player() { return ZX_PLAYER_BARE; }
std::string toolbox() { return ZX_ZORBANEX_PROGRAM; }
std::string sound_library() { return ZX_SOUND_LIBRARY; }
std::string effect_library() { return ZX_EFFECT_LIBRARY; }

// Entries of b follow those of a, and a variable named in both stays in the list twice.
EnvironmentT operator+(EnvironmentT a, const EnvironmentT& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

namespace {

// Standard output of a program; empty when it fails.
std::string capture(const ArgsT& argv)
{
    // Partial output of a program that fails is dropped, so callers need to test only for an empty
    // string.
    const zxtest::ProgramResultC r = zxtest::run_program(argv, {}, 60.0);
    return r.m_iStatus == 0 ? r.m_sOutput : std::string();
}

} // namespace

// The program is already running when the constructor returns. Joining the error stream to the
// output keeps its messages in what output() gives.
ProgramRunC::ProgramRunC(const std::string& folder, const ArgsT& argv, const EnvironmentT& environment)
{
    zxtest::ProgramOptionsC options;
    options.m_sFolder = folder;
    options.m_rEnvironment = environment;
    options.m_bJoinError = true;
    m_rProgram.start(argv, options);
}

FinishedRunC run_to_end(const std::string& folder, const ArgsT& argv, const EnvironmentT& environment,
                        double seconds)
{
    ProgramRunC run(folder, argv, environment);
    FinishedRunC r;
    // The wait comes before the output is read, so the text is complete. A run that exceeds its
    // time leaves -1 as the code.
    r.m_iCode = run.wait(seconds);
    r.m_sOutput = zxtest::plain_lines(run.output());
    return r;
}

// colour must point to three floats; alpha is fixed at 1.
std::vector<uint8_t> plain_document(int32_t width, int32_t height, int32_t length, const float colour[3])
{
    SceneC scene;
    scene.set_size(width, height);
    scene.set_length(length);
    scene.set_layout_color(ColorC{colour[0], colour[1], colour[2], 1.0f});
    return zxtest::write_document(&scene, nullptr, {{CLASSID_OPENGL_DEVICE, "OpenGL Device Driver"}});
}

void pack(const PackC& p, const std::string& output)
{
    ArgsT argv = {toolbox(), "pack", "--base", p.m_sBase.empty() ? bare_player() : p.m_sBase, "--demo", p.m_sDemo,
                  "--music", p.m_sMusic, "-o", output};
    // An empty title leaves the switch out altogether instead of passing an empty argument.
    if (!p.m_sTitle.empty())
        argv.insert(argv.end(), {"--title", p.m_sTitle});
    if (p.m_bLibraries)
        argv.insert(argv.end(), {"--fmod", sound_library(), "--zug", effect_library()});
    // The players under test are also given documents and music that do not
    // load or decode.
    argv.push_back("--no-check");
    zxtest::ProgramOptionsC options;
    options.m_bJoinError = true;
    const zxtest::ProgramResultC r = zxtest::run_program(argv, options, 120.0);
    // A fatal assertion leaves only this function. The test that called pack goes on unless it
    // checks for the failure itself.
    ASSERT_EQ(r.m_iStatus, 0) << r.m_sOutput;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream is closed at the end of this statement, so the file is written out
    // before a program is started on it.
    std::ofstream(zx::file_path(path), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, which grab_screen catches through its size
// check.
std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(zx::file_path(path), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// Searches at least once, even with a time of 0, then again after pauses of 100 ms. The limit is
// tested between searches, so a slow search can overrun it. The steady clock keeps changes of the
// system time out of the wait.
std::string wait_for_window(const std::string& nameRegex, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        std::string found = capture({"xdotool", "search", "--onlyvisible", "--name", nameRegex});
        // xdotool prints one window number per line, and the first is taken: "123\n456\n" gives
        // "123".
        if (const size_t end = found.find('\n'); end != std::string::npos)
            return found.substr(0, end);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    return std::string();
}

std::string window_tree()
{
    // With the error stream joined, a failure report shows why xwininfo failed if it could not
    // list the windows.
    zxtest::ProgramOptionsC options;
    options.m_bJoinError = true;
    return zxtest::run_program({"xwininfo", "-root", "-tree"}, options, 60.0).m_sOutput;
}

// Asks for the window's name only for the exit status, as xdotool fails when there is no such
// window.
bool window_exists(const std::string& window)
{
    return zxtest::run_program({"xdotool", "getwindowname", window}, {}, 60.0).m_iStatus == 0;
}

void press_key(const std::string& window, const std::string& key)
{
    // Xvfb runs no window manager: the focus is set directly, then the key
    // goes through the XTEST extension like a real keyboard's.
    const zxtest::ProgramResultC focus = zxtest::run_program({"xdotool", "windowfocus", window}, {}, 60.0);
    EXPECT_EQ(focus.m_iStatus, 0) << "xdotool windowfocus " << window << ": " << focus.m_sError;
    if (focus.m_iStatus != 0)
        return;
    // Gives the focus change time to take effect, since the key below names no window and goes to
    // whichever has the focus.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const zxtest::ProgramResultC typed = zxtest::run_program({"xdotool", "key", "--delay", "50", key}, {}, 60.0);
    EXPECT_EQ(typed.m_iStatus, 0) << "xdotool key " << key << ": " << typed.m_sError;
}

// Pixels are three bytes each without row padding: on a screen 100 wide, pixel (2, 1) starts at
// byte (100 + 2) * 3 = 306. The result is 0xRRGGBB. The coordinates are not checked and must lie
// on the screen.
uint32_t ScreenC::rgb(int32_t x, int32_t y) const
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(m_i32Width) + static_cast<size_t>(x)) * 3;
    return (uint32_t(m_rRgb[at]) << 16) | (uint32_t(m_rRgb[at + 1]) << 8) | m_rRgb[at + 2];
}

ScreenC grab_screen()
{
    ScreenC screen;
    // If xdotool fails, the text is empty and both sizes stay 0, which the check below turns into
    // a test failure.
    std::istringstream size(capture({"xdotool", "getdisplaygeometry"}));
    size >> screen.m_i32Width >> screen.m_i32Height;
    if (screen.m_i32Width <= 0 || screen.m_i32Height <= 0) {
        ADD_FAILURE() << "xdotool cannot tell the screen size";
        return ScreenC();
    }
    const char* display = std::getenv("DISPLAY");
    // The process id in the name keeps tests that run at the same time from overwriting each
    // other's grab.
    const std::string path = zx::path_text(fs::temp_directory_path() /
                                           ("zx_player_screen_" + std::to_string(zxtest::process_id()) + ".rgb"));
    // Raw rgb24 video of one frame has no header, so the file is the pixels and nothing else. The
    // mouse pointer is left out because it would cover some of them.
    const zxtest::ProgramResultC grab = zxtest::run_program(
        {"ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-video_size",
         std::to_string(screen.m_i32Width) + "x" + std::to_string(screen.m_i32Height), "-i", display ? display : ":0",
         "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", path},
        {}, 60.0);
    EXPECT_EQ(grab.m_iStatus, 0) << grab.m_sError;
    screen.m_rRgb = read_file(path);
    fs::remove(zx::file_path(path));
    // A whole frame has width * height * 3 bytes, 3932160 for 1280x1024. Any other size would make
    // rgb() read wrong pixels or run past the end, so an empty screen is returned.
    if (screen.m_rRgb.size() != static_cast<size_t>(screen.m_i32Width) * screen.m_i32Height * 3) {
        ADD_FAILURE() << "screen grab of " << screen.m_rRgb.size() << " bytes";
        return ScreenC();
    }
    return screen;
}

// Reads the KEY=value lines of xdotool's shell format and passes over keys it does not know. If
// the window is gone there are no lines, and the box stays all zero.
WindowBoxC window_box(const std::string& window)
{
    WindowBoxC box;
    std::istringstream lines(capture({"xdotool", "getwindowgeometry", "--shell", window}));
    std::string line;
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
