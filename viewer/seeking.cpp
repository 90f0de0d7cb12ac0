// Seeking and time texts of the viewer: see seeking.h.
#include "viewer/seeking.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zx::viewer {

namespace {
// Works out where a key press moves the time, and writes times for the overlay and the paused
// report. The functions keep no state: tick, time scale and, where needed, length come in with
// each call. Marker searches scan the whole list, so the markers need not be sorted. ViewerC hands
// the resulting ticks to the clock's seek.
constexpr int32_t BEATS_PER_BAR = 4;

// A length of 0 or less gives 0, since the upper bound is never below the lower one, as clamp
// requires.
int32_t inside(int64_t t, int32_t length) { return static_cast<int32_t>(std::clamp<int64_t>(t, 0, std::max(0, length - 1))); }
} // namespace

// A factor below 1 counts as 1, so the result is positive and bar_beat_text can divide by it.
int32_t beat_ticks(const TimeScaleC& scale) { return 256 * std::max(1, scale.m_i32TickRateFactor); }

int32_t step_beats(int32_t t, int32_t beats, const TimeScaleC& scale, int32_t length)
{
    // Computed in 64 bits so that a large step cannot overflow before it is clamped. The step is
    // relative, not snapped to a beat: with factor 1, one beat on from 300 is 556, and four back
    // from 1000 is 0.
    return inside(static_cast<int64_t>(t) + static_cast<int64_t>(beats) * beat_ticks(scale), length);
}

int32_t previous_marker(int32_t t, const TimeScaleC& scale)
{
    int32_t best = 0;
    for (const auto& m : scale.m_rMarkers)
        if (m.m_i32Time < t && m.m_i32Time > best)
            best = m.m_i32Time;
    return best;
}

std::optional<int32_t> next_marker(int32_t t, const TimeScaleC& scale, int32_t length)
{
    std::optional<int32_t> best;
    for (const auto& m : scale.m_rMarkers)
        if (m.m_i32Time > t && m.m_i32Time < length && (!best || m.m_i32Time < *best))
            best = m.m_i32Time;
    return best;
}

TickRangeC section_around(int32_t t, const TimeScaleC& scale, int32_t length)
{
    // Starts as the whole scene and is narrowed by each marker. With markers at 256 and 1024 and
    // length 2048, tick 256 gives [256, 1024) and tick 1024 gives [1024, 2048).
    TickRangeC r{0, length};
    for (const auto& m : scale.m_rMarkers) {
        if (m.m_i32Time <= t && m.m_i32Time > r.m_i32From)
            r.m_i32From = m.m_i32Time;
        if (m.m_i32Time > t && m.m_i32Time < r.m_i32To)
            r.m_i32To = m.m_i32Time;
    }
    return r;
}

int32_t last_second(const TickRangeC& range, const TimeScaleC& scale)
{
    const int64_t second = static_cast<int64_t>(std::llround(scale.ticks_per_second()));
    // A range shorter than a second yields its start: [1000, 1200) at 768 ticks per second gives
    // 1000, not 432.
    return static_cast<int32_t>(std::max<int64_t>(range.m_i32From, static_cast<int64_t>(range.m_i32To) - second));
}

std::string marker_name_at(int32_t t, const TimeScaleC& scale)
{
    const TimeScaleC::MarkerC* best = nullptr;
    // With >=, the later of two markers at the same time in the list gives the name.
    for (const auto& m : scale.m_rMarkers)
        if (m.m_i32Time <= t && (!best || m.m_i32Time >= best->m_i32Time))
            best = &m;
    return best ? best->m_sName : std::string();
}

std::string clock_text(int32_t t, const TimeScaleC& scale)
{
    // Rounded up, so that the text read back as a time names this tick
    // again (or, where ticks are shorter than a millisecond, a later tick
    // with the same text).
    const int64_t ms = (zx::tools::tick_start_ns(std::max(0, t), scale) + 999999) / 1000000;
    char text[32];
    // 61234 ms becomes "01:01.234".
    std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return text;
}

std::string bar_beat_text(int32_t t, const TimeScaleC& scale)
{
    // With factor 1, tick 1300 is in beat 5 counted from 0, written "2.2".
    const int32_t beat = std::max(0, t) / beat_ticks(scale);
    return std::to_string(beat / BEATS_PER_BAR + 1) + "." + std::to_string(beat % BEATS_PER_BAR + 1);
}

} // namespace zx::viewer
