// "R-Odava" effect without OpenGL: the descriptor, the groups, the copies
// and box a frame computes (the device set has no OpenGL device, so nothing
// is drawn), hit testing, the "Attributes" group's map selection, texture
// coordinates from image maps, copies and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "animation/anim_track.h"
#include "animation/param.h"
#include "builtin/image/blur_group.h"
#include "builtin/image/border_group.h"
#include "builtin/image/render_state_group.h"
#include "builtin/image/ximage_attributes.h"
#include "builtin/image/ximage_effect.h"
#include "document/device_set.h"
#include "document/file_handle.h"
#include "document/param_list_group.h"
#include "image_effect_support.h"

using namespace zxtest;

namespace {

// Wide enough for rounding in the rotation and matrix steps: near 320 neighbouring floats are
// about 0.00003 apart.
constexpr float EPS = 1e-3f;

// Checks both coordinates without stopping the test, so one run reports every wrong corner, and
// the text tells which one it was.
void expect_near(const Vec2C& actual, const Vec2C& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, EPS) << what;
    EXPECT_NEAR(actual.y, expected.y, EPS) << what;
}

// Fixture with an effect, a 640x480 stub picture and a stub set of two maps. The handles are wired
// to the stubs but not yet to the effect: a test that wants a picture or maps attaches them
// itself. Most tests then set parameters, call render, and read the computed corners through
// point.
class XImageTest : public ::testing::Test {
protected:
    XImageTest()
    {
        m_rHandle.set_importable(&m_rImage);
        m_rMapHandle.set_importable(&m_rMaps);
        // Each map is four x, y pairs in picture pixels. "sky" covers 0 to 320 by 0 to 240 and
        // "sea" covers 320 to 640 by 240 to 480, so they are opposite quarters of the 640x480
        // picture.
        m_rMaps.m_rMaps = {{"sky", {0, 0, 320, 0, 320, 240, 0, 240}},
                           {"sea", {320, 240, 640, 240, 640, 480, 320, 480}}};
    }

    // Takes positions, not ids: four of the five groups share the id 0, so an id would not tell
    // them apart.
    ParamC* param(int32_t group, int32_t index) { return m_rEffect.get_param_group(group)->get_param(index); }
    Vec2ParamC* transform(int32_t id) { return param_as<Vec2ParamC>(param(XIMAGE_GROUP_TRANSFORM, id)); }
    IntParamC* blur(int32_t id) { return param_as<IntParamC>(param(XIMAGE_GROUP_BLUR, id)); }
    IntParamC* border(int32_t index) { return param_as<IntParamC>(param(XIMAGE_GROUP_BORDER, index)); }
    // Parameters set after this call do not show in the frames, the box or the matrix until it is
    // called again.
    void render(int32_t time = 0) { m_rEffect.render(time, &m_rDevices, nullptr); }
    // Points 0 to 3 are the picture and 4 to 7 the border, each as lower-left, lower-right,
    // upper-right, upper-left. The first argument is a place in the drawing list, not a copy
    // number: the highest copy comes first. A place past the end throws instead of reading outside
    // the list.
    const Vec2C& point(int32_t copy, int32_t i) { return m_rEffect.get_frames().at(size_t(copy)).m_rPoints[i]; }

    XImageEffectC m_rEffect;
    StubImageC m_rImage{640, 480};
    StubImageMapC m_rMaps;
    FileHandleC m_rHandle;
    FileHandleC m_rMapHandle;
    DeviceSetC m_rDevices; // no OpenGL device: frames are computed, nothing drawn
};

} // namespace

