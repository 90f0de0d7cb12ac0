// Parameters: construction, clamping, the animated write path, labels, file
// references, copies and the stored form.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "animation/anim_key.h"
#include "animation/anim_track.h"
#include "animation/param.h"
#include "document/file_handle.h"
#include "tests/animation/animation_test_support.h"

using namespace zxtest;

namespace {

// Gives a parameter up through release(), the way the tests end the life of heap parameters
// elsewhere, instead of calling delete on it.
struct ParamDeleterC {
    void operator()(ParamC* p) const { p->release(); }
};
template <class T>
using ParamPtr = std::unique_ptr<T, ParamDeleterC>;

// Takes over the caller's hold on a raw pointer from new or duplicate(), so it is released when
// the test leaves its scope, including when an ASSERT returns early. T is deduced, which keeps the
// concrete type and lets the test call value_at() without a cast.
template <class T>
ParamPtr<T> adopt(T* p)
{
    return ParamPtr<T>(p);
}

// ------------------------------------------------------------ construction

TEST(ParamConstruction, ConstructorsStoreTheirArgumentsAndClamp)
{
    NotifyGroupC group;
    // After the name come value, id, style, the animatable switch, minimum, maximum and increment.
    // The value 20 lies above the maximum 10, so the stored value is 10.
    auto i = adopt(new IntParamC(&group, "Frames", 20, 3, 1, true, 0, 10, 2));
    EXPECT_EQ(i->value_at(0), 10) << "clamped into the range at construction";
    EXPECT_EQ(i->get_flags(), PF_DEFAULT | PF_ANIMATABLE | PF_CLAMPED);
    EXPECT_EQ(i->get_extra(), 60);
    EXPECT_STREQ(i->get_name(), "Frames");
    EXPECT_EQ(i->get_id(), 3);
    EXPECT_EQ(i->get_style(), 1);
    EXPECT_EQ(i->get_parent(), &group);
    EXPECT_EQ(i->get_increment(), 2.0f);
    EXPECT_EQ(i->get_type(), PT_INTEGER);
    ASSERT_NE(i->get_track(), nullptr);
    EXPECT_EQ(i->get_track()->get_key_type(), TK_INTEGER);
    EXPECT_TRUE(group.m_rCalls.empty()) << "construction notifies nobody";

    // With bounds 4 and 4 there is no range to apply. If they were still enforced, the 20 would
    // come back as 4.
    auto unclamped = adopt(new IntParamC(nullptr, "Enabled", 20, 1, 2, false, 4, 4, 1));
    EXPECT_EQ(unclamped->value_at(0), 20) << "equal bounds leave PF_CLAMPED clear";
    EXPECT_EQ(unclamped->get_flags(), PF_DEFAULT);

    // NaN fails every comparison, so a clamp written as "not >= minimum" sends it to the lower
    // bound 0.25 instead of letting it through.
    auto f = adopt(new FloatParamC(nullptr, "Size", NAN, 1, 1, true, 0.25f, 1.0f, 0.5f));
    EXPECT_EQ(f->value_at(0), 0.25f) << "NaN does not compare >= the minimum";
    EXPECT_EQ(f->get_track()->get_key_type(), TK_FLOAT);

    // Each component is clamped by its own bounds: x goes from 5 down to 1, y from -5 up to 0.
    auto v = adopt(new Vec2ParamC(nullptr, "Position", Vec2C(5, -5), 1, 129, true, Vec2C(0, 0), Vec2C(1, 1), 0.1f));
    EXPECT_EQ(v->value_at(0), Vec2C(1, 0));
    EXPECT_EQ(v->get_track()->get_key_type(), TK_VECTOR2);

    // The parameter is not animated, so value_at() hands out the stored colour unchanged and the
    // unclamped 2 and -1 stay visible. The later set_value() does clamp.
    auto c = adopt(new ColorParamC(nullptr, "Colour", ColorC{2.0f, -1.0f, 0.5f, 1.0f}, 1, 16, true));
    const ColorC stored = c->value_at(0);
    EXPECT_EQ(stored.r, 2.0f) << "the constructor does not clamp colours";
    EXPECT_EQ(stored.g, -1.0f);
    EXPECT_EQ(c->get_track()->get_key_type(), TK_COLOR);

    // The last argument is false, so PF_ANIMATABLE is missing, while PF_FILE is set for this type
    // in every case checked here. Offset 0 and scale 1 leave the file time equal to the parameter
    // time.
    auto file = adopt(new FileParamC(nullptr, "Image Source", FAMILY_IMAGE, CLASSID_NULL, 1, 8, false));
    EXPECT_EQ(file->get_flags(), PF_DEFAULT | PF_FILE);
    EXPECT_EQ(file->get_super_class_filter(), FamilyIdentC(FAMILY_IMAGE));
    EXPECT_EQ(file->get_time_offset(0), 0);
    EXPECT_EQ(file->get_time_scale(0), 1.0f);
    EXPECT_EQ(file->get_file_handle(0), nullptr);
    EXPECT_EQ(file->get_track()->get_key_type(), TK_FILE);
}

TEST(ParamConstruction, DefaultConstructionOfEachType)
{
    // One concrete type with what both its default constructor and its create() must yield. The
    // pointer is released at the end of the row's turn.
    struct RowC {
        ParamC* m_pParam;
        int32_t m_iType;
        int32_t m_iKeyType;
        uint32_t m_ui32Flags;
    };
    const RowC rows[] = {
        {new IntParamC(), PT_INTEGER, TK_INTEGER, PF_DEFAULT},
        {new FloatParamC(), PT_FLOAT, TK_FLOAT, PF_DEFAULT},
        {new Vec2ParamC(), PT_VECTOR2, TK_VECTOR2, PF_DEFAULT},
        {new ColorParamC(), PT_COLOR, TK_COLOR, PF_DEFAULT},
        {new FileParamC(), PT_FILE, TK_FILE, PF_DEFAULT | PF_FILE},
    };
    for (const RowC& row : rows) {
        // create() is called through the base pointer and must return the same concrete type with
        // default state, so the original and the new object go through the same checks.
        ParamC* created = row.m_pParam->create();
        for (ParamC* p : {row.m_pParam, created}) {
            EXPECT_EQ(p->get_type(), row.m_iType);
            EXPECT_EQ(p->get_id(), 0);
            EXPECT_EQ(p->get_style(), 0);
            EXPECT_EQ(p->get_flags(), row.m_ui32Flags) << row.m_iType;
            EXPECT_EQ(p->get_extra(), 60);
            EXPECT_STREQ(p->get_name(), "");
            EXPECT_EQ(p->get_parent(), nullptr);
            ASSERT_NE(p->get_track(), nullptr);
            EXPECT_EQ(p->get_track()->get_key_type(), row.m_iKeyType);
            // Four floats are needed because a colour writes four components through the same
            // call. Default bounds are equal for numbers and vectors, which means no range and a
            // false result. A colour has its fixed range, and a file has none.
            float minimum[4] = {}, maximum[4] = {};
            EXPECT_EQ(p->get_range(minimum, maximum), row.m_iType == PT_COLOR) << row.m_iType;
        }
        created->release();
        row.m_pParam->release();
    }
    // The default colour is opaque black: alpha starts at 1 while red starts at 0.
    ColorParamC color;
    const ColorC c = color.value_at(0);
    EXPECT_EQ(c.a, 1.0f);
    EXPECT_EQ(c.r, 0.0f);
}

TEST(ParamConstruction, IncrementsAndRangesPerType)
{
    // An integer parameter keeps its increment as a whole number, so 2.9 comes back as 2.0. The
    // range -3 to 7 is handed out as floats in element 0.
    IntParamC i(nullptr, "i", 0, 1, 1, false, -3, 7, 1);
    i.set_increment(2.9f);
    EXPECT_EQ(i.get_increment(), 2.0f) << "stored truncated";
    float lo[4] = {}, hi[4] = {};
    EXPECT_TRUE(i.get_range(lo, hi));
    EXPECT_EQ(lo[0], -3.0f);
    EXPECT_EQ(hi[0], 7.0f);

    Vec2ParamC v(nullptr, "v", Vec2C(), 1, 1, false, Vec2C(1, 2), Vec2C(3, 4), 0.5f);
    v.set_increment(0.25f);
    EXPECT_EQ(v.get_increment(), 0.25f);
    // Vector bounds are written one component per element: lo[1] is the minimum's y, 2, and hi[0]
    // the maximum's x, 3.
    EXPECT_TRUE(v.get_range(lo, hi));
    EXPECT_EQ(lo[1], 2.0f);
    EXPECT_EQ(hi[0], 3.0f);

    ColorParamC c;
    // A colour ignores the increment it is given and stays at 1/256 = 0.00390625. Its range is 0
    // to 1 for all four components, with no set_range() needed.
    c.set_increment(5.0f);
    EXPECT_EQ(c.get_increment(), 0.00390625f);
    EXPECT_TRUE(c.get_range(lo, hi));
    EXPECT_EQ(lo[3], 0.0f);
    EXPECT_EQ(hi[2], 1.0f);

    FileParamC f;
    // The increment of a file parameter is fixed at 1, so the 5 has no effect.
    f.set_increment(5.0f);
    EXPECT_EQ(f.get_increment(), 1.0f);
    // A marker value: if get_range() wrote to its output although it returns false, the 42 would
    // be gone.
    lo[0] = 42.0f;
    EXPECT_FALSE(f.get_range(lo, hi));
    EXPECT_EQ(lo[0], 42.0f) << "a file parameter writes no range";
}

// ------------------------------------------------------------ setting and reading values

TEST(ParamValues, EqualBoundsClearTheClampFlag)
{
    IntParamC p(nullptr, "p", 0, 1, 1, false, 0, 1, 1);
    EXPECT_TRUE(p.get_flags() & PF_CLAMPED);
    // set_range() works out PF_CLAMPED again on each call, in both directions. With the flag
    // cleared the 9 is stored as given; a clamp to 5..5 would have made it 5.
    p.set_range(5, 5);
    EXPECT_FALSE(p.get_flags() & PF_CLAMPED);
    p.set_value(0, 9);
    EXPECT_EQ(p.value_at(0), 9);

    FloatParamC f(nullptr, "f", 0, 1, 1, false, 0, 0, 1);
    // The reverse direction: the constructor's equal bounds left the flag clear, and a real range
    // sets it.
    f.set_range(0.0f, 2.0f);
    EXPECT_TRUE(f.get_flags() & PF_CLAMPED);
    Vec2ParamC v;
    // One differing component is enough to make a range. Here x is 1 in both bounds but y runs
    // from 1 to 2, so the flag is set. It is cleared when both components match.
    v.set_range(Vec2C(1, 1), Vec2C(1, 2));
    EXPECT_TRUE(v.get_flags() & PF_CLAMPED);
    v.set_range(Vec2C(1, 2), Vec2C(1, 2));
    EXPECT_FALSE(v.get_flags() & PF_CLAMPED);
}

TEST(ParamValues, ClampedSetNotifiesTheGroupWithIdAndTime)
{
    NotifyGroupC group;
    IntParamC p(&group, "p", 0, 17, 1, false, 0, 1, 1);
    // The first argument is the time, the second the value. The 7 is clamped to 1, then the parent
    // gets id 17 and time 250, and its answer becomes the return value of set_value().
    EXPECT_EQ(p.set_value(250, 7), int32_t(NotifyGroupC::ANSWER));
    EXPECT_EQ(p.value_at(0), 1);
    ASSERT_EQ(group.m_rCalls.size(), 1u);
    EXPECT_EQ(group.m_rCalls[0], std::make_pair(17, 250));

    // Without a parent there is nobody to notify, so the result is 0. The value itself goes
    // through the same setter.
    IntParamC orphan(nullptr, "p", 0, 17, 1, false, 0, 1, 1);
    EXPECT_EQ(orphan.set_value(250, 7), 0) << "no parent answers 0";
}

TEST(ParamValues, FloatsAndVectorsClampInTheNotGreaterOrEqualForm)
{
    struct RowC {
        float m_fIn;
        float m_fOut;
    };
    FloatParamC f(nullptr, "f", 0, 1, 1, false, -1.0f, 1.0f, 0.1f);
    // NaN lands on the minimum because it is not >= -1, while infinity passes that test and is cut
    // by the maximum. Values inside the range, such as 0.5, are left alone.
    for (const RowC& row : {RowC{NAN, -1.0f}, RowC{-5.0f, -1.0f}, RowC{5.0f, 1.0f}, RowC{0.5f, 0.5f},
                            RowC{INFINITY, 1.0f}}) {
        f.set_value(0, row.m_fIn);
        EXPECT_EQ(f.value_at(0), row.m_fOut) << row.m_fIn;
    }
    Vec2ParamC v(nullptr, "v", Vec2C(), 1, 1, false, Vec2C(0, 10), Vec2C(1, 20), 0.1f);
    // The components do not influence each other: the NaN in x becomes the x minimum 0, and 25 in
    // y becomes the y maximum 20.
    v.set_value(0, Vec2C(NAN, 25));
    EXPECT_EQ(v.value_at(0), Vec2C(0, 20));
}

TEST(ParamValues, ColourIsAlwaysClampedToZeroOne)
{
    ColorParamC c(nullptr, "c", ColorC{0, 0, 0, 1}, 1, 16, true);
    // The flag is clear and the values are still clamped, so code must not take a missing
    // PF_CLAMPED to mean that a colour may leave 0 to 1.
    ASSERT_FALSE(c.get_flags() & PF_CLAMPED);
    c.set_value(0, ColorC{1.5f, -0.2f, 0.5f, NAN});
    const ColorC v = c.value_at(0);
    EXPECT_EQ(v.r, 1.0f);
    EXPECT_EQ(v.g, 0.0f);
    EXPECT_EQ(v.b, 0.5f);
    EXPECT_EQ(v.a, 0.0f);

    // Track values are clamped on the way out, too.
    c.add_flags(PF_ANIMATED);
    // With PF_ANIMATED set, this writes a key at time 0, which find_key() then returns.
    c.set_value(0, ColorC{0.2f, 0.4f, 0.6f, 1.0f});
    auto* key = as_value_key(c.get_track()->find_key(0));
    // These go straight into the key and bypass the clamp in the parameter's set_value(), so the
    // limit must come from value_at(): -3 gives 0, 7 gives 1, NaN gives 0, and 0.25 stays.
    const float wild[4] = {-3.0f, 7.0f, NAN, 0.25f};
    key->set_value(wild);
    const ColorC out = c.value_at(0);
    EXPECT_EQ(out.r, 0.0f);
    EXPECT_EQ(out.g, 1.0f);
    EXPECT_EQ(out.b, 0.0f);
    EXPECT_EQ(out.a, 0.25f);
}

TEST(ParamValues, AnimatedWithoutKeysUsesTheOwnValueUntilTheFirstSet)
{
    NotifyGroupC group;
    FloatParamC p(&group, "p", 0.5f, 4, 1, true, 0, 0, 0.1f);
    // The flag alone is not enough. is_animated() stays false while the track is empty, and
    // value_at() falls back to the parameter's own 0.5.
    p.add_flags(PF_ANIMATED);
    EXPECT_FALSE(p.is_animated());
    EXPECT_EQ(p.value_at(30), 0.5f);

    // The first set on a flagged parameter creates the key at the time passed in, 100, and not at
    // 0. From here on the track supplies the value. The equal bounds 0 and 0 keep 2.0 from being
    // clamped.
    p.set_value(100, 2.0f);
    ASSERT_EQ(p.get_track()->get_key_count(), 1);
    EXPECT_EQ(p.get_track()->get_key(0)->get_time(), 100);
    EXPECT_TRUE(p.is_animated());
    p.set_value(200, 4.0f);
    p.set_value(200, 6.0f); // same time: the key is rewritten, not added
    ASSERT_EQ(p.get_track()->get_key_count(), 2);
    // Before the first key its value 2 holds, and after the last key the 6 holds. Halfway between
    // the keys at 100 and 200 the result is 2 + (6 - 2) * 0.5 = 4.
    EXPECT_EQ(p.value_at(0), 2.0f);
    EXPECT_EQ(p.value_at(150), 4.0f) << "two smooth keys: straight line";
    EXPECT_EQ(p.value_at(300), 6.0f);
    EXPECT_EQ(group.m_rCalls.back(), std::make_pair(4, 200));
}

TEST(ParamValues, AnimatedIntegersTruncateTowardZero)
{
    // At time 27 the track yields 2.7 or -2.7. Truncation gives 2 and -2; rounding down would turn
    // the second into -3, and rounding to nearest would give 3 and -3.
    for (auto [last, expected] : {std::pair{10.0f, 2}, std::pair{-10.0f, -2}}) {
        IntParamC p(nullptr, "p", 0, 1, 1, true, 0, 0, 1);
        p.add_flags(PF_ANIMATED);
        p.set_value(0, 0);
        p.set_value(100, 0);
        auto* key = as_value_key(p.get_track()->find_key(100));
        // The end value is written into the key as a float, past the integer setter.
        key->set_value(&last);
        // Keys made by an integer set_value() hold their value until the next key, so both are
        // switched to linear. Otherwise time 27 would read 0.
        p.get_track()->get_key(0)->set_flags(KF_LINEAR);
        key->set_flags(KF_LINEAR);
        EXPECT_EQ(p.value_at(27), expected) << "track gives " << last * 0.27f;
    }
}

TEST(ParamValues, AnimatedIntegerSetValuesHoldAndClamp)
{
    IntParamC p(nullptr, "p", 0, 1, 1, true, 0, 10, 1);
    p.add_flags(PF_ANIMATED);
    p.set_value(0, 3);
    // The 50 is clamped to 10 before it reaches the key. At time 50 the result is still 3, as
    // integer keys step and do not blend.
    p.set_value(100, 50);
    EXPECT_EQ(p.value_at(50), 3);
    EXPECT_EQ(p.value_at(100), 10) << "the key holds the clamped value";
    // A key edited past the range is clamped when read.
    const float twenty = 20.0f;
    as_value_key(p.get_track()->find_key(0))->set_value(&twenty);
    EXPECT_EQ(p.value_at(0), 10);
}

TEST(ParamValues, AnimatedSetAttachesTheRecorderToTrackAndKey)
{
    RecorderC recorder;
    FloatParamC p(nullptr, "p", 0, 1, 1, true, 0, 0, 0.1f);
    p.add_flags(PF_ANIMATED);
    p.set_undo(&recorder);
    // A single set on an empty track yields three records: a copy of the track before it changes,
    // the new key as an added block, and a copy of that key before its value is written. Undo
    // depends on each copy being taken ahead of the change it covers.
    p.set_value(10, 1.0f);
    p.set_undo(nullptr);
    // Track copy, then the added key, then the key's own copy.
    ASSERT_EQ(recorder.m_rRestore.size(), 2u);
    // Each copy must name the live object it restores, first the track and then the key.
    EXPECT_EQ(recorder.m_rRestore[0]->get_live_object(), p.get_track());
    EXPECT_EQ(recorder.m_rRestore[1]->get_live_object(), p.get_track()->get_key(0));
    // UNDO_ADDED matters for ownership: the recorder releases removed blocks, but an added key
    // still belongs to the track, and releasing it in both places would free it twice.
    ASSERT_EQ(recorder.m_rDiscardable.size(), 1u);
    EXPECT_EQ(recorder.m_rDiscardable[0], std::make_pair(static_cast<EditableBlockC*>(p.get_track()->get_key(0)),
                                                         UNDO_ADDED));
    // A recorder pointer left on the track or the key would go on recording edits made outside
    // this step.
    EXPECT_EQ(p.get_track()->get_undo(), nullptr);
    EXPECT_EQ(p.get_track()->get_key(0)->get_undo(), nullptr);
}

TEST(ParamValues, ExtraValueIsAtLeastOne)
{
    FloatParamC p;
    // Values below 1 are raised to 1, so 0 and -5 both give 1 and 7 passes through. This holds for
    // the setter; load() takes the stored number as it is.
    for (auto [in, out] : {std::pair{0, 1}, std::pair{-5, 1}, std::pair{7, 7}}) {
        p.set_extra(in);
        EXPECT_EQ(p.get_extra(), out);
    }
}

// ------------------------------------------------------------ labels

TEST(ParamLabels, StayOrderedWithOneLabelPerValue)
{
    IntParamC p;
    // Labels are keyed by their value, so a second text for 1 replaces the first and the count
    // stays at 1. Both a C string and a std::string are accepted.
    p.set_label(1, "First");
    p.set_label(1, std::string("Second"));
    ASSERT_EQ(p.get_label_count(), 1);
    EXPECT_STREQ(p.get_label_text(0), "Second");

    p.clear_labels();
    // The labels are added in the order 5, 1, 3 and must be listed by value. Index i then yields 2
    // * i + 1, that is 1, 3 and 5.
    p.set_label(5, "Five");
    p.set_label(1, "One");
    p.set_label(3, "Three");
    ASSERT_EQ(p.get_label_count(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(p.get_label_value(i), 2 * i + 1);
    EXPECT_STREQ(p.get_label_text(2), "Five");

    // Removal goes by value, not by index. No label has the value 4, so the second call changes
    // nothing.
    p.remove_label(3);
    p.remove_label(4);
    ASSERT_EQ(p.get_label_count(), 2);
    EXPECT_EQ(p.get_label_value(1), 5);
}

// ------------------------------------------------------------ file parameters

TEST(FileParam, StaticFileTimeUsesOffsetAndScale)
{
    NotifyGroupC group;
    FileParamC p(&group, "Scene", FAMILY_NULL, CLASSID_NULL, 9, 8, true);
    // The first argument is the time, the second the offset. Since the parameter is not animated,
    // the offset belongs to the parameter itself and the time serves for the notification.
    EXPECT_EQ(p.set_time_offset(5, 10), int32_t(NotifyGroupC::ANSWER));
    p.set_time_scale(5, 0.5f);
    FileHandleC* file = nullptr;
    int32_t fileTime = 0;
    // The offset is added before scaling, and the result is truncated: (5 + 10) * 0.5 = 7.5 gives
    // 7. The time is worked out even though there is no file.
    p.get_file(5, &file, &fileTime);
    EXPECT_EQ(fileTime, 7);
    EXPECT_EQ(file, nullptr);
    // Both setters notify with id 9 and time 5. Reading through get_file() adds no call.
    EXPECT_EQ(group.m_rCalls, (std::vector<std::pair<int32_t, int32_t>>{{9, 5}, {9, 5}}));
}

TEST(FileParam, SetFileAppliesTheFilters)
{
    const ClassIdentC picture(0, 77);
    // A filter pair with the outcome of set_file(). A null filter accepts anything, and when both
    // are set, both must match.
    struct RowC {
        const char* m_pName;
        FamilyIdentC m_rFamilyFilter;
        ClassIdentC m_rClassFilter;
        bool m_bImportable;
        bool m_bAccepted;
    };
    const RowC rows[] = {
        {"no filters", FAMILY_NULL, CLASSID_NULL, true, true},
        {"family fits", FAMILY_IMAGE, CLASSID_NULL, true, true},
        {"family differs", FAMILY_IMPORTABLE, CLASSID_NULL, true, false},
        {"class fits", FAMILY_NULL, picture, true, true},
        {"class differs", FAMILY_NULL, CLASSID_SCENE, true, false},
        {"both fit", FAMILY_IMAGE, picture, true, true},
        {"class fits, family differs", FAMILY_IMAGE_MAP, picture, true, false},
        {"handle without importable", FAMILY_NULL, CLASSID_NULL, false, false},
    };
    // One importable of class (0, 77) and family FAMILY_IMAGE serves all rows, so the filters
    // alone decide the outcome. The last row leaves the handle without it and is refused even with
    // no filter.
    TestImportableC importable(picture, FAMILY_IMAGE);
    for (const RowC& row : rows) {
        FileHandleC handle;
        if (row.m_bImportable)
            handle.set_importable(&importable);
        FileParamC p(nullptr, "p", row.m_rFamilyFilter, row.m_rClassFilter, 1, 8, false);
        p.set_file(0, &handle);
        EXPECT_EQ(p.get_file_handle(0), row.m_bAccepted ? &handle : nullptr) << row.m_pName;
    }
    // A refused file replaces the one held with none.
    FileHandleC good, bare;
    good.set_importable(&importable);
    FileParamC p;
    // The handle is accepted first, so that the next call has something to replace. A refusal does
    // not keep the earlier file.
    p.set_file(0, &good);
    EXPECT_EQ(p.get_file_handle(0), &good);
    EXPECT_EQ(p.set_file(0, &bare), 0);
    EXPECT_EQ(p.get_file_handle(0), nullptr);
}

TEST(FileParam, AnimatedFilesComeFromKeys)
{
    TestImportableC importable(ClassIdentC(0, 5), FAMILY_IMAGE, 400);
    FileHandleC a, b;
    a.set_importable(&importable);
    b.set_importable(&importable);
    NotifyGroupC group;
    FileParamC p(&group, "p", FAMILY_NULL, CLASSID_NULL, 2, 8, true);
    p.add_flags(PF_ANIMATED);
    p.set_time_offset(0, 33); // animated: writes a key at 0, own offset stays
    // The key at time 0 already exists from the offset call, so this fills in its file. The same
    // happens at 100, where file, scale and offset end up in one key, which is why the count is 2.
    p.set_file(0, &a);
    p.set_file(100, &b);
    p.set_time_scale(100, 2.0f);
    p.set_time_offset(100, 10);
    ASSERT_EQ(p.get_track()->get_key_count(), 2);

    FileHandleC* file = nullptr;
    int32_t fileTime = 0;
    // An animated file time runs from the key in effect, not from zero: (50 - 0 + 33) * 1 = 83. At
    // 120 the second key gives (120 - 100 + 10) * 2 = 60.
    p.get_file(50, &file, &fileTime);
    EXPECT_EQ(file, &a);
    EXPECT_EQ(fileTime, 83);
    p.get_file(120, &file, &fileTime);
    EXPECT_EQ(file, &b);
    EXPECT_EQ(fileTime, 60);

    // Step semantics without the track's out-of-range behaviours.
    p.get_track()->set_end_behaviour(OOR_REPEAT);
    struct RowC {
        int32_t m_iTime;
        int32_t m_iOffset;
        float m_fScale;
    };
    // Times before the first key use the first key, and 99 still reads 33 and 1.0 because nothing
    // is blended on the way to the key at 100. From there on the last key holds.
    for (const RowC& row : {RowC{-50, 33, 1.0f}, RowC{0, 33, 1.0f}, RowC{99, 33, 1.0f}, RowC{100, 10, 2.0f},
                            RowC{1000, 10, 2.0f}}) {
        EXPECT_EQ(p.get_time_offset(row.m_iTime), row.m_iOffset) << row.m_iTime;
        EXPECT_EQ(p.get_time_scale(row.m_iTime), row.m_fScale) << row.m_iTime;
    }
    // The importable lasts 400. Scale 1 leaves that unchanged, and scale 2 plays it twice as fast,
    // so 400 / 2 = 200.
    EXPECT_EQ(p.get_file_duration(50, nullptr), 400);
    EXPECT_EQ(p.get_file_duration(150, nullptr), 200) << "divided by the key's scale";

    // Clearing the flag exposes the parameter's own fields. set_file() updates the own handle
    // along with the key, while set_time_offset() writes to the key alone; the two differ, so
    // changes to either need care.
    p.del_flags(PF_ANIMATED);
    EXPECT_EQ(p.get_time_offset(50), 0) << "the animated writes left the own offset alone";
    EXPECT_EQ(p.get_file_handle(50), &b) << "the own handle is the last one set";
}

TEST(FileParam, DurationAndLabelsNeedAFileWithAnImportable)
{
    TestImportableC importable(ClassIdentC(0, 5), FAMILY_IMAGE, 300);
    FileHandleC handle, bare;
    handle.set_importable(&importable);
    FileParamC p;
    // Without a file the duration is -1, which sets it apart from a real length, and both labels
    // are 0.
    EXPECT_EQ(p.get_file_duration(0, nullptr), -1);
    EXPECT_EQ(p.get_file_start(0, nullptr), 0.0f);
    EXPECT_EQ(p.get_file_end(0, nullptr), 0.0f);
    p.set_file(0, &handle);
    p.set_time_scale(0, 0.5f);
    // A scale of 0.5 plays at half speed, so 300 / 0.5 = 600. The start and end labels come from
    // the importable and are not scaled.
    EXPECT_EQ(p.get_file_duration(0, nullptr), 600);
    EXPECT_EQ(p.get_file_start(0, nullptr), 1.5f);
    EXPECT_EQ(p.get_file_end(0, nullptr), 9.25f);

    // An animated parameter whose key in effect has no file.
    p.add_flags(PF_ANIMATED);
    // A key added on the track has no file yet. The parameter's own handle is still set but is not
    // used as a fallback, so the duration is -1.
    p.get_track()->add_key(0);
    EXPECT_EQ(p.get_file_duration(0, nullptr), -1);
    // Setting the file on the key itself avoids the check in the parameter's set_file(), which
    // would have refused a handle without an importable.
    as_file_key(p.get_track()->get_key(0))->set_file(&bare);
    EXPECT_EQ(p.get_file_duration(0, nullptr), -1) << "a handle without importable";
}

TEST(FileParam, FileChangedNotifiesAtTheFirstKeyUsingTheFile)
{
    FileHandleC a, b, other;
    NotifyGroupC group;
    FileParamC p(&group, "p", FAMILY_NULL, CLASSID_NULL, 6, 8, true);
    TestImportableC importable(ClassIdentC(0, 5), FAMILY_IMAGE);
    a.set_importable(&importable);
    b.set_importable(&importable);

    p.set_file(0, &a);
    // set_file() has already notified, so the list is emptied to leave what file_changed() adds.
    group.m_rCalls.clear();
    // A file the parameter does not use gives 0 and no call. For the one it holds, a parameter
    // that is not animated reports time 0.
    EXPECT_EQ(p.file_changed(&other), 0);
    EXPECT_EQ(p.file_changed(&a), int32_t(NotifyGroupC::ANSWER));
    EXPECT_EQ(group.m_rCalls, (std::vector<std::pair<int32_t, int32_t>>{{6, 0}}));

    p.add_flags(PF_ANIMATED);
    // The later key for b is created first. The report must still name 200, so the search follows
    // key time and not the order of creation, and it stops at the first match instead of reporting
    // 300 as well.
    p.set_file(300, &b);
    p.set_file(200, &b);
    p.set_file(100, &a);
    group.m_rCalls.clear();
    EXPECT_EQ(p.file_changed(&other), 0);
    p.file_changed(&b);
    EXPECT_EQ(group.m_rCalls, (std::vector<std::pair<int32_t, int32_t>>{{6, 200}}));

    FileParamC orphan;
    orphan.set_file(0, &a);
    EXPECT_EQ(orphan.file_changed(&a), 0);
}

TEST(FileParam, AddFileReferencesCountsEachUse)
{
    TestImportableC importable(ClassIdentC(0, 5), FAMILY_IMAGE);
    FileHandleC a, b;
    a.set_importable(&importable);
    b.set_importable(&importable);
    FileParamC p;
    // With no file held this has to pass without touching a handle.
    p.add_file_references();
    p.set_file(0, &a);
    // Setting a file does not count as a reference. The count becomes 1 through this call.
    p.add_file_references();
    EXPECT_EQ(a.get_reference_count(), 1);

    p.add_flags(PF_ANIMATED);
    p.set_file(0, &a);
    p.set_file(10, &b);
    p.set_file(20, &a);
    p.set_file(30, nullptr);
    // Nothing is reset between calls, so a goes from 1 to 3 through its keys at 0 and 20, and b
    // gets 1 from the key at 10. The key at 30 has no file and is skipped.
    p.add_file_references();
    EXPECT_EQ(a.get_reference_count(), 3);
    EXPECT_EQ(b.get_reference_count(), 1);
}

// ------------------------------------------------------------ copies

TEST(ParamCopies, CopyDuplicatesTheTrackAndRestoreSharesIt)
{
    NotifyGroupC group;
    FloatParamC source(&group, "Scale", 0.5f, 12, 33, true, 0.0f, 2.0f, 0.01f);
    source.add_flags(PF_ANIMATED);
    source.set_value(0, 1.0f);
    source.set_value(10, 2.0f);
    source.set_extra(9);

    // A duplicate gets its own track with copied keys, so later edits to either parameter do not
    // reach the other. The parent pointer, however, is the same group.
    auto copy = adopt(static_cast<FloatParamC*>(source.duplicate()));
    EXPECT_NE(copy->get_track(), source.get_track());
    EXPECT_EQ(copy->get_track()->get_key_count(), 2);
    EXPECT_EQ(copy->value_at(5), source.value_at(5));
    EXPECT_EQ(copy->get_id(), 12);
    EXPECT_EQ(copy->get_style(), 33);
    EXPECT_EQ(copy->get_extra(), 9);
    EXPECT_EQ(copy->get_parent(), &group);
    EXPECT_STREQ(copy->get_name(), "Scale");
    EXPECT_EQ(copy->get_max(), 2.0f);

    // An undo copy points at the live track instead of copying it, as track and keys make their
    // own undo copies.
    auto* undo = static_cast<FloatParamC*>(source.make_undo_copy());
    EXPECT_EQ(undo->get_live_object(), &source);
    EXPECT_EQ(undo->get_track(), source.get_track()) << "restore shares the track";
    undo->release(); // must not release the shared track
    // Reads the track after the undo copy is gone; had the copy released it, this would touch
    // freed memory.
    EXPECT_EQ(source.get_track()->get_key_count(), 2);

    // This differs from create(), which builds a track. A track made here would be replaced by the
    // shared one on restore.
    auto* bare = static_cast<FloatParamC*>(source.create_for_undo(&source));
    EXPECT_EQ(bare->get_track(), nullptr) << "an undo copy has no track of its own";
    bare->release();
}

TEST(ParamCopies, EveryTypeCopiesItsOwnFields)
{
    IntParamC i(nullptr, "i", 4, 1, 2, true, 0, 9, 3);
    // Labels live outside the fields shared by all types, so the integer's copy has to carry them
    // over itself.
    i.set_label(2, "Two");
    auto ic = adopt(static_cast<IntParamC*>(i.duplicate()));
    EXPECT_EQ(ic->value_at(0), 4);
    EXPECT_EQ(ic->get_max(), 9);
    EXPECT_EQ(ic->get_increment(), 3.0f);
    ASSERT_EQ(ic->get_label_count(), 1);
    EXPECT_STREQ(ic->get_label_text(0), "Two");

    Vec2ParamC v(nullptr, "v", Vec2C(1, 2), 1, 2, true, Vec2C(0, 0), Vec2C(3, 3), 0.5f);
    auto vc = adopt(static_cast<Vec2ParamC*>(v.duplicate()));
    EXPECT_EQ(vc->value_at(0), Vec2C(1, 2));
    EXPECT_EQ(vc->get_max(), Vec2C(3, 3));

    ColorParamC c(nullptr, "c", ColorC{0.1f, 0.2f, 0.3f, 0.4f}, 1, 16, true);
    auto cc = adopt(static_cast<ColorParamC*>(c.duplicate()));
    EXPECT_EQ(cc->value_at(0).b, 0.3f);

    FileHandleC handle;
    FileParamC f(nullptr, "f", FAMILY_IMAGE, ClassIdentC(1, 2), 1, 8, true);
    // Set before PF_ANIMATED, so the 4 goes into the parameter's own offset and not into a key.
    f.set_time_offset(0, 4);
    f.add_flags(PF_ANIMATED);
    f.get_track()->add_key(0);
    FileParamC target;
    // Remembered so that the check after copy() can tell whether the keys went into this object or
    // the track was swapped.
    AnimTrackC* own = target.get_track();
    target.copy(&f);
    EXPECT_EQ(target.get_track(), own) << "a file parameter keeps its own track object";
    EXPECT_EQ(target.get_track()->get_key_count(), 1) << "and a copy of the file keys";
    EXPECT_EQ(target.get_class_filter(), ClassIdentC(1, 2));
    // The copied flag would make get_time_offset() read the copied key. Clearing it brings out the
    // own offset, 4.
    target.del_flags(PF_ANIMATED);
    EXPECT_EQ(target.get_time_offset(0), 4);
    // restore leaves the track alone: the undo recorder restores keys.
    FileParamC restored;
    // The filter arrives but the key does not, which is the difference from copy() above.
    restored.restore(&f);
    EXPECT_EQ(restored.get_track()->get_key_count(), 0);
    EXPECT_EQ(restored.get_class_filter(), ClassIdentC(1, 2));
}

// A duplicated file parameter (a duplicated effect) switches files at the
// same keys as its source.
TEST(ParamCopies, DuplicateKeepsTheFileKeys)
{
    TestImportableC importable(ClassIdentC(0, 5), FAMILY_IMAGE);
    FileHandleC a, b;
    a.set_importable(&importable);
    b.set_importable(&importable);
    FileParamC p(nullptr, "Image Source", FAMILY_IMAGE, CLASSID_NULL, 1, 8, true);
    p.add_flags(PF_ANIMATED);
    p.set_file(0, &a);
    p.set_file(100, &b);
    p.set_time_offset(100, 7);
    auto copy = adopt(static_cast<FileParamC*>(p.duplicate()));
    ASSERT_NE(copy->get_track(), p.get_track());
    ASSERT_EQ(copy->get_track()->get_key_count(), 2);
    // The times cover the first key, the span between the keys, the second key and the time after
    // it. Each pair must agree on both the file and the file time.
    for (int32_t t : {0, 50, 100, 150}) {
        FileHandleC* expected = nullptr;
        FileHandleC* actual = nullptr;
        int32_t expectedTime = 0;
        int32_t actualTime = 0;
        p.get_file(t, &expected, &expectedTime);
        copy->get_file(t, &actual, &actualTime);
        EXPECT_EQ(actual, expected) << t;
        EXPECT_EQ(actualTime, expectedTime) << t;
    }
    FileHandleC* late = nullptr;
    int32_t lateTime = 0;
    copy->get_file(150, &late, &lateTime);
    EXPECT_EQ(late, &b);
    // Fixed numbers guard against source and copy being wrong in the same way: (150 - 100 + 7) * 1
    // = 57.
    EXPECT_EQ(lateTime, 57);
}

// ------------------------------------------------------------ stored form

std::vector<uint8_t> save_param(ParamC& p)
{
    // The parameter's chunks land inside the wrapper chunk, as a parameter writes no enclosing
    // chunk of its own.
    return save_document([&](ChunkWriterC* w) { return p.save(w); });
}

TEST(ParamStoredForm, FileParamWithoutFileWritesOnlyItsHeader)
{
    FileParamC p(nullptr, "p", FAMILY_IMAGE, CLASSID_NULL, 1, 8, true);
    const auto bytes = save_param(p);
    // The byte comparison that follows skips 26 bytes, the document signature and the wrapper's
    // 12-byte header, and so starts at the parameter's first chunk.
    EXPECT_EQ(wrapper_chunk_ids(bytes), std::vector<uint32_t>{0x1000});
    // 0x1000: flags and extra only, no track.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 26, bytes.end()),
              PayloadC().i32(0x1000).i32(1).i32(20).i32(int32_t(PF_DEFAULT | PF_ANIMATABLE | PF_FILE)).i32(60).bytes());

    // Being animated with a key is enough for the track chunk 0x8002, even when that key has no
    // file. No 0x8000 appears, since there is still no handle.
    p.add_flags(PF_ANIMATED);
    p.get_track()->add_key(0);
    EXPECT_EQ(wrapper_chunk_ids(save_param(p)), (std::vector<uint32_t>{0x1000, 0x8002}));

    FileParamC loaded;
    MemoryChunkReaderC reader(nullptr);
    EXPECT_TRUE(chunk_ok(load_document(reader, bytes, [&](ChunkReaderC* r) { return loaded.load(r); })));
    EXPECT_EQ(loaded.get_file_handle(0), nullptr);
    // No file chunk was stored, so load() must not ask for a handle to be filled in later.
    EXPECT_EQ(reader.get_file_patch_count(), 0u);
}

// Without a file the offset and scale are stored when they differ from 0
// and 1 (scale compared bit for bit), and read back without a file too;
// defaults keep the short form that documents already hold.
TEST(ParamStoredForm, FileParamWithoutFileKeepsItsOffsetAndScale)
{
    struct RowC {
        int32_t m_iOffset;
        float m_fScale;
        bool m_bTimeChunk;
    };
    // Only the first row has both defaults and stays short. One differing field is enough for the
    // extra chunk, and scales of 0 and -1 are stored like any other.
    const RowC rows[] = {
        {0, 1.0f, false}, {10, 1.0f, true}, {0, 0.5f, true}, {-7, 2.0f, true}, {0, -1.0f, true}, {3, 0.0f, true},
    };
    const int32_t flags = int32_t(PF_DEFAULT | PF_ANIMATABLE | PF_FILE);
    for (const RowC& row : rows) {
        SCOPED_TRACE(std::to_string(row.m_iOffset) + " " + std::to_string(row.m_fScale));
        FileParamC p(nullptr, "p", FAMILY_IMAGE, CLASSID_NULL, 1, 8, true);
        p.set_time_offset(0, row.m_iOffset);
        p.set_time_scale(0, row.m_fScale);
        const auto bytes = save_param(p);
        PayloadC expected;
        // A chunk starts with id, version and size, four bytes each, and the size counts these 12
        // bytes too. Flags and extra value add 8, which makes 20.
        expected.i32(0x1000).i32(1).i32(20).i32(flags).i32(60);
        if (row.m_bTimeChunk)
            expected.i32(0x8001).i32(1).i32(20).i32(row.m_iOffset).f32(row.m_fScale);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 26, bytes.end()), expected.bytes());

        FileParamC loaded;
        MemoryChunkReaderC reader(nullptr);
        EXPECT_TRUE(chunk_ok(load_document(reader, bytes, [&](ChunkReaderC* r) { return loaded.load(r); })));
        EXPECT_EQ(loaded.get_file_handle(0), nullptr);
        EXPECT_EQ(loaded.get_time_offset(0), row.m_iOffset);
        EXPECT_EQ(loaded.get_time_scale(0), row.m_fScale);
        FileHandleC* file = nullptr;
        int32_t fileTime = 0;
        loaded.get_file(5, &file, &fileTime);
        // The loaded offset and scale must also take effect, not just read back. For offset 0 and
        // scale 0.5 this is 5 * 0.5 = 2.5, truncated to 2; for -7 and 2 it is -4.
        EXPECT_EQ(fileTime, int32_t(float(5 + row.m_iOffset) * row.m_fScale));
        // Saving what was loaded must give the same document, short form included.
        EXPECT_EQ(save_param(loaded), bytes);
    }
}

