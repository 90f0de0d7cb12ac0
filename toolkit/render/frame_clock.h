// The virtual clock of offline rendering: frame n of a video at num/den
// frames per second is drawn at n * 1000 * den / num milliseconds, exactly,
// whatever the machine's speed, and starts together with audio sample
// round(n * den * rate / num).
//
// A frame's document time is playback's conversion (FrameTimeC::
// position_to_ticks with playback_ticks_per_second) at the frame's time in
// milliseconds, so that a frame on a whole millisecond is exactly the frame
// playback shows at that position; between whole milliseconds the same
// arithmetic runs on the fractional value. Results past the 32-bit tick range
// saturate.
//
// Seconds given on the command line (--from, --to) are decimals, kept
// exactly as nanoseconds. Pure arithmetic; no state beyond the values given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zx::tools {

// Frames per second as a reduced fraction; both parts at least 1.
struct FrameRateC {
    int64_t m_i64Num = 30;
    int64_t m_i64Den = 1;
};

// Frame rates from 1/1000 to 1000 frames per second, numerator and
// denominator at most a million.
constexpr int64_t MAX_FRAME_RATE_TERM = 1000000;

// "30", "30000/1001" or a decimal "29.97"; none for anything else or a rate
// outside the range above.
std::optional<FrameRateC> parse_frame_rate(std::string_view text);
std::string frame_rate_text(const FrameRateC& rate);

constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;
// Longest time accepted on the command line: about 31 years.
constexpr int64_t MAX_SECONDS = 1000000000;

// A non-negative decimal number of seconds ("12", "1.5", at most nine
// decimals) as nanoseconds; none for anything else.
std::optional<int64_t> parse_seconds(std::string_view text);

class FrameClockC {
public:
    // A tempo or tick-rate factor below 1 gives a clock whose every frame
    // is at tick 0 and whose scene ends at frame 0 (valid() is false).
    FrameClockC(const FrameRateC& rate, int32_t beatsPerMin, int32_t tickRateFactor);

    bool valid() const { return m_bValid; }
    const FrameRateC& rate() const { return m_rRate; }

    // Document time of frame n (n >= 0), in ticks.
    int32_t ticks_at(int64_t frame) const;
    // Milliseconds of frame n: the rational n * 1000 * den / num as the
    // nearest double (exact on whole milliseconds).
    double ms_at(int64_t frame) const;
    // The audio sample frame n starts with: round(n * den * rate / num),
    // halves rounded up.
    int64_t sample_at(int64_t frame, int64_t sampleRate) const;

    // The first frame whose document time reaches `length` ticks: the number
    // of frames a scene of that length has (0 for a length <= 0).
    int64_t frames_in_length(int32_t length) const;
    // The first frame whose time is at or after `nanoseconds`.
    int64_t first_frame_at(int64_t nanoseconds) const;

private:
    FrameRateC m_rRate;
    double m_f64TicksPerSecond = 0.0;
    // The exact ticks of frame n are n * m_u128TickNum / m_u128TickDen
    // (reduced): where searches start before they settle on playback's values.
    unsigned __int128 m_u128TickNum = 0;
    unsigned __int128 m_u128TickDen = 1;
    bool m_bValid = false;
};

// The frames a render covers: [m_i64First, m_i64End).
struct FrameSpanC {
    int64_t m_i64First = 0;
    int64_t m_i64End = 0;
    int64_t count() const { return m_i64End > m_i64First ? m_i64End - m_i64First : 0; }
};

// Every frame before the scene's length, from the first frame at or after
// `fromNs` (when given) to the last frame before `toNs` (when given).
FrameSpanC frame_span(const FrameClockC& clock, int32_t length, std::optional<int64_t> fromNs,
                      std::optional<int64_t> toNs);

} // namespace zx::tools