TEST_F(XImageTest, GroupsInTheirOrderWithTheirIds)
{
    ASSERT_EQ(m_rEffect.get_param_group_count(), 5);
    struct RowC {
        const char* m_pName;
        int32_t m_i32Id;
        int32_t m_i32Params;
    } rows[] = {{"Transform", 0, 8}, {"Attributes", 1, 4}, {"Render", 0, 48}, {"Border", 0, 7}, {"Blur", 0, 42}};
    for (int32_t i = 0; i < 5; ++i) {
        ParamGroupC* g = m_rEffect.get_param_group(i);
        ASSERT_NE(g, nullptr);
        EXPECT_STREQ(g->get_name(), rows[i].m_pName);
        EXPECT_EQ(g->get_id(), rows[i].m_i32Id);
        EXPECT_EQ(g->get_param_count(), rows[i].m_i32Params);
        EXPECT_EQ(g->get_parent(), &m_rEffect);
    }
    // An index on either side of the range answers null, so callers may probe without asking for
    // the count first.
    EXPECT_EQ(m_rEffect.get_param_group(5), nullptr);
    EXPECT_EQ(m_rEffect.get_param_group(-1), nullptr);
    EXPECT_NE(dynamic_cast<XImageAttributesC*>(m_rEffect.get_param_group(1)), nullptr);

    const char* transformNames[] = {"Position", "Pivot",    "Rotation", "Scale",
                                    "UL Shift", "UR Shift", "BR Shift", "BL Shift"};
    // Position and id agree in this group too, so the XIMAGE_TM_ constants can be used as indexes
    // by the transform helper.
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_STREQ(param(0, i)->get_name(), transformNames[i]);
        EXPECT_EQ(param(0, i)->get_id(), i);
    }
    EXPECT_EQ(param(0, 0)->get_style(), 129);
    EXPECT_EQ(param(0, 1)->get_style(), 769);
    EXPECT_EQ(param(0, 2)->get_type(), PT_FLOAT);
    const char* attributeNames[] = {"Fill Color", "Image Source", "Image Maps", "Selection"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(param(1, i)->get_name(), attributeNames[i]);
    auto* source = param_as<FileParamC>(param(1, 1));
    EXPECT_EQ(source->get_super_class_filter(), FamilyIdentC(FAMILY_IMAGE));
    EXPECT_EQ(param_as<FileParamC>(param(1, 2))->get_super_class_filter(), FamilyIdentC(FAMILY_IMAGE_MAP));
    auto* selection = param_as<IntParamC>(param(1, 3));
    // -1 is the default and means no map. It takes label 0, so map n has label n + 1.
    EXPECT_EQ(selection->value_at(0), -1);
    EXPECT_STREQ(selection->get_label_text(0), "whole image");
}

TEST_F(XImageTest, DefaultParamRoles)
{
    EXPECT_STREQ(m_rEffect.get_default_param(DEFAULT_PARAM_POSITION)->get_name(), "Position");
    EXPECT_STREQ(m_rEffect.get_default_param(DEFAULT_PARAM_ROTATION)->get_name(), "Rotation");
    EXPECT_STREQ(m_rEffect.get_default_param(DEFAULT_PARAM_SCALE)->get_name(), "Scale");
    EXPECT_STREQ(m_rEffect.get_default_param(DEFAULT_PARAM_PIVOT)->get_name(), "Pivot");
    // Numbers without a role, here 0 and 5, answer null instead of some fallback parameter.
    EXPECT_EQ(m_rEffect.get_default_param(0), nullptr);
    EXPECT_EQ(m_rEffect.get_default_param(5), nullptr);
}