TEST(ParamStoredForm, FileParamRecordsItsHandleForPatching)
{
    TestImportableC importable(ClassIdentC(0, 5), FAMILY_IMAGE);
    FileHandleC handle;
    handle.set_importable(&importable);
    // The handle's id is what the document stores in place of the pointer, and it comes back below
    // as the patch index.
    handle.set_id(6);
    FileParamC p(nullptr, "p", FAMILY_IMAGE, ClassIdentC(0, 5), 1, 8, true);
    p.set_file(0, &handle);
    p.set_time_offset(0, -3);
    p.set_time_scale(0, 1.5f);
    const auto bytes = save_param(p);
    EXPECT_EQ(wrapper_chunk_ids(bytes), (std::vector<uint32_t>{0x1000, 0x8000, 0x8001}));

    FileParamC loaded;
    MemoryChunkReaderC reader(nullptr);
    EXPECT_TRUE(chunk_ok(load_document(reader, bytes, [&](ChunkReaderC* r) { return loaded.load(r); })));
    // load() cannot know the handle yet. It registers the address of its handle field with the
    // reader, together with the stored id, and whoever owns the files fills it in afterwards. The
    // test plays that part here, so loaded has to stay alive until then.
    ASSERT_EQ(reader.get_file_patch_count(), 1u);
    EXPECT_EQ(reader.get_file_patch_index(0), 6u);
    *reader.get_file_patch_pointer(0) = &handle;
    EXPECT_EQ(loaded.get_file_handle(0), &handle);
    EXPECT_EQ(loaded.get_class_filter(), ClassIdentC(0, 5));
    EXPECT_EQ(loaded.get_super_class_filter(), FamilyIdentC(FAMILY_IMAGE));
    EXPECT_EQ(loaded.get_time_offset(0), -3);
    EXPECT_EQ(loaded.get_time_scale(0), 1.5f);
    // This works only after the patch, because saving needs the handle to write its id.
    EXPECT_EQ(save_param(loaded), bytes);
}

