// `zorbanex play` as an author uses it, under Xvfb with SDL's dummy audio
// driver: keys typed with xdotool, the picture grabbed from the screen. The
// document's one effect fills the window with a colour that tells the tick
// it was drawn at (red = tick / 256, green = tick % 256), so pixels check
// every pause, step and jump exactly; the lines the viewer prints while
// paused must agree with them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "shell/display.h"
#include "tests/support/player_program.h"
#include "tests/support/render_fixtures.h"

using namespace playertest;
namespace fs = std::filesystem;

namespace {

constexpr int32_t LENGTH = 4096; // eight seconds at 120 bpm, factor 1 (512 ticks a second)
constexpr int32_t BEAT = 256;

// The document as JSON: a 320 x 240 scene, markers "verse" at 1024 and
// "chorus" at 3072, one "Zug Flash" whose colour encodes the tick. `blue`
// sets the blue of the whole ramp, so an edit shows.
std::string document_json(int blue)
{
    std::ostringstream keys;
    const double b = blue / 255.0;
    for (int32_t k = 0; k < LENGTH / 256; ++k) {
        const double r = k / 255.0;
        keys << (k ? "," : "") << "[" << k * 256 << ",[" << r << ",0," << b << ",1]],[" << k * 256 + 255 << ",["
             << r << ",1," << b << ",1]]";
    }
    std::ostringstream json;
    json.precision(17);
    json << R"({"format":"zorbanex-document","format_version":1,"music":"tune.mp3",
 "scene":{"name":"viewer test","width":320,"height":240,"length":)"
         << LENGTH << R"(,"beats_per_min":120,"tick_rate_factor":1,"timing_word":4,"label_factor":1,
 "layout_color":[0,0,0,1],
 "markers":[{"time":1024,"name":"verse"},{"time":3072,"name":"chorus"}],
 "layers":[{"name":"ramp","span":{"start":0,"on":[[0,)"
         << LENGTH << R"(]]},"effects":[{"class_name":"Zug Flash","name":"ticks","span":{"start":0,"on":[[0,)"
         << LENGTH << R"(]]},"groups":[{"name":"Attributes","params":[{"name":"Color","interp":"linear","keys":[)"
         << keys.str() << "]}]}]}]}]}}";
    return json.str();
}

void write_text(const std::string& path, const std::string& text)
{
    // Written beside and renamed over, as editors save.
    const std::string temporary = path + ".new";
    std::ofstream(temporary) << text;
    fs::rename(temporary, path);
}

// The tick the window's centre shows.
int32_t shown_tick(const std::string& window, uint32_t* rgbOut = nullptr)
{
    const WindowBoxC box = window_box(window);
    const ScreenC screen = grab_screen();
    const uint32_t rgb = screen.rgb(box.m_i32X + box.m_i32Width / 2, box.m_i32Y + box.m_i32Height / 2);
    if (rgbOut)
        *rgbOut = rgb;
    return static_cast<int32_t>((rgb >> 16) & 0xFF) * 256 + static_cast<int32_t>((rgb >> 8) & 0xFF);
}

class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!zx::display_available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        m_sFolder = rendertest::scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_sDocument = m_sFolder + "/doc.json";
        write_text(m_sDocument, document_json(0));
        rendertest::make_test_mp3(m_sFolder + "/tune.mp3", 9.0);
        m_sTrace = m_sFolder + "/sound.txt";
    }
    void TearDown() override
    {
        if (!m_sFolder.empty())
            fs::remove_all(m_sFolder);
    }

    std::unique_ptr<ProgramRunC> start(const ArgsT& args)
    {
        ArgsT argv = {toolbox(), "--plugins", ZX_PLUGIN_FOLDER, "play", "doc.json"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto run = std::make_unique<ProgramRunC>(m_sFolder, argv,
                                                 EnvironmentT{{"SDL_AUDIODRIVER", "dummy"},
                                                              {"ZORBANEX_MESSAGES", "stderr"},
                                                              {"ZORBANEX_SOUND_TRACE", m_sTrace}});
        // The title names the document.
        m_sWindow = wait_for_window("^doc\\.json - Zorbanex Player$", 30.0);
        EXPECT_FALSE(m_sWindow.empty()) << run->output() << window_tree();
        return run;
    }

    // Waits until the output holds `count` matches of `pattern`; the last
    // match's first group, or "" after ten seconds.
    static std::string wait_for(ProgramRunC& run, const std::string& pattern, size_t count = 1)
    {
        const std::regex re(pattern);
        for (int i = 0; i < 200; ++i) {
            const std::string out = run.output();
            std::vector<std::smatch> found;
            for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it)
                found.push_back(*it);
            if (found.size() >= count)
                return found.back().size() > 1 ? found.back()[1].str() : found.back()[0].str();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "no " << count << " x \"" << pattern << "\" in:\n" << run.output();
        return "";
    }

    // Types the key and returns the tick of the `count`-th pause line.
    int32_t key_tick(ProgramRunC& run, const std::string& key, size_t count)
    {
        press_key(m_sWindow, key);
        const std::string tick = wait_for(run, "paused at [0-9:.]+  tick ([0-9]+)", count);
        // A frame drawn after the key, then the picture.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return tick.empty() ? -1 : std::stoi(tick);
    }

    // Pixels of the overlay's error red in the window's top left corner.
    int red_in_corner() const
    {
        const WindowBoxC box = window_box(m_sWindow);
        const ScreenC screen = grab_screen();
        int count = 0;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 300 && x < box.m_i32Width; ++x)
                count += screen.rgb(box.m_i32X + x, box.m_i32Y + y) == 0xFF5959;
        return count;
    }

    std::string m_sFolder;
    std::string m_sDocument;
    std::string m_sTrace;
    std::string m_sWindow;
};

} // namespace

// Space pauses (the picture holds still), Right / Left step one beat,
// Shift+Left a bar, Page Down / Up jump between markers, Home to the start,
// L loops the section around the time; every jump moves the music to its
// exact sample.
TEST_F(ViewerWindowTest, PauseStepsAndMarkerJumps)
{
    auto run = start({"--from", "512T", "--no-overlay"});
    ASSERT_FALSE(m_sWindow.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const int32_t paused = key_tick(*run, "space", 1);
    ASSERT_GE(paused, 512);
    EXPECT_EQ(shown_tick(m_sWindow), paused);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(shown_tick(m_sWindow), paused) << "the picture moved while paused";

    struct {
        const char* key;
        int32_t tick;
    } steps[] = {
        {"Right", paused + BEAT},
        {"Left", paused},
        {"shift+Left", std::max(0, paused - 4 * BEAT)},
        {"Home", 0},
        {"Next", 1024},
        {"Next", 3072},
        {"Prior", 1024},
        {"shift+Right", 1024 + 4 * BEAT},
    };
    size_t lines = 1;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.key);
        EXPECT_EQ(key_tick(*run, s.key, ++lines), s.tick);
        EXPECT_EQ(shown_tick(m_sWindow), s.tick);
    }

    // L loops the section between "verse" and "chorus" (1024 to 3072, four
    // seconds): 2.5 s of playing from 2048 would pass 3072 without it.
    EXPECT_EQ(key_tick(*run, "l", ++lines), 2048);
    press_key(m_sWindow, "space");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const int32_t looped = key_tick(*run, "space", ++lines);
    EXPECT_GE(looped, 1024);
    EXPECT_LT(looped, 3072);
    EXPECT_EQ(shown_tick(m_sWindow), looped);

    press_key(m_sWindow, "Escape");
    EXPECT_EQ(run->wait(20.0), 0) << run->output();

    // Tick 1024 is 2 s, sample 88200; tick 3072 is 6 s, sample 264600.
    std::ifstream in(m_sTrace);
    const std::string calls((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(calls.find(", 88200) = 1"), std::string::npos) << calls.substr(0, 4000);
    EXPECT_NE(calls.find(", 264600) = 1"), std::string::npos);
}

// --watch: an edit of the JSON shows without a restart, at the same paused
// time; a broken edit, a deleted file and garbage keep the last good
// document on screen, with a message, until a good edit comes back.
TEST_F(ViewerWindowTest, LiveReloadKeepsTheLastGoodDocument)
{
    auto run = start({"--watch", "--from", "verse", "--no-overlay"});
    ASSERT_FALSE(m_sWindow.empty());
    const int32_t paused = key_tick(*run, "space", 1);
    ASSERT_GE(paused, 1024);
    uint32_t rgb = 0;
    EXPECT_EQ(shown_tick(m_sWindow, &rgb), paused);
    EXPECT_EQ(rgb & 0xFF, 0u);

    write_text(m_sDocument, document_json(255));
    wait_for(*run, "reloaded \"doc.json\"", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(shown_tick(m_sWindow, &rgb), paused) << "the reload lost the time";
    EXPECT_EQ(rgb & 0xFF, 255u) << "the edit does not show";

    EXPECT_EQ(red_in_corner(), 0);
    write_text(m_sDocument, "{ \"scene\": { \"length\": ");
    wait_for(*run, "reload failed, the last good document stays: ", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GT(red_in_corner(), 20) << "the overlay is hidden, but the failure shows in one line";
    fs::remove(m_sDocument);
    wait_for(*run, "reload failed, the last good document stays: cannot open \"doc.json\"", 1);
    write_text(m_sDocument, std::string(300, '\x07'));
    wait_for(*run, "reload failed, the last good document stays: ", 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(run->running());
    EXPECT_EQ(shown_tick(m_sWindow, &rgb), paused);
    EXPECT_EQ(rgb & 0xFF, 255u) << "a broken edit replaced the picture";

    write_text(m_sDocument, document_json(0));
    wait_for(*run, "reloaded \"doc.json\"", 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(shown_tick(m_sWindow, &rgb), paused);
    EXPECT_EQ(rgb & 0xFF, 0u);
    EXPECT_EQ(red_in_corner(), 0) << "a good reload clears the line";

    press_key(m_sWindow, "Escape");
    EXPECT_EQ(run->wait(20.0), 0) << run->output();
}

// The overlay's bitmap text shows in the top left corner, and Tab hides it.
TEST_F(ViewerWindowTest, OverlayShowsAndHides)
{
    auto run = start({"--from", "0T"});
    ASSERT_FALSE(m_sWindow.empty());
    key_tick(*run, "space", 1);
    const auto white_in_corner = [&] {
        const WindowBoxC box = window_box(m_sWindow);
        const ScreenC screen = grab_screen();
        int count = 0;
        for (int32_t y = 0; y < 44; ++y)
            for (int32_t x = 0; x < 200; ++x)
                count += screen.rgb(box.m_i32X + x, box.m_i32Y + y) == 0xFFFFFF;
        return count;
    };
    EXPECT_GT(white_in_corner(), 50);
    press_key(m_sWindow, "Tab");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(white_in_corner(), 0);
    press_key(m_sWindow, "Escape");
    EXPECT_EQ(run->wait(20.0), 0) << run->output();
}

// Keys a viewer's user knows: End goes to the last second, F toggles full
// screen (the whole screen, then the window's own size again), Q quits.
TEST_F(ViewerWindowTest, EndFullScreenAndQuitKeys)
{
    auto run = start({"--from", "512T", "--no-overlay"});
    ASSERT_FALSE(m_sWindow.empty());
    key_tick(*run, "space", 1);
    EXPECT_EQ(key_tick(*run, "End", 2), LENGTH - 512); // 512 ticks a second
    EXPECT_EQ(shown_tick(m_sWindow), LENGTH - 512);

    const WindowBoxC before = window_box(m_sWindow);
    EXPECT_EQ(before.m_i32Width, 320);
    press_key(m_sWindow, "f");
    const ScreenC screen = grab_screen();
    WindowBoxC full;
    for (int i = 0; i < 100 && full.m_i32Width != screen.m_i32Width; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        full = window_box(m_sWindow);
    }
    EXPECT_EQ(full.m_i32Width, screen.m_i32Width);
    EXPECT_EQ(full.m_i32Height, screen.m_i32Height);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(shown_tick(m_sWindow), LENGTH - 512) << "full screen keeps the paused picture";
    press_key(m_sWindow, "f");
    WindowBoxC back;
    for (int i = 0; i < 100 && back.m_i32Width != 320; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        back = window_box(m_sWindow);
    }
    EXPECT_EQ(back.m_i32Width, 320);
    EXPECT_EQ(back.m_i32Height, 240);

    press_key(m_sWindow, "q");
    EXPECT_EQ(run->wait(20.0), 0) << run->output();
}

// --loop repeats the --from / --to range: after several turns of it the
// viewer still runs, inside the range.
TEST_F(ViewerWindowTest, LoopRepeatsTheRange)
{
    auto run = start({"--from", "verse", "--to", "1280T", "--loop", "--no-overlay"}); // half a second
    ASSERT_FALSE(m_sWindow.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    ASSERT_TRUE(run->running()) << run->output();
    const int32_t paused = key_tick(*run, "space", 1);
    EXPECT_GE(paused, 1024);
    EXPECT_LT(paused, 1280);
    EXPECT_EQ(shown_tick(m_sWindow), paused);
    press_key(m_sWindow, "Escape");
    EXPECT_EQ(run->wait(20.0), 0) << run->output();
}

// A document longer than its music plays on, on the timer, to its end.
TEST_F(ViewerWindowTest, PlaysOnAfterTheMusicEnds)
{
    rendertest::make_test_mp3(m_sFolder + "/tune.mp3", 0.5);
    const FinishedRunC r = run_to_end(m_sFolder,
                                      {toolbox(), "--plugins", ZX_PLUGIN_FOLDER, "play", "doc.json", "--from", "256T",
                                       "--to", "1024T", "--no-overlay"},
                                      {{"SDL_AUDIODRIVER", "dummy"}}, 30.0);
    EXPECT_EQ(r.m_iCode, 0) << r.m_sOutput;
}

// A marker that does not exist and a start past the end are said, and the
// viewer plays what it can (here to --to, where it ends by itself).
TEST_F(ViewerWindowTest, BadTimesAreSaidAndPlayingGoesOn)
{
    const FinishedRunC unknown = run_to_end(
        m_sFolder, {toolbox(), "--plugins", ZX_PLUGIN_FOLDER, "play", "doc.json", "--from", "bridge", "--to", "256T"},
        {{"SDL_AUDIODRIVER", "dummy"}}, 30.0);
    EXPECT_EQ(unknown.m_iCode, 0) << unknown.m_sOutput;
    EXPECT_NE(unknown.m_sOutput.find("zorbanex play: --from \"bridge\": no marker \"bridge\" (the document's markers: "
                                     "verse, chorus); ignored\n"),
              std::string::npos)
        << unknown.m_sOutput;

    const FinishedRunC past = run_to_end(
        m_sFolder, {toolbox(), "--plugins", ZX_PLUGIN_FOLDER, "play", "doc.json", "--from", "5000T", "--to", "256T"},
        {{"SDL_AUDIODRIVER", "dummy"}}, 30.0);
    EXPECT_EQ(past.m_iCode, 0) << past.m_sOutput;
    EXPECT_NE(past.m_sOutput.find("zorbanex play: --from \"5000T\" (tick 5000) lies past the end of the document "
                                  "(4096 ticks, 00:08.000); playing from the start\n"),
              std::string::npos)
        << past.m_sOutput;
}
