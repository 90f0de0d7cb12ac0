// Document times as authors type them on the command line (--from, --to and
// --at of `play`, `render` and `eval`) and as the viewer writes them:
// seconds ("12", "1.5", at most nine decimals), a clock time
// "[[h:]mm:]ss[.fraction]" ("1:30", "01:02:03.5", "00:15.000"), ticks with a
// T suffix ("4096T") or the name of one of the scene's markers ("drop").
// Reading the text needs no document; turning it into ticks needs the
// scene's tempo and markers. A text that starts like a number ("-1", "1:5",
// ".5x") is a malformed time, never a marker name. Pure; any thread.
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
// The value's form in the options' help.
extern const char* const TIME_TEXT_VALUE;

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

// The tick a frame drawn at that instant shows (seconds and clock times go
// through playback's conversion, as render's frames do); ticks and markers as
// resolve_time_text. For --at, so that `--at 2` draws the frame a render
// --from 2 starts with.
std::optional<int32_t> resolve_frame_tick(const TimeTextC& time, const TimeScaleC& scale, std::string* error);

// `--from "x": <why>`, or the accepted forms when there is no why.
std::string time_text_complaint(const std::string& option, const std::string& text, const std::string& why = "");

// The earliest instant, in nanoseconds, at which the document time reaches
// `ticks` (rounded up): the first frame at or after it shows that tick.
int64_t tick_start_ns(int32_t ticks, const TimeScaleC& scale);

} // namespace zx::tools
