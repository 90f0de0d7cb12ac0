// Frame times of a playback, for `zorbanex play --frame-stats`: the time
// between successive frames on the wall clock, and the processor time the
// process spent on each (every thread, the rasteriser's included), which
// other programs on a busy machine hardly change. Each is split into the
// first two seconds (start-up) and the rest, whose median, 99th percentile,
// maximum and slowest frames say whether the playback stalls; each of those
// is named by the document time it showed, where an author looks for the
// cause. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zx::viewer {

class FrameStatsC {
public:
    // A frame shown at `secondsSinceStart` of the playback, showing the
    // document at `documentSeconds`, `frameMs` after the one before, having
    // taken `cpuMs` of processor time.
    void add(double secondsSinceStart, double documentSeconds, double frameMs, double cpuMs);
    // Per measure ("wall" and "cpu"), three lines: the frames after the
    // first two seconds (count, median, 99th percentile, maximum and the
    // document time it showed), the first two seconds' maximum, the eight
    // slowest frames after them.
    std::string report() const;

private:
    struct SampleC {
        double m_dAt;
        double m_dDocument;
        double m_dMs;
        double m_dCpuMs;
    };
    std::string describe(const char* label, double SampleC::*measure) const;

    std::vector<SampleC> m_rSamples;
};

} // namespace zx::viewer
