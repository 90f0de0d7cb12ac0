// The zug library and the SDK's example plug-in through the registry: their
// classes are found by a folder scan, created, duplicated and released across
// the library boundary, loaded from a document chunk, and drawn on the
// headless OpenGL device.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "animation/param.h"
#include "classes/class_registry.h"
#include "device/viewport_base.h"
#include "document/device_set.h"
#include "document/effect.h"
#include "document/importable.h"
#include "document/param_group.h"
#include "foundation/frame_time.h"
#include "foundation/library_names.h"
#include "foundation/memory_chunk_reader.h"
#include "foundation/memory_chunk_writer.h"
#include "gldevice/gl_device.h"
#include "gldevice/gl_device_desc.h"

namespace {

const ClassIdentC GRID_MAP{0x5A554701, 0x47524944};
const ClassIdentC FLASH{0x5A554701, 0x464C5348};
const ClassIdentC STARFIELD{0x5A554701, 0x53544152};
const ClassIdentC EXAMPLE_TINT{0x45584D50, 0x54494E54};

class ZugTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The build puts zug.so at the top of the build folder.
        const char* dir = ZX_ZUG_FOLDER;
        m_rRegistry.load_plugins(dir);
        ASSERT_NE(m_rRegistry.find_classdesc(FLASH), nullptr) << "zug.so not found in " << dir;
        m_rRegistry.load_plugins(ZX_EXAMPLE_FOLDER);
        ASSERT_NE(m_rRegistry.find_classdesc(EXAMPLE_TINT), nullptr)
            << "example_tint.so not found in " << ZX_EXAMPLE_FOLDER;
    }

    // A 64 x 48 headless device whose layout and viewport are (0,0)-(64,48).
    GLDeviceC* make_device()
    {
        GLDeviceC::set_surface_kind(GLSurfaceKindE::HEADLESS);
        auto* dev = static_cast<GLDeviceC*>(get_gl_device_desc()->create());
        auto* view = static_cast<ViewportBaseC*>(dev->get_interface(FAMILY_VIEWPORT));
        const Box2C box(Vec2C(0, 0), Vec2C(64, 48));
        view->set_viewport(box);
        view->set_layout(box);
        EXPECT_TRUE(dev->init_device(nullptr, nullptr, 123, DEVICE_MODE_WINDOW, 64, 48, 0, nullptr));
        return dev;
    }

    std::vector<uint8_t> draw(DeviceSetC& set, GLDeviceC* dev, EffectC* effect, int32_t time)
    {
        FrameTimeC ft(128, 4, 2);
        const ColorC black{0, 0, 0, 1};
        dev->activate();
        dev->clear(15, &black, 1.0f, 0);
        dev->push_state();
        effect->render(time, &set, &ft);
        dev->pop_state();
        dev->flip();
        std::vector<uint8_t> rgba;
        int32_t w = 0, h = 0;
        EXPECT_TRUE(dev->read_frame(&rgba, &w, &h, true));
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 48);
        return rgba;
    }

    ClassRegistryC m_rRegistry;
};

TEST_F(ZugTest, ScanRegistersTheThreeClassesUnderTheLibraryName)
{
    int found = 0;
    for (int32_t i = 0; i < m_rRegistry.get_class_count(); ++i) {
        const ClassIdentC id = m_rRegistry.get_classdesc_by_index(uint32_t(i))->get_class_id();
        if (id == GRID_MAP || id == FLASH || id == STARFIELD) {
            EXPECT_EQ(std::string(m_rRegistry.get_library_name(uint32_t(i))), std::string("zug") + zx::LIBRARY_SUFFIX);
            ++found;
        }
    }
    EXPECT_EQ(found, 3);
    EXPECT_EQ(m_rRegistry.find_classdesc(GRID_MAP)->get_super_class_id(), FamilyIdentC(FAMILY_IMAGE_MAP));
    EXPECT_EQ(m_rRegistry.find_classdesc(FLASH)->get_super_class_id(), FamilyIdentC(FAMILY_EFFECT));
}

