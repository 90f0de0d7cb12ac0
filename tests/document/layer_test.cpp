/*
 * Tests how a layer orders, draws, saves, loads and releases its effects. Layers are built by
 * helpers or, for broken input, written chunk by chunk with DocBuilderC. The test effects append a
 * line to the shared call_record() when they are drawn or destroyed, so the tests read drawing
 * order and ownership from that list. It has to be cleared before a step whose events are
 * compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/class_registry.h"
#include "document/active_span.h"
#include "document/layer.h"
#include "foundation/memory_chunk_reader.h"
#include "tests/support/document_fixtures.h"

using namespace zxtest;

namespace {

// Keys are given relative to start and stored as start + k: start 2048 with keys {0, 20480} gives
// key times 2048 and 22528. The caller owns the effect until a layer takes it.
RecordingEffectC* make_effect(const char* name, int32_t start, std::vector<int32_t> keys)
{
    auto* e = new RecordingEffectC();
    e->set_name(name);
    e->get_active_span()->set_start(start);
    for (int32_t k : keys)
        e->get_active_span()->add_key(start + k);
    return e;
}

// A layer visible from 0 to 1000 holding A, B, C at indices 0 to 2.
LayerC* make_abc_layer()
{
    // add_effect puts the new effect at index 0 and moves the others up, so adding C, B, A yields
    // A, B, C.
    auto* layer = new LayerC();
    layer->set_name("New Layer");
    layer->get_active_span()->add_key(0);
    layer->get_active_span()->add_key(1000);
    layer->add_effect(make_effect("C", 0, {0, 1000}));
    layer->add_effect(make_effect("B", 0, {0, 1000}));
    layer->add_effect(make_effect("A", 0, {0, 1000}));
    return layer;
}

// The record outlives a single test, so it is emptied before each one. Loads that contain effects
// need the registry to create them from their class ids.
class LayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        register_test_classes(m_rRegistry);
        call_record().clear();
    }
    ClassRegistryC m_rRegistry;
};

// Names of the effect chunks in stored order: walk the layer's chunks.
std::vector<std::string> stored_effect_names(const std::vector<uint8_t>& data)
{
    // The first next_chunk enters the layer's own chunk, and the loop then visits its children.
    // Inside an effect chunk the two class id words and the class name must be read before the
    // nested chunk can be opened. Each opened chunk needs its exit_chunk, or the next call would
    // continue inside it instead of at its sibling.
    std::vector<std::string> names;
    MemoryChunkReaderC reader(nullptr);
    reader.open_memory(data.data(), uint32_t(data.size()), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
    reader.next_chunk();
    while (reader.next_chunk() == CHUNK_OK) {
        if (reader.get_chunk_id() == LAYER_CHUNK_EFFECT) {
            uint32_t words[2];
            std::string className, effectName;
            reader.read(words, 8);
            reader.read_text(className);
            reader.next_chunk(); // the effect's 0x1000 with the base part
            reader.read_text(effectName);
            reader.exit_chunk();
            names.push_back(effectName);
        }
        reader.exit_chunk();
    }
    return names;
}

} // namespace

TEST_F(LayerTest, EffectsAreSavedLastFirstAndReadBackInOrder)
{
    LayerC* layer = make_abc_layer();
    ASSERT_EQ(layer->get_effect_count(), 3);
    EXPECT_STREQ(layer->get_effect(0)->get_name(), "A");
    const std::vector<uint8_t> data = save_wrapped(layer);
    EXPECT_EQ(stored_effect_names(data), (std::vector<std::string>{"C", "B", "A"}));

    auto* loaded = new LayerC();
    EXPECT_TRUE(chunk_ok(load_wrapped(data, loaded, &m_rRegistry)));
    ASSERT_EQ(loaded->get_effect_count(), 3);
    EXPECT_STREQ(loaded->get_name(), "New Layer");
    EXPECT_EQ(loaded->get_flags(), 0x14u);
    const char* expected[] = {"A", "B", "C"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(loaded->get_effect(i)->get_name(), expected[i]);
        EXPECT_EQ(loaded->get_effect(i)->get_layer(), loaded);
    }
    // Saving the loaded layer must give the same bytes, which also covers fields not compared
    // above.
    EXPECT_EQ(save_wrapped(loaded), data);
    layer->release();
    loaded->release();
}

// Drawing walks effects from the last index to 0, so index 0 is on top.
TEST_F(LayerTest, RenderOrderIsLastIndexFirst)
{
    LayerC* layer = make_abc_layer();
    layer->render(10, nullptr, nullptr);
    EXPECT_EQ(call_record(), (std::vector<std::string>{"render C 10", "render B 10", "render A 10"}));
    layer->release();
}

// Local times subtract the layer's start, then the effect's.
TEST_F(LayerTest, LocalTimesAndVisibility)
{
    auto* layer = new LayerC();
    layer->get_active_span()->set_start(100);
    layer->get_active_span()->add_key(100);
    layer->get_active_span()->add_key(100 + 30000);
    layer->add_effect(make_effect("E", 2048, {0, 20480}));

    struct CaseC {
        int32_t time;
        const char* event; // null: not drawn
    };
    // Time 100 + 2047 is 2047 in the layer, one before the effect's first key. At 100 + 22527 the
    // effect's local time is 22527 - 2048 = 20479, the last one drawn; the closing key at 22528 is
    // already outside. Time 99 lies before the layer's start.
    const CaseC cases[] = {
        {100 + 2047, nullptr},
        {100 + 2048, "render E 0"},
        {100 + 22527, "render E 20479"},
        {100 + 22528, nullptr},
        {99, nullptr},
    };
    for (const CaseC& c : cases) {
        call_record().clear();
        layer->render(c.time, nullptr, nullptr);
        if (c.event)
            EXPECT_EQ(call_record(), std::vector<std::string>{c.event}) << c.time;
        else
            EXPECT_TRUE(call_record().empty()) << c.time;
    }

    // A layer whose span is never visible draws none of its effects.
    layer->get_active_span()->del_key(1);
    call_record().clear();
    // E was drawn at this same time above, so an empty record can come only from the layer's span.
    layer->render(100 + 2048, nullptr, nullptr);
    EXPECT_TRUE(call_record().empty());
    layer->release();
}

// A class the registry cannot create: exactly one message, no blank before
// "cannot", status 5; the effects read before it stay in the layer.
TEST_F(LayerTest, MissingEffectClass)
{
    // The layer holds three effect chunks: a good one, one of an unknown class, and another of a
    // registered class. The final count of 1 shows that nothing after the failure is added.
    DocBuilderC doc;
    doc.begin(0x2000, 1);
    doc.begin(0x1000, 1).text("L").u32(0x15).begin(0x1000, 2).i32(0).end().end();
    {
        auto* e = make_effect("kept", 0, {0, 10});
        doc.begin(0x2000, 1).u32(RecordingEffectC::CLASS_ID.get_a()).u32(RecordingEffectC::CLASS_ID.get_b());
        doc.text("Recording Effect");
        // The effect writes its own chunks after the id and class name, the layout
        // stored_effect_names walks.
        e->save(doc.writer());
        doc.end();
        e->release();
    }
    doc.begin(0x2000, 1).u32(0x18DA039D).u32(0xA74B471F).text("R-Odava").end();
    doc.begin(0x2000, 1).u32(RecordingEffectC::CLASS_ID.get_a()).u32(RecordingEffectC::CLASS_ID.get_b());
    doc.text("Recording Effect").end();
    doc.end();

    auto* layer = new LayerC();
    std::vector<std::string> errors;
    EXPECT_EQ(load_wrapped(doc.finish(), layer, &m_rRegistry, &errors), CHUNK_ERR_READ);
    ASSERT_EQ(errors.size(), 1u);
    // Compared character by character, spelling included.
    EXPECT_EQ(errors[0], "Load Layer: Effect R-Odava (0x18da039d, 0xa74b471f)cannot be created. Propably missing DLL.");
    ASSERT_EQ(layer->get_effect_count(), 1);
    EXPECT_STREQ(layer->get_effect(0)->get_name(), "kept");
    // A new layer has 0x14, so 0x15 shows that the header read before the failure stays applied.
    EXPECT_EQ(layer->get_flags(), 0x15u);
    layer->release();
}

// A class id registered for another kind of object is refused as well.
TEST_F(LayerTest, ClassOfAnotherKindIsNotAnEffect)
{
    DocBuilderC doc;
    doc.begin(0x2000, 1);
    doc.begin(0x2000, 1).u32(CLASSID_SCENE.get_a()).u32(CLASSID_SCENE.get_b()).text("Scene").end();
    doc.end();
    auto* layer = new LayerC();
    std::vector<std::string> errors;
    EXPECT_EQ(load_wrapped(doc.finish(), layer, &m_rRegistry, &errors), CHUNK_ERR_READ);
    ASSERT_EQ(errors.size(), 1u);
    // The message differs from the one for a missing class, so the two causes stay
    // distinguishable.
    EXPECT_EQ(errors[0], "Load Layer: Effect Scene (0x00000000, 0x0000000b) is not an effect class.");
    EXPECT_EQ(layer->get_effect_count(), 0);
    layer->release();
}

// An undo copy shares the effects; a duplicate has its own.
TEST_F(LayerTest, UndoCopySharesDuplicateOwns)
{
    LayerC* layer = make_abc_layer();
    auto* undo = static_cast<LayerC*>(layer->make_undo_copy());
    EXPECT_EQ(undo->get_effect(0), layer->get_effect(0));
    EXPECT_EQ(undo->get_active_span(), layer->get_active_span());
    undo->release();
    EXPECT_TRUE(call_record().empty()); // nothing released

    auto* dup = static_cast<LayerC*>(layer->duplicate());
    ASSERT_EQ(dup->get_effect_count(), 3);
    EXPECT_NE(dup->get_effect(0), layer->get_effect(0));
    EXPECT_STREQ(dup->get_effect(2)->get_name(), "C");
    EXPECT_EQ(dup->get_effect(2)->get_layer(), dup);
    EXPECT_NE(dup->get_active_span(), layer->get_active_span());
    dup->release();
    // Effects are released from index 0 upwards, the reverse of drawing order. The names alone
    // don't tell whose effects went, so the next line reads one from the original layer.
    EXPECT_EQ(call_record(), (std::vector<std::string>{"~A", "~B", "~C"}));
    EXPECT_STREQ(layer->get_effect(2)->get_name(), "C");
    layer->release();
}

TEST_F(LayerTest, AddEffectReportsToRecorder)
{
    auto* layer = new LayerC();
    RecorderC recorder;
    layer->set_undo(&recorder);
    auto* e = make_effect("X", 0, {});
    layer->add_effect(e);
    ASSERT_EQ(recorder.m_rDiscardable.size(), 1u);
    EXPECT_EQ(recorder.m_rDiscardable[0].first, e);
    EXPECT_EQ(recorder.m_rDiscardable[0].second, UNDO_ADDED);
    // The recorder is a local object; detaching it first leaves the layer without a pointer to it
    // during release.
    layer->set_undo(nullptr);
    layer->release();
}
