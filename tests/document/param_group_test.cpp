#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/anim_track.h"
#include "animation/param.h"
#include "document/param_list_group.h"
#include "tests/support/document_fixtures.h"

using namespace zxtest;

namespace {

// An effect that answers update_notify with a recognisable value.
class NotifiedEffectC : public RecordingEffectC {
public:
    uint32_t update_notify(int32_t groupId, int32_t paramId, int32_t time) override
    {
        m_rCalls.push_back({groupId, paramId, time});
        return 0xABCD;
    }
    std::vector<std::vector<int32_t>> m_rCalls;
};

// A group "G" (id 3) with five float parameters, ids 0 to 4, value id * 10.
ParamListGroupC* make_group(EffectC* parent)
{
    ParamListGroupC* g = ParamListGroupC::create_group(parent, "G", 3);
    for (int32_t id = 0; id < 5; ++id) {
        std::string name = "p";
        name += std::to_string(id);
        g->add_param(new FloatParamC(g, name.c_str(), float(id * 10), id, 1, true, 0.0f, 0.0f, 0.01f));
    }
    return g;
}

float value_of(ParamListGroupC* g, int32_t id)
{
    return static_cast<FloatParamC*>(g->find_param(id))->value_at(0);
}

} // namespace

TEST(ParamListGroup, RoundTrip)
{
    ParamListGroupC* g = make_group(nullptr);
    g->set_flags(0x41);
    for (int32_t id = 0; id < 5; ++id)
        static_cast<FloatParamC*>(g->find_param(id))->set_value(0, float(id) + 0.5f);
    const std::vector<uint8_t> data = save_wrapped(g);
    ParamListGroupC* loaded = make_group(nullptr);
    loaded->set_name("other");
    EXPECT_TRUE(chunk_ok(load_wrapped(data, loaded, nullptr)));
    EXPECT_STREQ(loaded->get_name(), "G");
    EXPECT_EQ(loaded->get_flags(), 0x41u);
    for (int32_t id = 0; id < 5; ++id)
        EXPECT_EQ(value_of(loaded, id), float(id) + 0.5f);
    EXPECT_EQ(save_wrapped(loaded), data);
    g->release();
    loaded->release();
}

// Missing chunk: constructor value. Unknown id: skipped. Other type: skipped
// and the parameter unchanged.
TEST(ParamListGroup, TolerantLoad)
{
    DocBuilderC doc;
    doc.begin(0x2000, 1);
    doc.begin(0x1000, 1).text("Transform").u32(0x41).end();
    doc.begin(0x2005, 1).u32(PT_FLOAT).begin(0x1000, 1).u32(0x80).u32(60).end().end();
    doc.begin(0x2001, 1).u32(PT_INTEGER).begin(0x2000, 1).i32(99).i32(1).i32(0).i32(0).end().end();
    doc.begin(0x2002, 1).u32(PT_FLOAT).begin(0x3000, 1).f32(7.25f).f32(0.1f).f32(0).f32(0).end().end();
    doc.end();
    ParamListGroupC* g = make_group(nullptr);
    EXPECT_TRUE(chunk_ok(load_wrapped(doc.finish(), g, nullptr)));
    EXPECT_STREQ(g->get_name(), "Transform");
    EXPECT_EQ(value_of(g, 0), 0.0f);  // no chunk
    EXPECT_EQ(value_of(g, 1), 10.0f); // stored as an integer: skipped
    EXPECT_EQ(value_of(g, 2), 7.25f);
    EXPECT_EQ(value_of(g, 3), 30.0f);
    g->release();
}

TEST(ParamListGroup, ListOperations)
{
    ParamListGroupC* g = make_group(nullptr);
    EXPECT_EQ(g->get_param_count(), 5);
    EXPECT_EQ(g->get_param(-1), nullptr);
    EXPECT_EQ(g->get_param(5), nullptr);
    EXPECT_EQ(g->find_param(9), nullptr);
    g->add_param(nullptr);
    EXPECT_EQ(g->get_param_count(), 5);
    ParamC* p2 = g->get_param(2);
    g->remove_param(2);
    EXPECT_EQ(g->get_param_count(), 4);
    EXPECT_EQ(g->get_param(2)->get_id(), 3);
    g->remove_param(9);
    EXPECT_EQ(g->get_param_count(), 4);
    p2->release(); // taken out unreleased: the caller owns it
    g->release();
}

