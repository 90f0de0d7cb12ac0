// Preparing before the first frame (PlayerC::prepare_frames): the switch
// times it draws at, and that a frame drawn after it is pixel for pixel the
// frame drawn without it.
#include <gtest/gtest.h>

#include "player/player.h"
#include "tests/support/render_fixtures.h"
#include "toolkit/render/offline_renderer.h"

using namespace rendertest;

// Rule: 0, every layer span key, and every effect span key shifted by its
// layer's start, inside [0, length), sorted and without repeats; and the
// middle of each stretch up to the next one or the length.
TEST(FramePreparation, DrawsAtEverySwitchTime)
{
    DocumentSpecC spec;
    spec.m_i32Length = 4096;
    spec.m_i32LayerStart = 1000;
    spec.m_i32LayerEnd = 3000;
    spec.m_i32EffectStart = 500;
    std::unique_ptr<PlayerC> player = load_player(time_bar_document(spec));
    EXPECT_EQ(player->get_preparation_times(), (std::vector<int32_t>{0, 500, 1000, 1250, 1500, 2250, 3000, 3548}));

    spec.m_i32LayerStart = 0;
    spec.m_i32EffectStart = 0;
    spec.m_i32LayerEnd = 1 << 30;
    player = load_player(time_bar_document(spec));
    EXPECT_EQ(player->get_preparation_times(), (std::vector<int32_t>{0, 2048}));
}

TEST(FramePreparation, ChangesNoPixel)
{
    DocumentSpecC spec;
    spec.m_i32Length = 4096;
    spec.m_i32LayerStart = 1000;
    spec.m_i32EffectStart = 500;
    std::vector<uint8_t> frames[2];
    for (int prepared = 0; prepared < 2; ++prepared) {
        std::unique_ptr<PlayerC> player = load_player(time_bar_document(spec));
        zx::tools::OfflineRendererC renderer(*player);
        renderer.start(0, 0);
        if (prepared)
            player->prepare_frames(player->get_graphics_device());
        renderer.draw(2345);
        renderer.read(&frames[prepared]);
        renderer.finish();
    }
    ASSERT_FALSE(frames[0].empty());
    EXPECT_EQ(frames[0], frames[1]);
}
