// The exported calls of fmod.so: each forwards to the one SoundSystemC of
// the process. Nothing here may throw across the C boundary.
#include "sound/fsound.h"

#include "sound/sound_system.h"

namespace {
// Never destroyed: a host that exits without FSOUND_Close may still have the
// output thread mixing while static objects are torn down.
zx::sound::SoundSystemC& sound_system()
{
    static auto* s_pSystem = new zx::sound::SoundSystemC;
    return *s_pSystem;
}
} // namespace

extern "C" {

FSOUND_API signed char FSOUND_Init(int mixrate, int maxchannels, unsigned int /*flags*/)
{
    return sound_system().init(mixrate, maxchannels) ? 1 : 0;
}

FSOUND_API void FSOUND_Close(void) { sound_system().close(); }

FSOUND_API int FSOUND_GetError(void) { return sound_system().last_error(); }

FSOUND_API FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* name_or_data, unsigned int mode, int length)
{
    return sound_system().open_stream(name_or_data, mode, length);
}

FSOUND_API signed char FSOUND_Stream_Close(FSOUND_STREAM* stream)
{
    return sound_system().close_stream(stream) ? 1 : 0;
}

FSOUND_API int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream) { return sound_system().play(channel, stream); }

FSOUND_API signed char FSOUND_Stream_Stop(FSOUND_STREAM* stream) { return sound_system().stop(stream) ? 1 : 0; }

FSOUND_API signed char FSOUND_Stream_SetTime(FSOUND_STREAM* stream, int ms)
{
    return sound_system().set_time(stream, ms) ? 1 : 0;
}

FSOUND_API int FSOUND_Stream_GetTime(FSOUND_STREAM* stream) { return sound_system().get_time(stream); }

FSOUND_API int FSOUND_Stream_GetLengthMs(FSOUND_STREAM* stream) { return sound_system().get_length_ms(stream); }

FSOUND_API signed char FSOUND_SetPan(int channel, int pan) { return sound_system().set_pan(channel, pan) ? 1 : 0; }

FSOUND_API signed char FSOUND_SetOutput(int outputtype) { return sound_system().set_output(outputtype) ? 1 : 0; }

FSOUND_API signed char FSOUND_SetBufferSize(int len_ms) { return sound_system().set_buffer_size(len_ms) ? 1 : 0; }

FSOUND_API signed char FSOUND_Stream_SeekFrame(FSOUND_STREAM* stream, unsigned int frame)
{
    return sound_system().seek_frame(stream, frame) ? 1 : 0;
}

FSOUND_API int FSOUND_Stream_GetRate(FSOUND_STREAM* stream) { return sound_system().get_rate(stream); }

} // extern "C"
