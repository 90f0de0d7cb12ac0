// The player's music: one MP3 stream played through the sound library,
// whose playing position times every frame. Process-wide state (one player
// per process): whether the library is initialised and the open stream (the
// channel it plays on is the clock source's). Every library call goes
// through the traced wrappers of the sound binding, so the library must be
// bound before any of this is used. Main thread only.
//
// Order of use by a playback: open_music, then the playback clock starts,
// reads and moves the stream (player/playback_clock.h, through
// player/music_transport.h), then stop_music, close_music. Without a stream
// (no music, or the library failing) the clock runs on read_timer_ms.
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

// Stops the stream when there is one.
void stop_music();

// When the library was initialised: closes the stream if open, then the
// library; all music state is reset.
void close_music();

bool is_sound_initialised();
bool has_music_stream();
// The open stream, for the clock's source to play, read and move; null when
// there is none.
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