TEST(ParamStoredForm, EachTypeRoundTripsByteForByte)
{
    TestImportableC importable(ClassIdentC(0, 5), FAMILY_IMAGE);
    FileHandleC handle;
    handle.set_importable(&importable);
    handle.set_id(2);

    // A type with a function that builds a filled parameter and the chunk ids its saved form must
    // have, in order.
    struct RowC {
        const char* m_pName;
        std::function<ParamC*()> m_rMake;
        std::vector<uint32_t> m_rChunks;
    };
    const RowC rows[] = {
        {"integer",
         [] {
             auto* p = new IntParamC(nullptr, "i", 3, 1, 2, true, -5, 5, 2);
             p->set_label(2, "Two");
             p->set_label(1, "One");
             // The additional bit 0x0002 has to survive as well, since the flags are compared
             // after loading.
             p->add_flags(PF_ANIMATED | 0x0002);
             p->set_value(0, 1);
             p->set_value(50, 4);
             return p;
         },
         {0x1000, 0x2000, 0x2001, 0x2001}},
        {"float",
         [] {
             auto* p = new FloatParamC(nullptr, "f", 0.5f, 1, 1, true, 0.0f, 1.0f, 0.1f);
             p->add_flags(PF_ANIMATED);
             p->set_value(0, 0.25f);
             p->set_value(40, 0.75f);
             // The end behaviour is part of the track, so the byte comparison after reloading
             // covers it too.
             p->get_track()->set_end_behaviour(OOR_LOOP);
             return p;
         },
         {0x1000, 0x3000}},
        {"vector",
         [] {
             auto* p = new Vec2ParamC(nullptr, "v", Vec2C(1, 2), 1, 129, true, Vec2C(-9, -8), Vec2C(9, 8), 0.5f);
             p->add_flags(PF_ANIMATED);
             p->set_value(10, Vec2C(3, 4));
             return p;
         },
         {0x1000, 0x4000}},
        {"colour",
         [] {
             auto* p = new ColorParamC(nullptr, "c", ColorC{0.1f, 0.2f, 0.3f, 0.4f}, 1, 16, true);
             p->add_flags(PF_ANIMATED);
             p->set_value(0, ColorC{1, 0, 1, 0});
             p->set_value(9, ColorC{0, 1, 0, 1});
             p->set_extra(12);
             return p;
         },
         {0x1000, 0x6000}},
        {"file",
         [&handle] {
             auto* p = new FileParamC(nullptr, "f", FAMILY_IMAGE, CLASSID_NULL, 1, 8, true);
             // Called before PF_ANIMATED is set, so the handle is stored without a key. The later
             // call adds the key at 20, and both uses end up in the document: the keys in 0x8002,
             // the own handle in 0x8000.
             p->set_file(0, &handle);
             p->add_flags(PF_ANIMATED);
             p->set_file(20, &handle);
             p->set_time_scale(20, 3.0f);
             return p;
         },
         {0x1000, 0x8002, 0x8000, 0x8001}},
    };
    for (const RowC& row : rows) {
        ParamC* source = row.m_rMake();
        const auto bytes = save_param(*source);
        EXPECT_EQ(wrapper_chunk_ids(bytes), row.m_rChunks) << row.m_pName;

        // create() supplies an empty parameter of the same concrete type, so one loop serves all
        // five.
        ParamC* loaded = source->create();
        MemoryChunkReaderC reader(nullptr);
        EXPECT_TRUE(chunk_ok(load_document(reader, bytes, [&](ChunkReaderC* r) { return loaded->load(r); })))
            << row.m_pName;
        // Every registered address needs its handle before the second save, which writes ids taken
        // from the handles.
        for (uint32_t i = 0; i < reader.get_file_patch_count(); ++i)
            *reader.get_file_patch_pointer(i) = &handle;
        EXPECT_EQ(loaded->get_flags(), source->get_flags()) << row.m_pName;
        EXPECT_EQ(loaded->get_track()->get_key_count(), source->get_track()->get_key_count()) << row.m_pName;
        EXPECT_EQ(save_param(*loaded), bytes) << row.m_pName;
        loaded->release();
        source->release();
    }
}

