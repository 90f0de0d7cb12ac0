/* The sound library's public interface: the FMOD 3 style calls the player
 * makes, exported with C linkage from fmod.so. Whoever binds the library by
 * name (the player's shell) takes the function types from here.
 *
 * What the library does:
 * - FSOUND_Init opens the platform's audio output at the mixing rate asked
 *   for (a hint: the rate really obtained is used, and MP3s are resampled to
 *   it) and starts mixing. With no usable audio device it plays on a silent
 *   output that consumes samples in real time, so positions still advance
 *   with the wall clock; FSOUND_Init succeeds either way.
 * - Streams are MP3s decoded while they play, from a file or from a memory
 *   block (mode bit FSOUND_LOADMEMORY; the block is read in place and must
 *   stay valid until the stream is closed). Other mode bits are accepted and
 *   ignored. Lengths and positions are exact: encoder delay and padding are
 *   removed, seeking is sample-exact.
 * - FSOUND_Stream_GetTime is the position the listener hears, in
 *   milliseconds: it grows smoothly, never goes backwards while the stream
 *   plays, and stops at the stream's length. A stream that reaches its end
 *   keeps its channel and plays silence, its position held at the length,
 *   until it is stopped or closed.
 * - FSOUND_Stream_Stop keeps the position where the listener was; playing
 *   again resumes there. FSOUND_Stream_SetTime moves it (clamped to the
 *   length), whether playing or not.
 * - Every failing call records an error code for FSOUND_GetError, which
 *   keeps the code of the last failure (0 after a successful FSOUND_Init).
 *   Null or closed stream handles, unknown channels and bad arguments fail
 *   with FMOD_ERR_INVALID_PARAM; calls that need the library before
 *   FSOUND_Init fail with FMOD_ERR_UNINITIALIZED.
 *
 * Threads: call from one thread at a time. Decoding and mixing run on the
 * output's own thread; FSOUND_Stream_GetTime is cheap enough for every frame.
 */
#ifndef ZX_SOUND_FSOUND_H
#define ZX_SOUND_FSOUND_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define FSOUND_API __declspec(dllexport)
#else
#define FSOUND_API __attribute__((visibility("default")))
#endif

typedef struct FSOUND_STREAM FSOUND_STREAM;

/* Error codes reported by FSOUND_GetError. */
enum {
    FMOD_ERR_NONE = 0,
    FMOD_ERR_BUSY = 1,              /* not allowed after FSOUND_Init */
    FMOD_ERR_UNINITIALIZED = 2,
    FMOD_ERR_INIT = 3,              /* no output could be opened */
    FMOD_ERR_ALLOCATED = 4,
    FMOD_ERR_PLAY = 5,
    FMOD_ERR_OUTPUT_FORMAT = 6,
    FMOD_ERR_COOPERATIVELEVEL = 7,
    FMOD_ERR_CREATEBUFFER = 8,
    FMOD_ERR_FILE_NOTFOUND = 9,
    FMOD_ERR_FILE_FORMAT = 10,      /* no MPEG audio in the data */
    FMOD_ERR_FILE_BAD = 11,         /* the file cannot be read */
    FMOD_ERR_MEMORY = 12,
    FMOD_ERR_VERSION = 13,
    FMOD_ERR_INVALID_PARAM = 14,
    FMOD_ERR_NO_EAX = 15,
    FMOD_ERR_NO_EAX2 = 16,
    FMOD_ERR_CHANNEL_ALLOC = 17,    /* every channel is busy */
    FMOD_ERR_RECORD = 18,
    FMOD_ERR_MEDIAPLAYER = 19
};

#define FSOUND_LOADMEMORY 0x8000 /* OpenFile: the first argument is a block of `length` bytes */
#define FSOUND_FREE (-1)         /* Stream_Play: any free channel */
#define FSOUND_STEREOPAN (-1)    /* SetPan: stereo as recorded, no panning (the default) */
#define FSOUND_OUTPUT_NOSOUND 0  /* SetOutput: the silent output */

