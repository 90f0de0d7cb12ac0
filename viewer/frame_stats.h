// Frame times of a playback, for `zorbanex play --frame-stats`: the time
// between successive frames, split into the first two seconds (start-up)
// and the rest, whose median, 99th percentile and maximum say whether the
// playback stalls. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zx::viewer {

class FrameStatsC {
public:
    // A frame shown at `secondsSinceStart`, `frameMs` after the one before.
    void add(double secondsSinceStart, double frameMs);
    // Three lines: the frames after the first two seconds (count, median,
    // 99th percentile, maximum and when it happened), the first two
    // seconds' maximum, and the eight slowest frames after them.
    std::string report() const;

private:
    struct SampleC {
        double m_dAt;
        double m_dMs;
    };
    std::vector<SampleC> m_rSamples;
};

} // namespace zx::viewer