TEST_F(ZugTest, GridMapLoadsFromItsChunkAndNamesItsCells)
{
    MemoryChunkWriterC writer;
    ASSERT_EQ(writer.open(), CHUNK_OK);
    writer.start_chunk(0x1000, 1);
    writer.write_text("grid");
    const uint16_t fields[4] = {512, 512, 2, 2};
    writer.write(fields, sizeof fields);
    writer.complete_chunk();
    writer.close();
    const std::vector<uint8_t> doc = writer.take_data();

    auto* map = static_cast<ImageMapImportableC*>(m_rRegistry.create_instance(GRID_MAP));
    ASSERT_NE(map, nullptr);
    MemoryChunkReaderC reader(&m_rRegistry);
    ASSERT_EQ(reader.open_memory(doc.data(), uint32_t(doc.size()), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH),
              CHUNK_OK);
    EXPECT_TRUE(chunk_ok(map->load(&reader)));
    EXPECT_STREQ(map->get_file_name(), "grid");
    EXPECT_EQ(map->get_map_count(), 4);
    EXPECT_STREQ(map->get_map_name(1), "cell 2");
    // Cell 2 is the upper-right quarter; y runs up from the picture's bottom.
    uint16_t c[8];
    map->get_map_rect(1, c);
    const uint16_t expected[8] = {256, 256, 512, 256, 512, 512, 256, 512};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c[i], expected[i]) << i;
    map->release();
}

// The library reads through the same reader: a grid chunk one field short
// is refused with the reader's line, not filled from the chunk after it.
TEST_F(ZugTest, GridMapChunkOneFieldShortIsRefused)
{
    MemoryChunkWriterC writer;
    ASSERT_EQ(writer.open(), CHUNK_OK);
    writer.start_chunk(0x1000, 1);
    writer.write_text("grid");
    const uint16_t fields[3] = {512, 512, 2};
    writer.write(fields, sizeof fields);
    writer.complete_chunk();
    writer.start_chunk(0x2000, 1);
    const uint16_t next[2] = {64, 64};
    writer.write(next, sizeof next);
    writer.complete_chunk();
    writer.close();
    const std::vector<uint8_t> doc = writer.take_data();

    auto* map = static_cast<ImageMapImportableC*>(m_rRegistry.create_instance(GRID_MAP));
    ASSERT_NE(map, nullptr);
    MemoryChunkReaderC reader(&m_rRegistry);
    ASSERT_EQ(reader.open_memory(doc.data(), uint32_t(doc.size()), DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH),
              CHUNK_OK);
    EXPECT_EQ(map->load(&reader), CHUNK_ERR_READ);
    ASSERT_EQ(reader.get_error_message_count(), 1u);
    EXPECT_STREQ(reader.get_error_message(0), "Load Doc: chunk 0x00001000 at offset 14 holds 12 bytes; a field of 2 "
                                              "bytes at byte 12 runs past its end.");
    EXPECT_STREQ(map->get_file_name(), "");
    map->release();
}

TEST_F(ZugTest, FlashFillsTheLayoutWithItsColour)
{
    GLDeviceC* dev = make_device();
    DeviceSetC set;
    set.register_interface(dev);
    auto* flash = static_cast<EffectC*>(m_rRegistry.create_instance(FLASH));
    ASSERT_NE(flash, nullptr);
    ASSERT_EQ(flash->get_param_group_count(), 1);
    auto* colour = static_cast<ColorParamC*>(flash->get_param_group(0)->get_param(0));
    ASSERT_EQ(colour->get_type(), PT_COLOR);
    colour->set_value(0, ColorC{1.0f, 0.0f, 0.0f, 0.5f});

    const std::vector<uint8_t> px = draw(set, dev, flash, 0);
    // Half red over black, in every corner of the layout.
    for (size_t at : {size_t(0), size_t(63 * 4), size_t(47 * 64 * 4), size_t((47 * 64 + 63) * 4)}) {
        EXPECT_NEAR(px[at + 0], 128, 2);
        EXPECT_EQ(px[at + 1], 0);
        EXPECT_EQ(px[at + 2], 0);
    }
    flash->release();
}