TEST_F(XImageTest, DefaultEffectWithA640x480Picture)
{
    // The default file ends up in "Image Source", as the next check shows, and not in "Image
    // Maps".
    m_rEffect.set_default_file(0, &m_rHandle);
    EXPECT_EQ(param_as<FileParamC>(param(1, 1))->get_file_handle(0), &m_rHandle);
    render(300);
    // One render evaluates the picture once, even though corners, box and colour are all worked
    // out from it.
    EXPECT_EQ(m_rImage.m_i32Evaluations, 1);
    EXPECT_EQ(m_rImage.m_i32LastTime, 300); // the file time
    ASSERT_EQ(m_rEffect.get_frames().size(), 1u);
    // The picture is centred on the origin, so half of 640x480 on each side gives 320 and 240.
    const Vec2C corners[4] = {Vec2C(-320, -240), Vec2C(320, -240), Vec2C(320, 240), Vec2C(-320, 240)};
    for (int32_t i = 0; i < 4; ++i) {
        expect_near(point(0, i), corners[i], "picture");
        // With the border off its corners are still filled in, with those of the picture. Hit
        // testing and the box can therefore use points 4 to 7 in both cases.
        expect_near(point(0, 4 + i), corners[i], "border off: same corners");
    }
    const ColorC& c = m_rEffect.get_frames()[0].m_rColor;
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    const Box2C box = m_rEffect.get_bbox();
    expect_near(box.m_rFirst, Vec2C(-320, -240), "box");
    expect_near(box.m_rSecond, Vec2C(320, 240), "box");
    expect_near(m_rEffect.get_transform()->transform(Vec2C(7, 9)), Vec2C(7, 9), "identity");

    Vec2C tex[4];
    m_rEffect.get_tex_coords(300, &m_rImage, tex);
    // Same corner order as the points, so entry i is the texture position for corner i; the
    // lower-left corner gets (0, 0).
    const Vec2C whole[4] = {Vec2C(0, 0), Vec2C(1, 0), Vec2C(1, 1), Vec2C(0, 1)};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(tex[i], whole[i]);
}

TEST_F(XImageTest, WithoutPictureA50x50Quad)
{
    render();
    ASSERT_EQ(m_rEffect.get_frames().size(), 1u);
    // Without a picture to take the size from, the quad is 50x50, again centred: 25 to each side.
    expect_near(point(0, 0), Vec2C(-25, -25), "lower-left");
    expect_near(point(0, 2), Vec2C(25, 25), "upper-right");
}

// Fixes the order pivot, rotation, scale, position. Each step uses numbers that would come out
// differently if two steps were swapped.
TEST_F(XImageTest, PivotMovesThePictureBeforeItIsRotated)
{
    m_rEffect.set_default_file(0, &m_rHandle);
    transform(XIMAGE_TM_PIVOT)->set_value(0, Vec2C(100, 0));
    param_as<FloatParamC>(param(0, XIMAGE_TM_ROTATION))->set_value(0, 90.0f);
    transform(XIMAGE_TM_POSITION)->set_value(0, Vec2C(0, 0));
    render();
    // The pivot moves the origin to (100, 0), and the quarter turn, counterclockwise, takes that
    // to (0, 100). Rotating first would leave it at (100, 0).
    expect_near(m_rEffect.get_transform()->transform(Vec2C(0, 0)), Vec2C(0, 100), "local origin");
    // (-320, -240) + pivot = (-220, -240), turned a quarter: (240, -220).
    expect_near(point(0, 0), Vec2C(240, -220), "lower-left");

    // Then scale, then position.
    transform(XIMAGE_TM_SCALE)->set_value(0, Vec2C(2, 3));
    transform(XIMAGE_TM_POSITION)->set_value(0, Vec2C(10, 20));
    render();
    // From (0, 100), scale (2, 3) gives (0, 300) and the position makes it (10, 320). Scaling
    // before the rotation would give (0, 200) and end at (10, 220).
    expect_near(m_rEffect.get_transform()->transform(Vec2C(0, 0)), Vec2C(10, 320), "scaled and moved");
}