TEST(ParamStoredForm, LoadedValuesAreNeitherClampedNorNotified)
{
    NotifyGroupC group;
    IntParamC p(&group, "p", 0, 1, 1, false, 0, 0, 1);
    // Of the 0x2000 payload, the first word is the value and the last the maximum, so 50 lies
    // above 10 with PF_CLAMPED set. The two chunks to be skipped carry 70, which would show up as
    // the value if either were read.
    const auto bytes = raw_document({
        {0x1000, 1, PayloadC().i32(int32_t(PF_DEFAULT | PF_CLAMPED)).i32(0).bytes()},
        {0x2000, 1, PayloadC().i32(50).i32(1).i32(0).i32(10).bytes()},
        {0x2000, 2, PayloadC().i32(70).i32(1).i32(0).i32(10).bytes()}, // other version: skipped
        {0x3000, 1, PayloadC().i32(70).i32(1).i32(0).i32(10).bytes()}, // another type's chunk: skipped
    });
    MemoryChunkReaderC reader(nullptr);
    EXPECT_TRUE(chunk_ok(load_document(reader, bytes, [&](ChunkReaderC* r) { return p.load(r); })));
    EXPECT_EQ(p.value_at(0), 50);
    EXPECT_EQ(p.get_max(), 10);
    // set_extra() would have raised this 0 to 1.
    EXPECT_EQ(p.get_extra(), 0) << "the stored extra value is taken as is";
    EXPECT_TRUE(p.get_flags() & PF_CLAMPED);
    EXPECT_TRUE(group.m_rCalls.empty());
}

