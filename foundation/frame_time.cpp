/*
 * Converts times and counts into ticks and back. The constructor fixes a scene's tick rate once,
 * and the two virtual conversions scale by it, while the static functions work from their
 * arguments alone. After construction only the frame tag can change.
 */
#include "foundation/frame_time.h"

#include <cmath>
#include <limits>

FrameTimeC::FrameTimeC(int32_t bpm, int32_t factor, int32_t label)
    : m_i32BeatsPerMin(bpm), m_i32TickRateFactor(factor), m_i32LabelFactor(label),
      m_f64TicksPerSecond(ticks_per_second(bpm, factor)),
      m_f64SecondsPerTick(m_f64TicksPerSecond != 0.0 ? 1.0 / m_f64TicksPerSecond : 0.0)
{
}

FrameTimeC::~FrameTimeC() = default;

double FrameTimeC::ticks_per_second(int32_t bpm, int32_t factor)
{
    // Widening before the product keeps bpm * factor from overflowing int32_t. Tempo 120 with
    // factor 1 gives 512.
    return static_cast<double>(bpm) * static_cast<double>(factor) * 256.0 / 60.0;
}

double FrameTimeC::playback_ticks_per_second(int32_t bpm, int32_t factor)
{
    return static_cast<double>(bpm) * static_cast<double>(factor) * 4.266666666666667;
}

int32_t FrameTimeC::ms_to_ticks(int64_t ms, double tps) { return position_to_ticks(static_cast<double>(ms), tps); }

int32_t FrameTimeC::position_to_ticks(double ms, double tps)
{
    const double t = ms * tps * 0.001;
    // Saturate instead of invoking undefined conversion on absurd clocks.
    if (!(t < 2147483647.0))
        return std::numeric_limits<int32_t>::max();
    if (!(t > -2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

// count / rate is a time in seconds: 15 at rate 30 is 0.5 s, or 256 ticks at 512 per second.
double FrameTimeC::convert_to_ticks(double count, double rate) { return count / rate * m_f64TicksPerSecond; }
double FrameTimeC::convert_from_ticks(double ticks, double rate) { return ticks / m_f64TicksPerSecond * rate; }
int32_t FrameTimeC::get_beats_per_min() { return m_i32BeatsPerMin; }
int32_t FrameTimeC::get_tick_rate_factor() { return m_i32TickRateFactor; }
int32_t FrameTimeC::get_label_factor() { return m_i32LabelFactor; }
int32_t FrameTimeC::get_frame_tag() { return m_i32FrameTag; }
void FrameTimeC::set_frame_tag(int32_t tag) { m_i32FrameTag = tag; }
