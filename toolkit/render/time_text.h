// Document times as authors type them on the command line (`render` and
// `play`, --from and --to): seconds ("12", "1.5"), ticks with a T suffix
// ("4096T") or the name of one of the scene's markers ("drop"). Reading the
// text needs no document; turning it into ticks needs the scene's tempo and
// markers. A text that starts like a number ("-1", "1:30", ".5x") is a
// malformed number, never a marker name. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SceneC;

namespace zx::tools {

enum class TimeTextKindE { SECONDS, TICKS, MARKER };

struct TimeTextC {
    TimeTextKindE m_eKind = TimeTextKindE::SECONDS;
    int64_t m_i64Value = 0; // nanoseconds or ticks
    std::string m_sMarker;
};

// What every complaint about a time text ends with.
extern const char* const TIME_TEXT_FORMS;

// None when the text is none of the three forms.
std::optional<TimeTextC> read_time_text(const std::string& text);

// The scene facts a time text needs.
struct TimeScaleC {
    int32_t m_i32BeatsPerMin = 0;
    int32_t m_i32TickRateFactor = 0;
    struct MarkerC {
        int32_t m_i32Time;
        std::string m_sName;
    };
    std::vector<MarkerC> m_rMarkers;

    static TimeScaleC of(const SceneC& scene);
    // The rate playback runs at, so the viewer shows the ticks the player does.
    double ticks_per_second() const;
};

// The tick a time text names: seconds give the tick playing at that moment
// (truncated, as the run loop takes it); none with `*error` saying why (an
// unknown marker names the ones there are; a tick count past 32 bits).
std::optional<int32_t> resolve_time_text(const TimeTextC& time, const TimeScaleC& scale, std::string* error);

// The earliest instant, in nanoseconds, at which the document time reaches
// `ticks` (rounded up): the first frame at or after it shows that tick.
int64_t tick_start_ns(int32_t ticks, const TimeScaleC& scale);

} // namespace zx::tools