TEST_F(XImageTest, CornerShiftsMoveOnlyTheirCorner)
{
    m_rEffect.set_default_file(0, &m_rHandle);
    transform(XIMAGE_TM_UL_SHIFT)->set_value(0, Vec2C(10, 0));
    render();
    // -320 + 10 = -310. The shift is applied to the one corner, so the quad stops being a
    // rectangle and the other three stay where they were.
    expect_near(point(0, 3), Vec2C(-310, 240), "upper-left moved");
    expect_near(point(0, 0), Vec2C(-320, -240), "lower-left");
    expect_near(point(0, 2), Vec2C(320, 240), "upper-right");

    // With the border on, its upper-left corner moves too, 2 further out.
    border(BORDER_INDEX_ENABLED)->set_value(0, 1);
    render();
    // The border starts from the shifted picture corner: -320 + 10 - 2 = -312 across and 240 + 2 =
    // 242 up.
    expect_near(point(0, 7), Vec2C(-312, 242), "border upper-left");
    expect_near(point(0, 4), Vec2C(-322, -242), "border lower-left");
    expect_near(point(0, 5), Vec2C(322, -242), "border lower-right");
    expect_near(point(0, 6), Vec2C(322, 242), "border upper-right");
    // The box spans all border corners. The shifted one, at -312, lies further in than the
    // lower-left one at -322, so the left side is still -322.
    const Box2C box = m_rEffect.get_bbox();
    expect_near(box.m_rFirst, Vec2C(-322, -242), "box holds the border");
    expect_near(box.m_rSecond, Vec2C(322, 242), "box holds the border");
}

TEST_F(XImageTest, BorderShiftMovesOnlyTheBorderCorner)
{
    m_rEffect.set_default_file(0, &m_rHandle);
    border(BORDER_INDEX_ENABLED)->set_value(0, 1);
    param_as<Vec2ParamC>(param(XIMAGE_GROUP_BORDER, BORDER_INDEX_BL_SHIFT))->set_value(0, Vec2C(5, 0));
    param_as<IntParamC>(param(XIMAGE_GROUP_BORDER, BORDER_INDEX_SIZE))->set_value(0, 4);
    render();
    // The border's own shift is added to the picture corner before the size of 4 is taken
    // outwards: -320 + 5 - 4 = -319.
    expect_near(point(0, 4), Vec2C(-320 + 5 - 4, -244), "border lower-left");
    expect_near(point(0, 5), Vec2C(324, -244), "border lower-right");
    expect_near(point(0, 0), Vec2C(-320, -240), "picture unchanged");
}

// Only the first entry of the drawing list is tested, which is the copy drawn first and so lies
// behind the others. The last copy, drawn on top, does not take part.
TEST_F(XImageTest, HitTestUsesTheBorderOfTheRearmostCopy)
{
    m_rEffect.set_default_file(0, &m_rHandle);
    // The test relies on the corners of the last render. Before the first one the list is empty
    // and every point is outside.
    EXPECT_FALSE(m_rEffect.hit_test(Vec2C(0, 0))); // nothing computed yet
    render();
    // Of two opposite edges only one counts as inside: the lower edge at -240 does, the upper edge
    // at 240 does not. Two quads that share an edge therefore do not both claim a point on it.
    struct RowC {
        Vec2C m_rPoint;
        bool m_bInside;
    } rows[] = {{{0, -240}, true},   // lower edge
                {{0, 240}, false},   // upper edge
                {{0, 0}, true},      {{-319, 239}, true}, {{321, 0}, false},
                {{0, -241}, false},  {{-400, 0}, false}};
    for (const RowC& r : rows)
        EXPECT_EQ(m_rEffect.hit_test(r.m_rPoint), r.m_bInside) << r.m_rPoint.x << ", " << r.m_rPoint.y;

    // Two copies, copy 1 centred and drawn first, copy 0 at -50.
    blur(BLUR_PARAM_ENABLED)->set_value(0, 1);
    blur(BLUR_PARAM_MOVE_X)->set_value(0, 1);
    blur(BLUR_PARAM_MOVE_X + BLUR_SUB_STEP_TYPE)->set_value(0, BLUR_STEP_LINEAR);
    render();
    ASSERT_EQ(m_rEffect.get_frames().size(), 2u);
    expect_near(point(0, 0), Vec2C(-320, -240), "copy 1 first");
    expect_near(point(1, 0), Vec2C(-370, -240), "copy 0 last");
    // Copy 0 spans -370 to 270 and copy 1 spans -320 to 320, so -350 lies only in the first and
    // 300 only in the second.
    EXPECT_FALSE(m_rEffect.hit_test(Vec2C(-350, 0))); // only inside copy 0
    EXPECT_TRUE(m_rEffect.hit_test(Vec2C(300, 0)));   // only inside copy 1
}

