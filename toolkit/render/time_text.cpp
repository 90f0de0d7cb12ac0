// Time texts of the command line: see time_text.h.
#include "toolkit/render/time_text.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "document/scene.h"
#include "foundation/frame_time.h"
#include "toolkit/render/frame_clock.h"

namespace zx::tools {

const char* const TIME_TEXT_FORMS =
    "give seconds such as 12 or 1.5 (at most nine decimals), ticks such as 4096T, or a marker name";

std::optional<TimeTextC> read_time_text(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    TimeTextC t;
    if (text.size() > 1 && text.back() == 'T') {
        const std::string digits = text.substr(0, text.size() - 1);
        int64_t ticks = 0;
        const char* end = digits.data() + digits.size();
        const auto r = std::from_chars(digits.data(), end, ticks);
        if (r.ec == std::errc() && r.ptr == end && std::isdigit(static_cast<unsigned char>(digits[0]))) {
            t.m_eKind = TimeTextKindE::TICKS;
            t.m_i64Value = ticks;
            return t;
        }
        if (r.ec == std::errc::result_out_of_range) {
            t.m_eKind = TimeTextKindE::TICKS;
            t.m_i64Value = INT64_MAX;
            return t;
        }
    }
    if (const auto ns = parse_seconds(text)) {
        t.m_eKind = TimeTextKindE::SECONDS;
        t.m_i64Value = *ns;
        return t;
    }
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (std::isdigit(first) || first == '-' || first == '+' || first == '.')
        return std::nullopt;
    t.m_eKind = TimeTextKindE::MARKER;
    t.m_sMarker = text;
    return t;
}

TimeScaleC TimeScaleC::of(const SceneC& scene)
{
    TimeScaleC s;
    s.m_i32BeatsPerMin = scene.get_beats_per_min();
    s.m_i32TickRateFactor = scene.get_tick_rate_factor();
    for (int32_t i = 0; i < scene.get_marker_count(); ++i)
        if (const SceneMarkerC* m = scene.get_marker(i))
            s.m_rMarkers.push_back({m->m_i32Time, m->m_sName});
    return s;
}

double TimeScaleC::ticks_per_second() const
{
    return FrameTimeC::playback_ticks_per_second(m_i32BeatsPerMin, m_i32TickRateFactor);
}

std::optional<int32_t> resolve_time_text(const TimeTextC& time, const TimeScaleC& scale, std::string* error)
{
    switch (time.m_eKind) {
    case TimeTextKindE::TICKS:
        if (time.m_i64Value > INT32_MAX) {
            *error = "ticks past " + std::to_string(INT32_MAX) + ", the last a document has";
            return std::nullopt;
        }
        return static_cast<int32_t>(time.m_i64Value);
    case TimeTextKindE::SECONDS: {
        if (scale.m_i32BeatsPerMin <= 0 || scale.m_i32TickRateFactor <= 0) {
            *error = "the scene's tempo gives seconds no ticks";
            return std::nullopt;
        }
        // ticks = ns * 256 * bpm * factor / (60 * 10^9), exactly, truncated.
        const unsigned __int128 num = static_cast<unsigned __int128>(time.m_i64Value) * 256u *
                                      static_cast<uint32_t>(scale.m_i32BeatsPerMin) *
                                      static_cast<uint32_t>(scale.m_i32TickRateFactor);
        const unsigned __int128 ticks = num / (static_cast<unsigned __int128>(60) * NANOSECONDS_PER_SECOND);
        if (ticks > INT32_MAX) {
            *error = "that is past the last tick a document has";
            return std::nullopt;
        }
        return static_cast<int32_t>(ticks);
    }
    case TimeTextKindE::MARKER:
        for (const auto& m : scale.m_rMarkers)
            if (m.m_sName == time.m_sMarker)
                return m.m_i32Time;
        if (scale.m_rMarkers.empty()) {
            *error = "no marker \"" + time.m_sMarker + "\": the document has no markers";
        } else {
            std::string names;
            for (const auto& m : scale.m_rMarkers)
                names += (names.empty() ? "" : ", ") + m.m_sName;
            *error = "no marker \"" + time.m_sMarker + "\" (the document's markers: " + names + ")";
        }
        return std::nullopt;
    }
    return std::nullopt;
}

int64_t tick_start_ns(int32_t ticks, const TimeScaleC& scale)
{
    if (ticks <= 0 || scale.m_i32BeatsPerMin <= 0 || scale.m_i32TickRateFactor <= 0)
        return 0;
    const unsigned __int128 num =
        static_cast<unsigned __int128>(ticks) * 60u * static_cast<unsigned __int128>(NANOSECONDS_PER_SECOND);
    const unsigned __int128 den = static_cast<unsigned __int128>(256u) *
                                  static_cast<uint32_t>(scale.m_i32BeatsPerMin) *
                                  static_cast<uint32_t>(scale.m_i32TickRateFactor);
    return static_cast<int64_t>((num + den - 1) / den);
}

} // namespace zx::tools
