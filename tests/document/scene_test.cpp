#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/active_span.h"
#include "document/layer.h"
#include "document/scene.h"
#include "foundation/debug_sink.h"
#include "foundation/frame_time.h"
#include "tests/support/document_fixtures.h"

using namespace zxtest;

namespace {

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        register_test_classes(m_rRegistry);
        call_record().clear();
    }
    ClassRegistryC m_rRegistry;
};

// The scene chunks of the stored example, with the given extras.
DocBuilderC& header(DocBuilderC& doc, int32_t bpm = 136, int32_t factor = 4)
{
    doc.begin(0x1000, 1).text("Main Scene").i32(640).i32(480).i32(118374).i32(bpm).i32(factor).i32(4).i32(4).end();
    return doc;
}

} // namespace

TEST_F(SceneTest, Defaults)
{
    SceneC scene;
    EXPECT_EQ(scene.get_beats_per_min(), 120);
    EXPECT_EQ(scene.get_tick_rate_factor(), 4);
    EXPECT_EQ(scene.get_label_factor(), 2);
    EXPECT_EQ(scene.get_timing_word(), 4);
    EXPECT_EQ(scene.get_length(), 20480);
    EXPECT_EQ(scene.get_width(), 640);
    EXPECT_EQ(scene.get_height(), 480);
    EXPECT_DOUBLE_EQ(scene.get_ticks_per_second(), 2048.0);
    const ColorC* c = scene.get_layout_color();
    EXPECT_EQ(c->r, 0.0f);
    EXPECT_EQ(c->a, 1.0f);
}

// Every stored field comes back; the second save is byte for byte the first.
TEST_F(SceneTest, RoundTrip)
{
    auto* scene = new SceneC();
    scene->set_name("Main Scene");
    scene->set_timing(136, 4, 3, 5);
    scene->set_length(118374);
    scene->set_size(800, 600);
    scene->set_scene_flags(0x1234);
    scene->set_layout_color(ColorC{0.25f, 0.5f, 0.75f, 1.0f});
    auto* layer = new LayerC();
    layer->set_name("L");
    scene->add_layer(layer);
    scene->add_marker(300, "b");
    scene->add_marker(100, "a");
    const std::vector<uint8_t> data = save_wrapped(scene);

    auto* loaded = new SceneC();
    EXPECT_TRUE(chunk_ok(load_wrapped(data, loaded, &m_rRegistry)));
    EXPECT_STREQ(loaded->get_name(), "Main Scene");
    EXPECT_EQ(loaded->get_beats_per_min(), 136);
    EXPECT_EQ(loaded->get_tick_rate_factor(), 4);
    EXPECT_EQ(loaded->get_label_factor(), 3);
    EXPECT_EQ(loaded->get_timing_word(), 5);
    EXPECT_EQ(loaded->get_length(), 118374);
    EXPECT_EQ(loaded->get_width(), 800);
    EXPECT_EQ(loaded->get_height(), 600);
    EXPECT_EQ(loaded->get_scene_flags(), 0x1234u);
    EXPECT_EQ(loaded->get_layout_color()->b, 0.75f);
    ASSERT_EQ(loaded->get_layer_count(), 1);
    EXPECT_EQ(loaded->get_layer(0)->get_scene(), loaded);
    ASSERT_EQ(loaded->get_marker_count(), 2);
    EXPECT_EQ(loaded->get_marker(0)->m_sName, "a"); // sorted after loading
    // The stored marker order was b, a; sorting changes the bytes only there.
    scene->sort_markers();
    EXPECT_EQ(save_wrapped(loaded), save_wrapped(scene));
    EXPECT_NEAR(loaded->get_ticks_per_second(), 2321.0667, 1e-3);
    EXPECT_EQ(FrameTimeC::ms_to_ticks(1000, loaded->get_ticks_per_second()), 2321);
    scene->release();
    loaded->release();
}

