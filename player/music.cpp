// Music open, stop and close; see music.h.
#include "player/music.h"

#include "foundation/debug_sink.h"
#include "foundation/message_sink.h"
#include "sound/sound_binding.h"

#include <chrono>

namespace zx {

namespace {

// Stream modes as the player passes them; only FSOUND_LOADMEMORY means
// anything to our library, the other bits travel as they always did.
constexpr unsigned int MODE_MEMORY = 0x802B;
constexpr unsigned int MODE_FILE = 0x2B;
constexpr unsigned int MODE_FILE_RETRY = 0x2002B;
constexpr int MIX_RATE = 44100;
constexpr int MAX_CHANNELS = 32;

// A stream is held only while the library is initialised: open_music sets the flag before it opens
// one, and close_music resets both together.
struct MusicStateC {
    bool m_bInitialised = false;
    FSOUND_STREAM* m_pStream = nullptr;
};

MusicStateC g_rMusic;

// The error code is the index, so the order of the rows matters: code 9 gives "File not found".
const char* const ERROR_TEXTS[] = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device.",
    "The output device is already in use and cannot be reused.",
    "Playing the sound failed.",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware.",
    "Error creating hardware sound buffer.",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory ",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output.",
    "Tried to use an advanced EAX2 command on a non EAX2 enabled channel or output.",
    "Failed to allocate a new channel",
    "Recording not supported on this device",
    "Required Mediaplayer codec is not installed",
};
constexpr int ERROR_TEXT_COUNT = static_cast<int>(sizeof ERROR_TEXTS / sizeof ERROR_TEXTS[0]);
// Catches a row added or dropped; two rows swapped would still compile.
static_assert(ERROR_TEXT_COUNT == 20, "one text per error code 0..19");

} // namespace

const char* sound_error_text(int iCode)
{
    if (iCode < 0 || iCode >= ERROR_TEXT_COUNT)
        return "Unknown error";
    return ERROR_TEXTS[iCode];
}

std::string music_bare_name(const std::string& sPath)
{
    // The last separator of either kind counts, so "D:\demo/song.mp3" gives "song.mp3", and a path
    // that ends in a separator gives an empty name. The drive test below is reached only by paths
    // without a separator.
    const size_t uSlash = sPath.find_last_of("/\\");
    if (uSlash != std::string::npos)
        return sPath.substr(uSlash + 1);
    // "C:song.mp3": a drive with no folder.
    if (sPath.size() >= 2 && sPath[1] == ':')
        return sPath.substr(2);
    return sPath;
}

// Initialises once, lets go of the earlier stream, then picks one source. Whichever way it
// returns, the state holds either the newly opened stream or null.
bool open_music(const void* pData, uint32_t ui32Size, const char* pMusicFileName)
{
    if (!g_rMusic.m_bInitialised) {
        if (!sound_init(MIX_RATE, MAX_CHANNELS, 0)) {
            show_message("FMOD Error", sound_error_text(sound_get_error()), MessageIconE::ERROR);
            return false;
        }
        // Set only after success, so a failed initialisation is tried again by the next call and
        // leaves close_music nothing to do.
        g_rMusic.m_bInitialised = true;
    } else if (g_rMusic.m_pStream) {
        sound_stream_close(g_rMusic.m_pStream);
        // Cleared at once because the paths without music return early; a pointer left here would
        // make has_music_stream report a closed stream.
        g_rMusic.m_pStream = nullptr;
    }

    if (pData && ui32Size == 0) {
        // An empty block is music given as none: the timer clock, never the
        // document's own music name.
        debug_printf("music data is empty: no music\n");
        return true;
    }
    if (pData) {
        debug_printf("load music data from memory\n");
        // In memory mode the name argument carries the address of the block, and the last argument
        // its length.
        g_rMusic.m_pStream = sound_stream_open_file(static_cast<const char*>(pData), MODE_MEMORY,
                                                    static_cast<int>(ui32Size));
        // A failed open leaves the library initialised without a stream, so close_music is still
        // needed afterwards.
        return g_rMusic.m_pStream != nullptr;
    }
    if (!pMusicFileName || !*pMusicFileName)
        return true;

    g_rMusic.m_pStream = sound_stream_open_file(pMusicFileName, MODE_FILE, 0);
    if (g_rMusic.m_pStream)
        return true;
    // The document may name a folder of the machine it was made on; the
    // file itself may still lie in the current folder.
    const std::string sBare = music_bare_name(pMusicFileName);
    // For a name without drive or folder the bare name is the same string, so this asks for the
    // same file again, with the retry mode.
    g_rMusic.m_pStream = sound_stream_open_file(sBare.c_str(), MODE_FILE_RETRY, 0);
    return g_rMusic.m_pStream != nullptr;
}

void stop_music()
{
    // The stream stays open and held, so get_music_stream goes on returning it until close_music.
    if (g_rMusic.m_pStream)
        sound_stream_stop(g_rMusic.m_pStream);
}

void close_music()
{
    if (!g_rMusic.m_bInitialised)
        return;
    // The stream goes first because it belongs to the library that sound_close shuts down.
    if (g_rMusic.m_pStream)
        sound_stream_close(g_rMusic.m_pStream);
    sound_close();
    // Back to the initial state: a second close does nothing, and a later open_music initialises
    // the library again.
    g_rMusic = MusicStateC{};
}

bool is_sound_initialised() { return g_rMusic.m_bInitialised; }

bool has_music_stream() { return g_rMusic.m_bInitialised && g_rMusic.m_pStream; }

FSOUND_STREAM* get_music_stream() { return has_music_stream() ? g_rMusic.m_pStream : nullptr; }

int64_t read_timer_ms()
{
    using namespace std::chrono;
    // A steady clock is unaffected by changes to the system time, so a later reading is never
    // smaller than an earlier one.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace zx
