// The vsync switch: which values of ZORBANEX_VSYNC turn waiting off, and
// what a window asks its driver for with and without it, against drivers
// that take everything, only plain vsync, or nothing.
#include <gtest/gtest.h>

#include <vector>

#include "gldevice/swap_sync.h"
#include "tests/support/test_program.h"

TEST(SwapSyncTest, EnvironmentValues)
{
    for (const char* off : {"0", "off", "OFF", "No", "false"})
        EXPECT_FALSE(vsync_wanted(off)) << off;
    for (const char* on : {static_cast<const char*>(nullptr), "", "1", "on", "yes", "adaptive", "00"})
        EXPECT_TRUE(vsync_wanted(on)) << (on ? on : "(unset)");

    zxtest::set_environment("ZORBANEX_VSYNC", "0");
    EXPECT_FALSE(vsync_wanted_by_environment());
    zxtest::set_environment("ZORBANEX_VSYNC", std::nullopt);
    EXPECT_TRUE(vsync_wanted_by_environment());
}

TEST(SwapSyncTest, RequestsAndFallbacks)
{
    const struct {
        const char* name;
        bool wanted;
        std::vector<int32_t> accepted;
        std::vector<int32_t> asked;
        int32_t result;
    } rows[] = {
        {"adaptive driver", true, {-1, 0, 1}, {-1}, -1},
        {"plain vsync only", true, {0, 1}, {-1, 1}, 1},
        {"refuses everything", true, {}, {-1, 1, 0}, 0},
        {"switched off", false, {-1, 0, 1}, {0}, 0},
    };
    for (const auto& row : rows) {
        std::vector<int32_t> asked;
        const int32_t result = apply_swap_sync(row.wanted, [&](int32_t interval) {
            asked.push_back(interval);
            for (const int32_t a : row.accepted)
                if (a == interval)
                    return true;
            return false;
        });
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_EQ(asked, row.asked) << row.name;
    }
}