// Two markers at one time leave the later one; markers come back sorted.
TEST_F(SceneTest, MarkersSameTimeAndSorted)
{
    DocBuilderC doc;
    doc.begin(0x2000, 1);
    header(doc);
    doc.begin(0x3000, 1).text("late").i32(500).end();
    doc.begin(0x3000, 1).text("first").i32(200).end();
    doc.begin(0x3000, 1).text("second").i32(200).end();
    doc.begin(0x3000, 1).text("early").i32(-5).end();
    doc.end();
    auto* scene = new SceneC();
    EXPECT_TRUE(chunk_ok(load_wrapped(doc.finish(), scene, &m_rRegistry)));
    ASSERT_EQ(scene->get_marker_count(), 3);
    const std::pair<int32_t, const char*> expected[] = {{-5, "early"}, {200, "second"}, {500, "late"}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(scene->get_marker(i)->m_i32Time, expected[i].first);
        EXPECT_EQ(scene->get_marker(i)->m_sName, expected[i].second);
    }
    scene->add_marker(500, "replaced");
    EXPECT_EQ(scene->get_marker_count(), 3);
    EXPECT_EQ(scene->get_marker(2)->m_sName, "replaced");
    scene->release();
}

// No colour chunk: cleared to opaque black. Unknown chunks and versions are
// skipped.
TEST_F(SceneTest, WithoutColourChunkOpaqueBlack)
{
    DocBuilderC doc;
    doc.begin(0x2000, 1);
    header(doc);
    doc.begin(0x1002, 2).f32(1).f32(1).f32(1).f32(1).end();
    doc.begin(0x9999, 1).u32(5).end();
    doc.begin(0x1001, 1).u32(7).end();
    doc.end();
    auto* scene = new SceneC();
    EXPECT_TRUE(chunk_ok(load_wrapped(doc.finish(), scene, &m_rRegistry)));
    const ColorC* c = scene->get_layout_color();
    EXPECT_EQ(c->r, 0.0f);
    EXPECT_EQ(c->g, 0.0f);
    EXPECT_EQ(c->b, 0.0f);
    EXPECT_EQ(c->a, 1.0f);
    EXPECT_EQ(scene->get_scene_flags(), 7u);
    EXPECT_EQ(scene->get_length(), 118374);
    scene->release();
}

// Copy takes layers and timing but keeps the target's length and size.
TEST_F(SceneTest, CopyLeavesLengthAndSize)
{
    auto* source = new SceneC();
    source->set_timing(90, 2, 7, 1);
    source->set_length(999);
    source->set_size(320, 200);
    source->set_name("src");
    source->add_layer(new LayerC());
    auto* target = new SceneC();
    target->set_length(4000);
    target->set_size(1024, 768);
    target->copy(source);
    EXPECT_EQ(target->get_length(), 4000);
    EXPECT_EQ(target->get_width(), 1024);
    EXPECT_EQ(target->get_height(), 768);
    EXPECT_EQ(target->get_beats_per_min(), 90);
    EXPECT_EQ(target->get_label_factor(), 7);
    EXPECT_STREQ(target->get_name(), "src");
    ASSERT_EQ(target->get_layer_count(), 1);
    EXPECT_NE(target->get_layer(0), source->get_layer(0));
    EXPECT_EQ(target->get_layer(0)->get_scene(), target);

    auto* undo = static_cast<SceneC*>(source->make_undo_copy());
    EXPECT_EQ(undo->get_layer(0), source->get_layer(0));
    EXPECT_EQ(undo->get_length(), 20480); // restore leaves length alone too
    undo->release();
    source->release();
    target->release();
}

// A tempo or tick-rate factor not above 0 loads as stored: a nested scene
// never uses its own rate (the player refuses it only for the scene it plays).
TEST_F(SceneTest, SceneWithoutRateLoadsAsStored)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, 4}, {136, 0}, {-1, 4}, {120, -8}};
    for (const auto& [bpm, factor] : cases) {
        DocBuilderC doc;
        doc.begin(0x2000, 1);
        header(doc, bpm, factor);
        doc.end();
        auto* scene = new SceneC();
        std::vector<std::string> errors;
        EXPECT_EQ(load_wrapped(doc.finish(), scene, &m_rRegistry, &errors), CHUNK_OK);
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(scene->get_beats_per_min(), bpm);
        EXPECT_EQ(scene->get_tick_rate_factor(), factor);
        EXPECT_EQ(scene->get_length(), 118374);
        scene->release();
    }
}