TEST(ParamStoredForm, LabelTextsAreCutTo255Bytes)
{
    IntParamC p;
    // The label in memory has no such limit. 300 characters go in, and 255 come back from the
    // document.
    p.set_label(1, std::string(300, 'x'));
    const auto bytes = save_param(p);
    IntParamC loaded;
    MemoryChunkReaderC reader(nullptr);
    EXPECT_TRUE(chunk_ok(load_document(reader, bytes, [&](ChunkReaderC* r) { return loaded.load(r); })));
    ASSERT_EQ(loaded.get_label_count(), 1);
    EXPECT_EQ(std::string(loaded.get_label_text(0)), std::string(255, 'x'));
    EXPECT_EQ(std::string(p.get_label_text(0)).size(), 300u) << "only the stored form is cut";
}

TEST(ParamStoredForm, ABrokenTrackEndsTheParameterLoad)
{
    const auto bytes = raw_document({
        {0x1000, 1,
         [] {
             // flags, extra, then a track header of seven channels
             std::vector<uint8_t> b = PayloadC().i32(int32_t(PF_DEFAULT)).i32(60).bytes();
             // A nested chunk of 16 bytes, 12 for its header and 4 for the track header, whose
             // first byte is the channel count 7.
             const std::vector<uint8_t> header = PayloadC().i32(0x1000).i32(1).i32(16).u8(7).u8(0).u8(1).u8(1).bytes();
             b.insert(b.end(), header.begin(), header.end());
             return b;
         }()},
        {0x3000, 1, PayloadC().f32(0.5f).f32(0.1f).f32(0).f32(1).bytes()},
    });
    FloatParamC p;
    MemoryChunkReaderC reader(nullptr);
    // The track's error must come out as the result of the parameter's own load(), although a
    // well-formed 0x3000 chunk follows. The message list holds exactly one entry, so the failure
    // is reported once and not again by the caller.
    EXPECT_EQ(load_document(reader, bytes, [&](ChunkReaderC* r) { return p.load(r); }), CHUNK_ERR_FORMAT);
    EXPECT_EQ(error_messages(reader),
              std::vector<std::string>{"Load Track: header has 7 channels, at most 4 are allowed."});
}

} // namespace
