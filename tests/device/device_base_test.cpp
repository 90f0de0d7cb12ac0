// The device interface base and its four families: what a device object
// answers before any driver overrides anything (a plain device), and what
// the null device's objects of each family answer.
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "device/device_base.h"
#include "foundation/chunk_status.h"
#include "tests/support/null_buffer.h"
#include "tests/support/null_device.h"

namespace {

// Implements only the abstract slots.
class PlainDeviceC : public DeviceBaseC {
public:
    PlainDeviceC* create() override { return new PlainDeviceC; }
    ClassIdentC get_class_id() override { return {1, 1}; }
    const char* get_class_name() override { return "PlainDeviceC"; }
    int32_t save(ChunkWriterC*) override { return CHUNK_OK; }
    int32_t load(ChunkReaderC*) override { return CHUNK_OK; }
    FamilyIdentC get_super_class_id() override { return 0x7E57F000; }
};

struct DeviceCaseC {
    std::unique_ptr<DeviceBaseC> m_pObject;
    uint32_t m_ui32Family;
    bool m_bIsDevice;
    int32_t m_i32State;                  // a buffer is not initialised until `init`
    std::vector<uint32_t> m_rInterfaces; // the families it hands out
};

std::vector<DeviceCaseC> device_cases()
{
    std::vector<DeviceCaseC> cases;
    cases.push_back({std::make_unique<PlainDeviceC>(), 0x7E57F000, false, 0, {}});
    cases.push_back({std::make_unique<zxtest::NullDeviceC>(), FAMILY_GRAPHICS_DEVICE, true, 0,
                     {FAMILY_VIEWPORT, FAMILY_GUI_DRAW}});
    cases.push_back({std::make_unique<zxtest::NullViewportC>(), FAMILY_VIEWPORT, false, 0, {}});
    cases.push_back({std::make_unique<zxtest::NullDrawHelperC>(), FAMILY_GUI_DRAW, false, 0, {}});
    cases.push_back({std::make_unique<zxtest::NullBufferC>(), FAMILY_BUFFER, false, 1, {FAMILY_VIEWPORT}});
    return cases;
}

TEST(DeviceBaseTest, DefaultsOfEveryFamily)
{
    const uint32_t families[] = {FAMILY_NULL, FAMILY_GRAPHICS_DEVICE, FAMILY_VIEWPORT, FAMILY_GUI_DRAW,
                                 FAMILY_BUFFER, FAMILY_EFFECT};
    for (DeviceCaseC& c : device_cases()) {
        DeviceBaseC* d = c.m_pObject.get();
        SCOPED_TRACE(d->get_class_name());
        EXPECT_EQ(d->get_super_class_id(), FamilyIdentC(c.m_ui32Family));
        EXPECT_EQ(d->is_device(), c.m_bIsDevice);
        EXPECT_EQ(d->get_state(), c.m_i32State);
        EXPECT_EQ(d->get_block_flag(), 1);
        for (uint32_t family : families) {
            DeviceBaseC* handed = d->get_interface(family);
            if (std::find(c.m_rInterfaces.begin(), c.m_rInterfaces.end(), family) == c.m_rInterfaces.end()) {
                EXPECT_EQ(handed, nullptr) << family;
            } else {
                ASSERT_NE(handed, nullptr) << family;
                EXPECT_EQ(handed->get_super_class_id(), FamilyIdentC(family));
            }
        }

        d->set_state(-7);
        EXPECT_EQ(d->get_state(), -7);
        // A sibling made by `create` starts over.
        DeviceBaseC* sibling = d->create();
        EXPECT_EQ(sibling->get_state(), c.m_i32State);
        EXPECT_EQ(sibling->get_class_id(), d->get_class_id());
        sibling->release();
    }
}

} // namespace
