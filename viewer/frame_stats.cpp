// Frame-time distribution: see frame_stats.h.
#include "viewer/frame_stats.h"

#include <algorithm>
#include <cstdio>

namespace zx::viewer {

namespace {
constexpr double SETTLE_SECONDS = 2.0;
}

void FrameStatsC::add(double secondsSinceStart, double frameMs) { m_rSamples.push_back({secondsSinceStart, frameMs}); }

std::string FrameStatsC::report() const
{
    std::vector<double> later;
    double worst = 0.0;
    double worstAt = 0.0;
    double startMax = 0.0;
    for (const SampleC& s : m_rSamples) {
        if (s.m_dAt < SETTLE_SECONDS) {
            startMax = std::max(startMax, s.m_dMs);
            continue;
        }
        later.push_back(s.m_dMs);
        if (s.m_dMs > worst) {
            worst = s.m_dMs;
            worstAt = s.m_dAt;
        }
    }
    char text[256];
    if (later.empty()) {
        std::snprintf(text, sizeof text, "frame times: no frame after the first %.0f s (%zu in them, max %.2f ms)\n",
                      SETTLE_SECONDS, m_rSamples.size(), startMax);
        return text;
    }
    // The slowest frames and when they came: stalls at section changes show
    // as the same instants run after run, the machine's own hiccups do not.
    std::vector<SampleC> slowest;
    for (const SampleC& s : m_rSamples)
        if (s.m_dAt >= SETTLE_SECONDS)
            slowest.push_back(s);
    const size_t shown = std::min<size_t>(slowest.size(), 8);
    std::partial_sort(slowest.begin(), slowest.begin() + static_cast<std::ptrdiff_t>(shown), slowest.end(),
                      [](const SampleC& a, const SampleC& b) {
                          return a.m_dMs > b.m_dMs || (a.m_dMs == b.m_dMs && a.m_dAt < b.m_dAt);
                      });
    std::string list;
    for (size_t i = 0; i < shown; ++i) {
        char item[48];
        std::snprintf(item, sizeof item, "%s%.1f ms at %.2f s", i ? ", " : "", slowest[i].m_dMs, slowest[i].m_dAt);
        list += item;
    }
    std::sort(later.begin(), later.end());
    const auto at = [&](double q) { return later[std::min(later.size() - 1, static_cast<size_t>(q * later.size()))]; };
    std::snprintf(text, sizeof text,
                  "frame times after the first %.0f s: %zu frames, median %.2f ms, 99th percentile %.2f ms, max %.2f ms "
                  "(at %.2f s)\nframe times in the first %.0f s: max %.2f ms\n",
                  SETTLE_SECONDS, later.size(), at(0.5), at(0.99), worst, worstAt, SETTLE_SECONDS, startMax);
    return text + ("slowest frames: " + list + "\n");
}

} // namespace zx::viewer