// A failing layer is kept, and the scene stops with its status.
TEST_F(SceneTest, FailingLayerStopsTheScene)
{
    DocBuilderC doc;
    doc.begin(0x2000, 1);
    header(doc);
    doc.begin(0x2000, 1).begin(0x2000, 1).u32(1).u32(2).text("Gone").end().end();
    doc.begin(0x2000, 1).end();
    doc.end();
    auto* scene = new SceneC();
    std::vector<std::string> errors;
    EXPECT_EQ(load_wrapped(doc.finish(), scene, &m_rRegistry, &errors), CHUNK_ERR_READ);
    EXPECT_EQ(scene->get_layer_count(), 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Load Layer: Effect Gone (0x00000001, 0x00000002)cannot be created. Propably missing DLL.");
    scene->release();
}

// initialize reaches every effect in index order; drawing goes from the last
// layer to the first.
TEST_F(SceneTest, InitializeAndDrawOrder)
{
    auto* scene = new SceneC();
    for (const char* layerName : {"0", "1"}) {
        auto* layer = new LayerC();
        layer->get_active_span()->add_key(0);
        layer->get_active_span()->add_key(100);
        for (const char* n : {"b", "a"}) {
            auto* e = new RecordingEffectC();
            e->set_name((std::string(layerName) + n).c_str());
            e->get_active_span()->add_key(0);
            e->get_active_span()->add_key(100);
            layer->add_effect(e);
        }
        scene->add_layer(layer);
    }
    scene->initialize(NOTIFY_START, nullptr, nullptr);
    EXPECT_EQ(call_record(), (std::vector<std::string>{"init 0a 1", "init 0b 1", "init 1a 1", "init 1b 1"}));
    call_record().clear();
    scene->draw_layers(5, nullptr, nullptr);
    EXPECT_EQ(call_record(), (std::vector<std::string>{"render 1b 5", "render 1a 5", "render 0b 5", "render 0a 5"}));
    scene->release();
}

namespace {

// An effect that draws the next scene inside its own drawing, as a Scene
// Effect does, counting the nested scenes it was allowed to draw.
class NestingEffectC : public RecordingEffectC {
public:
    NestingEffectC(SceneC* next, int32_t* drawn) : m_pNext(next), m_pDrawn(drawn) {}
    void render(int32_t time, DeviceSetC* devices, FrameTimeC* frameTime) override
    {
        if (m_pNext && m_pNext->can_draw()) {
            ++*m_pDrawn;
            m_pNext->draw_layers(time, devices, frameTime);
        }
    }

private:
    SceneC* m_pNext;
    int32_t* m_pDrawn;
};

// Scenes 0..levels, each but the last holding `width` effects that draw the
// next one.
std::vector<SceneC*> shared_levels(int32_t levels, int32_t width, int32_t* drawn)
{
    std::vector<SceneC*> scenes(static_cast<size_t>(levels) + 1);
    for (size_t i = scenes.size(); i-- > 0;) {
        scenes[i] = new SceneC();
        auto* layer = new LayerC();
        layer->get_active_span()->add_key(0);
        layer->get_active_span()->add_key(100);
        if (i + 1 < scenes.size()) {
            for (int32_t k = 0; k < width; ++k) {
                auto* e = new NestingEffectC(scenes[i + 1], drawn);
                e->get_active_span()->add_key(0);
                e->get_active_span()->add_key(100);
                layer->add_effect(e);
            }
        }
        scenes[i]->add_layer(layer);
    }
    return scenes;
}

} // namespace

// A nested scene shared at every level is drawn 4^depth times; each frame
// draws at most the budget of nested scenes and says so once.
TEST_F(SceneTest, NestedDrawsPerFrameStopAtTheBudget)
{
    struct CaseC {
        int32_t m_i32Levels;
        int32_t m_i32Expected;
        bool m_bReported;
    } cases[] = {
        {3, 4 + 16 + 64, false},                // under the budget: everything
        {6, SceneC::NESTED_DRAW_BUDGET, true},  // 4 + ... + 4096 = 5460
        {16, SceneC::NESTED_DRAW_BUDGET, true}, // 4^16 + ... without a budget
    };
    for (const CaseC& c : cases) {
        int32_t drawn = 0;
        std::vector<SceneC*> scenes = shared_levels(c.m_i32Levels, 4, &drawn);
        for (int frame = 0; frame < 2; ++frame) {
            zx::DebugCaptureC debug;
            drawn = 0;
            scenes[0]->draw_layers(5, nullptr, nullptr);
            EXPECT_EQ(drawn, c.m_i32Expected) << c.m_i32Levels << " levels, frame " << frame;
            const std::string line = "nested scenes past 4096 draws in one frame are skipped\n";
            EXPECT_EQ(debug.text(), c.m_bReported ? line : "") << c.m_i32Levels << " levels, frame " << frame;
        }
        for (SceneC* s : scenes)
            s->release();
    }
}
