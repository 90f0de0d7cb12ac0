// The player's music as the playback clock's source (playback_clock.h): the
// stream music.h opened, played, paused and put at a tick through the sound
// library's traced calls, and the steady timer of read_timer_ms.
//
// A tick is found sample-exactly through the library's seek call
// (FSOUND_Stream_SeekFrame with FSOUND_Stream_GetRate), looked up beside the
// bound calls when a lookup is given (the author's viewer); without it the
// stream is put at the millisecond (FSOUND_Stream_SetTime), which for tick 0
// is the player's start at position 0. Those two calls are traced like the
// bound ones. The stream's length is asked once. Main thread.
#pragma once

#include <cstdint>

#include "player/playback_clock.h"
#include "sound/sound_binding.h"

class MusicTransportC : public ClockSourceC {
public:
    // `lookup` null: no sample-exact seeking.
    explicit MusicTransportC(const zx::SoundSymbolLookupF& lookup = nullptr);

    bool has_music() override;
    void seek_music(int32_t t, double ticksPerSecond) override;
    // Any free channel, panned as the player pans it.
    void play_music() override;
    void pause_music() override;
    // FSOUND_Stream_GetTime.
    int64_t music_position_ms() override;
    // FSOUND_Stream_GetLengthMs, asked once.
    int64_t music_length_ms() override;
    int64_t timer_ms() override;

private:
    FSOUND_Stream_SeekFrame_F m_pSeekFrame = nullptr;
    FSOUND_Stream_GetRate_F m_pGetRate = nullptr;
    int m_iChannel = -1; // kept, not used further
    int64_t m_i64LengthMs = -1; // not asked yet
};
