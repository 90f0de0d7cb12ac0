// Fixtures of the render tests: an effect whose pixels tell the time it was
// asked to draw, a player with the built-in classes (the real OpenGL device)
// and that effect, documents built in code around it, and PNG files read
// back with libpng.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/types.h"
#include "player/player.h"
#include "tests/support/document_fixtures.h"
#include "tests/support/test_program.h"

namespace rendertest {

// Draws, over the middle half of the width (NDC x from -0.5 to 0.5), the top
// half red and the bottom half in the colour (t & 0xFF, (t >> 8) & 0xFF,
// 200), t being the local time `render` received. Everything else keeps the
// layout colour.
class TimeBarEffectC : public zxtest::RecordingEffectC {
public:
    static const ClassIdentC CLASS_ID;
    TimeBarEffectC* create() override { return new TimeBarEffectC(); }
    ClassIdentC get_class_id() override { return CLASS_ID; }
    const char* get_class_name() override { return "Time Bar"; }
    void initialize(uint32_t, DeviceSetC*, FrameTimeC*) override {}
    void render(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime) override;
};

PluginClass::ClassDescC* time_bar_desc();

// Variables set (a value) or removed (no value) for one program.
using EnvironmentT = decltype(zxtest::ProgramOptionsC::m_rEnvironment);
// No display named (on Windows there is none to take away).
const EnvironmentT NO_DISPLAY = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};

// A program (argv[0]) run to its end (at most two minutes) from `folder`
// with those changes to the environment and nothing on standard input;
// standard error joins the output, whose line ends read "\n" on Windows too.
using RunC = zxtest::ProgramResultC;
RunC run(const std::string& folder, const std::vector<std::string>& argv, const EnvironmentT& environment = {});

// What `zorbanex play` writes when it fails with `detail`: where a display is
// there for its message (on Windows always), that message comes first, here
// on standard error (ZORBANEX_MESSAGES=stderr).
std::string play_failure(const std::string& detail);

constexpr uint8_t LAYOUT_R = 51, LAYOUT_G = 102, LAYOUT_B = 153; // layout colour (0.2, 0.4, 0.6)
constexpr uint8_t BAR_B = 200;

struct DocumentSpecC {
    int32_t m_i32Width = 64;
    int32_t m_i32Height = 48;
    int32_t m_i32Length = 2048; // one second at 120 bpm, factor 4
    int32_t m_i32BeatsPerMin = 120;
    int32_t m_i32TickRateFactor = 4;
    int32_t m_i32LayerStart = 0;   // layer span start (shown from there on)
    int32_t m_i32LayerEnd = 1 << 30;
    int32_t m_i32EffectStart = 0;  // effect span start, relative to the layer
    std::string m_sMusic = "music.mp3";
};

// A document: the OpenGL device, a scene of that size, timing and length in
// the layout colour, one layer shown over [start, end) holding one time bar
// shown from its start on.
std::vector<uint8_t> time_bar_document(const DocumentSpecC& spec);

// A player with the built-in classes and the time bar, the document loaded.
std::unique_ptr<PlayerC> load_player(const std::vector<uint8_t>& document);

struct PictureC {
    int32_t m_i32Width = 0;
    int32_t m_i32Height = 0;
    int32_t m_i32Channels = 0;
    std::vector<uint8_t> m_rPixels; // top row first

    uint32_t rgb(int32_t x, int32_t y) const;
};

constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b; }
constexpr uint32_t bar_colour(int32_t t) { return rgb(uint8_t(t & 0xFF), uint8_t((t >> 8) & 0xFF), BAR_B); }
constexpr uint32_t LAYOUT_COLOUR = rgb(LAYOUT_R, LAYOUT_G, LAYOUT_B);
constexpr uint32_t RED = rgb(255, 0, 0);

// A PNG file as 8-bit samples; fails the test when it cannot be read.
PictureC read_png(const std::string& path);

// An MP3 of `seconds` of a stereo tone, after `silence` seconds of silence,
// copied to `path`. sox and lame make them at build time (zx_test_music in
// tests/CMakeLists.txt lists those there are); fails the test for another.
void make_test_mp3(const std::string& path, double seconds, double silence = 0.0);

// A fresh, empty folder for one test's files.
std::string scratch_folder(const std::string& name);

} // namespace rendertest
