// Binding of the sound library's calls by export name, and the traced
// wrappers through which the player makes every one of them.
//
// The shell loads the library (from a file or from its embedded image) and
// hands bind_sound_library() a lookup over its exports; the ten functions
// the player calls are then held as process-wide pointers. The two setup
// calls FSOUND_SetOutput and FSOUND_SetBufferSize are looked up as well but
// never called, and their absence does not fail the binding. Neither does
// the absence of FSOUND_Stream_GetLengthMs, which the music asks once to
// know where the stream ends; without it sound_stream_get_length_ms answers
// 0 (unknown) and traces nothing.
//
// Each wrapper writes a trace text before the call and one after it with
// the result (FSOUND_Close has none after), e.g.
//   "Called: FSOUND_Init(44100, 32, 0)" then " = 1\n".
// The texts go to the debug sink and, when the environment variable
// ZORBANEX_SOUND_TRACE names a file, are appended to that file. Pointer
// results are printed as signed integers of their full width.
//
// A wrapper called while nothing is bound calls nothing, writes nothing and
// returns the library's failure value (0, null, -1; FSOUND_GetError gives
// FMOD_ERR_UNINITIALIZED). Bind, unbind and call from the main thread only.
#pragma once

#include "sound/fsound.h"

#include <functional>

namespace zx {

// Address of an export by name, or null when the library has none.
using SoundSymbolLookupF = std::function<void*(const char* pName)>;

// The export names looked up, in binding order: the ten called functions,
// the two looked up only, then the optional length query.
constexpr int SOUND_CALLED_EXPORT_COUNT = 10;
constexpr int SOUND_EXPORT_COUNT = 13;
extern const char* const SOUND_EXPORT_NAMES[SOUND_EXPORT_COUNT];

// True when all ten called functions were found; otherwise nothing is bound
// (a binding held before is dropped).
bool bind_sound_library(const SoundSymbolLookupF& fLookup);
void unbind_sound_library();
bool is_sound_library_bound();

// The traced calls.
signed char sound_init(int iMixRate, int iMaxChannels, unsigned int uFlags);
void sound_close();
int sound_get_error();
FSOUND_STREAM* sound_stream_open_file(const char* pNameOrData, unsigned int uMode, int iLength);
signed char sound_stream_close(FSOUND_STREAM* pStream);
int sound_stream_play(int iChannel, FSOUND_STREAM* pStream);
signed char sound_stream_stop(FSOUND_STREAM* pStream);
signed char sound_stream_set_time(FSOUND_STREAM* pStream, int iMs);
int sound_stream_get_time(FSOUND_STREAM* pStream);
int sound_stream_get_length_ms(FSOUND_STREAM* pStream);
signed char sound_set_pan(int iChannel, int iPan);

// Formats one trace text (any length) and writes it as described above.
void trace_write(const char* pFormat, ...) __attribute__((format(printf, 1, 2)));

} // namespace zx