// Each copy reads the transform at its own earlier time, and the fade gives it its own alpha.
// Copies are computed from the highest number down, so copy 0, at the render time itself, comes
// last.
TEST_F(XImageTest, BlurCopiesFadeAndReadTheTransformAtTheirOwnTime)
{
    m_rEffect.set_default_file(0, &m_rHandle);
    param_as<ColorParamC>(param(1, XIMAGE_ATTR_FILL_COLOR))->set_value(0, ColorC{1, 0.5f, 0.25f, 0.5f});
    Vec2ParamC* position = transform(XIMAGE_TM_POSITION);
    // The position has to change over time, or both copies would land on the same spot and the
    // time offset could not be seen.
    position->add_flags(PF_ANIMATED);
    position->set_value(0, Vec2C(0, 0));
    position->set_value(1000, Vec2C(1000, 500));
    blur(BLUR_PARAM_ENABLED)->set_value(0, 1);
    blur(BLUR_PARAM_TIME)->set_value(0, 1);
    blur(BLUR_PARAM_TIME + BLUR_SUB_TIME_STEP_TYPE)->set_value(0, BLUR_STEP_LINEAR);
    blur(BLUR_PARAM_TIME + BLUR_SUB_TIME_ALPHA_TYPE)->set_value(0, BLUR_STEP_LINEAR);
    render(1000);
    ASSERT_EQ(m_rEffect.get_frames().size(), 2u);
    const FrameQuadC& back = m_rEffect.get_frames()[0];
    const FrameQuadC& front = m_rEffect.get_frames()[1];
    // The fill colour has alpha 0.5, but here the alpha comes from the fade: 0.9 for copy 1 and 1
    // for copy 0. Red, green and blue still come from the fill colour, as the 0.5 in green shows.
    EXPECT_NEAR(back.m_rColor.a, 0.9f, 1e-5f);
    EXPECT_FLOAT_EQ(back.m_rColor.g, 0.5f);
    EXPECT_FLOAT_EQ(front.m_rColor.a, 1.0f);
    // The expected place is asked from the parameter itself at 1000 - 160 = 840, so the test does
    // not depend on how the track interpolates between its keys.
    const Vec2C atCopy = position->value_at(840);
    expect_near(back.m_rPoints[0], Vec2C(-320, -240) + atCopy, "copy 1 at t - 160");
    // At time 1000 the position is (1000, 500), so the corner is at -320 + 1000 = 680 and -240 +
    // 500 = 260.
    expect_near(front.m_rPoints[0], Vec2C(680, 260), "copy 0 at t");
    // The matrix is the one of the last copy computed, copy 0.
    expect_near(m_rEffect.get_transform()->transform(Vec2C(0, 0)), Vec2C(1000, 500), "last copy");
}

TEST_F(XImageTest, NoCopyLeavesAnEmptyListAndTheStartBox)
{
    blur(BLUR_PARAM_ENABLED)->set_value(0, 1);
    blur(BLUR_PARAM_SCALE_Y)->set_value(0, 1);
    // A frame count of 0 on an enabled part leaves no copies at all, not even copy 0.
    blur(BLUR_PARAM_SCALE_Y + BLUR_SUB_FRAMES)->set_value(0, 0);
    render();
    EXPECT_TRUE(m_rEffect.get_frames().empty());
    const float big = std::numeric_limits<float>::max();
    // The box starts inside out, first corner at the largest float and second at the smallest, so
    // that the first point added would set all sides. With no copies it stays that way, and
    // callers must not take its corners for a real area.
    EXPECT_EQ(m_rEffect.get_bbox().m_rFirst, Vec2C(big, big));
    EXPECT_EQ(m_rEffect.get_bbox().m_rSecond, Vec2C(-big, -big));
    EXPECT_FALSE(m_rEffect.hit_test(Vec2C(0, 0)));
}

