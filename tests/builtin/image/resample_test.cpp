// Bilinear resampling, bit for bit: expected values are worked out by hand
// from the 16.16 rule (weights 0xFFFF - fraction, so each of the two passes
// takes a full-weight sample one lower: 255 -> 254 -> 253).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builtin/image/resample.h"

namespace {

using BytesT = std::vector<uint8_t>;

struct CaseC {
    const char* m_szName;
    int32_t m_i32Bits;
    BytesT m_rSource;
    int32_t m_i32Width, m_i32Height;
    int32_t m_i32TargetWidth, m_i32TargetHeight;
    BytesT m_rExpected;
};

TEST(ResampleTest, MatchesTheFixedPointRule) {
    // clang-format off
    const CaseC cases[] = {
        // step 32768: x = 0 (full weight on 255), 0.5, 1.
        {"2x1 to 3x1", 8, {255, 0}, 2, 1, 3, 1, {253, 126, 0}},
        // Target side 1: step 0, the first column is sampled.
        {"2x1 to 1x1", 8, {255, 0}, 2, 1, 1, 1, {253}},
        {"1x2 to 1x3", 8, {0, 200}, 1, 2, 1, 3, {0, 99, 198}},
        // step (4 * 65536) / 1: the last column, exactly.
        {"5x1 to 2x1", 8, {10, 20, 30, 40, 50}, 5, 1, 2, 1, {8, 48}},
        // step 131072 / 3 = 43690 (truncated): x = 43690, 87380, 131070,
        // so the last target pixel falls just short of the last source one.
        {"3x1 to 4x1", 8, {0, 90, 255}, 3, 1, 4, 1, {0, 58, 143, 253}},
        // Rows of the buffer: (black, white) then (red, blue).
        {"2x2 to 3x3 RGB", 24,
         {0, 0, 0,  255, 255, 255,
          255, 0, 0,  0, 0, 255}, 2, 2, 3, 3,
         {0, 0, 0,      126, 126, 126,  253, 253, 253,
          127, 0, 0,    126, 63, 126,   126, 126, 253,
          253, 0, 0,    126, 0, 126,    0, 0, 253}},
        // Source side 1: step 0 whatever the target.
        {"1x1 to 2x2 RGBA", 32, {10, 200, 255, 0}, 1, 1, 2, 2,
         {8, 198, 253, 0,  8, 198, 253, 0,
          8, 198, 253, 0,  8, 198, 253, 0}},
        // Other whole byte counts: each byte on its own, as for 8 bits.
        {"2x1 to 3x1, 2 bytes per pixel", 16, {0x12, 0x34,  0x00, 0xFF}, 2, 1, 3, 1,
         {16, 50,  7, 152,  0, 253}},
        {"1x1 to 1x1, 6 bytes per pixel", 48, {0, 1, 2, 128, 254, 255}, 1, 1, 1, 1,
         {0, 0, 0, 126, 252, 253}},
    };
    // clang-format on
    for (const CaseC& c : cases) {
        BytesT target(c.m_rExpected.size(), 0xAA);
        EXPECT_TRUE(zx::resample_bilinear(c.m_i32Bits, c.m_rSource.data(), c.m_i32Width,
                                          c.m_i32Height, target.data(), c.m_i32TargetWidth,
                                          c.m_i32TargetHeight))
            << c.m_szName;
        EXPECT_EQ(target, c.m_rExpected) << c.m_szName;
    }
}

TEST(ResampleTest, UnusableArgumentsLeaveTheTargetUntouched) {
    const BytesT source(64, 100);
    struct RefusedC {
        const char* m_szName;
        int32_t m_i32Bits;
        int32_t m_i32Width, m_i32Height;
        int32_t m_i32TargetWidth, m_i32TargetHeight;
    };
    const RefusedC cases[] = {
        {"12 bits per pixel", 12, 2, 2, 4, 4},
        {"0 bits per pixel", 0, 2, 2, 4, 4},
        {"negative bits per pixel", -8, 2, 2, 4, 4},
        {"target width 0", 8, 2, 2, 0, 4},
        {"target height 0", 8, 2, 2, 4, 0},
        {"source width 0", 8, 0, 2, 4, 4},
        {"source height -1", 8, 2, -1, 4, 4},
        // (40000 - 1) * 65536 does not fit in 32 bits.
        {"source width 40000", 8, 40000, 1, 4, 1},
    };
    for (const RefusedC& c : cases) {
        BytesT target(64, 0xAA);
        EXPECT_FALSE(zx::resample_bilinear(c.m_i32Bits, source.data(), c.m_i32Width, c.m_i32Height,
                                           target.data(), c.m_i32TargetWidth, c.m_i32TargetHeight))
            << c.m_szName;
        EXPECT_EQ(target, BytesT(64, 0xAA)) << c.m_szName;
    }
}

// The largest source side the 16.16 step allows still resamples, and its
// last target column lands on the last source column.
TEST(ResampleTest, LargestSourceSideKeepsItsLastColumn) {
    BytesT source(32768, 0);
    source.back() = 255;
    BytesT target(2, 0xAA);
    ASSERT_TRUE(zx::resample_bilinear(8, source.data(), 32768, 1, target.data(), 2, 1));
    EXPECT_EQ(target, (BytesT{0, 253}));
}

} // namespace
