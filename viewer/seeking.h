// Where the viewer's keys move the time: beats and bars, markers, the start,
// the section between two markers; and how a time is written on the
// overlay. A beat is 256 ticks times the scene's tick-rate factor, a bar 4
// beats. Times stay inside the scene, [0, length - 1]. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/render/time_text.h"

namespace zx::viewer {

using zx::tools::TimeScaleC;

int32_t beat_ticks(const TimeScaleC& scale);

// t moved by `beats` beats (negative: back), kept inside the scene.
int32_t step_beats(int32_t t, int32_t beats, const TimeScaleC& scale, int32_t length);

// The last marker before t (strictly; at a marker, the one before it), or 0.
int32_t previous_marker(int32_t t, const TimeScaleC& scale);
// The first marker after t inside the scene; none when there is none.
std::optional<int32_t> next_marker(int32_t t, const TimeScaleC& scale, int32_t length);

// Ticks [from, to).
struct TickRangeC {
    int32_t m_i32From = 0;
    int32_t m_i32To = 0;
};
// From the last marker at or before t (or 0) to the next marker after t (or
// the length).
TickRangeC section_around(int32_t t, const TimeScaleC& scale, int32_t length);

// One second before the range's end, where End goes; never before its start.
int32_t last_second(const TickRangeC& range, const TimeScaleC& scale);

// The name of the last marker at or before t; "" when none.
std::string marker_name_at(int32_t t, const TimeScaleC& scale);

// "mm:ss.mmm": the first whole millisecond at or after the instant tick t
// starts (minutes past 99 keep growing); a time text that reads back.
std::string clock_text(int32_t t, const TimeScaleC& scale);
// "bar.beat", both counted from 1.
std::string bar_beat_text(int32_t t, const TimeScaleC& scale);

} // namespace zx::viewer