// Copy indexes are 16-bit numbers: a document asking for more copies gets
// at most that many computed, not billions.
TEST_F(XImageTest, HugeCopyCountsAreBounded)
{
    blur(BLUR_PARAM_ENABLED)->set_value(0, 1);
    blur(BLUR_PARAM_TIME)->set_value(0, 1);
    blur(BLUR_PARAM_TIME + BLUR_SUB_FRAMES)->set_value(0, 30000);
    blur(BLUR_PARAM_TIME + BLUR_SUB_TIME_STEP_TYPE)->set_value(0, BLUR_STEP_LINEAR);
    for (int32_t id : {BLUR_PARAM_MOVE_X, BLUR_PARAM_MOVE_Y}) {
        blur(id)->set_value(0, 1);
        blur(id + BLUR_SUB_FRAMES)->set_value(0, 30000);
        blur(id + BLUR_SUB_STEP_TYPE)->set_value(0, BLUR_STEP_LINEAR);
    }
    render();
    // Only the upper limit is fixed, not the exact number. The second check keeps an effect that
    // drops every copy from passing.
    EXPECT_LE(m_rEffect.get_frames().size(), size_t(BLUR_MAX_COPIES));
    EXPECT_GT(m_rEffect.get_frames().size(), 0u);
}

// The list has to keep its storage between frames. The first render may allocate; the 49 that
// follow have the same number of copies and must not.
TEST_F(XImageTest, SteadyFramesReuseTheCopyList)
{
    blur(BLUR_PARAM_ENABLED)->set_value(0, 1);
    blur(BLUR_PARAM_MOVE_X)->set_value(0, 1);
    blur(BLUR_PARAM_MOVE_X + BLUR_SUB_FRAMES)->set_value(0, 6);
    render(0);
    const FrameQuadC* storage = m_rEffect.get_frames().data();
    const size_t capacity = m_rEffect.get_frames().capacity();
    for (int32_t t = 1; t < 50; ++t)
        render(t);
    // An unchanged address and an unchanged capacity together show that the list was refilled in
    // place instead of being built anew.
    EXPECT_EQ(m_rEffect.get_frames().data(), storage);
    EXPECT_EQ(m_rEffect.get_frames().capacity(), capacity);
}

