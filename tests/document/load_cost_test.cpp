// Loading stays linear in the document's size when a key list or a label
// list arrives in many pieces: a parameter whose header chunk (and so its
// track) is repeated once per key, a file parameter with one track chunk per
// key, a parameter group holding the same parameter's chunk once per key, a
// layer whose span comes in one chunk per key, integer labels in descending
// order. Each case loads N and 4N pieces in one run and compares the two
// (thread CPU time, best of three): a linear load costs about 4 times as
// much, a quadratic one 16 times. The loaded lists are checked too.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "animation/anim_key.h"
#include "animation/anim_track.h"
#include "animation/param.h"
#include "document/active_span.h"
#include "document/layer.h"
#include "document/param_list_group.h"
#include "foundation/chunk_status.h"
#include "tests/support/document_fixtures.h"

using namespace zxtest;

namespace {

// Pieces per case for the smaller load; the larger one has four times as many.
constexpr int32_t PIECES = 8000;
// Well above the 4 of a linear load, well below the 16 of a quadratic one.
constexpr double MAX_RATIO = 8.0;
// Shortest stretch of thread time one measurement spans.
constexpr double MIN_MEASURED_SECONDS = 0.05;

double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void value_key(DocBuilderC& doc, int32_t time, float value)
{
    const uint8_t head[2] = {2, 1};
    doc.begin(0x2000, 1).bytes(head, 2).f32(value).i32(time);
    const uint8_t flags = 0x02;
    doc.bytes(&flags, 1).f32(0).f32(0).f32(0).f32(0).f32(0).end();
}

void track_header(DocBuilderC& doc, uint8_t channels, uint8_t type)
{
    const uint8_t header[4] = {channels, type, 1, 1};
    doc.begin(0x1000, 1).bytes(header, 4).end();
}

// A float parameter's chunks with its header (and track) repeated per key,
// keys in descending time.
void float_param_pieces(DocBuilderC& doc, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        doc.begin(0x1000, 1).u32(PF_ANIMATED | 0x80).i32(60);
        track_header(doc, 1, TK_FLOAT);
        value_key(doc, (n - i) * 10, float(n - i));
        doc.end();
    }
}

struct CaseC {
    const char* m_pName;
    // Builds a wrapped document of n pieces.
    std::function<std::vector<uint8_t>(int32_t n)> m_rBuild;
    // Loads it into a new object and checks what n pieces must give.
    std::function<void(const std::vector<uint8_t>& data, int32_t n)> m_rLoad;
};

std::vector<uint8_t> wrapped(const std::function<void(DocBuilderC&)>& body)
{
    DocBuilderC doc;
    doc.begin(0x2000, 1);
    body(doc);
    doc.end();
    return doc.finish();
}

void expect_sorted_track(AnimTrackC* track, int32_t n)
{
    ASSERT_EQ(track->get_key_count(), n);
    for (int32_t i = 1; i < n; ++i)
        ASSERT_LT(track->get_key(i - 1)->get_time(), track->get_key(i)->get_time()) << i;
}