typedef signed char (*FSOUND_Init_F)(int mixrate, int maxchannels, unsigned int flags);
typedef void (*FSOUND_Close_F)(void);
typedef int (*FSOUND_GetError_F)(void);
typedef FSOUND_STREAM* (*FSOUND_Stream_OpenFile_F)(const char* name_or_data, unsigned int mode, int length);
typedef signed char (*FSOUND_Stream_Close_F)(FSOUND_STREAM* stream);
typedef int (*FSOUND_Stream_Play_F)(int channel, FSOUND_STREAM* stream);
typedef signed char (*FSOUND_Stream_Stop_F)(FSOUND_STREAM* stream);
typedef signed char (*FSOUND_Stream_SetTime_F)(FSOUND_STREAM* stream, int ms);
typedef int (*FSOUND_Stream_GetTime_F)(FSOUND_STREAM* stream);
typedef int (*FSOUND_Stream_GetLengthMs_F)(FSOUND_STREAM* stream);
typedef signed char (*FSOUND_SetPan_F)(int channel, int pan);
typedef signed char (*FSOUND_SetOutput_F)(int outputtype);
typedef signed char (*FSOUND_SetBufferSize_F)(int len_ms);
typedef signed char (*FSOUND_Stream_SeekFrame_F)(FSOUND_STREAM* stream, unsigned int frame);
typedef int (*FSOUND_Stream_GetRate_F)(FSOUND_STREAM* stream);

/* mixrate 8000..192000 (a hint), maxchannels 1..256, flags ignored. Non-zero
 * on success; FMOD_ERR_BUSY when already initialised. */
FSOUND_API signed char FSOUND_Init(int mixrate, int maxchannels, unsigned int flags);
/* Stops and closes every stream and the output. Harmless when not initialised. */
FSOUND_API void FSOUND_Close(void);
FSOUND_API int FSOUND_GetError(void);

/* A stream positioned at its start, not playing; null on failure. length is
 * the block size with FSOUND_LOADMEMORY and ignored otherwise. */
FSOUND_API FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* name_or_data, unsigned int mode, int length);
FSOUND_API signed char FSOUND_Stream_Close(FSOUND_STREAM* stream);
/* channel FSOUND_FREE or 0..maxchannels-1 (a stream already on it is
 * stopped). Returns the channel, or -1. A stream already playing keeps its
 * channel and the call returns it. */
FSOUND_API int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream);
FSOUND_API signed char FSOUND_Stream_Stop(FSOUND_STREAM* stream);
/* ms >= 0. */
FSOUND_API signed char FSOUND_Stream_SetTime(FSOUND_STREAM* stream, int ms);
/* Milliseconds heard so far; 0 on failure. */
FSOUND_API int FSOUND_Stream_GetTime(FSOUND_STREAM* stream);
/* The stream's length in milliseconds: the position FSOUND_Stream_GetTime
 * holds at once the stream has ended. 0 on failure. */
FSOUND_API int FSOUND_Stream_GetLengthMs(FSOUND_STREAM* stream);
/* pan 0 (left) .. 255 (right), 128 centre, or FSOUND_STEREOPAN. Starting a
 * stream on a channel resets its pan to FSOUND_STEREOPAN. */
FSOUND_API signed char FSOUND_SetPan(int channel, int pan);

/* Before FSOUND_Init only (FMOD_ERR_BUSY after). FSOUND_OUTPUT_NOSOUND
 * selects the silent output, -1 or any other type the default device. */
FSOUND_API signed char FSOUND_SetOutput(int outputtype);
/* Output buffer length in ms, 1..1000, rounded to a power-of-two frame count
 * at the mixing rate; before FSOUND_Init only. */
FSOUND_API signed char FSOUND_SetBufferSize(int len_ms);

/* Sample-exact seeking, for hosts that step through a stream (an author's
 * viewer): the stream continues, or starts when played, with exactly the
 * frame asked for (clamped to the length), whatever millisecond it falls
 * in; the position reads floor(frame * 1000 / rate) until output resumes.
 * Frames count at FSOUND_Stream_GetRate, the rate the stream plays at (the
 * output's, which may differ from the mixing rate asked for). */
FSOUND_API signed char FSOUND_Stream_SeekFrame(FSOUND_STREAM* stream, unsigned int frame);
/* Frames per second of the stream; 0 on failure. */
FSOUND_API int FSOUND_Stream_GetRate(FSOUND_STREAM* stream);

#ifdef __cplusplus
}
#endif

#endif
