// Loading a document again into a running player (the viewer's reloads):
// the device in use stays, and no copy of it piles up with each load.
#include <gtest/gtest.h>

#include "document/device_set.h"
#include "player/player.h"
#include "tests/render/render_test_support.h"

using namespace rendertest;

TEST(DocumentReload, KeepsTheRunningDevice)
{
    DocumentSpecC spec;
    const std::vector<uint8_t> document = time_bar_document(spec);
    std::unique_ptr<PlayerC> player = load_player(document);
    DeviceSetC* devices = player->get_device_set();
    const int32_t count = devices->get_device_count();
    ASSERT_GE(count, 1);
    DeviceBaseC* running = devices->get_device(0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(player->load_document_memory(document.data(), static_cast<uint32_t>(document.size())), 0);
    EXPECT_EQ(devices->get_device_count(), count);
    EXPECT_EQ(devices->get_device(0), running);
}
