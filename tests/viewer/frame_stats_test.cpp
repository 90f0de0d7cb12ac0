// The frame-time report of `zorbanex play --frame-stats`.
#include <gtest/gtest.h>

#include "viewer/frame_stats.h"

using zx::viewer::FrameStatsC;

// Rule: the first two seconds are reported apart; after them the median,
// the 99th percentile, the maximum with its instant and the slowest frames.
TEST(FrameStats, Report)
{
    FrameStatsC stats;
    stats.add(0.5, 40.0); // start-up, kept out of the distribution
    for (int i = 0; i < 100; ++i)
        stats.add(2.0 + i * 0.01, i < 98 ? 5.0 : 9.0);
    stats.add(3.5, 80.0);
    EXPECT_EQ(stats.report(),
              "frame times after the first 2 s: 101 frames, median 5.00 ms, 99th percentile 9.00 ms, max 80.00 ms "
              "(at 3.50 s)\nframe times in the first 2 s: max 40.00 ms\nslowest frames: 80.0 ms at 3.50 s, 9.0 ms at "
              "2.98 s, 9.0 ms at 2.99 s, 5.0 ms at 2.00 s, 5.0 ms at 2.01 s, 5.0 ms at 2.02 s, 5.0 ms at 2.03 s, "
              "5.0 ms at 2.04 s\n");

    EXPECT_EQ(FrameStatsC().report(), "frame times: no frame after the first 2 s (0 in them, max 0.00 ms)\n");
}
