// The random generator behind the "Blur" group's RANDOM step types. It is
// the classic linear congruential generator that documents were made with
// (state = state * 214013 + 2531011 mod 2^32, value = bits 16..30 of the
// state, so 0..32767), kept as our own object so that the copies of a frame
// do not depend on the C library in use or on anybody else calling rand().
// The R-Odava effect seeds it with the frame's local time before it asks for
// the copies, which makes a frame's random copies reproducible.
// Plain value; each "Blur" group owns one; not shared between threads.
#pragma once

#include <cstdint>

class BlurRandomC {
public:
    static constexpr int32_t MAX_VALUE = 0x7FFF;

    void seed(uint32_t seed) { m_ui32State = seed; }

    // Next value in 0..MAX_VALUE.
    int32_t next()
    {
        m_ui32State = m_ui32State * 214013u + 2531011u;
        return static_cast<int32_t>((m_ui32State >> 16) & 0x7FFFu);
    }

private:
    uint32_t m_ui32State = 1; // the runtime's state before any seeding
};
