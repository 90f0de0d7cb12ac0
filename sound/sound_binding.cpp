// Sound-library pointers and their traced wrappers; see sound_binding.h.
#include "sound/sound_binding.h"

#include "foundation/debug_sink.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zx {

// Keeps the sound library's exports as typed pointers in g_rApi and forwards the player's calls
// through them, with a trace text before each call and, where it has a result, one after.
// bind_sound_library fills the table and sets g_bBound; the wrappers test that flag before they
// touch a pointer, so binding has to come first. trace_write formats a text and hands it to the
// debug sink and to write_trace_file. The order of the names matters: bind_sound_library picks the
// looked-up addresses by index, so a name moved here needs its index moved there.
const char* const SOUND_EXPORT_NAMES[SOUND_EXPORT_COUNT] = {
    "FSOUND_Init",
    "FSOUND_Close",
    "FSOUND_GetError",
    "FSOUND_Stream_OpenFile",
    "FSOUND_Stream_Close",
    "FSOUND_Stream_Play",
    "FSOUND_Stream_Stop",
    "FSOUND_Stream_SetTime",
    "FSOUND_Stream_GetTime",
    "FSOUND_SetPan",
    "FSOUND_SetOutput",
    "FSOUND_SetBufferSize",
    "FSOUND_Stream_GetLengthMs",
};

namespace {

// Filled in one go after the required exports have been checked, and emptied by assigning a fresh
// one. While g_bBound is true only the pointer marked optional can be null.
struct SoundApiC {
    FSOUND_Init_F m_pInit = nullptr;
    FSOUND_Close_F m_pClose = nullptr;
    FSOUND_GetError_F m_pGetError = nullptr;
    FSOUND_Stream_OpenFile_F m_pStreamOpenFile = nullptr;
    FSOUND_Stream_Close_F m_pStreamClose = nullptr;
    FSOUND_Stream_Play_F m_pStreamPlay = nullptr;
    FSOUND_Stream_Stop_F m_pStreamStop = nullptr;
    FSOUND_Stream_SetTime_F m_pStreamSetTime = nullptr;
    FSOUND_Stream_GetTime_F m_pStreamGetTime = nullptr;
    FSOUND_SetPan_F m_pSetPan = nullptr;
    FSOUND_Stream_GetLengthMs_F m_pStreamGetLengthMs = nullptr; // optional
};

SoundApiC g_rApi;
bool g_bBound = false;

// The cast checks nothing: F has to be the type of the export at that index, or the call goes out
// with the wrong signature.
template <typename F>
F as_function(void* pSymbol)
{
    return reinterpret_cast<F>(pSymbol);
}

void write_trace_file(const std::string& sText)
{
    // The variable is read again for each text; unset and empty both mean that no file is written.
    const char* pPath = std::getenv("ZORBANEX_SOUND_TRACE");
    if (!pPath || !*pPath)
        return;
    // Opened and closed around every text, so the file is complete even if
    // the process dies in the next call.
    std::FILE* pFile = std::fopen(pPath, "a");
    // A file that cannot be opened loses only this copy, as trace_write has already sent the text
    // to the debug sink.
    if (!pFile)
        return;
    std::fputs(sText.c_str(), pFile);
    std::fclose(pFile);
}

// The call texts carry no newline, so the result lands on the same line and ends it. intmax_t
// takes both the small return codes and a whole pointer value.
void trace_result(intmax_t iResult) { trace_write(" = %lld\n", static_cast<long long>(iResult)); }

} // namespace

void trace_write(const char* pFormat, ...)
{
    va_list rArgs;
    va_start(rArgs, pFormat);
    // The text is formatted twice, first to measure and then to write. The measuring pass uses up
    // its argument list, so it gets a copy and rArgs stays fresh for the second.
    va_list rCopy;
    va_copy(rCopy, rArgs);
    const int iLength = std::vsnprintf(nullptr, 0, pFormat, rCopy);
    va_end(rCopy);
    std::string sText;
    // A negative length means the format failed; the text then stays empty and nothing is written.
    if (iLength > 0) {
        sText.resize(static_cast<size_t>(iLength));
        // The extra one is room for the terminating null, which falls on the string's own
        // terminator; without it the last character would be cut off.
        std::vsnprintf(sText.data(), sText.size() + 1, pFormat, rArgs);
    }
    va_end(rArgs);
    if (sText.empty())
        return;
    debug_output(sText);
    write_trace_file(sText);
}

bool bind_sound_library(const SoundSymbolLookupF& fLookup)
{
    // Dropping the old binding first means that every failing return below leaves nothing bound.
    unbind_sound_library();
    if (!fLookup)
        return false;
    void* rSymbols[SOUND_EXPORT_COUNT] = {};
    for (int i = 0; i < SOUND_EXPORT_COUNT; ++i)
        rSymbols[i] = fLookup(SOUND_EXPORT_NAMES[i]);
    // Only entries 0 to 9 are required. Entries 10 and 11 are looked up but neither tested nor
    // stored, and entry 12 may stay null. The pointers are stored after this loop, so the table is
    // never half filled.
    for (int i = 0; i < SOUND_CALLED_EXPORT_COUNT; ++i)
        if (!rSymbols[i])
            return false;
    g_rApi.m_pInit = as_function<FSOUND_Init_F>(rSymbols[0]);
    g_rApi.m_pClose = as_function<FSOUND_Close_F>(rSymbols[1]);
    g_rApi.m_pGetError = as_function<FSOUND_GetError_F>(rSymbols[2]);
    g_rApi.m_pStreamOpenFile = as_function<FSOUND_Stream_OpenFile_F>(rSymbols[3]);
    g_rApi.m_pStreamClose = as_function<FSOUND_Stream_Close_F>(rSymbols[4]);
    g_rApi.m_pStreamPlay = as_function<FSOUND_Stream_Play_F>(rSymbols[5]);
    g_rApi.m_pStreamStop = as_function<FSOUND_Stream_Stop_F>(rSymbols[6]);
    g_rApi.m_pStreamSetTime = as_function<FSOUND_Stream_SetTime_F>(rSymbols[7]);
    g_rApi.m_pStreamGetTime = as_function<FSOUND_Stream_GetTime_F>(rSymbols[8]);
    g_rApi.m_pSetPan = as_function<FSOUND_SetPan_F>(rSymbols[9]);
    g_rApi.m_pStreamGetLengthMs = as_function<FSOUND_Stream_GetLengthMs_F>(rSymbols[12]);
    g_bBound = true;
    return true;
}