TEST_F(ZugTest, StarfieldDrawsStarsThatMoveWithTime)
{
    GLDeviceC* dev = make_device();
    DeviceSetC set;
    set.register_interface(dev);
    auto* stars = static_cast<EffectC*>(m_rRegistry.create_instance(STARFIELD));
    ASSERT_NE(stars, nullptr);
    const std::vector<uint8_t> a = draw(set, dev, stars, 0);
    const std::vector<uint8_t> b = draw(set, dev, stars, 2048);
    const std::vector<uint8_t> a2 = draw(set, dev, stars, 0);
    size_t lit = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        lit += a[i] > 20;
    EXPECT_GT(lit, 10u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, a2) << "a frame depends on its time only";
    stars->release();
}

// Effects read the parameters they made through pointers of their own. A
// duplicate draws what its source drew, also once the source is gone, and a
// change made through the duplicate's group reaches its drawing: the copy
// wrote into the duplicate's own parameters instead of replacing them.
struct DuplicateRowC {
    const char* m_pName;
    ClassIdentC m_rClass;
    std::function<void(ParamC*)> m_fSet;    // on the first parameter of group 0
    std::function<void(ParamC*)> m_fChange; // the same, through the duplicate
};

// Test names and messages show the row by its name.
void PrintTo(const DuplicateRowC& row, std::ostream* out) { *out << row.m_pName; }

std::function<void(ParamC*)> set_colour(ColorC c)
{
    return [c](ParamC* p) { static_cast<ColorParamC*>(p)->set_value(0, c); };
}

std::function<void(ParamC*)> set_count(int32_t n)
{
    return [n](ParamC* p) { static_cast<IntParamC*>(p)->set_value(0, n); };
}

class ZugDuplicateTest : public ZugTest, public ::testing::WithParamInterface<DuplicateRowC> {};

TEST_P(ZugDuplicateTest, DrawsWhatItsSourceDrew)
{
    const DuplicateRowC& row = GetParam();
    GLDeviceC* dev = make_device();
    DeviceSetC set;
    set.register_interface(dev);
    auto* source = static_cast<EffectC*>(m_rRegistry.create_instance(row.m_rClass));
    ASSERT_NE(source, nullptr);
    row.m_fSet(source->get_param_group(0)->get_param(0));
    const std::vector<uint8_t> drawn = draw(set, dev, source, 1024);
    size_t lit = 0;
    for (size_t i = 0; i < drawn.size(); i += 4)
        lit += drawn[i] + drawn[i + 1] + drawn[i + 2] > 60;
    EXPECT_GT(lit, 10u);

    auto* dup = static_cast<EffectC*>(source->duplicate());
    ASSERT_NE(dup, nullptr);
    source->release();
    EXPECT_EQ(draw(set, dev, dup, 1024), drawn);
    row.m_fChange(dup->get_param_group(0)->get_param(0));
    EXPECT_NE(draw(set, dev, dup, 1024), drawn);
    dup->release();
}

INSTANTIATE_TEST_SUITE_P(
    Effects, ZugDuplicateTest,
    ::testing::Values(
        DuplicateRowC{"Flash", FLASH, set_colour({1.0f, 0.0f, 0.0f, 0.5f}), set_colour({0.0f, 0.0f, 1.0f, 0.5f})},
        DuplicateRowC{"Starfield", STARFIELD, set_count(400), set_count(0)},
        DuplicateRowC{"ExampleTint", EXAMPLE_TINT, set_colour({0.0f, 1.0f, 0.0f, 0.5f}),
                      set_colour({1.0f, 1.0f, 0.0f, 1.0f})}),
    [](const ::testing::TestParamInfo<DuplicateRowC>& info) { return std::string(info.param.m_pName); });

} // namespace
