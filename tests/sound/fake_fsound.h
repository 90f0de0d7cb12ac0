// A scripted stand-in for the sound library, bound through the same lookup
// the shell uses: it records every call it receives as text and answers
// with the values a test sets. Only for tests of the binding and the music.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sound/fsound.h"

namespace zx::test::fake {

// Stands in for the sound library without playing anything: lookup() hands out the addresses of
// the functions here by their FSOUND names, and most of them append one line to calls before
// answering from the shared variables. Because the functions read those variables at call time, a
// test can change an answer after binding, even in the middle of playback. This state is global
// and outlives a test, so reset() has to run before each scenario whose call list is compared
// exactly.
inline std::vector<std::string> calls;
inline signed char initResult = 1;
inline int errorCode = FMOD_ERR_NONE;
// Names or blocks that open; everything else fails with FMOD_ERR_FILE_NOTFOUND.
inline std::vector<std::string> openable;
inline int playResult = 3;
inline int timeResult = 1234;
inline int lengthResult = 0; // unknown
inline char streamObject;
// The one handle every successful open returns. Only its address matters: the functions here
// compare it and never read through it, and two opened names cannot be told apart by it.
inline FSOUND_STREAM* const STREAM = reinterpret_cast<FSOUND_STREAM*>(&streamObject);

// Repeats the initial values of the variables above, so a changed default has to be changed in
// both places.
inline void reset()
{
    calls.clear();
    initResult = 1;
    errorCode = FMOD_ERR_NONE;
    openable.clear();
    playResult = 3;
    timeResult = 1234;
    lengthResult = 0;
}

// Declared apart from its definition because GCC does not accept the attribute after the
// declarator of a definition. It makes the compiler check the arguments against the format.
inline std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string text(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Cuts longer text to 511 characters plus the terminator.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

inline signed char init(int rate, int channels, unsigned int flags)
{
    calls.push_back(text("Init(%d, %d, %u)", rate, channels, flags));
    return initResult;
}
inline void close() { calls.push_back("Close()"); }
inline int get_error()
{
    calls.push_back("GetError()");
    return errorCode;
}
inline FSOUND_STREAM* open_file(const char* nameOrData, unsigned int mode, int length)
{
    // A memory block need not end in a zero, so its length bounds the copy: "MP3DATA" with mode
    // 0x802B and length 7 is matched against openable as that text. For a file the length is only
    // recorded.
    const std::string what = (mode & FSOUND_LOADMEMORY) ? std::string(nameOrData, size_t(length)) : nameOrData;
    calls.push_back(text("OpenFile(%s, 0x%X, %d)", what.c_str(), mode, length));
    for (const std::string& name : openable)
        if (name == what)
            return STREAM;
    // Overwrites the code a test has set; a successful open leaves it alone.
    errorCode = FMOD_ERR_FILE_NOTFOUND;
    return nullptr;
}
inline signed char stream_close(FSOUND_STREAM* stream)
{
    calls.push_back(stream == STREAM ? "Stream_Close(stream)" : "Stream_Close(?)");
    return 1;
}
inline int stream_play(int channel, FSOUND_STREAM* stream)
{
    calls.push_back(text("Stream_Play(%d, %s)", channel, stream == STREAM ? "stream" : "?"));
    return playResult;
}
inline signed char stream_stop(FSOUND_STREAM* stream)
{
    calls.push_back(stream == STREAM ? "Stream_Stop(stream)" : "Stream_Stop(?)");
    return 1;
}
inline signed char stream_set_time(FSOUND_STREAM* stream, int ms)
{
    calls.push_back(text("Stream_SetTime(%s, %d)", stream == STREAM ? "stream" : "?", ms));
    return 1;
}
inline int stream_get_time(FSOUND_STREAM* stream)
{
    calls.push_back(stream == STREAM ? "Stream_GetTime(stream)" : "Stream_GetTime(?)");
    return timeResult;
}
inline int stream_get_length_ms(FSOUND_STREAM* stream)
{
    calls.push_back(stream == STREAM ? "Stream_GetLengthMs(stream)" : "Stream_GetLengthMs(?)");
    return lengthResult;
}
inline signed char set_pan(int channel, int pan)
{
    calls.push_back(text("SetPan(%d, %d)", channel, pan));
    return 1;
}
// These two setup calls leave no record, so they never show up in a compared call list.
inline signed char set_output(int) { return 1; }
inline signed char set_buffer_size(int) { return 1; }

// The lookup the shell would build over a loaded library.
inline void* lookup(const char* name)
{
    struct EntryC {
        const char* name;
        void* function;
    };
    // The casts drop the signatures, so each function must keep the exact type its caller casts
    // back to.
    static const EntryC entries[] = {
        {"FSOUND_Init", reinterpret_cast<void*>(&init)},
        {"FSOUND_Close", reinterpret_cast<void*>(&close)},
        {"FSOUND_GetError", reinterpret_cast<void*>(&get_error)},
        {"FSOUND_Stream_OpenFile", reinterpret_cast<void*>(&open_file)},
        {"FSOUND_Stream_Close", reinterpret_cast<void*>(&stream_close)},
        {"FSOUND_Stream_Play", reinterpret_cast<void*>(&stream_play)},
        {"FSOUND_Stream_Stop", reinterpret_cast<void*>(&stream_stop)},
        {"FSOUND_Stream_SetTime", reinterpret_cast<void*>(&stream_set_time)},
        {"FSOUND_Stream_GetTime", reinterpret_cast<void*>(&stream_get_time)},
        {"FSOUND_SetPan", reinterpret_cast<void*>(&set_pan)},
        {"FSOUND_SetOutput", reinterpret_cast<void*>(&set_output)},
        {"FSOUND_SetBufferSize", reinterpret_cast<void*>(&set_buffer_size)},
        {"FSOUND_Stream_GetLengthMs", reinterpret_cast<void*>(&stream_get_length_ms)},
    };
    for (const EntryC& e : entries)
        if (std::strcmp(e.name, name) == 0)
            return e.function;
    return nullptr;
}

} // namespace zx::test::fake