TEST_F(XImageTest, ImageMapsRebuildTheSelection)
{
    // A recording owner takes the place of the real effect, so that the notifications sent upwards
    // can be compared as text.
    NotifyRecorderEffectC owner;
    XImageAttributesC* attributes = XImageAttributesC::create_attributes(&owner, 1);
    auto* selection = param_as<IntParamC>(attributes->find_param(XIMAGE_ATTR_SELECTION));
    // Gives the selection flags, a range, a key and a label of its own, so that each of them can
    // be seen to disappear when the maps are replaced.
    selection->add_flags(PF_ANIMATED | 0x1);
    selection->set_range(-1, 5);
    selection->set_value(10, 3);
    selection->set_label(3, "old");
    // The changes above may notify the owner as well; clearing here leaves only the calls caused
    // by the new maps.
    owner.m_rCalls.clear();

    auto* maps = param_as<FileParamC>(attributes->find_param(XIMAGE_ATTR_IMAGE_MAPS));
    // The answer is 1 because the group rebuilt something; a change to the fill colour further
    // down answers 0.
    EXPECT_EQ(maps->set_file(50, &m_rMapHandle), 1);
    EXPECT_EQ(selection->get_flags() & (PF_ANIMATED | 0x1), 0u);
    EXPECT_EQ(selection->get_track()->get_key_count(), 0);
    EXPECT_EQ(selection->value_at(10), -1);
    EXPECT_EQ(selection->get_min(), -1);
    // Maps are counted from 0, so two of them give the range -1 to 1, and three labels with "whole
    // image" in front.
    EXPECT_EQ(selection->get_max(), 1);
    ASSERT_EQ(selection->get_label_count(), 3);
    EXPECT_STREQ(selection->get_label_text(0), "whole image");
    EXPECT_STREQ(selection->get_label_text(1), "sky");
    EXPECT_STREQ(selection->get_label_text(2), "sea");
    // The effect hears of the reset selection and of the maps.
    EXPECT_EQ(owner.m_rCalls, (std::vector<std::string>{"1 3 0", "1 2 50"}));

    // Other parameters pass straight on and answer 0.
    owner.m_rCalls.clear();
    auto* fill = param_as<ColorParamC>(attributes->find_param(XIMAGE_ATTR_FILL_COLOR));
    EXPECT_EQ(fill->set_value(20, ColorC{0, 0, 0, 1}), 0);
    EXPECT_EQ(owner.m_rCalls, std::vector<std::string>{"1 0 20"});

    // Maps removed: only the whole picture is left to choose.
    selection->set_value(0, 1);
    maps->set_file(60, nullptr);
    EXPECT_EQ(selection->get_label_count(), 1);
    EXPECT_EQ(selection->value_at(0), -1);
    // The group was created directly and not by an effect, so the test has to release it.
    attributes->release();
}

TEST_F(XImageTest, SelectedMapGivesTheTextureCoordinates)
{
    m_rEffect.set_default_file(0, &m_rHandle);
    auto* maps = param_as<FileParamC>(param(1, XIMAGE_ATTR_IMAGE_MAPS));
    // Must come before the selection is set, because setting new maps puts the selection back to
    // -1.
    maps->set_file(0, &m_rMapHandle);
    auto* selection = param_as<IntParamC>(param(1, XIMAGE_ATTR_SELECTION));
    selection->set_value(0, 1);
    render();
    // The chosen map is read during render and kept by the effect, so a changed selection needs a
    // new render before the texture coordinates follow.
    EXPECT_EQ(m_rEffect.get_selection(), 1);
    Vec2C tex[4];
    m_rEffect.get_tex_coords(0, &m_rImage, tex);
    // Map pixels are divided by the size of the picture: 320 / 640 = 0.5 and 240 / 480 = 0.5, up
    // to 1 at the far edges.
    const Vec2C sea[4] = {Vec2C(0.5f, 0.5f), Vec2C(1, 0.5f), Vec2C(1, 1), Vec2C(0.5f, 1)};
    for (int32_t i = 0; i < 4; ++i)
        expect_near(tex[i], sea[i], "sea");
    // The picture keeps its own size whatever part is shown.
    expect_near(point(0, 2), Vec2C(320, 240), "size");

    // "Selection" -1 shows the whole picture, maps or not; so does no picture.
    selection->set_value(0, -1);
    render();
    m_rEffect.get_tex_coords(0, &m_rImage, tex);
    expect_near(tex[1], Vec2C(1, 0), "whole");
    selection->set_value(0, 0);
    render();
    // A map is selected here, but without a picture there is no size to divide by, so the whole
    // range 0 to 1 is used.
    m_rEffect.get_tex_coords(0, nullptr, tex);
    expect_near(tex[2], Vec2C(1, 1), "no picture");
}