const CaseC CASES[] = {
    {"parameter header repeated per key",
     [](int32_t n) { return wrapped([n](DocBuilderC& doc) { float_param_pieces(doc, n); }); },
     [](const std::vector<uint8_t>& data, int32_t n) {
         FloatParamC param;
         ASSERT_TRUE(chunk_ok(load_wrapped(data, &param, nullptr)));
         expect_sorted_track(param.get_track(), n);
         // Tangents are computed: the linear keys evaluate between them.
         float v = 0;
         param.get_value(15, &v);
         EXPECT_FLOAT_EQ(v, 1.5f);
     }},
    {"file track chunk repeated per key",
     [](int32_t n) {
         return wrapped([n](DocBuilderC& doc) {
             for (int32_t i = 0; i < n; ++i) {
                 doc.begin(0x8002, 1);
                 track_header(doc, 0, TK_FILE);
                 const uint8_t version = 2;
                 const uint8_t flags = 0x10;
                 doc.begin(0x3000, 1).bytes(&version, 1).i32((n - i) * 10).bytes(&flags, 1).i32(0).f32(1).i32(-1);
                 doc.end().end();
             }
         });
     },
     [](const std::vector<uint8_t>& data, int32_t n) {
         FileParamC param;
         ASSERT_TRUE(chunk_ok(load_wrapped(data, &param, nullptr)));
         expect_sorted_track(param.get_track(), n);
     }},
    {"group holding the parameter's chunk once per key",
     [](int32_t n) {
         return wrapped([n](DocBuilderC& doc) {
             for (int32_t i = 0; i < n; ++i) {
                 doc.begin(0x2000, 1).u32(PT_FLOAT);
                 float_param_pieces(doc, 1);
                 doc.end();
             }
         });
     },
     [](const std::vector<uint8_t>& data, int32_t n) {
         ParamListGroupC group(nullptr, "Group", 0);
         auto* param = new FloatParamC(&group, "Value", 0, 0, 1, true, 0, 0, 0.01f);
         group.add_param(param);
         ASSERT_TRUE(chunk_ok(load_wrapped(data, &group, nullptr)));
         EXPECT_EQ(param->get_track()->get_key_count(), n);
     }},
    {"layer span repeated per key",
     [](int32_t n) {
         return wrapped([n](DocBuilderC& doc) {
             for (int32_t i = 0; i < n; ++i) {
                 doc.begin(0x1000, 1).text("Layer").u32(0x15);
                 doc.begin(0x1000, 2).i32(0).end();
                 const uint8_t version = 2;
                 const uint8_t flags = 0;
                 doc.begin(0x2000, 2).bytes(&version, 1).i32((n - i) * 10).bytes(&flags, 1).end();
                 doc.end();
             }
         });
     },
     [](const std::vector<uint8_t>& data, int32_t n) {
         LayerC layer;
         ASSERT_TRUE(chunk_ok(load_wrapped(data, &layer, nullptr)));
         ActiveSpanC* span = layer.get_active_span();
         ASSERT_EQ(span->get_key_count(), n);
         for (int32_t i = 1; i < n; ++i)
             ASSERT_LT(span->get_key_time(i - 1), span->get_key_time(i)) << i;
         EXPECT_TRUE(span->is_visible(10));
         EXPECT_FALSE(span->is_visible(20));
     }},
    {"integer labels in descending order",
     [](int32_t n) {
         return wrapped([n](DocBuilderC& doc) {
             for (int32_t i = 0; i < n; ++i)
                 doc.begin(0x2001, 1).text("label " + std::to_string(n - i)).i32(n - i).end();
         });
     },
     [](const std::vector<uint8_t>& data, int32_t n) {
         IntParamC param;
         ASSERT_TRUE(chunk_ok(load_wrapped(data, &param, nullptr)));
         ASSERT_EQ(param.get_label_count(), n);
         for (int32_t i = 0; i < n; ++i)
             ASSERT_EQ(param.get_label_value(i), i + 1);
         EXPECT_STREQ(param.get_label_text(0), "label 1");
     }},
};

TEST(LoadCostTest, PiecesLoadInLinearTime)
{
#ifdef _WIN32
    // The loaders are the same code everywhere; Windows' thread clock moves
    // in scheduler ticks and its heap adds noise that blurs linear from not.
    GTEST_SKIP() << "measured on Linux";
#endif
    for (const CaseC& c : CASES) {
        SCOPED_TRACE(c.m_pName);
        double best[2] = {1e9, 1e9};
        for (int32_t run = 0; run < 3; ++run) {
            for (int32_t size = 0; size < 2; ++size) {
                const int32_t n = size == 0 ? PIECES : 4 * PIECES;
                const std::vector<uint8_t> data = c.m_rBuild(n);
                // Loads are repeated until the thread clock has surely moved:
                // on some systems it advances only with the scheduler's tick.
                const double start = thread_seconds();
                int32_t loads = 0;
                double spent = 0;
                do {
                    c.m_rLoad(data, n);
                    if (::testing::Test::HasFatalFailure())
                        return;
                    ++loads;
                    spent = thread_seconds() - start;
                } while (spent < MIN_MEASURED_SECONDS);
                best[size] = std::min(best[size], spent / loads);
            }
        }
        const double ratio = best[1] / best[0];
        RecordProperty(c.m_pName, std::to_string(ratio));
        std::printf("%-50s %d pieces %.4f s, %d pieces %.4f s, ratio %.2f\n", c.m_pName, PIECES, best[0],
                    4 * PIECES, best[1], ratio);
        EXPECT_LT(ratio, MAX_RATIO);
    }
}

// Labels read from a document keep the rule of set_label: one label per
// value, in ascending order, the text read last for a value.
TEST(LoadCostTest, LoadedLabelsFollowTheSetLabelRule)
{
    IntParamC param(nullptr, "Switch", 0, 0, 2, true, 0, 1, 1);
    param.set_label(0, "Off");
    const std::vector<uint8_t> data = wrapped([](DocBuilderC& doc) {
        for (const auto& [value, text] : std::vector<std::pair<int32_t, std::string>>{
                 {5, "five"}, {1, "one"}, {3, "three"}, {1, "uno"}, {0, "zero"}, {5, "cinq"}})
            doc.begin(0x2001, 1).text(text).i32(value).end();
    });
    ASSERT_TRUE(chunk_ok(load_wrapped(data, &param, nullptr)));
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {0, "zero"}, {1, "uno"}, {3, "three"}, {5, "cinq"}};
    ASSERT_EQ(param.get_label_count(), int32_t(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(param.get_label_value(int32_t(i)), expected[i].first);
        EXPECT_EQ(param.get_label_text(int32_t(i)), expected[i].second);
    }
}

} // namespace
