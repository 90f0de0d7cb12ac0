/*
 * Checks scenes nested in scenes without drawing real pixels: the importable that wraps a SceneC,
 * and the effect that shows such a scene in a box of its parent's layout. The plain tests build
 * importables and effects by hand; those on the fixture put nested scenes in a file list and
 * render them through a null device. That device and the recording effects write lines of text to
 * one shared call record, and calls_of picks lines from it by kind, so an expected list checks
 * both which calls came and their order. The record outlives a single render, so it is emptied
 * before a render whose calls are compared with a full list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation/param.h"
#include "builtin/scene/scene_effect.h"
#include "builtin/scene/scene_import.h"
#include "builtin/scene/scene_plugin.h"
#include "document/active_span.h"
#include "document/device_set.h"
#include "document/file_handle.h"
#include "document/import_list.h"
#include "document/layer.h"
#include "document/param_list_group.h"
#include "document/scene.h"
#include "foundation/frame_time.h"
#include "tests/support/document_fixtures.h"
#include "tests/support/null_device.h"

using namespace zxtest;

namespace {

// Compares corner by corner with no tolerance, which works because the expected boxes come out as
// whole numbers even at scale 0.5.
bool same_box(const Box2C& a, const Box2C& b)
{
    return a.m_rFirst == b.m_rFirst && a.m_rSecond == b.m_rSecond;
}

// Takes the numbers in the order the call record prints a box: the first corner's x and y, then
// the second's.
Box2C box(float x0, float y0, float x1, float y1) { return Box2C(Vec2C(x0, y0), Vec2C(x1, y1)); }

// The two keys bound the visible span: `from` is inside, `to` already outside. The span's start is
// left alone, so a nested effect sees the same time as the scene; a layer that shifts time must
// set the start as well, as FileTimeOffset does.
LayerC* visible_layer(int32_t from, int32_t to)
{
    auto* layer = new LayerC();
    layer->get_active_span()->add_key(from);
    layer->get_active_span()->add_key(to);
    return layer;
}

// The name identifies the effect in the call record: an effect named N rendered at time 42 leaves
// the line "render N 42".
RecordingEffectC* recording(const char* name, int32_t from, int32_t to)
{
    auto* e = new RecordingEffectC();
    e->set_name(name);
    e->get_active_span()->add_key(from);
    e->get_active_span()->add_key(to);
    return e;
}

// The caller owns the effect until it is added to a layer. A null handle gives an effect without a
// nested scene. The span is long enough for the effect to be visible at the times used when it
// sits in a layer itself, as in the self-containing scenes.
SceneEffectC* scene_effect(FileHandleC* handle, Vec2C scale = Vec2C(1, 1), int32_t clear = 1)
{
    auto* e = new SceneEffectC();
    e->get_active_span()->add_key(0);
    e->get_active_span()->add_key(1 << 30);
    e->set_default_file(0, handle);
    static_cast<Vec2ParamC*>(e->get_default_param(DEFAULT_PARAM_SCALE))->set_value(0, scale);
    // Group 1, parameter 1 is "Clear Layout"; the indexes are pinned down by the
    // ParametersAndGroups test.
    static_cast<IntParamC*>(e->get_param_group(1)->get_param(1))->set_value(0, clear);
    return e;
}

class ScenePluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record is shared by the whole program, so lines left by an earlier test would
        // otherwise show up here.
        call_record().clear();
        m_pDevice = new NullDeviceC();
        // The set takes over the device, so the fixture keeps only a plain pointer and never
        // releases it.
        m_rDevices.register_interface(m_pDevice);
    }
    // A nested 640 x 480 scene with a recording effect visible 0..100000.
    FileHandleC* add_nested(const char* name)
    {
        auto* imp = new SceneImportC();
        imp->get_scene()->set_name(name);
        LayerC* layer = visible_layer(0, 100000);
        layer->add_effect(recording(name, 0, 100000));
        imp->get_scene()->add_layer(layer);
        // The importable is handed to the file list together with its scene, layer and effect;
        // tests use the returned handle without releasing it.
        return m_rFiles.add_file(imp, nullptr);
    }
    // The cast is unchecked: the handle must hold a SceneImportC, as those from add_nested do.
    SceneC* scene_of(FileHandleC* h) { return static_cast<SceneImportC*>(h->get_importable())->get_scene(); }

    ImportListC m_rFiles;
    DeviceSetC m_rDevices;
    NullDeviceC* m_pDevice = nullptr;
    FrameTimeC m_rFrameTime{120, 4, 2};
};

} // namespace

TEST(SceneImport, Answers)
{
    auto* imp = new SceneImportC();
    SceneC* scene = imp->get_scene();
    scene->add_layer(new LayerC());
    EXPECT_STREQ(imp->get_class_name(), "Scene");
    EXPECT_EQ(imp->get_class_id(), CLASSID_SCENE);
    EXPECT_EQ(imp->get_super_class_id(), FamilyIdentC(FAMILY_IMPORTABLE));
    EXPECT_EQ(imp->get_default_effect(), CLASSID_SCENE_EFFECT);
    EXPECT_STREQ(imp->get_info(), "640 x 480, 1 layers");
    EXPECT_TRUE(imp->can_create_new());
    EXPECT_TRUE(imp->create_new(0));
    EXPECT_STREQ(imp->get_file_name(), "Scene");
    // An importable does not even equal itself, so a comparison can never lead to two nested
    // scenes being treated as one.
    EXPECT_FALSE(imp->equals(imp));
    EXPECT_EQ(imp->get_duration(nullptr), 20480);
    EXPECT_EQ(imp->get_start_label(nullptr), 0.0f);
    // 20480 * 2 / 256 = 160, with the factor 2 coming from the scene's default timing; the
    // set_timing call below changes it to 3.
    EXPECT_EQ(imp->get_end_label(nullptr), 160.0f);
    scene->set_length(1000);
    scene->set_timing(120, 4, 3, 4);
    EXPECT_EQ(imp->get_end_label(nullptr), 11.0f); // 3000 / 256 truncated
    scene->set_length(-1000);
    // -3000 / 256 is about -11.7 and gives -11: the label is cut towards zero, where rounding down
    // would give -12.
    EXPECT_EQ(imp->get_end_label(nullptr), -11.0f);

    // Undo copies hold a scene object of their own that shares the layers.
    auto* undo = static_cast<SceneImportC*>(imp->make_undo_copy());
    EXPECT_NE(undo->get_scene(), scene);
    EXPECT_EQ(undo->get_scene()->get_layer(0), scene->get_layer(0));
    undo->release();
    auto* dup = static_cast<SceneImportC*>(imp->duplicate());
    // Unlike the undo copy, a duplicate gets layers of its own, so editing one leaves the other
    // unchanged.
    EXPECT_NE(dup->get_scene()->get_layer(0), scene->get_layer(0));
    EXPECT_STREQ(dup->get_file_name(), "Scene");
    dup->release();
    imp->release();
}

TEST(SceneImport, RoundTrip)
{
    auto* imp = new SceneImportC();
    imp->get_scene()->set_name("Nested");
    imp->get_scene()->set_size(320, 200);
    const std::vector<uint8_t> data = save_wrapped(imp);
    auto* loaded = new SceneImportC();
    EXPECT_TRUE(chunk_ok(load_wrapped(data, loaded, nullptr)));
    EXPECT_STREQ(loaded->get_file_name(), "Nested");
    EXPECT_EQ(loaded->get_scene()->get_width(), 320);
    // Saving the loaded scene again must give identical bytes, which also covers stored fields
    // that have no check of their own here.
    EXPECT_EQ(save_wrapped(loaded), data);
    imp->release();
    loaded->release();
}

// A nested scene's length and size are part of the file: a duplicate stores
// the same bytes as its source, and undo brings edited ones back.
TEST(SceneImport, CopiesKeepLengthAndSize)
{
    auto* imp = new SceneImportC();
    SceneC* scene = imp->get_scene();
    scene->set_name("Nested");
    scene->set_length(4096);
    scene->set_size(320, 200);
    scene->add_layer(new LayerC());
    const std::vector<uint8_t> stored = save_wrapped(imp);

    auto* dup = static_cast<SceneImportC*>(imp->duplicate());
    EXPECT_EQ(dup->get_scene()->get_length(), 4096);
    EXPECT_EQ(dup->get_scene()->get_width(), 320);
    EXPECT_EQ(dup->get_scene()->get_height(), 200);
    EXPECT_EQ(save_wrapped(dup), stored);

    RecorderC recorder;
    // Editing starts before the changes, so that the recorder receives the state to go back to.
    // Both changes below are covered by a single restore entry.
    imp->begin_editing(&recorder);
    scene->set_length(100);
    scene->set_size(64, 48);
    imp->set_undo(nullptr);
    ASSERT_EQ(recorder.m_rRestore.size(), 1u);
    imp->restore(recorder.m_rRestore[0]);
    // Read through the pointer taken before the edit: restoring must put the values back into the
    // same scene object, not swap in another one.
    EXPECT_EQ(scene->get_length(), 4096);
    EXPECT_EQ(scene->get_width(), 320);
    EXPECT_EQ(save_wrapped(imp), stored);

    dup->release();
    imp->release();
}

// An animated file parameter with three keys, one without a file, counts 2.
TEST_F(ScenePluginTest, ReferenceFiles)
{
    FileHandleC* a = add_nested("A");
    FileHandleC* b = add_nested("B");
    auto* holder = new SceneImportC();
    SceneEffectC* e = scene_effect(nullptr);
    auto* file = static_cast<FileParamC*>(e->get_param_group(1)->get_param(0));
    file->add_flags(PF_ANIMATED);
    file->set_file(0, a);
    file->set_file(10, nullptr);
    // This key lies past the end of the layer at 10 and is still counted, since references are
    // gathered from the keys and not from what is visible.
    file->set_file(20, b);
    LayerC* layer = visible_layer(0, 10);
    layer->add_effect(e);
    layer->add_effect(recording("plain", 0, 10));
    holder->get_scene()->add_layer(layer);
    EXPECT_EQ(holder->get_reference_file_count(), 2);
    EXPECT_EQ(holder->get_reference_file(0), a);
    EXPECT_EQ(holder->get_reference_file(1), b);
    // An index outside the range, on either side, answers null.
    EXPECT_EQ(holder->get_reference_file(2), nullptr);
    EXPECT_EQ(holder->get_reference_file(-1), nullptr);

    // Static: counted once when it has a file at time 0.
    file->del_flags(PF_ANIMATED);
    EXPECT_EQ(holder->get_reference_file_count(), 1); // the own handle, last set: b
    EXPECT_EQ(holder->get_reference_file(0), b);
    holder->release();
}

TEST(SceneEffect, ParametersAndGroups)
{
    SceneEffectC e;
    EXPECT_STREQ(e.get_class_name(), "Scene Effect");
    EXPECT_EQ(e.get_class_id(), CLASSID_SCENE_EFFECT);
    ASSERT_EQ(e.get_param_group_count(), 2);
    EXPECT_EQ(e.get_param_group(2), nullptr);
    EXPECT_EQ(e.get_param_group(-1), nullptr);
    ParamGroupC* transform = e.get_param_group(0);
    ParamGroupC* attributes = e.get_param_group(1);
    EXPECT_STREQ(transform->get_name(), "Transform");
    EXPECT_EQ(transform->get_id(), 0);
    EXPECT_STREQ(attributes->get_name(), "Attributes");
    EXPECT_EQ(attributes->get_id(), 1);

    struct CaseC {
        ParamGroupC* group;
        int32_t index, id, type, style;
        const char* name;
    };
    const CaseC cases[] = {
        {transform, 0, 0, PT_VECTOR2, 129, "Position"},
        {transform, 1, 1, PT_VECTOR2, 33, "Scale"},
        {attributes, 0, 0, PT_FILE, 8, "Scene"},
        {attributes, 1, 1, PT_INTEGER, 2, "Clear Layout"},
    };
    for (const CaseC& c : cases) {
        ParamC* p = c.group->get_param(c.index);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->get_id(), c.id);
        EXPECT_EQ(p->get_type(), c.type);
        EXPECT_EQ(p->get_style(), c.style);
        EXPECT_STREQ(p->get_name(), c.name);
        EXPECT_TRUE(p->get_flags() & PF_ANIMATABLE);
        // Each parameter must point back to the group that holds it.
        EXPECT_EQ(p->get_parent(), c.group);
    }
    auto* position = static_cast<Vec2ParamC*>(transform->get_param(0));
    auto* scale = static_cast<Vec2ParamC*>(transform->get_param(1));
    EXPECT_EQ(position->value_at(0), Vec2C(0, 0));
    EXPECT_FLOAT_EQ(position->get_increment(), 0.1f);
    EXPECT_EQ(scale->value_at(0), Vec2C(1, 1));
    EXPECT_FLOAT_EQ(scale->get_increment(), 0.01f);
    EXPECT_FALSE(scale->get_flags() & PF_CLAMPED);
    auto* file = static_cast<FileParamC*>(attributes->get_param(0));
    EXPECT_EQ(file->get_super_class_filter(), FamilyIdentC(FAMILY_NULL));
    EXPECT_EQ(file->get_class_filter(), CLASSID_SCENE);
    EXPECT_EQ(file->get_file_handle(0), nullptr);
    auto* clear = static_cast<IntParamC*>(attributes->get_param(1));
    EXPECT_EQ(clear->value_at(0), 1);
    EXPECT_EQ(clear->get_min(), 0);
    EXPECT_EQ(clear->get_max(), 1);
    ASSERT_EQ(clear->get_label_count(), 2);
    EXPECT_EQ(clear->get_label_value(0), 0);
    EXPECT_STREQ(clear->get_label_text(0), "Off");
    EXPECT_STREQ(clear->get_label_text(1), "On");
    // The default parameters are the very objects in the "Transform" group, so a value set through
    // one route is seen through the other. Rotation and pivot do not exist here, and callers must
    // expect null for them.
    EXPECT_EQ(e.get_default_param(DEFAULT_PARAM_POSITION), position);
    EXPECT_EQ(e.get_default_param(DEFAULT_PARAM_SCALE), scale);
    EXPECT_EQ(e.get_default_param(DEFAULT_PARAM_ROTATION), nullptr);
    EXPECT_EQ(e.get_default_param(DEFAULT_PARAM_PIVOT), nullptr);
}

TEST(SceneEffect, RoundTripAndCopies)
{
    auto* e = new SceneEffectC();
    e->set_name("nested");
    static_cast<Vec2ParamC*>(e->get_default_param(DEFAULT_PARAM_POSITION))->set_value(0, Vec2C(3, 4));
    const std::vector<uint8_t> data = save_wrapped(e);
    auto* loaded = new SceneEffectC();
    EXPECT_TRUE(chunk_ok(load_wrapped(data, loaded, nullptr)));
    EXPECT_STREQ(loaded->get_name(), "nested");
    EXPECT_EQ(static_cast<Vec2ParamC*>(loaded->get_default_param(DEFAULT_PARAM_POSITION))->value_at(0), Vec2C(3, 4));
    EXPECT_EQ(save_wrapped(loaded), data);

    auto* dup = static_cast<SceneEffectC*>(e->duplicate());
    EXPECT_NE(dup->get_param_group(0), e->get_param_group(0));
    // The copied groups must belong to the duplicate; a parent still pointing at the source would
    // tie the copy to an object with its own lifetime.
    EXPECT_EQ(dup->get_param_group(0)->get_parent(), dup);
    EXPECT_EQ(save_wrapped(dup), data);
    auto* undo = static_cast<SceneEffectC*>(e->make_undo_copy());
    // An undo copy shares the parameter groups with its source instead of copying them.
    EXPECT_EQ(undo->get_param_group(1), e->get_param_group(1));
    undo->release();
    dup->release();
    loaded->release();
    e->release();
}

// Without a nested scene: a 50 x 50 box, nothing drawn.
TEST_F(ScenePluginTest, NoNestedSceneGivesSmallBox)
{
    SceneEffectC* e = scene_effect(nullptr, Vec2C(2, 1));
    e->render(0, &m_rDevices, &m_rFrameTime);
    // The 50 x 50 box is centred on the origin and scaled by (2, 1): x runs to 25 * 2 = 50 on each
    // side, y stays at 25.
    EXPECT_TRUE(same_box(e->get_bbox(), box(-50, -25, 50, 25)));
    EXPECT_TRUE(calls_of({"viewport"}).empty());
    e->release();
}

// The nested layout mapped onto the effect's box: scale 1 shows it at its own
// size centred on the origin, scale 0.5 halves the box and doubles s.
TEST_F(ScenePluginTest, Geometry)
{
    FileHandleC* nested = add_nested("N");
    struct CaseC {
        Vec2C scale;
        Vec2C position;
        Box2C bbox;
        Box2C viewport; // V1
        Box2C layout;   // L2
    };
    // The expected viewport is the parent's 640 x 480 area in nested layout units: subtract the
    // box's first corner, then divide by the scale. At scale 0.5 the box starts at -160, so x runs
    // from (0 + 160) * 2 = 320 to (640 + 160) * 2 = 1600. The expected layout is that area cut to
    // the nested 0..640 x 0..480, which leaves 320..640 x 240..480. At position (320, 240) the box
    // fills the parent exactly and both stay 0 0 640 480.
    const CaseC cases[] = {
        {Vec2C(1, 1), Vec2C(0, 0), box(-320, -240, 320, 240), box(320, 240, 960, 720), box(320, 240, 640, 480)},
        {Vec2C(0.5f, 0.5f), Vec2C(0, 0), box(-160, -120, 160, 120), box(320, 240, 1600, 1200),
         box(320, 240, 640, 480)},
        {Vec2C(1, 1), Vec2C(320, 240), box(0, 0, 640, 480), box(0, 0, 640, 480), box(0, 0, 640, 480)},
    };
    for (const CaseC& c : cases) {
        NullViewportC* vp = m_pDevice->get_view();
        call_record().clear();
        SceneEffectC* e = scene_effect(nested, c.scale);
        static_cast<Vec2ParamC*>(e->get_default_param(DEFAULT_PARAM_POSITION))->set_value(0, c.position);
        e->render(0, &m_rDevices, &m_rFrameTime);
        EXPECT_TRUE(same_box(e->get_bbox(), c.bbox));
        // Set for the nested drawing, then restored.
        EXPECT_EQ(calls_of({"viewport"}), (std::vector<std::string>{"viewport set_layout " + box_text(c.layout),
                                                                     "viewport set_viewport " + box_text(c.viewport),
                                                                     "viewport set_layout 0 0 640 480",
                                                                     "viewport set_viewport 0 0 640 480"}));
        // The viewport's own state is checked as well as the calls, since whatever the parent
        // draws next depends on it.
        EXPECT_TRUE(same_box(*vp->get_viewport(), box(0, 0, 640, 480)));
        EXPECT_TRUE(same_box(*vp->get_layout(), box(0, 0, 640, 480)));
        Affine2C* tm = e->get_transform();
        EXPECT_EQ(tm->m_rRows[0], Vec2C(c.scale.x, 0));
        // The third row of the transform holds the translation.
        EXPECT_EQ(tm->m_rRows[2], c.position);
        e->release();
    }
}

// Corners lower-left, lower-right, upper-right, upper-left; the lower edge
// counts as inside, the upper edge as outside.
TEST_F(ScenePluginTest, HitTest)
{
    FileHandleC* nested = add_nested("N");
    SceneEffectC* e = scene_effect(nested);
    // Corners and hit test are asked only after a render, which works them out for the given time.
    e->render(0, &m_rDevices, &m_rFrameTime);
    EXPECT_EQ(e->get_corners()[0], Vec2C(-320, -240));
    EXPECT_EQ(e->get_corners()[2], Vec2C(320, 240));
    // With one horizontal edge inside and the other outside, two boxes stacked on each other never
    // both claim a point on their shared edge. The points at x = 319 and 321 lie beside the right
    // edge; x = 320 itself is not tested.
    const std::pair<Vec2C, bool> cases[] = {
        {Vec2C(0, 0), true},      {Vec2C(319, 239), true}, {Vec2C(0, -240), true},
        {Vec2C(0, 240), false},   {Vec2C(321, 0), false},  {Vec2C(-321, 0), false},
        {Vec2C(0, -241), false},
    };
    for (const auto& [p, inside] : cases)
        EXPECT_EQ(e->hit_test(p), inside) << p.x << ", " << p.y;
    e->release();
}

// "Clear Layout" On fills the nested layout colour, Off does not; the nested
// effects are drawn in between the viewport changes.
TEST_F(ScenePluginTest, ClearLayoutAndNestedDrawing)
{
    FileHandleC* nested = add_nested("N");
    scene_of(nested)->set_layout_color(ColorC{0.1f, 0.2f, 0.3f, 1.0f});
    for (int32_t clear : {1, 0}) {
        call_record().clear();
        SceneEffectC* e = scene_effect(nested, Vec2C(1, 1), clear);
        e->render(42, &m_rDevices, &m_rFrameTime);
        if (clear) {
            // The fill has to come before the nested effect, or it would paint over it. Only the
            // gui and render lines are picked, so viewport calls do not appear in the list.
            EXPECT_EQ(calls_of({"gui", "render"}),
                      (std::vector<std::string>{"gui begin_gui_draw", "gui fill_layout 0.1 0.2 0.3 1",
                                                "gui end_gui_draw", "render N 42"}));
        } else {
            EXPECT_EQ(calls_of({"gui", "render"}), std::vector<std::string>{"render N 42"});
        }
        e->release();
    }
}

// The nested layers and effects are tested against the file time.
TEST_F(ScenePluginTest, FileTimeOffset)
{
    auto* imp = new SceneImportC();
    // Layer visible for file times 1000 <= tf < 1100; the effect for layer
    // times 20 <= U < 60.
    auto* layer = new LayerC();
    // The start shifts time for what is inside: at file time 1020 the layer's effects see 1020 -
    // 1000 = 20.
    layer->get_active_span()->set_start(1000);
    layer->get_active_span()->add_key(1000);
    layer->get_active_span()->add_key(1100);
    auto* inner = new RecordingEffectC();
    inner->set_name("inner");
    inner->get_active_span()->set_start(20);
    inner->get_active_span()->add_key(20);
    inner->get_active_span()->add_key(60);
    layer->add_effect(inner);
    imp->get_scene()->add_layer(layer);
    FileHandleC* h = m_rFiles.add_file(imp, nullptr);

    SceneEffectC* e = scene_effect(h);
    // The offset is added to the effect's time to give the file time, so render time 0 shows the
    // nested scene at 1000.
    static_cast<FileParamC*>(e->get_param_group(1)->get_param(0))->set_time_offset(0, 1000);
    // Time 20 becomes file time 1020, layer time 20 and effect time 20 - 20 = 0; time 59 gives 39.
    // At 19 and 60 the layer is visible but the inner effect is not, and at -1000 the file time is
    // 0, before the layer begins.
    const std::pair<int32_t, const char*> cases[] = {
        {19, nullptr}, {20, "render inner 0"}, {59, "render inner 39"}, {60, nullptr}, {-1000, nullptr}};
    for (const auto& [t, expected] : cases) {
        call_record().clear();
        e->render(t, &m_rDevices, &m_rFrameTime);
        // The layout is filled in every case, even when nothing nested is visible.
        const std::vector<std::string> gui = {"gui begin_gui_draw", "gui fill_layout 0 0 0 1", "gui end_gui_draw"};
        std::vector<std::string> all = gui;
        if (expected)
            all.push_back(expected);
        EXPECT_EQ(calls_of({"gui", "render"}), all) << t;
    }
    e->release();
}

// A scene that contains itself, directly or through another, is drawn once:
// the cycle draws nothing instead of recursing without end.
TEST_F(ScenePluginTest, SelfContainingSceneDoesNotRecurse)
{
    FileHandleC* a = add_nested("A");
    FileHandleC* b = add_nested("B");
    // A shows itself and B; B shows A.
    scene_of(a)->get_layer(0)->add_effect(scene_effect(a, Vec2C(1, 1), 0));
    scene_of(a)->get_layer(0)->add_effect(scene_effect(b, Vec2C(1, 1), 0));
    scene_of(b)->get_layer(0)->add_effect(scene_effect(a, Vec2C(1, 1), 0));

    SceneEffectC* top = scene_effect(a, Vec2C(1, 1), 0);
    top->render(5, &m_rDevices, &m_rFrameTime);
    // A's effects from the last index: its recording effect, A (skipped),
    // then B: B's recording effect, B's A (skipped).
    EXPECT_EQ(calls_of({"render", "gui"}), (std::vector<std::string>{"render A 5", "render B 5"}));
    // The mark that stops the cycle must be gone after the render, or scene A would stay blank in
    // later frames.
    EXPECT_FALSE(scene_of(a)->is_being_drawn());
    EXPECT_TRUE(scene_of(a)->can_draw());
    // Every nested level changes the viewport, so this also shows that each put it back on the way
    // out.
    EXPECT_TRUE(same_box(*m_pDevice->get_view()->get_viewport(), box(0, 0, 640, 480)));
    top->release();
}

// A missing graphics device or viewport draws nothing, silently.
TEST_F(ScenePluginTest, NoDeviceDrawsNothing)
{
    FileHandleC* nested = add_nested("N");
    SceneEffectC* e = scene_effect(nested);
    DeviceSetC empty;
    e->render(0, &empty, &m_rFrameTime);
    EXPECT_TRUE(call_record().empty());
    // The box is worked out even without a device, so it can still be used when nothing is drawn.
    EXPECT_TRUE(same_box(e->get_bbox(), box(-320, -240, 320, 240)));
    // A null device set is accepted just like an empty one.
    e->render(0, nullptr, &m_rFrameTime);
    EXPECT_TRUE(call_record().empty());
    e->release();
}
