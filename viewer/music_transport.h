// The viewer's hold on the music: pause, resume and sample-exact seeks of the
// stream the player opened (player/music.h), through the sound library's
// seek call (FSOUND_Stream_SeekFrame), looked up beside the bound calls. A
// library without it is seeked to the millisecond (FSOUND_Stream_SetTime).
// Every call is traced like the bound ones. Main thread.
#pragma once

#include <cstdint>

#include "sound/sound_binding.h"

namespace zx::viewer {

class MusicTransportC {
public:
    // `lookup` null: no sound library (no stream either).
    explicit MusicTransportC(const SoundSymbolLookupF& lookup);

    bool has_music() const;
    // Starts or resumes the stream where it stands.
    void play();
    // Stops it; its position stays.
    void pause();
    // Puts the stream at the first sample of tick t (playing or not).
    void seek_ticks(int32_t t, double ticksPerSecond);
    // The heard position in ms (FSOUND_Stream_GetTime).
    int64_t position_ms() const;
    // Where the stream ends, in ms (FSOUND_Stream_GetLengthMs, asked once);
    // 0 when the library does not tell.
    int64_t length_ms();

private:
    FSOUND_Stream_SeekFrame_F m_pSeekFrame = nullptr;
    FSOUND_Stream_GetRate_F m_pGetRate = nullptr;
    int m_iChannel = -1;
    int64_t m_i64LengthMs = -1; // not asked yet
};

} // namespace zx::viewer
