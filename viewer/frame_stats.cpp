// Frame-time distribution: see frame_stats.h.
#include "viewer/frame_stats.h"

#include <algorithm>
#include <cstdio>

namespace zx::viewer {

namespace {
// Frames earlier than this count as start-up and add only their maximum to the report, so loading
// costs do not distort the median and percentile.
constexpr double SETTLE_SECONDS = 2.0;
constexpr size_t SLOWEST_SHOWN = 8;
} // namespace

void FrameStatsC::add(double secondsSinceStart, double documentSeconds, double frameMs, double cpuMs)
{
    m_rSamples.push_back({secondsSinceStart, documentSeconds, frameMs, cpuMs});
}

// The member pointer picks which time to report, so both measures share this code. Samples are
// split by m_dAt, seconds since the start, while the printed instants are m_dDocument, the
// document's time.
std::string FrameStatsC::describe(const char* label, double SampleC::*measure) const
{
    std::vector<SampleC> later;
    double startMax = 0.0;
    for (const SampleC& s : m_rSamples) {
        if (s.m_dAt < SETTLE_SECONDS)
            startMax = std::max(startMax, s.*measure);
        else
            later.push_back(s);
    }
    char text[256];
    // The code below needs at least one later sample: it reads later[0] and subtracts 1 from an
    // unsigned size.
    if (later.empty()) {
        std::snprintf(text, sizeof text, "%s: no frame after the first %.0f s (%zu in them, max %.2f ms)\n", label,
                      SETTLE_SECONDS, m_rSamples.size(), startMax);
        return text;
    }
    // The slowest frames and when they came: stalls at section changes show
    // as the same instants run after run, the machine's own hiccups do not.
    std::sort(later.begin(), later.end(), [measure](const SampleC& a, const SampleC& b) {
        // Equal times are ordered by arrival, earliest first, which keeps the list the same for
        // the same samples.
        return a.*measure > b.*measure || (a.*measure == b.*measure && a.m_dAt < b.m_dAt);
    });
    std::string slowest;
    for (size_t i = 0; i < std::min(later.size(), SLOWEST_SHOWN); ++i) {
        char item[48];
        std::snprintf(item, sizeof item, "%s%.1f ms at %.2f s", i ? ", " : "", later[i].*measure, later[i].m_dDocument);
        slowest += item;
    }
    // Descending order: the q-quantile counts from the end.
    const auto quantile = [&](double q) {
        // With 5 frames, q = 0.5 gives rank 2 and index 2, the middle one. With 50 frames, q =
        // 0.99 gives rank 49 and index 0, the slowest, so the percentile equals the maximum.
        const size_t rank = std::min(later.size() - 1, static_cast<size_t>(q * static_cast<double>(later.size())));
        return later[later.size() - 1 - rank].*measure;
    };
    std::snprintf(text, sizeof text,
                  "%s after the first %.0f s: %zu frames, median %.2f ms, 99th percentile %.2f ms, max %.2f ms "
                  "(at %.2f s)\n%s in the first %.0f s: max %.2f ms\n",
                  label, SETTLE_SECONDS, later.size(), quantile(0.5), quantile(0.99), later[0].*measure,
                  later[0].m_dDocument, label, SETTLE_SECONDS, startMax);
    // The list of slowest frames is appended as a string, since eight items could outgrow the
    // fixed buffer.
    return text + (std::string(label) + " slowest: " + slowest + "\n");
}

std::string FrameStatsC::report() const
{
    return describe("frame times", &SampleC::m_dMs) + describe("frame processor times", &SampleC::m_dCpuMs);
}

} // namespace zx::viewer
