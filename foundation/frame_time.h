// Time base of one scene: ticks per second from beats per minute and the
// tick-rate factor. Handed to effects and importables with every call; they
// must not keep the pointer. The virtual slot order is part of the plug-in
// binary interface.
#pragma once

#include <cstdint>

class FrameTimeC {
public:
    // A tempo or tick-rate factor of 0 gives a rate of 0; documents with such
    // a scene are refused at load, so the conversions never divide by 0 here.
    FrameTimeC(int32_t beatsPerMin, int32_t tickRateFactor, int32_t labelFactor);

    virtual ~FrameTimeC();                                       // slot 0
    virtual double convert_to_ticks(double count, double rate);   // slot 1
    virtual double convert_from_ticks(double ticks, double rate); // slot 2
    virtual int32_t get_beats_per_min();                          // slot 3
    virtual int32_t get_tick_rate_factor();                       // slot 4
    virtual int32_t get_label_factor();                           // slot 5
    virtual int32_t get_frame_tag();                              // slot 6
    virtual void set_frame_tag(int32_t tag);                      // slot 7

    double get_ticks_per_second() const { return m_f64TicksPerSecond; }
    double get_seconds_per_tick() const { return m_f64SecondsPerTick; }

    // Document time of a playing position: ms * ticks per second * 0.001,
    // truncated toward zero (saturated to the 32-bit range).
    static int32_t ms_to_ticks(int64_t ms, double ticksPerSecond);
    // The same for a position between whole milliseconds (offline frames).
    static int32_t position_to_ticks(double ms, double ticksPerSecond);
    // 256 * bpm * factor / 60, in double precision: what effects convert with.
    static double ticks_per_second(int32_t beatsPerMin, int32_t tickRateFactor);
    // bpm * factor * 4.266666666666667: the clock of playback and of offline
    // frames. The rounded constant puts some whole-tick positions one tick
    // lower than 256 / 60 would (tempo 23 at 9375 ms: 3679, not 3680);
    // documents are timed to it.
    static double playback_ticks_per_second(int32_t beatsPerMin, int32_t tickRateFactor);

private:
    int32_t m_i32BeatsPerMin;
    int32_t m_i32TickRateFactor;
    int32_t m_i32LabelFactor;
    double m_f64TicksPerSecond;
    double m_f64SecondsPerTick;
    int32_t m_i32FrameTag = 0;
};
