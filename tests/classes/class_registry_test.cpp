// The class registry with descriptors of the program itself: lookups by id
// and by index, first entry wins, library names.
#include <gtest/gtest.h>

#include "classes/class_registry.h"
#include "test_classes.h"

namespace {

using zxtest::CountedBlockC;
using zxtest::TestDescC;

// An empty registry answers null or zero to everything. Even the null id is looked up like any
// other and finds no entry.
TEST(ClassRegistryTest, EmptyRegistryHasNothing)
{
    ClassRegistryC registry;
    EXPECT_EQ(registry.get_class_count(), 0);
    EXPECT_EQ(registry.create_instance(CLASSID_NULL), nullptr);
    EXPECT_EQ(registry.create_instance(CLASSID_OPENGL_DEVICE), nullptr);
    EXPECT_EQ(registry.find_classdesc(CLASSID_SCENE), nullptr);
    EXPECT_EQ(registry.get_classdesc_by_index(0), nullptr);
    EXPECT_EQ(registry.get_library_name(0), nullptr);
    EXPECT_EQ(registry.get_library_count(), 0u);
}

TEST(ClassRegistryTest, LookupsFollowRegistrationOrder)
{
    // The last argument is the number that created blocks give back as maker(), which tells the
    // tests whose create ran. The registry hands back these same addresses, so the descriptors are
    // declared before it and outlive it.
    TestDescC scene(CLASSID_SCENE, "Scene", 1);
    TestDescC effect(CLASSID_SCENE_EFFECT, "Scene Effect", 2);
    ClassRegistryC registry;
    registry.register_class(&scene);
    registry.register_class(&effect);

    ASSERT_EQ(registry.get_class_count(), 2);
    EXPECT_EQ(registry.find_classdesc(CLASSID_SCENE_EFFECT), &effect);
    EXPECT_EQ(registry.find_classdesc(CLASSID_SCENE), &scene);
    EXPECT_EQ(registry.find_classdesc(ClassIdentC(11, 0)), nullptr); // both words count
    EXPECT_EQ(registry.get_classdesc_by_index(0), &scene);
    EXPECT_EQ(registry.get_classdesc_by_index(1), &effect);
    EXPECT_STREQ(registry.get_library_name(0), "<internal>");
    EXPECT_STREQ(registry.get_library_name(1), "<internal>");

    SharedBlockC* block = registry.create_instance(CLASSID_SCENE_EFFECT);
    ASSERT_NE(block, nullptr);
    // The cast is valid because the test descriptors create CountedBlockC objects. Maker 2 means
    // that the second descriptor was asked.
    EXPECT_EQ(static_cast<CountedBlockC*>(block)->maker(), 2);
    EXPECT_EQ(CountedBlockC::live(), 1);
    block->release();
    EXPECT_EQ(CountedBlockC::live(), 0);
    // An id that is not registered gives null without asking any descriptor to create, so the
    // total below stays at 1.
    EXPECT_EQ(registry.create_instance(CLASSID_SCENE_TO_IMAGE), nullptr);
    EXPECT_EQ(scene.creates() + effect.creates(), 1);
}

TEST(ClassRegistryTest, FirstEntryWinsAndEveryEntryCounts)
{
    // Both descriptors share one id on purpose; only the order of registration decides which of
    // them answers.
    TestDescC first(CLASSID_OPENGL_DEVICE, "from a plug-in folder", 1);
    TestDescC second(CLASSID_OPENGL_DEVICE, "built in", 2);
    ClassRegistryC registry;
    registry.register_library_class(&first, "devices.so");
    registry.register_class(&second);
    registry.register_class(&second); // the same descriptor twice: two entries

    EXPECT_EQ(registry.get_class_count(), 3);
    EXPECT_EQ(registry.find_classdesc(CLASSID_OPENGL_DEVICE), &first);
    EXPECT_STREQ(registry.get_library_name(0), "devices.so");
    EXPECT_STREQ(registry.get_library_name(2), "<internal>");
    EXPECT_EQ(registry.get_classdesc_by_index(2), &second);

    SharedBlockC* block = registry.create_instance(CLASSID_OPENGL_DEVICE);
    ASSERT_NE(block, nullptr);
    // Creating goes by the same rule as finding: the block comes from the first entry, and the
    // second descriptor is never asked to create.
    EXPECT_EQ(static_cast<CountedBlockC*>(block)->maker(), 1);
    block->release();
    EXPECT_EQ(second.creates(), 0);
}

TEST(ClassRegistryTest, EveryLookupAsksTheDescriptorAgain)
{
    TestDescC a(ClassIdentC(0x12C4AA04, 0xEA423B33), "JPG Image ", 1);
    TestDescC b(CLASSID_SCENE, "Scene", 2);
    ClassRegistryC registry;
    registry.register_class(&a);
    registry.register_class(&b);
    // Each search asks the entries for their id from the front until one matches. Finding b asks a
    // and then b, so two searches make two queries each; remembered ids would give lower counts.
    registry.find_classdesc(CLASSID_SCENE);
    registry.find_classdesc(CLASSID_SCENE);
    EXPECT_EQ(a.id_queries(), 2);
    EXPECT_EQ(b.id_queries(), 2);
}

TEST(ClassRegistryTest, IndexQueriesAreNullOutOfRange)
{
    TestDescC only(CLASSID_SCENE, "Scene", 1);
    ClassRegistryC registry;
    registry.register_class(&only);
    registry.register_class(nullptr); // never kept: it could answer no lookup
    EXPECT_EQ(registry.get_class_count(), 1);
    // 1 is the first index past the end. The two large values are negative when read as signed
    // 32-bit numbers, so a signed comparison with the count would let them through.
    for (uint32_t index : {1u, 2u, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(registry.get_classdesc_by_index(index), nullptr) << index;
        EXPECT_EQ(registry.get_library_name(index), nullptr) << index;
    }
}

} // namespace
