#include <gtest/gtest.h>

#include <vector>

#include "animation/anim_key.h"
#include "document/active_span.h"
#include "tests/support/document_fixtures.h"

using namespace zxtest;

namespace {

ActiveSpanC* make_span(int32_t start, const std::vector<int32_t>& keys)
{
    auto* span = new ActiveSpanC();
    span->set_start(start);
    for (int32_t k : keys)
        span->add_key(start + k);
    return span;
}

} // namespace

// Visibility: keys taken in pairs, on at the first, off at the second.
TEST(ActiveSpan, VisibilityTable)
{
    struct CaseC {
        int32_t start;
        std::vector<int32_t> keys;
        int32_t time;
        bool visible;
    };
    const CaseC cases[] = {
        {90112, {0, 12288}, 90111, false},
        {90112, {0, 12288}, 90112, true},
        {90112, {0, 12288}, 102399, true},
        {90112, {0, 12288}, 102400, false},
        {0, {0, 100, 200}, 0, true},
        {0, {0, 100, 200}, 99, true},
        {0, {0, 100, 200}, 100, false},
        {0, {0, 100, 200}, 200, false},
        {0, {0, 100, 200}, 100000, false},
        {0, {50}, 50, false},
        {0, {50}, 60, false},
        {0, {}, 0, false},
        {2048, {0, 20480}, 2047, false},
        {2048, {0, 20480}, 2048, true},
        {2048, {0, 20480}, 22527, true},
        {2048, {0, 20480}, 22528, false},
    };
    for (const CaseC& c : cases) {
        ActiveSpanC* span = make_span(c.start, c.keys);
        EXPECT_EQ(span->is_visible(c.time), c.visible) << "start " << c.start << " time " << c.time;
        span->release();
    }
}

// Key times are stored relative to the start and read back absolute.
TEST(ActiveSpan, KeyTimesAreRelativeToStart)
{
    ActiveSpanC* span = make_span(1000, {200, 0});
    ASSERT_EQ(span->get_key_count(), 2);
    EXPECT_EQ(span->get_key(0)->get_time(), 0);
    EXPECT_EQ(span->get_key(1)->get_time(), 200);
    EXPECT_EQ(span->get_key_time(1), 1200);
    EXPECT_EQ(span->find_key(1200), span->get_key(1));
    EXPECT_EQ(span->find_key(200), nullptr);
    span->set_key_time(0, 1500); // moves behind the other key and re-sorts
    EXPECT_EQ(span->get_key_time(0), 1200);
    EXPECT_EQ(span->get_key_time(1), 1500);
    EXPECT_EQ(span->get_key(5), nullptr);
    span->release();
}

TEST(ActiveSpan, SavedAndLoadedBack)
{
    ActiveSpanC* span = make_span(-300, {0, 40, 90});
    const std::vector<uint8_t> data = save_wrapped(span);
    auto* loaded = new ActiveSpanC();
    EXPECT_TRUE(chunk_ok(load_wrapped(data, loaded, nullptr)));
    EXPECT_EQ(loaded->get_start(), -300);
    ASSERT_EQ(loaded->get_key_count(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(loaded->get_key_time(i), span->get_key_time(i));
    EXPECT_EQ(save_wrapped(loaded), data);
    span->release();
    loaded->release();
}

// Stored out of order, keys are sorted before use; a start chunk of version
// 1 carries a second word that is ignored; other chunks are skipped.
TEST(ActiveSpan, LoadSortsKeysAndReadsVersionOneStart)
{
    DocBuilderC doc;
    doc.begin(0x2000, 1);
    doc.begin(0x1000, 1).i32(500).i32(777).end();
    doc.begin(0x2000, 2).bytes("\x02", 1).i32(100).bytes("\x00", 1).end();
    doc.begin(0x7777, 1).u32(1).end();
    doc.begin(0x2000, 9).bytes("\x02", 1).i32(50).bytes("\x00", 1).end();
    doc.begin(0x2000, 1).bytes("\x02", 1).i32(0).bytes("\x00", 1).end();
    doc.end();
    auto* span = new ActiveSpanC();
    EXPECT_TRUE(chunk_ok(load_wrapped(doc.finish(), span, nullptr)));
    EXPECT_EQ(span->get_start(), 500);
    ASSERT_EQ(span->get_key_count(), 2);
    EXPECT_EQ(span->get_key(0)->get_time(), 0);
    EXPECT_EQ(span->get_key(1)->get_time(), 100);
    EXPECT_TRUE(span->is_visible(550));
    EXPECT_FALSE(span->is_visible(600));
    span->release();
}

// A key removed while no recorder is attached is released by the span
// (the sanitizer build would report a leak otherwise); with a recorder the
// recorder receives it.
TEST(ActiveSpan, DelKeyOwnership)
{
    ActiveSpanC* span = make_span(0, {0, 10, 20});
    span->del_key(1);
    ASSERT_EQ(span->get_key_count(), 2);
    EXPECT_EQ(span->get_key_time(1), 20);
    span->del_key(7); // out of range: nothing

    RecorderC recorder;
    span->set_undo(&recorder);
    AnimKeyC* key = span->get_key(0);
    span->del_key(0);
    ASSERT_EQ(recorder.m_rDiscardable.size(), 1u);
    EXPECT_EQ(recorder.m_rDiscardable[0].first, key);
    EXPECT_EQ(recorder.m_rDiscardable[0].second, UNDO_REMOVED);
    AnimKeyC* added = span->add_key(5);
    ASSERT_EQ(recorder.m_rDiscardable.size(), 2u);
    EXPECT_EQ(recorder.m_rDiscardable[1].first, added);
    EXPECT_EQ(recorder.m_rDiscardable[1].second, UNDO_ADDED);
    span->set_key_time(0, 30);
    EXPECT_EQ(recorder.m_rRestore.size(), 1u); // an undo copy of the key
    EXPECT_EQ(span->get_key(0)->get_undo(), nullptr);
    span->set_undo(nullptr);
    span->release();
}

// Undo copies share keys; duplicates own copies of them.
TEST(ActiveSpan, UndoCopyAndDuplicate)
{
    ActiveSpanC* span = make_span(10, {0, 5});
    auto* undo = static_cast<ActiveSpanC*>(span->make_undo_copy());
    auto* dup = static_cast<ActiveSpanC*>(span->duplicate());
    EXPECT_EQ(undo->get_key(0), span->get_key(0));
    EXPECT_NE(dup->get_key(0), span->get_key(0));
    EXPECT_EQ(dup->get_key_time(1), 15);
    undo->release();
    dup->release();
    EXPECT_EQ(span->get_key_time(1), 15);
    span->release();
}
