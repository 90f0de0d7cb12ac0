// The virtual clock of offline rendering: see frame_clock.h. Products run in
// 128-bit integers so that no tempo, rate or frame number a document or a
// command line can give loses a digit.
#include "toolkit/render/frame_clock.h"

#include "foundation/frame_time.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace zx::tools {

namespace {

using U128 = unsigned __int128;

// Digits only, no sign, at most `maxDigits`; none otherwise.
std::optional<uint64_t> parse_digits(std::string_view text, size_t maxDigits)
{
    // An empty half, as in "/1001" or ".5", is refused here. The callers pass a `maxDigits` of at
    // most 10, far below the 19 digits that always fit in 64 bits, so the loop cannot overflow.
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

// "I" or "I.F" as the fraction value / 10^decimals.
struct DecimalC {
    uint64_t m_ui64Value = 0;
    int m_iDecimals = 0;
};

// "29.97" splits into 29 and 97 and becomes 29 * 100 + 97 = 2997 with 2 decimals. Without a dot
// the whole text is the integer part and the decimals stay 0.
std::optional<DecimalC> parse_decimal(std::string_view text, int maxDecimals)
{
    const size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // "12." is refused here; ".5" fails below, where the integer part must have a digit.
    if (dot != std::string_view::npos && fraction.empty())
        return std::nullopt;
    if (fraction.size() > static_cast<size_t>(maxDecimals))
        return std::nullopt;
    const auto w = parse_digits(whole, 10);
    if (!w)
        return std::nullopt;
    DecimalC d;
    d.m_ui64Value = *w;
    if (!fraction.empty()) {
        const auto f = parse_digits(fraction, static_cast<size_t>(maxDecimals));
        if (!f)
            return std::nullopt;
        // One factor of ten for each digit written, so leading zeros of the fraction count: "1.05"
        // gives 100 + 5 = 105. Ten whole digits and nine decimals stay below 10^19, which still
        // fits in 64 unsigned bits.
        for (size_t i = 0; i < fraction.size(); ++i)
            d.m_ui64Value *= 10;
        d.m_ui64Value += *f;
        d.m_iDecimals = static_cast<int>(fraction.size());
    }
    return d;
}

uint64_t power_of_ten(int exponent)
{
    uint64_t p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

// Rounds up, 7 / 2 to 4, by looking at the remainder; nothing is added to `a` beforehand that
// could overflow.
U128 ceil_div(U128 a, U128 b) { return a / b + (a % b != 0 ? 1 : 0); }

int64_t clamp_to_i64(U128 v)
{
    return v > static_cast<U128>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                       : static_cast<int64_t>(v);
}

} // namespace

std::optional<FrameRateC> parse_frame_rate(std::string_view text)
{
    uint64_t num = 0;
    uint64_t den = 1;
    const size_t slash = text.find('/');
    if (slash != std::string_view::npos) {
        // The limit on the terms is checked only after reducing, so "6000000/200000" passes as
        // 30/1.
        const auto n = parse_digits(text.substr(0, slash), 7);
        const auto d = parse_digits(text.substr(slash + 1), 7);
        if (!n || !d)
            return std::nullopt;
        num = *n;
        den = *d;
    } else {
        // Six decimals give a denominator of at most 10^6, which is MAX_FRAME_RATE_TERM: "29.97"
        // becomes 2997/100.
        const auto d = parse_decimal(text, 6);
        if (!d)
            return std::nullopt;
        num = d->m_ui64Value;
        den = power_of_ten(d->m_iDecimals);
    }
    // Must come before the reduction: for 0/0 the gcd is 0 and the divisions would be by zero.
    if (num == 0 || den == 0)
        return std::nullopt;
    const uint64_t g = std::gcd(num, den);
    num /= g;
    den /= g;
    if (num > static_cast<uint64_t>(MAX_FRAME_RATE_TERM) || den > static_cast<uint64_t>(MAX_FRAME_RATE_TERM))
        return std::nullopt;
    // Between 1/1000 and 1000 frames per second.
    if (num > 1000 * den || 1000 * num < den)
        return std::nullopt;
    return FrameRateC{static_cast<int64_t>(num), static_cast<int64_t>(den)};
}

// Both forms written here are ones parse_frame_rate reads back to the same fraction.
std::string frame_rate_text(const FrameRateC& rate)
{
    if (rate.m_i64Den == 1)
        return std::to_string(rate.m_i64Num);
    return std::to_string(rate.m_i64Num) + "/" + std::to_string(rate.m_i64Den);
}

std::optional<int64_t> parse_seconds(std::string_view text)
{
    const auto d = parse_decimal(text, 9);
    if (!d)
        return std::nullopt;
    // "1.5" arrives as 15 with one decimal, so 15 * 10^8 = 1500000000 ns. Ten whole digits can
    // pass the int64_t range, hence the comparison in 128 bits before the cast; the limit itself,
    // 10^18, fits.
    const U128 ns = static_cast<U128>(d->m_ui64Value) * power_of_ten(9 - d->m_iDecimals);
    if (ns > static_cast<U128>(MAX_SECONDS) * NANOSECONDS_PER_SECOND)
        return std::nullopt;
    return static_cast<int64_t>(ns);
}

FrameClockC::FrameClockC(const FrameRateC& rate, int32_t beatsPerMin, int32_t tickRateFactor) : m_rRate(rate)
{
    // These checks also keep both terms of the tick fraction above zero and the casts to unsigned
    // free of negative values. An invalid clock keeps the fraction 0/1, which ticks_at and
    // frames_in_length never reach.
    m_bValid = beatsPerMin > 0 && tickRateFactor > 0 && rate.m_i64Num > 0 && rate.m_i64Den > 0;
    if (!m_bValid)
        return;
    m_f64TicksPerSecond = FrameTimeC::playback_ticks_per_second(beatsPerMin, tickRateFactor);
    // ticks = n * den * bpm * factor * 256 / (num * 60), with 256 / 60 = 64 / 15.
    U128 tn = static_cast<U128>(rate.m_i64Den) * static_cast<uint64_t>(beatsPerMin) *
              static_cast<uint64_t>(tickRateFactor) * 64;
    // At 30/1 frames per second, 120 beats per minute and factor 1 the terms are 7680 and 450,
    // reduced to 256/15; frame 30 is then at 30 * 256 / 15 = 512 ticks.
    U128 td = static_cast<U128>(rate.m_i64Num) * 15;
    // Reduce so that the terms stay small for the products that follow.
    U128 a = tn;
    U128 b = td;
    // Euclid's algorithm: when `b` reaches 0, `a` is the greatest common divisor, at least 1
    // because both terms are positive.
    while (b != 0) {
        const U128 t = a % b;
        a = b;
        b = t;
    }
    m_u128TickNum = tn / a;
    m_u128TickDen = td / a;
}

int32_t FrameClockC::ticks_at(int64_t frame) const
{
    if (!m_bValid || frame <= 0)
        return 0;
    return FrameTimeC::position_to_ticks(ms_at(frame), m_f64TicksPerSecond);
}

double FrameClockC::ms_at(int64_t frame) const
{
    // A negative frame stays in doubles, since the cast to U128 below would wrap it to a huge
    // number.
    if (frame < 0)
        return static_cast<double>(frame) * 1000.0 * static_cast<double>(m_rRate.m_i64Den) /
               static_cast<double>(m_rRate.m_i64Num);
    // On a whole millisecond (below 2^53) both steps are exact.
    const U128 numerator = static_cast<U128>(frame) * 1000 * static_cast<uint64_t>(m_rRate.m_i64Den);
    return static_cast<double>(numerator) / static_cast<double>(m_rRate.m_i64Num);
}

int64_t FrameClockC::sample_at(int64_t frame, int64_t sampleRate) const
{
    if (frame <= 0 || sampleRate <= 0)
        return 0;
    // Rounds halves up in integers: floor(x / num + 1/2) is (2x + num) / (2 num). Frame 1 at
    // 30000/1001 and 48000 Hz starts at 1601.6, and (96096000 + 30000) / 60000 gives 1602.
    const U128 twice = 2 * static_cast<U128>(frame) * static_cast<uint64_t>(m_rRate.m_i64Den) *
                       static_cast<uint64_t>(sampleRate);
    const U128 num = static_cast<uint64_t>(m_rRate.m_i64Num);
    return clamp_to_i64((twice + num) / (2 * num));
}

int64_t FrameClockC::frames_in_length(int32_t length) const
{
    if (!m_bValid || length <= 0)
        return 0;
    // Start from the exact answer, the smallest n with n * tn >= length * td;
    // playback's rounding moves it by a frame at most, and ticks_at never
    // decreases with n.
    int64_t n = clamp_to_i64(ceil_div(static_cast<U128>(length) * m_u128TickDen, m_u128TickNum));
    // Steps back while the frame before already reaches the length, then forward while this one
    // does not, so the result agrees with ticks_at: frame n - 1 is short of the length and frame n
    // is not. The bound in the second loop keeps `n` from overflowing.
    while (n > 0 && ticks_at(n - 1) >= length)
        --n;
    while (n < std::numeric_limits<int64_t>::max() && ticks_at(n) < length)
        ++n;
    return n;
}

// Rounds up to a whole frame: 0.05 s at 30 frames per second is 1.5 frames, so the answer is frame
// 2.
int64_t FrameClockC::first_frame_at(int64_t nanoseconds) const
{
    if (nanoseconds <= 0)
        return 0;
    // The smallest n with n * den / num >= ns / 10^9.
    return clamp_to_i64(ceil_div(static_cast<U128>(nanoseconds) * static_cast<uint64_t>(m_rRate.m_i64Num),
                                 static_cast<U128>(m_rRate.m_i64Den) * NANOSECONDS_PER_SECOND));
}

FrameSpanC frame_span(const FrameClockC& clock, int32_t length, std::optional<int64_t> fromNs,
                      std::optional<int64_t> toNs)
{
    FrameSpanC span;
    span.m_i64End = clock.frames_in_length(length);
    // The start is not held to the end; one past it gives an empty span, for which count() returns
    // 0.
    if (fromNs)
        span.m_i64First = clock.first_frame_at(*fromNs);
    // A frame exactly at `toNs` is left out, so a span ending at 1 s and one starting at 1 s join
    // without a gap or a repeat. The minimum keeps a late `toNs` from running past the scene.
    if (toNs)
        span.m_i64End = std::min(span.m_i64End, clock.first_frame_at(*toNs));
    return span;
}

} // namespace zx::tools
