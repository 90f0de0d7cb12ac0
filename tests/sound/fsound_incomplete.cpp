// A sound library that lacks FSOUND_SetPan: every other call is there, so
// binding it must fail on that one name alone.
#include "sound/fsound.h"

extern "C" {
FSOUND_API signed char FSOUND_Init(int, int, unsigned int) { return 1; }
FSOUND_API void FSOUND_Close(void) {}
FSOUND_API int FSOUND_GetError(void) { return 0; }
FSOUND_API FSOUND_STREAM* FSOUND_Stream_OpenFile(const char*, unsigned int, int) { return nullptr; }
FSOUND_API signed char FSOUND_Stream_Close(FSOUND_STREAM*) { return 1; }
FSOUND_API int FSOUND_Stream_Play(int, FSOUND_STREAM*) { return 0; }
FSOUND_API signed char FSOUND_Stream_Stop(FSOUND_STREAM*) { return 1; }
FSOUND_API signed char FSOUND_Stream_SetTime(FSOUND_STREAM*, int) { return 1; }
FSOUND_API int FSOUND_Stream_GetTime(FSOUND_STREAM*) { return 0; }
FSOUND_API signed char FSOUND_SetOutput(int) { return 1; }
FSOUND_API signed char FSOUND_SetBufferSize(int) { return 1; }
}
