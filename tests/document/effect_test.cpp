/*
 * Checks the part of an effect that its base class handles: name, flags and active span. The save
 * tests write an effect to bytes, load them into a fresh object and compare the two. The others
 * work in memory, on flag arithmetic and on who holds the span after a duplicate or an undo copy.
 */
#include <gtest/gtest.h>

#include <string>

#include "document/active_span.h"
#include "document/layer.h"
#include "tests/support/document_fixtures.h"

using namespace zxtest;

// A name longer than 255 characters is saved cut to its first 255.
TEST(EffectBase, LongNameSavedAs255Characters)
{
    // The letters cycle so that position shows: the first 255 characters start with 'a', while the
    // last 255 would start at index 45, a 't'.
    std::string name(300, 'x');
    for (size_t i = 0; i < name.size(); ++i)
        name[i] = char('a' + i % 26);
    auto* e = new RecordingEffectC();
    e->set_name(name.c_str());
    auto* loaded = new RecordingEffectC();
    EXPECT_TRUE(chunk_ok(load_wrapped(save_wrapped(e), loaded, nullptr)));
    EXPECT_EQ(std::string(loaded->get_name()), name.substr(0, 255));
    e->release();
    loaded->release();
}

// A new effect already has flags 0x24, so the test saves 0x27; reading that back proves the flags
// came from the data.
TEST(EffectBase, BasePartRoundTrip)
{
    auto* e = new RecordingEffectC();
    e->set_name("c");
    e->set_flags(0x27);
    e->get_active_span()->add_key(0);
    e->get_active_span()->add_key(46464);
    auto* loaded = new RecordingEffectC();
    EXPECT_TRUE(chunk_ok(load_wrapped(save_wrapped(e), loaded, nullptr)));
    EXPECT_STREQ(loaded->get_name(), "c");
    EXPECT_EQ(loaded->get_flags(), 0x27u);
    ASSERT_EQ(loaded->get_active_span()->get_key_count(), 2);
    EXPECT_EQ(loaded->get_active_span()->get_key_time(1), 46464);
    EXPECT_EQ(loaded->get_super_class_id(), FamilyIdentC(FAMILY_EFFECT));
    EXPECT_EQ(loaded->update_notify(1, 2, 3), 0u);
    e->release();
    loaded->release();
}

// Worked through: 0x24 | 0x3 = 0x27, then without 0x4 it is 0x23, and 0x23 ^ 0x21 = 0x02.
// set_flags replaces the whole value.
TEST(EffectBase, FlagOperations)
{
    auto* e = new RecordingEffectC();
    EXPECT_EQ(e->get_flags(), 0x24u);
    e->add_flags(0x3);
    EXPECT_EQ(e->get_flags(), 0x27u);
    e->del_flags(0x4);
    EXPECT_EQ(e->get_flags(), 0x23u);
    e->toggle_flags(0x21);
    EXPECT_EQ(e->get_flags(), 0x02u);
    e->set_flags(0x25);
    EXPECT_EQ(e->get_flags(), 0x25u);
    e->release();
}

// copy deep-copies the span; restore shares it, and the undo copy's
// destruction leaves the shared span alone.
TEST(EffectBase, CopyAndRestoreOfTheSpan)
{
    auto* layer = new LayerC();
    auto* e = new RecordingEffectC();
    e->set_name("src");
    e->get_active_span()->set_start(7);
    e->get_active_span()->add_key(7);
    layer->add_effect(e);

    auto* dup = static_cast<RecordingEffectC*>(e->duplicate());
    EXPECT_NE(dup->get_active_span(), e->get_active_span());
    EXPECT_EQ(dup->get_active_span()->get_start(), 7);
    EXPECT_EQ(dup->get_active_span()->get_key_count(), 1);
    // The duplicate keeps the layer pointer although nobody added it to that layer, so it needs
    // its own release below; e goes with the layer.
    EXPECT_EQ(dup->get_layer(), layer);
    EXPECT_STREQ(dup->get_name(), "src");

    auto* undo = static_cast<RecordingEffectC*>(e->make_undo_copy());
    EXPECT_EQ(undo->get_active_span(), e->get_active_span());
    EXPECT_EQ(undo->get_live_object(), e);
    undo->release();
    EXPECT_EQ(e->get_active_span()->get_key_count(), 1);

    dup->set_name("dup");
    dup->release();
    layer->release();
}