void unbind_sound_library()
{
    g_rApi = SoundApiC{};
    g_bBound = false;
}

bool is_sound_library_bound() { return g_bBound; }

signed char sound_init(int iMixRate, int iMaxChannels, unsigned int uFlags)
{
    if (!g_bBound)
        return 0;
    // The flags are printed as a signed number, so a value with the top bit set shows as negative.
    trace_write("Called: FSOUND_Init(%d, %d, %d)", iMixRate, iMaxChannels, static_cast<int>(uFlags));
    const signed char iResult = g_rApi.m_pInit(iMixRate, iMaxChannels, uFlags);
    trace_result(iResult);
    return iResult;
}

void sound_close()
{
    if (!g_bBound)
        return;
    trace_write("Called: FSOUND_Close()");
    g_rApi.m_pClose();
}

int sound_get_error()
{
    // Answered here without the library, so a caller can still learn why the calls before it
    // failed.
    if (!g_bBound)
        return FMOD_ERR_UNINITIALIZED;
    trace_write("Called: FSOUND_GetError()");
    const int iResult = g_rApi.m_pGetError();
    trace_result(iResult);
    return iResult;
}

FSOUND_STREAM* sound_stream_open_file(const char* pNameOrData, unsigned int uMode, int iLength)
{
    if (!g_bBound)
        return nullptr;
    // The first argument is printed as an address, not as text, because it can also point to the
    // stream's data in memory.
    trace_write("Called: FSOUND_Stream_OpenFile(%p, %d, %d)", static_cast<const void*>(pNameOrData),
                static_cast<int>(uMode), iLength);
    FSOUND_STREAM* pResult = g_rApi.m_pStreamOpenFile(pNameOrData, uMode, iLength);
    trace_result(reinterpret_cast<intptr_t>(pResult));
    return pResult;
}

signed char sound_stream_close(FSOUND_STREAM* pStream)
{
    if (!g_bBound)
        return 0;
    trace_write("Called: FSOUND_Stream_Close(%p)", static_cast<void*>(pStream));
    const signed char iResult = g_rApi.m_pStreamClose(pStream);
    trace_result(iResult);
    return iResult;
}

int sound_stream_play(int iChannel, FSOUND_STREAM* pStream)
{
    // The failure value is -1 because 0 is a valid channel number.
    if (!g_bBound)
        return -1;
    trace_write("Called: FSOUND_Stream_Play(%d, %p)", iChannel, static_cast<void*>(pStream));
    const int iResult = g_rApi.m_pStreamPlay(iChannel, pStream);
    trace_result(iResult);
    return iResult;
}

signed char sound_stream_stop(FSOUND_STREAM* pStream)
{
    if (!g_bBound)
        return 0;
    trace_write("Called: FSOUND_Stream_Stop(%p)", static_cast<void*>(pStream));
    const signed char iResult = g_rApi.m_pStreamStop(pStream);
    trace_result(iResult);
    return iResult;
}

signed char sound_stream_set_time(FSOUND_STREAM* pStream, int iMs)
{
    if (!g_bBound)
        return 0;
    trace_write("Called: FSOUND_Stream_SetTime(%p, %d)", static_cast<void*>(pStream), iMs);
    const signed char iResult = g_rApi.m_pStreamSetTime(pStream, iMs);
    trace_result(iResult);
    return iResult;
}

int sound_stream_get_time(FSOUND_STREAM* pStream)
{
    if (!g_bBound)
        return 0;
    trace_write("Called: FSOUND_Stream_GetTime(%p)", static_cast<void*>(pStream));
    const int iResult = g_rApi.m_pStreamGetTime(pStream);
    trace_result(iResult);
    return iResult;
}

int sound_stream_get_length_ms(FSOUND_STREAM* pStream)
{
    // The second test covers a library that is bound but lacks this export.
    if (!g_bBound || !g_rApi.m_pStreamGetLengthMs)
        return 0;
    trace_write("Called: FSOUND_Stream_GetLengthMs(%p)", static_cast<void*>(pStream));
    const int iResult = g_rApi.m_pStreamGetLengthMs(pStream);
    trace_result(iResult);
    return iResult;
}

signed char sound_set_pan(int iChannel, int iPan)
{
    if (!g_bBound)
        return 0;
    trace_write("Called: FSOUND_Stream_SetPan(%d, %d)", iChannel, iPan);
    const signed char iResult = g_rApi.m_pSetPan(iChannel, iPan);
    trace_result(iResult);
    return iResult;
}

} // namespace zx
