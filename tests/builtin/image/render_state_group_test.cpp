// "Render" group: the parameter set, what `evaluate` turns the values into,
// the exact call sequences of `apply_state` and `clear_buffers` (recorded
// instead of sent to OpenGL) and the stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "animation/param.h"
#include "builtin/image/render_state_group.h"
#include "image_effect_support.h"

using namespace zxtest;

namespace {

// Fixture with a group that has no owner. GoogleTest builds a new fixture for each test, so every
// test starts from the default parameters, but changes made inside one test add up. The tests
// write parameter values, let evaluate turn them into the cached state, and then compare the calls
// a recorder receives.
class RenderTest : public ::testing::Test {
protected:
    RenderStateGroupC m_rRender{nullptr, 0};

    // The tests use the result without a null check, so id has to name an integer parameter;
    // colour and float parameters are fetched with their own param_as type.
    IntParamC* ip(int32_t id) { return param_as<IntParamC>(m_rRender.get_param(id)); }
    // Writes at time 0, the same time the helpers below evaluate, so the new value is what the
    // next apply or clear sees.
    void set_int(int32_t id, int32_t v) { ip(id)->set_value(0, v); }

    // Evaluates first because apply_state_with works from the cached state and not from the
    // parameters. The recorder is new on each call, so the returned list holds the calls of this
    // one run only.
    std::vector<std::string> apply()
    {
        m_rRender.evaluate(0);
        GLRecorderC gl;
        m_rRender.apply_state_with(gl);
        return gl.m_rCalls;
    }
    // Same steps as apply, but for the buffer clears, which are recorded separately and so never
    // appear in the list of apply.
    std::vector<std::string> clear()
    {
        m_rRender.evaluate(0);
        GLRecorderC gl;
        m_rRender.clear_buffers_with(gl);
        return gl.m_rCalls;
    }
};

// Matches a whole recorded line, arguments and number format included: "enable 0x0be2" is found,
// while "enable 0xBE2" would not be.
bool contains(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Compares only the head of each line, so "enable" does not count "disable 0x0be2". A line shorter
// than the prefix compares as different and is not counted.
size_t count_prefix(const std::vector<std::string>& calls, const std::string& prefix)
{
    return size_t(std::count_if(calls.begin(), calls.end(),
                                [&](const std::string& c) { return c.compare(0, prefix.size(), prefix) == 0; }));
}

} // namespace

// With every parameter at its default: what a new R-Odava effect does to the
// OpenGL state, in order.
TEST_F(RenderTest, DefaultsApplyThisSequence)
{
    // The complete list is compared, so an extra call fails as surely as a missing or moved one.
    // With the defaults there must be no stencil operation, no alpha function and no alpha test
    // call.
    const std::vector<std::string> expected = {
        "color_mask 1 1 1 1",
        "disable 0x0c11",              // scissor test
        "shade_model 0x1d01",          // smooth
        "disable 0x0be2",              // blending
        "blend_func 0x0302 0x0303",    // src alpha, one minus src alpha
        "enable 0x0b71",               // depth test
        "depth_func 0x0203",
        "depth_mask 1",
        "disable 0x0b90",              // stencil test
        "stencil_func 0x0207 0 0xffffffff",
        "disable 0x0bf2",              // logic op
        "cull_face 0x0404",            // front faces
        "enable 0x0b44",
        "polygon_offset 1 1",
        "line_width 1",
        "point_size 1",
        "line_stipple 1 0x0000",
        "enable 0x0ba1",               // normalize
        "light_model_ambient 0.2 0.2 0.2 1",
        "disable 0x0b50",              // lighting
    };
    EXPECT_EQ(apply(), expected);
    // Only the depth bit, 0x0100, is in the mask: by default neither colour nor stencil is
    // cleared, and no clear value is set for them.
    EXPECT_EQ(clear(), (std::vector<std::string>{"clear_depth 1", "clear 0x0100"}));
}

// Destination alpha factors reach OpenGL as 1, and the replacement is also written back into the
// cached state. The steps are therefore run one by one here, so that the cache can be looked at
// before and after apply_state_with.
TEST_F(RenderTest, DestinationAlphaFactorsBecomeOneUntilTheNextEvaluate)
{
    set_int(RS_BLENDING, 1);
    set_int(RS_SRC_BLEND, 7); // GL_DST_ALPHA
    set_int(RS_DST_BLEND, 7); // GL_ONE_MINUS_DST_ALPHA
    m_rRender.evaluate(0);
    EXPECT_EQ(m_rRender.get_state().m_i32SrcFactor, int32_t(zx::gl_enum::DST_ALPHA));
    EXPECT_EQ(m_rRender.get_state().m_i32DstFactor, int32_t(zx::gl_enum::ONE_MINUS_DST_ALPHA));
    GLRecorderC gl;
    m_rRender.apply_state_with(gl);
    EXPECT_TRUE(contains(gl.m_rCalls, "enable 0x0be2"));
    // Comparing the full filtered list also proves that the function is set once, not first with
    // the original factors and then again with the replaced ones.
    EXPECT_EQ(gl.starting_with("blend_func"), std::vector<std::string>{"blend_func 0x0001 0x0001"});
    // From here the cache no longer holds what the parameters say. Only another evaluate brings
    // the chosen factors back, so code that reads the state has to know which of the two ran last.
    EXPECT_EQ(m_rRender.get_state().m_i32SrcFactor, 1);
    EXPECT_EQ(m_rRender.get_state().m_i32DstFactor, 1);
    m_rRender.evaluate(0);
    EXPECT_EQ(m_rRender.get_state().m_i32SrcFactor, int32_t(zx::gl_enum::DST_ALPHA));

    // Source 8 is GL_ONE_MINUS_DST_ALPHA too; destination 6 is GL_DST_ALPHA.
    set_int(RS_SRC_BLEND, 8);
    // The two lists number the same constants differently: 0x0304 is source value 7 but
    // destination value 6, and 0x0305 is source value 8 but destination value 7.
    set_int(RS_DST_BLEND, 6);
    EXPECT_EQ(count_prefix(apply(), "blend_func 0x0001 0x0001"), 1u);
    // Blending off: the function is still set.
    set_int(RS_BLENDING, 0);
    set_int(RS_SRC_BLEND, 2);
    set_int(RS_DST_BLEND, 3);
    // Source 2 is 0x0306 and destination 3 is 0x0301. Neither involves destination alpha, so both
    // go through unchanged.
    EXPECT_EQ(count_prefix(apply(), "blend_func 0x0306 0x0301"), 1u);
    // Either factor "N/A": no blend function at all.
    set_int(RS_DST_BLEND, -1);
    // The source is still 2 here, so one factor at -1 is enough to drop the call; the two can only
    // be set together.
    EXPECT_EQ(count_prefix(apply(), "blend_func"), 0u);
}

TEST_F(RenderTest, LabelValuesMapToTheirConstants)
{
    // Each table is indexed by the parameter value. The source list has 0x0308 at value 4, which
    // the destination list lacks, so the same number may mean different factors in the two.
    const uint32_t src[] = {0, 1, 0x306, 0x307, 0x308, 0x302, 0x303, 0x304, 0x305};
    const uint32_t dst[] = {0, 1, 0x300, 0x301, 0x302, 0x303, 0x304, 0x305};
    const uint32_t stencil[] = {0, 0x1E00, 0x1E01, 0x1E02, 0x1E03, 0x150A};
    for (int32_t v = 0; v < 9; ++v) {
        set_int(RS_SRC_BLEND, v);
        m_rRender.evaluate(0);
        EXPECT_EQ(m_rRender.get_state().m_i32SrcFactor, int32_t(src[v])) << v;
    }
    // The comparison functions are consecutive constants, so the value is simply added: 0 gives
    // 0x0200 and 7 gives 0x0207. The destination factors jump from 1 to 0x0300 and need the table.
    for (int32_t v = 0; v < 8; ++v) {
        set_int(RS_DST_BLEND, v);
        set_int(RS_DEPTH_FUNC, v);
        set_int(RS_STENCIL_FUNC, v);
        set_int(RS_ALPHA_FUNC, v);
        m_rRender.evaluate(0);
        const RenderStateC& s = m_rRender.get_state();
        EXPECT_EQ(s.m_i32DstFactor, int32_t(dst[v])) << v;
        EXPECT_EQ(s.m_i32DepthFunc, 0x200 + v);
        EXPECT_EQ(s.m_i32StencilFunc, 0x200 + v);
        EXPECT_EQ(s.m_i32AlphaFunc, 0x200 + v);
    }
    // Value 5 is 0x150A, far from the 0x1E00 run before it, so these operations cannot be computed
    // by adding an offset either.
    for (int32_t v = 0; v < 6; ++v) {
        set_int(RS_STENCIL_SFAIL, v);
        m_rRender.evaluate(0);
        EXPECT_EQ(m_rRender.get_state().m_i32StencilFail, int32_t(stencil[v])) << v;
    }
    for (int32_t v = 0; v < 16; ++v) {
        set_int(RS_LOGIC_OP_MODE, v);
        m_rRender.evaluate(0);
        EXPECT_EQ(m_rRender.get_state().m_i32LogicOpMode, 0x1500 + v);
    }
    // Masks: 0 is GL_TRUE, 1 GL_FALSE.
    set_int(RS_DEPTH_MASK, 1);
    set_int(RS_GREEN_MASK, 0);
    m_rRender.evaluate(0);
    // The stored choice is inverted on its way to the cache: parameter 1 becomes 0 for the depth
    // mask, and parameter 0 becomes 1 for green, which is entry 1 of the colour mask.
    EXPECT_EQ(m_rRender.get_state().m_i32DepthMask, 0);
    EXPECT_EQ(m_rRender.get_state().m_rColorMask[1], 1);
    // "N/A" stays -1 in the cache, and as 0xFF for switches.
    set_int(RS_DEPTH_FUNC, -1);
    set_int(RS_DEPTH_MASK, -1);
    set_int(RS_LIGHTING, -1);
    m_rRender.evaluate(0);
    EXPECT_EQ(m_rRender.get_state().m_i32DepthFunc, RS_NONE);
    EXPECT_EQ(m_rRender.get_state().m_i32DepthMask, RS_NONE);
    EXPECT_EQ(m_rRender.get_state().m_ui8Lighting, RS_LEAVE);
}

TEST_F(RenderTest, ColorMaskNeedsAllFourSet)
{
    set_int(RS_RED_MASK, 1);
    std::vector<std::string> calls = apply();
    EXPECT_EQ(calls.front(), "color_mask 0 1 1 1");
    set_int(RS_ALPHA_MASK, -1);
    // Red is still 1 and the other two still have values, yet nothing is sent: OpenGL sets the
    // four components in one call, so one of them cannot be left alone.
    EXPECT_EQ(count_prefix(apply(), "color_mask"), 0u);
}

// The value alone picks the constant. Constants and label texts are checked separately, so neither
// can be changed without a failure here. Label 0 stands for -1, which is why value 0 has label 1
// and value 1 has label 2.
TEST_F(RenderTest, CullingFollowsTheValuesNotTheLabels)
{
    struct RowC {
        int32_t m_i32Value;
        const char* m_pCall;
    } rows[] = {{1, "cull_face 0x0404"}, {0, "cull_face 0x0405"}, {-1, nullptr}};
    for (const RowC& r : rows) {
        set_int(RS_CULLING, r.m_i32Value);
        const std::vector<std::string> calls = apply();
        if (r.m_pCall) {
            EXPECT_TRUE(contains(calls, r.m_pCall)) << r.m_i32Value;
            EXPECT_EQ(count_prefix(calls, "cull_face"), 1u);
        } else {
            EXPECT_EQ(count_prefix(calls, "cull_face"), 0u);
        }
    }
    auto* culling = ip(RS_CULLING);
    EXPECT_STREQ(culling->get_label_text(1), "GL_FRONT"); // value 0
    EXPECT_STREQ(culling->get_label_text(2), "GL_BACK");  // value 1
}

TEST_F(RenderTest, SwitchesAtNotApplicableLeaveTheirState)
{
    // Label 0 is checked to be "N/A" before -1 is written, so the test stops if a switch in this
    // list lacks that choice.
    const int32_t switches[] = {RS_LIGHTING,     RS_FLAT_MODEL,   RS_BLENDING,      RS_SCISSOR_TEST, RS_DEPTH_TEST,
                                RS_STENCIL_TEST, RS_ALPHA_TEST,   RS_LOGIC_OP,      RS_POLYGON_SMOOTH,
                                RS_OFFSET_FILL,  RS_OFFSET_LINE,  RS_OFFSET_POINT,  RS_LINE_SMOOTH,  RS_LINE_STIPPLE,
                                RS_POINT_SMOOTH, RS_CULL_FACE,    RS_NORMALIZE};
    for (int32_t id : switches) {
        ASSERT_STREQ(ip(id)->get_label_text(0), "N/A");
        set_int(id, -1);
    }
    // The baseline with every switch at -1. Its size is used again below, so the loop there must
    // put each switch back before it goes on.
    const std::vector<std::string> calls = apply();
    EXPECT_EQ(count_prefix(calls, "enable"), 0u);
    EXPECT_EQ(count_prefix(calls, "disable"), 0u);
    EXPECT_EQ(count_prefix(calls, "shade_model"), 0u);
    // These values have no "N/A" switch in front of them and are sent even when the feature they
    // belong to is left alone.
    for (const char* always : {"polygon_offset 1 1", "line_width 1", "point_size 1", "line_stipple 1 0x0000",
                               "light_model_ambient 0.2 0.2 0.2 1"})
        EXPECT_TRUE(contains(calls, always)) << always;

    // And each one switches its own capability when set.
    struct RowC {
        int32_t m_i32Id;
        uint32_t m_ui32Cap;
    } rows[] = {{RS_LIGHTING, 0x0B50},       {RS_BLENDING, 0x0BE2},       {RS_SCISSOR_TEST, 0x0C11},
                {RS_DEPTH_TEST, 0x0B71},     {RS_STENCIL_TEST, 0x0B90},   {RS_ALPHA_TEST, 0x0BC0},
                {RS_LOGIC_OP, 0x0BF2},       {RS_POLYGON_SMOOTH, 0x0B41}, {RS_OFFSET_FILL, 0x8037},
                {RS_OFFSET_LINE, 0x2A02},    {RS_OFFSET_POINT, 0x2A01},   {RS_LINE_SMOOTH, 0x0B20},
                {RS_LINE_STIPPLE, 0x0B24},   {RS_POINT_SMOOTH, 0x0B10},   {RS_CULL_FACE, 0x0B44},
                {RS_NORMALIZE, 0x0BA1}};
    for (const RowC& r : rows) {
        set_int(r.m_i32Id, 1);
        // Exactly one more call than the baseline: turning on the alpha or stencil test, for
        // instance, brings no additional function or operation call with it.
        EXPECT_EQ(apply().size(), calls.size() + 1) << r.m_i32Id;
        EXPECT_TRUE(contains(apply(), "enable " + GLRecorderC::hex(r.m_ui32Cap))) << r.m_i32Id;
        set_int(r.m_i32Id, 0);
        EXPECT_TRUE(contains(apply(), "disable " + GLRecorderC::hex(r.m_ui32Cap))) << r.m_i32Id;
        set_int(r.m_i32Id, -1);
    }
    set_int(RS_FLAT_MODEL, 1);
    EXPECT_TRUE(contains(apply(), "shade_model 0x1d00"));
}

TEST_F(RenderTest, ClearsFollowTheirFlagsAndAlwaysClear)
{
    set_int(RS_CLEAR_DEPTH, 0);
    // With no flag set the clear is still issued, with an empty mask, and no clear value is set
    // before it.
    EXPECT_EQ(clear(), std::vector<std::string>{"clear 0x0000"});
    set_int(RS_CLEAR_COLOR, 1);
    param_as<ColorParamC>(m_rRender.get_param(RS_COLOR_VALUE))->set_value(0, ColorC{0.25f, 0.5f, 0.75f, 1.0f});
    set_int(RS_CLEAR_DEPTH, 1);
    param_as<FloatParamC>(m_rRender.get_param(RS_DEPTH_VALUE))->set_value(0, 0.5f);
    set_int(RS_CLEAR_STENCIL, 1);
    set_int(RS_STENCIL_VALUE, 3);
    // The mask joins colour 0x4000, stencil 0x0400 and depth 0x0100 into 0x4500. The clear values
    // must come before the clear that uses them.
    EXPECT_EQ(clear(), (std::vector<std::string>{"clear_color 0.25 0.5 0.75 1", "clear_depth 0.5",
                                                 "clear_stencil 3", "clear 0x4500"}));
}

TEST_F(RenderTest, ParameterSet)
{
    EXPECT_STREQ(m_rRender.get_name(), "Render");
    ASSERT_EQ(m_rRender.get_param_count(), 48);
    EXPECT_EQ(m_rRender.get_param(48), nullptr);
    EXPECT_EQ(m_rRender.get_param(-1), nullptr);
    // Each id equals its position, which is what lets the tests pass the RS_ constants to
    // get_param as indexes.
    for (int32_t id = 0; id < 48; ++id)
        EXPECT_EQ(m_rRender.get_param(id)->get_id(), id);
    EXPECT_STREQ(m_rRender.get_param(RS_SCISSOR_TEST)->get_name(), "Scissor Test");
    EXPECT_STREQ(m_rRender.get_param(RS_LOGIC_OP_MODE)->get_name(), "LogicOpMode");
    EXPECT_EQ(ip(RS_LS_PATTERN)->value_at(0), 0); // created with -1, raised by its range
    EXPECT_EQ(ip(RS_LS_PATTERN)->get_max(), 65535);
    // Read as unsigned, -1 has all bits set, the 0xffffffff seen in the default stencil function
    // call.
    EXPECT_EQ(ip(RS_STENCIL_MASK)->value_at(0), -1);
    auto* src = ip(RS_SRC_BLEND);
    // Nine factors and the "N/A" label in front make ten, so the label at 9 belongs to value 8.
    // The logic operations work the same way: sixteen and one make seventeen.
    ASSERT_EQ(src->get_label_count(), 10);
    EXPECT_STREQ(src->get_label_text(9), "GL_ONE_MINUS_DST_ALPHA");
    auto* logic = ip(RS_LOGIC_OP_MODE);
    ASSERT_EQ(logic->get_label_count(), 17);
    EXPECT_STREQ(logic->get_label_text(16), "GL_SET");
    auto* clearColor = ip(RS_CLEAR_COLOR);
    ASSERT_EQ(clearColor->get_label_count(), 2);
    EXPECT_STREQ(clearColor->get_label_text(0), "Off");
    EXPECT_EQ(ip(RS_STENCIL_VALUE)->get_label_count(), 0);
}

TEST_F(RenderTest, SaveWritesTheDocumentedOrderAndLoadTakesAnyOrder)
{
    set_int(RS_LIGHTING, 1);
    set_int(RS_LS_PATTERN, 0xF0F0);
    param_as<FloatParamC>(m_rRender.get_param(RS_LINE_WIDTH))->set_value(0, 3.5f);
    const std::vector<uint8_t> data = save_wrapped(&m_rRender);
    const std::vector<ChunkInfoC> chunks = inner_chunks(data);
    // The order written is not plain ascending: 0x9043 stands between 0x9018 and 0x9019. Sorting
    // the chunks on saving would break this test.
    const uint32_t expected[] = {
        0x1000, 0x3000, 0x5000, 0x7000, 0x8000, 0x9000, 0x9001, 0x9002, 0x9003, 0x9004, 0x9005, 0x9006, 0x9007,
        0x9008, 0x9009, 0x9010, 0x9011, 0x9012, 0x9013, 0x9014, 0x9015, 0x9016, 0x9017, 0x9018, 0x9043, 0x9019,
        0x9020, 0x9021, 0x9022, 0x9023, 0x9024, 0x9025, 0x9026, 0x9027, 0x9028, 0x9029, 0x9030, 0x9031, 0x9032,
        0x9033, 0x9034, 0x9035, 0x9036, 0x9037, 0x9038, 0x9039, 0x9040, 0x9041, 0x9042};
    ASSERT_EQ(chunks.size(), std::size(expected));
    for (size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].m_ui32Id, expected[i]) << i;
        EXPECT_EQ(chunks[i].m_ui32Version, 2u);
    }

    // The same chunks, last first.
    GroupDocC doc;
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
        ChunkWriterC* w = doc.begin(it->m_ui32Id, it->m_ui32Version);
        // Offset and size include the 12-byte chunk header. Only the content after it is copied,
        // since begin starts a new chunk with a header of its own.
        w->write(data.data() + it->m_ui32Offset + 12, it->m_ui32Size - 12);
        doc.end();
    }
    RenderStateGroupC loaded(nullptr, 0);
    EXPECT_TRUE(chunk_ok(load_wrapped(doc.finish(), &loaded)));
    loaded.evaluate(0);
    EXPECT_EQ(loaded.get_state().m_ui8Lighting, 1);
    EXPECT_EQ(loaded.get_state().m_ui16LSPattern, 0xF0F0);
    EXPECT_FLOAT_EQ(loaded.get_state().m_fLineWidth, 3.5f);
    // Loaded in reverse, the group still saves the same bytes, so the order written does not
    // depend on the order read.
    EXPECT_EQ(save_wrapped(&loaded), data);
}

