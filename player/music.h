// The player's music: one MP3 stream played through the sound library,
// whose playing position times every frame. Process-wide state (one player
// per process): whether the library is initialised, the open stream, its
// channel. Every library call goes through the traced wrappers of the sound
// binding, so the library must be bound before any of this is used. Main
// thread only.
//
// Order of use by the run loop: open_music, start_clock, get_position_ms per
// frame, stop_music, close_music. Without a stream (no music, or the library
// failing) the run loop times frames with read_timer_ms instead.
#pragma once

#include <cstdint>
#include <string>

struct FSOUND_STREAM;

namespace zx {

// Initialises the library (44100 Hz, 32 channels) and opens the music: from
// the memory block when there is one (the file name is then ignored; an
// empty block, a pointer with size 0, means no music), otherwise from the
// named file, then from its bare name in the current folder. An
// initialisation failure shows the "FMOD Error" box with
// sound_error_text(FSOUND_GetError()) and returns false; a failed open shows
// nothing and returns false; no music at all returns true. A second call
// does not initialise again: it closes the stream held and opens anew. The
// block must stay valid until close_music.
bool open_music(const void* pData, uint32_t ui32Size, const char* pMusicFileName);

// Starts the stream from its beginning when there is one (position 0, any
// free channel, stereo pan), asks for its length, and returns true; false
// when there is no stream and the caller must run its timer.
bool start_clock();

// The stream's playing position in milliseconds when there is a stream;
// otherwise read_timer_ms() - i64TimerBaseMs (the caller's timer). Once the
// stream reports its end (its length, when the library tells it), the
// position carries on from there on read_timer_ms: a scene longer than its
// music plays on to its own end instead of holding the last frame.
int64_t get_position_ms(int64_t i64TimerBaseMs = 0);

// Stops the stream when there is one.
void stop_music();

// When the library was initialised: closes the stream if open, then the
// library; all music state is reset.
void close_music();

bool is_sound_initialised();
bool has_music_stream();
// The open stream, for a host that moves it itself (the author's viewer);
// null when there is none.
FSOUND_STREAM* get_music_stream();

// Milliseconds of a steady, high-resolution clock, truncated; the origin is
// arbitrary (only differences mean anything).
int64_t read_timer_ms();

// The text shown for a sound-library error code ("Unknown error" for codes
// outside the table).
const char* sound_error_text(int iCode);

// The file name and extension of a path, drive and folders dropped (both
// '/' and '\' separate folders): the second place the music is looked for.
std::string music_bare_name(const std::string& sPath);

} // namespace zx
