// The playback core on the headless surface: what a step draws or ends
// with, the hook drawn after the layers, and a reloaded document taking over
// the running device.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "document/scene.h"
#include "gldevice/gl_device.h"
#include "player/device_notify.h"
#include "player/playback.h"
#include "tests/support/render_fixtures.h"

using namespace rendertest;

namespace {

// Starts the playback headless, without music.
void start_headless(PlaybackC& playback)
{
    PlaybackSetupC setup;
    setup.m_bMusic = false;
    GLDeviceC::set_surface_kind(GLSurfaceKindE::HEADLESS);
    const PlaybackInitE started = playback.init(setup);
    GLDeviceC::set_surface_kind(GLSurfaceKindE::AUTO);
    ASSERT_EQ(started, PlaybackInitE::STARTED);
}

// The pixel in the bar's lower half, which shows the time the bar drew.
uint32_t bar_pixel(GraphicsDeviceBaseC* device)
{
    auto* gl = dynamic_cast<GLDeviceC*>(device);
    std::vector<uint8_t> rgba;
    int32_t w = 0;
    int32_t h = 0;
    if (!gl || !gl->read_frame(&rgba, &w, &h, true) || w <= 47 || h <= 24)
        return 0;
    const uint8_t* p = &rgba[(static_cast<size_t>(24) * w + 47) * 4];
    return rgb(p[0], p[1], p[2]);
}

// Draws at a fixed tick (none: ends), notes what the step asked and, when
// it paints, clears the frame to yellow after the layers.
class FixedTimeC : public PlaybackHooksC {
public:
    FixedTimeC(std::optional<int32_t> ticks, bool paint) : m_oTicks(ticks), m_bPaint(paint) {}
    std::optional<int32_t> frame_time(int32_t, int32_t length) override
    {
        m_i32Length = length;
        return m_oTicks;
    }
    void after_layers(GraphicsDeviceBaseC* device, int32_t ticks) override
    {
        m_rAfter.push_back(ticks);
        const ColorC yellow{1.0f, 1.0f, 0.0f, 1.0f};
        if (m_bPaint)
            device->clear(1, &yellow, 1.0f, 0);
    }

    std::optional<int32_t> m_oTicks;
    bool m_bPaint;
    int32_t m_i32Length = -1;
    std::vector<int32_t> m_rAfter;
};

} // namespace

// Rule: without hooks a step ends at the scene's length without drawing (a
// scene of length 0 ends at once); a hook's time is drawn, and what it draws
// after the layers covers them in the frame shown.
TEST(Playback, StepsDrawAtTheTimeGivenOrEnd)
{
    DocumentSpecC empty;
    empty.m_i32Length = 0;
    std::unique_ptr<PlayerC> nothing = load_player(time_bar_document(empty));
    PlaybackC ended(*nothing);
    start_headless(ended);
    ended.start(0);
    EXPECT_EQ(ended.step(), PlaybackStepE::END);
    ended.end();
    EXPECT_EQ(nothing->get_scene(), nullptr);

    std::unique_ptr<PlayerC> player = load_player(time_bar_document(DocumentSpecC{}));
    PlaybackC playback(*player);
    start_headless(playback);
    playback.start(0);
    FixedTimeC bare(1000, false);
    EXPECT_EQ(playback.step(&bare), PlaybackStepE::FRAME);
    EXPECT_EQ(bare.m_i32Length, 2048);
    EXPECT_EQ(bare.m_rAfter, std::vector<int32_t>{1000});
    EXPECT_EQ(bar_pixel(playback.graphics()), bar_colour(1000));

    FixedTimeC painting(1500, true);
    EXPECT_EQ(playback.step(&painting), PlaybackStepE::FRAME);
    EXPECT_EQ(painting.m_rAfter, std::vector<int32_t>{1500});
    EXPECT_EQ(bar_pixel(playback.graphics()), rgb(255, 255, 0));

    FixedTimeC over(std::nullopt, true);
    EXPECT_EQ(playback.step(&over), PlaybackStepE::END);
    EXPECT_TRUE(over.m_rAfter.empty());
    playback.end();
    EXPECT_EQ(player->get_scene(), nullptr);
}

// Rule: a reloaded document, loaded into a player of its own, draws on the
// device already running; the replaced player keeps nothing, and the
// notifier the device was given follows the document on screen. A player
// without a document is refused and changes nothing.
TEST(Playback, ASwappedInPlayerTakesOverTheRunningDevice)
{
    std::unique_ptr<PlayerC> first = load_player(time_bar_document(DocumentSpecC{}));
    DocumentSpecC shifted;
    shifted.m_i32LayerStart = 300;
    std::unique_ptr<PlayerC> reloaded = load_player(time_bar_document(shifted));

    PlaybackC playback(*first);
    start_headless(playback);
    GraphicsDeviceBaseC* device = playback.graphics();
    playback.draw_frame(1000);
    EXPECT_EQ(bar_pixel(device), bar_colour(1000));

    PlayerC empty;
    EXPECT_FALSE(playback.swap_player(empty));
    EXPECT_EQ(&playback.player(), first.get());

    SceneC* scene = reloaded->get_scene();
    ASSERT_TRUE(playback.swap_player(*reloaded));
    EXPECT_EQ(&playback.player(), reloaded.get());
    EXPECT_EQ(playback.graphics(), device);
    EXPECT_EQ(reloaded->get_graphics_device(), device);
    EXPECT_EQ(first->get_scene(), nullptr);
    EXPECT_EQ(first->get_device_set(), nullptr);
    EXPECT_EQ(first->get_device_notify()->get_scene(), scene);
    EXPECT_EQ(first->get_device_notify()->get_device_set(), reloaded->get_device_set());
    playback.draw_frame(1000);
    EXPECT_EQ(bar_pixel(device), bar_colour(700));

    playback.end();
    EXPECT_EQ(reloaded->get_scene(), nullptr);
    EXPECT_EQ(reloaded->get_device_set(), nullptr);
}
