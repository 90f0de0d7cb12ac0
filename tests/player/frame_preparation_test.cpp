// The times frame preparation draws at, for a hostile document whose layer
// start and effect key times sit at the ends of the i32 range: each is a
// time at which the frame road (which wraps its tick arithmetic) switches
// the effect, and working them out is defined behaviour (the sanitizer
// build runs this).
#include <gtest/gtest.h>

#include <climits>

#include "document/active_span.h"
#include "document/layer.h"
#include "document/scene.h"
#include "player/player.h"
#include "tests/support/render_fixtures.h"

using namespace rendertest;

namespace {

// One layer shown over [0, 2^30) from its start, holding one time bar
// whose span (start 0) is switched at the given layer-local times.
std::vector<uint8_t> extreme_document(int32_t layerStart, const std::vector<int32_t>& effectKeys)
{
    SceneC scene;
    scene.set_size(64, 48);
    scene.set_timing(120, 4, 2, 4);
    scene.set_length(4096);
    auto* layer = new LayerC();
    layer->get_active_span()->set_start(layerStart);
    layer->get_active_span()->add_key(0);
    layer->get_active_span()->add_key(1 << 30);
    auto* bar = new TimeBarEffectC();
    bar->set_name("bar");
    for (int32_t key : effectKeys)
        bar->get_active_span()->add_key(key);
    layer->add_effect(bar);
    scene.add_layer(layer);
    ImportListC* noFiles = nullptr;
    return zxtest::write_document(&scene, noFiles, {{CLASSID_OPENGL_DEVICE, "OpenGL Device Driver"}});
}

} // namespace

TEST(FramePreparationTimes, ExtremeStartsAndKeyTimesWrapLikeTheFrameRoad)
{
    struct RowC {
        const char* m_pWhat;
        int32_t m_i32LayerStart;
        std::vector<int32_t> m_rEffectKeys;
        std::vector<int32_t> m_rSwitches; // scene times the effect switches at
        std::vector<int32_t> m_rExpected;
    } rows[] = {
        {"sums below the i32 range wrap into the scene",
         INT_MIN,
         {INT_MIN + 500, INT_MIN + 1500},
         {500, 1500},
         {0, 250, 500, 1000, 1500, 2798}},
        {"sums above the i32 range wrap to negative times", INT_MAX, {1, INT_MAX}, {}, {0, 2048}},
        {"extreme operands, sums inside the scene",
         INT_MAX,
         {-INT_MAX + 700, -INT_MAX + 900},
         {700, 900},
         {0, 350, 700, 800, 900, 2498}},
    };
    for (const RowC& r : rows) {
        SCOPED_TRACE(r.m_pWhat);
        std::unique_ptr<PlayerC> player = load_player(extreme_document(r.m_i32LayerStart, r.m_rEffectKeys));
        ASSERT_NE(player->get_scene(), nullptr);
        EXPECT_EQ(player->get_preparation_times(), r.m_rExpected);

        // Where the frame road really switches the effect on or off.
        LayerC* layer = player->get_scene()->get_layer(0);
        ASSERT_NE(layer, nullptr);
        ActiveSpanC* effectSpan = layer->get_effect(0)->get_active_span();
        auto shown = [&](int32_t t) {
            return layer->get_active_span()->is_visible(t) &&
                   effectSpan->is_visible(tick_sub(t, layer->get_active_span()->get_start()));
        };
        for (int32_t t : r.m_rSwitches)
            EXPECT_NE(shown(t - 1), shown(t)) << "no switch at " << t;
    }
}