TEST_F(XImageTest, StoredFormRoundTrips)
{
    // Changes the name and one value in each of four groups; "Attributes" is left at its defaults.
    m_rEffect.set_name("c");
    transform(XIMAGE_TM_PIVOT)->set_value(0, Vec2C(3, 4));
    border(BORDER_INDEX_ENABLED)->set_value(0, 1);
    blur(BLUR_PARAM_ENABLED)->set_value(0, 1);
    param_as<IntParamC>(param(XIMAGE_GROUP_RENDER, RS_CULL_FACE))->set_value(0, 0);
    const std::vector<uint8_t> data = save_wrapped(&m_rEffect);
    const std::vector<ChunkInfoC> chunks = inner_chunks(data);
    ASSERT_EQ(chunks.size(), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        // The chunks run from 0x1000 to 0x6000 in steps of 0x1000, each with version 1. The render
        // group's own chunks further inside carry version 2, so the two levels are numbered
        // independently.
        EXPECT_EQ(chunks[i].m_ui32Id, 0x1000u * (i + 1));
        EXPECT_EQ(chunks[i].m_ui32Version, 1u);
    }

    XImageEffectC loaded;
    EXPECT_EQ(load_wrapped(data, &loaded), CHUNK_OK);
    EXPECT_STREQ(loaded.get_name(), "c");
    EXPECT_EQ(param_as<Vec2ParamC>(loaded.get_param_group(0)->get_param(1))->value_at(0), Vec2C(3, 4));
    EXPECT_EQ(param_as<IntParamC>(loaded.get_param_group(3)->get_param(0))->value_at(0), 1);
    EXPECT_EQ(param_as<IntParamC>(loaded.get_param_group(4)->get_param(0))->value_at(0), 1);
    EXPECT_EQ(param_as<IntParamC>(loaded.get_param_group(2)->get_param(RS_CULL_FACE))->value_at(0), 0);
    // Saving the loaded effect must give the same bytes, which also covers the many parameters not
    // compared one by one above.
    EXPECT_EQ(save_wrapped(&loaded), data);
}

TEST_F(XImageTest, CopiesAndUndoCopies)
{
    transform(XIMAGE_TM_POSITION)->set_value(0, Vec2C(1, 2));
    border(BORDER_INDEX_ENABLED)->set_value(0, 1);
    // A duplicate has groups of its own, so the later change to the original must not reach it,
    // and it is released on its own at the end.
    EditableBlockC* dup = m_rEffect.duplicate();
    auto* copy = static_cast<XImageEffectC*>(dup);
    for (int32_t g = 0; g < 5; ++g) {
        ASSERT_NE(copy->get_param_group(g), nullptr);
        EXPECT_NE(copy->get_param_group(g), m_rEffect.get_param_group(g));
    }
    transform(XIMAGE_TM_POSITION)->set_value(0, Vec2C(5, 5));
    EXPECT_EQ(param_as<Vec2ParamC>(copy->get_param_group(0)->get_param(0))->value_at(0), Vec2C(1, 2));
    EXPECT_EQ(param_as<IntParamC>(copy->get_param_group(3)->get_param(0))->value_at(0), 1);

    EditableBlockC* undo = m_rEffect.create_for_undo(&m_rEffect);
    auto* shared = static_cast<XImageEffectC*>(undo);
    // An undo copy starts without groups. Until restore is called it has nothing to compute from,
    // and render must leave the list empty instead of failing.
    EXPECT_EQ(shared->get_param_group(0), nullptr);
    shared->render(0, &m_rDevices, nullptr); // nothing to draw from
    EXPECT_TRUE(shared->get_frames().empty());
    shared->restore(&m_rEffect);
    // After restore both effects point to the very same group objects, in contrast to the
    // duplicate above.
    EXPECT_EQ(shared->get_param_group(4), m_rEffect.get_param_group(4));
    undo->release(); // shares, releases nothing
    // The original's group must still be usable after the undo copy is gone. If the copy had
    // released the shared groups, this read would touch freed memory.
    EXPECT_EQ(m_rEffect.get_param_group(4)->get_param_count(), 42);
    dup->release();
}
