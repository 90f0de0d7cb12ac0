// The frame-time report of `zorbanex play --frame-stats`.
#include <gtest/gtest.h>

#include "viewer/frame_stats.h"

using zx::viewer::FrameStatsC;

// Rule: the first two seconds are reported apart; after them the median,
// the 99th percentile, the maximum with its instant and the slowest frames,
// on the wall clock and in processor time; frames are named by the document
// time they showed (here 10 s on from the playback's start).
TEST(FrameStats, Report)
{
    FrameStatsC stats;
    stats.add(0.5, 10.5, 40.0, 30.0); // start-up, kept out of the distribution
    for (int i = 0; i < 100; ++i)
        stats.add(2.0 + i * 0.01, 12.0 + i * 0.01, i < 98 ? 5.0 : 9.0, 1.0);
    stats.add(3.5, 13.5, 80.0, 2.0);
    EXPECT_EQ(stats.report(),
              "frame times after the first 2 s: 101 frames, median 5.00 ms, 99th percentile 9.00 ms, max 80.00 ms "
              "(at 13.50 s)\nframe times in the first 2 s: max 40.00 ms\nframe times slowest: 80.0 ms at 13.50 s, "
              "9.0 ms at 12.98 s, 9.0 ms at 12.99 s, 5.0 ms at 12.00 s, 5.0 ms at 12.01 s, 5.0 ms at 12.02 s, 5.0 ms at "
              "12.03 s, 5.0 ms at 12.04 s\n"
              "frame processor times after the first 2 s: 101 frames, median 1.00 ms, 99th percentile 1.00 ms, "
              "max 2.00 ms (at 13.50 s)\nframe processor times in the first 2 s: max 30.00 ms\nframe processor times "
              "slowest: 2.0 ms at 13.50 s, 1.0 ms at 12.00 s, 1.0 ms at 12.01 s, 1.0 ms at 12.02 s, 1.0 ms at 12.03 s, "
              "1.0 ms at 12.04 s, 1.0 ms at 12.05 s, 1.0 ms at 12.06 s\n");

    EXPECT_EQ(FrameStatsC().report(), "frame times: no frame after the first 2 s (0 in them, max 0.00 ms)\n"
                                      "frame processor times: no frame after the first 2 s (0 in them, max 0.00 ms)\n");
}
