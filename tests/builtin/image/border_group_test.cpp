// "Border" group: the index / id swap of its last two shifts, the cached
// values and the stored form.
#include <gtest/gtest.h>

#include "animation/param.h"
#include "builtin/image/border_group.h"
#include "image_effect_support.h"

using namespace zxtest;

namespace {

// An index whose parameter is missing or of another class fails the test in param_as and yields
// its static spare, so the calls chained onto the result never go through a null pointer.
Vec2ParamC* shift(BorderGroupC& g, int32_t index) { return param_as<Vec2ParamC>(g.get_param(index)); }

} // namespace

TEST(BorderGroup, ParameterIndexesIdsAndChunks)
{
    BorderGroupC border(nullptr, 0);
    EXPECT_STREQ(border.get_name(), "Border");
    ASSERT_EQ(border.get_param_count(), 7);
    // Rows stand in index order, and the last two break the id sequence: index 5 (BL Shift) has id
    // 6 and index 6 (BR Shift) has id 5. The chunk ids follow the index instead, 0x8002 before
    // 0x8003, so code that looks up by id must not assume that id equals index.
    struct RowC {
        const char* m_pName;
        int32_t m_i32Id;
        uint32_t m_ui32Chunk;
        int32_t m_i32Type;
    } rows[] = {{"Border", 0, 0x5000, PT_INTEGER},   {"Color", 1, 0x3000, PT_COLOR},
                {"Size", 2, 0x7000, PT_INTEGER},     {"UL Shift", 3, 0x8000, PT_VECTOR2},
                {"UR Shift", 4, 0x8001, PT_VECTOR2}, {"BL Shift", 6, 0x8002, PT_VECTOR2},
                {"BR Shift", 5, 0x8003, PT_VECTOR2}};
    for (int32_t i = 0; i < 7; ++i) {
        ParamC* p = border.get_param(i);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->get_name(), rows[i].m_pName);
        EXPECT_EQ(p->get_id(), rows[i].m_i32Id) << i;
        EXPECT_EQ(p->get_type(), rows[i].m_i32Type) << i;
        EXPECT_EQ(border.get_param_chunk_id(i), rows[i].m_ui32Chunk) << i;
    }
    // One past the last index must give null, not a parameter or a crash.
    EXPECT_EQ(border.get_param(7), nullptr);
    auto* size = param_as<IntParamC>(border.get_param(BORDER_INDEX_SIZE));
    EXPECT_EQ(size->value_at(0), 2);
    EXPECT_EQ(size->get_max(), 10000);
    auto* enabled = param_as<IntParamC>(border.get_param(BORDER_INDEX_ENABLED));
    EXPECT_STREQ(enabled->get_label_text(1), "Enabled");
}

TEST(BorderGroup, EvaluateReadsNothingMoreWhileOff)
{
    BorderGroupC border(nullptr, 0);
    param_as<IntParamC>(border.get_param(BORDER_INDEX_SIZE))->set_value(0, 7);
    shift(border, BORDER_INDEX_BL_SHIFT)->set_value(0, Vec2C(5, 0));
    // The group starts switched off, so this call must leave the cached size at 2 although the
    // parameter already holds 7.
    border.evaluate(0);
    EXPECT_FALSE(border.is_enabled());
    EXPECT_EQ(border.get_size(), 2); // still the construction value

    param_as<IntParamC>(border.get_param(BORDER_INDEX_ENABLED))->set_value(0, 1);
    shift(border, BORDER_INDEX_BR_SHIFT)->set_value(0, Vec2C(1, 1));
    shift(border, BORDER_INDEX_UR_SHIFT)->set_value(0, Vec2C(2, 2));
    shift(border, BORDER_INDEX_UL_SHIFT)->set_value(0, Vec2C(3, 3));
    param_as<ColorParamC>(border.get_param(BORDER_INDEX_COLOR))->set_value(0, ColorC{1, 0, 0, 1});
    // With the switch on, evaluate also picks up the size 7 and the lower-left shift that were set
    // before the first call.
    border.evaluate(0);
    EXPECT_TRUE(border.is_enabled());
    EXPECT_EQ(border.get_size(), 7);
    EXPECT_FLOAT_EQ(border.get_color().r, 1.0f);
    // Corners lower-left, lower-right, upper-right, upper-left.
    EXPECT_EQ(border.get_shift(0), Vec2C(5, 0));
    // The cached corners run round the picture while the parameters run UL, UR, BL, BR, so cached
    // shift 1 comes from parameter index 6.
    EXPECT_EQ(border.get_shift(1), Vec2C(1, 1));
    EXPECT_EQ(border.get_shift(2), Vec2C(2, 2));
    EXPECT_EQ(border.get_shift(3), Vec2C(3, 3));

    param_as<IntParamC>(border.get_param(BORDER_INDEX_ENABLED))->set_value(0, 0);
    param_as<IntParamC>(border.get_param(BORDER_INDEX_SIZE))->set_value(0, 9);
    // Switching off updates the flag alone: the cache keeps 7 and the new 9 is not read.
    border.evaluate(0);
    EXPECT_FALSE(border.is_enabled());
    EXPECT_EQ(border.get_size(), 7);
}

TEST(BorderGroup, StoredFormRoundTrips)
{
    BorderGroupC border(nullptr, 0);
    param_as<IntParamC>(border.get_param(BORDER_INDEX_ENABLED))->set_value(0, 1);
    shift(border, BORDER_INDEX_BL_SHIFT)->set_value(0, Vec2C(5, -1));
    shift(border, BORDER_INDEX_BR_SHIFT)->set_value(0, Vec2C(-4, 2));
    const std::vector<uint8_t> data = save_wrapped(&border);
    const std::vector<ChunkInfoC> chunks = inner_chunks(data);
    // One chunk, 0x1000, comes ahead of the seven parameter chunks, which follow in index order.
    const uint32_t expected[] = {0x1000, 0x5000, 0x3000, 0x7000, 0x8000, 0x8001, 0x8002, 0x8003};
    ASSERT_EQ(chunks.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(chunks[i].m_ui32Id, expected[i]);
        EXPECT_EQ(chunks[i].m_ui32Version, 2u);
    }
    BorderGroupC loaded(nullptr, 0);
    EXPECT_TRUE(chunk_ok(load_wrapped(data, &loaded)));
    loaded.evaluate(0);
    EXPECT_TRUE(loaded.is_enabled());
    // The two lower shifts have different values, so exchanging their ids or chunks on loading
    // would show here.
    EXPECT_EQ(loaded.get_shift(0), Vec2C(5, -1));
    EXPECT_EQ(loaded.get_shift(1), Vec2C(-4, 2));
    EXPECT_EQ(save_wrapped(&loaded), data);
}