// Notifications go parameter -> group -> effect, with the group's id first;
// a group without an effect answers 0.
TEST(ParamListGroup, UpdateNotify)
{
    NotifiedEffectC effect;
    ParamListGroupC* g = make_group(&effect);
    auto* p = static_cast<FloatParamC*>(g->find_param(4));
    EXPECT_EQ(p->set_value(77, 1.0f), 0xABCDu);
    ASSERT_EQ(effect.m_rCalls.size(), 1u);
    EXPECT_EQ(effect.m_rCalls[0], (std::vector<int32_t>{3, 4, 77}));
    EXPECT_EQ(g->get_parent(), &effect);
    g->release();

    ParamListGroupC* orphan = make_group(nullptr);
    EXPECT_EQ(orphan->update_notify(1, 2), 0u);
    orphan->release();
}

// Effects keep pointers to the parameters they made: a copy writes into the
// parameter of the same id and type, which stays the same object, with the
// other's value and keys and this group as its parent. Only parameters
// without such a partner are duplicated (the other's) or released (own);
// the list follows the other's order.
TEST(ParamListGroup, CopyWritesIntoParametersOfTheSameIdAndType)
{
    NotifiedEffectC effect;
    ParamListGroupC* target = make_group(&effect); // floats 0..4
    ParamC* kept0 = target->find_param(0);
    ParamC* kept3 = target->find_param(3);
    ParamListGroupC* source = ParamListGroupC::create_group(nullptr, "S", 9);
    auto* animated = new FloatParamC(source, "p3", 7.0f, 3, 1, true, 0.0f, 0.0f, 0.01f);
    animated->add_flags(PF_ANIMATED);
    animated->set_value(100, 1.0f);
    animated->set_value(200, 3.0f);
    const float between = animated->value_at(150);
    source->add_param(animated);
    source->add_param(new FloatParamC(source, "p0", -1.0f, 0, 1, true, 0.0f, 0.0f, 0.01f));
    source->add_param(new IntParamC(source, "p1", 11, 1, 1, true, 0, 0, 1)); // same id, other type
    source->add_param(new FloatParamC(source, "p8", 80.0f, 8, 1, true, 0.0f, 0.0f, 0.01f));

    target->copy(source);
    ASSERT_EQ(target->get_param_count(), 4);
    EXPECT_EQ(target->get_param(0), kept3);
    EXPECT_EQ(target->get_param(1), kept0);
    EXPECT_EQ(target->get_param(2)->get_type(), PT_INTEGER);
    EXPECT_NE(target->get_param(2), source->get_param(2));
    EXPECT_EQ(target->get_param(3)->get_id(), 8);
    EXPECT_NE(target->get_param(3), source->get_param(3));
    EXPECT_NE(kept3->get_track(), animated->get_track());
    EXPECT_EQ(target->get_id(), 9);
    source->release();

    // The copies stand on their own once the source is gone.
    EXPECT_EQ(static_cast<FloatParamC*>(kept3)->value_at(150), between);
    EXPECT_EQ(kept3->get_track()->get_key_count(), 2);
    EXPECT_EQ(static_cast<FloatParamC*>(kept0)->value_at(0), -1.0f);
    EXPECT_EQ(static_cast<IntParamC*>(target->get_param(2))->value_at(0), 11);
    for (int32_t i = 0; i < target->get_param_count(); ++i)
        EXPECT_EQ(target->get_param(i)->get_parent(), target) << i;
    static_cast<FloatParamC*>(kept0)->set_value(5, 4.0f);
    ASSERT_EQ(effect.m_rCalls.size(), 1u);
    EXPECT_EQ(effect.m_rCalls[0], (std::vector<int32_t>{9, 0, 5}));
    target->release();
}

// A copied group has parameters of its own, which notify the copy.
TEST(ParamListGroup, CopyDuplicatesRestoreShares)
{
    ParamListGroupC* g = make_group(nullptr);
    ParamListGroupC* copy = g->create();
    copy->copy(g);
    ASSERT_EQ(copy->get_param_count(), 5);
    EXPECT_NE(copy->get_param(0), g->get_param(0));
    EXPECT_EQ(copy->get_param(0)->get_parent(), copy);
    EXPECT_EQ(copy->get_id(), 3);
    EXPECT_STREQ(copy->get_name(), "G");
    auto* undo = static_cast<ParamListGroupC*>(g->make_undo_copy());
    EXPECT_EQ(undo->get_param(4), g->get_param(4));
    undo->release();
    copy->release();
    EXPECT_EQ(value_of(g, 4), 40.0f);
    g->release();
}
