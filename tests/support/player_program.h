// The player program as a person runs it: started as its own process in a
// folder with a chosen environment, watched until it ends (or ended when it
// does not), driven on the X display with xdotool and photographed with
// ffmpeg's screen grabber (Linux only). Also the programs and documents the
// cases need: players packed by the toolbox around small documents drawn in
// one colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_program.h"

namespace playertest {

// The build's programs, named by the build.
std::string bare_player();    // the player without resources
std::string toolbox();        // zorbanex
std::string sound_library();  // fmod.so / fmod.dll
std::string effect_library(); // zug.so / zug.dll

using ArgsT = std::vector<std::string>;
// Variables set (a value) or removed (no value) for one program.
using EnvironmentT = decltype(zxtest::ProgramOptionsC::m_rEnvironment);
EnvironmentT operator+(EnvironmentT a, const EnvironmentT& b);

// One run of a program (argv[0]) from `folder` with those changes to the
// environment, its standard output and error joined in a temporary file.
class ProgramRunC {
public:
    ProgramRunC(const std::string& folder, const ArgsT& argv, const EnvironmentT& environment = {});

    long pid() const { return m_rProgram.id(); }
    // Waits up to `seconds` for the end; ends the program and fails the test
    // when it has not ended by then. The exit code, or -1 when ended.
    int wait(double seconds) { return m_rProgram.wait(seconds); }
    bool running() { return m_rProgram.running(); }
    std::string output() const { return m_rProgram.output(); }

private:
    zxtest::ProgramC m_rProgram;
};

// A program run to its end (at most `seconds`): exit code and output (with
// "\n" line ends on Windows too).
struct FinishedRunC {
    int m_iCode = -1;
    std::string m_sOutput;
};
FinishedRunC run_to_end(const std::string& folder, const ArgsT& argv, const EnvironmentT& environment = {},
                        double seconds = 60.0);

// A document of the OpenGL device and one empty scene of that size and
// length (120 bpm, factor 4: 2048 ticks a second) cleared to `colour`.
std::vector<uint8_t> plain_document(int32_t width, int32_t height, int32_t length, const float colour[3]);

struct PackC {
    std::string m_sBase;     // default: the bare player
    std::string m_sDemo;
    std::string m_sMusic;
    std::string m_sTitle;
    bool m_bLibraries = true; // embed the build's sound and effect libraries
};
// `zorbanex pack`; fails the test when it does not succeed.
void pack(const PackC& pack, const std::string& output);

void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_file(const std::string& path);

// The first window whose name matches the regular expression, waited for up
// to `seconds`; empty when none appeared.
std::string wait_for_window(const std::string& nameRegex, double seconds);
// The display's window tree, for failure reports.
std::string window_tree();
// True while the window exists.
bool window_exists(const std::string& window);
// Gives the window the keyboard and types the key (xdotool key names).
void press_key(const std::string& window, const std::string& key);

struct ScreenC {
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    std::vector<uint8_t> m_rRgb; // top row first
    uint32_t rgb(int32_t x, int32_t y) const;
};
// The whole X screen as it is now.
ScreenC grab_screen();

struct WindowBoxC {
    int32_t m_i32X = 0, m_i32Y = 0, m_i32Width = 0, m_i32Height = 0;
};
WindowBoxC window_box(const std::string& window);

} // namespace playertest