// A stored value outside the labels goes to OpenGL as it is.
TEST_F(RenderTest, LoadedStencilOperationOutsideItsLabelsIsPassedOn)
{
    // The last stencil label belongs to value 5, so 7 has no constant. The other two parameters
    // hold valid choices, which shows that only the unknown value skips the mapping.
    IntParamC sfail(nullptr, "Stencil sfail", 7, RS_STENCIL_SFAIL, 2, true, 0, 0, 1);
    IntParamC keep(nullptr, "Stencil dpfail", 1, RS_STENCIL_DPFAIL, 2, true, -1, 5, 1);
    IntParamC replace(nullptr, "Stencil dppass", 2, RS_STENCIL_DPPASS, 2, true, -1, 5, 1);
    GroupDocC doc;
    sfail.save(doc.begin(0x9013, 2));
    doc.end();
    keep.save(doc.begin(0x9014, 2));
    doc.end();
    replace.save(doc.begin(0x9015, 2));
    doc.end();
    // Only three chunks are present. Loading accepts that, and the other parameters stay as they
    // were.
    EXPECT_TRUE(chunk_ok(load_wrapped(doc.finish(), &m_rRender)));
    EXPECT_EQ(ip(RS_STENCIL_SFAIL)->value_at(0), 7);
    const std::vector<std::string> calls = apply();
    // 7 arrives unchanged, while 1 and 2 are mapped to 0x1e00 and 0x1e01. The call is absent from
    // the default sequence and appears here with all three operations set.
    EXPECT_TRUE(contains(calls, "stencil_op 0x0007 0x1e00 0x1e01"));
}
