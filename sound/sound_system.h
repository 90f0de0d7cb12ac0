// The sound library's state behind the exported calls: the output, the
// channels and the open streams, plus the error code of the last failure.
// One instance per process (fsound.cpp owns it).
//
// Threads: API calls are serialised by one lock; the output thread mixes
// under a second lock that API calls take only to change the channel table.
// Streams are known by their handles and looked up in a registry, so a null,
// stale or foreign handle is refused, never dereferenced.
#pragma once

#include "sound/audio_output.h"
#include "sound/fsound.h"
#include "sound/sound_stream.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace zx::sound {

class SoundSystemC {
public:
    SoundSystemC() = default;
    ~SoundSystemC();
    SoundSystemC(const SoundSystemC&) = delete;
    SoundSystemC& operator=(const SoundSystemC&) = delete;

    bool init(int iMixRate, int iMaxChannels);
    void close();
    int last_error() const { return m_iLastError.load(); }

    FSOUND_STREAM* open_stream(const char* pNameOrData, unsigned int uMode, int iLength);
    bool close_stream(FSOUND_STREAM* pHandle);
    int play(int iChannel, FSOUND_STREAM* pHandle);
    bool stop(FSOUND_STREAM* pHandle);
    bool set_time(FSOUND_STREAM* pHandle, int iMs);
    bool seek_frame(FSOUND_STREAM* pHandle, uint64_t ui64Frame);
    int get_rate(FSOUND_STREAM* pHandle);
    int get_time(FSOUND_STREAM* pHandle);
    int get_length_ms(FSOUND_STREAM* pHandle);
    bool set_pan(int iChannel, int iPan);
    bool set_output(int iOutputType);
    bool set_buffer_size(int iMs);

private:
    struct ChannelC {
        SoundStreamC* m_pStream = nullptr;
        int32_t m_i32Pan = FSOUND_STEREOPAN;
    };

    bool fail(int iError);
    // The stream behind a handle; null with the error recorded before
    // FSOUND_Init or for a handle that is not an open stream.
    SoundStreamC* stream_of(FSOUND_STREAM* pHandle);
    int channel_of(const SoundStreamC* pStream) const;
    void unassign(int iChannel, SoundStreamC::TimeT tNow); // holds m_rMixMutex
    void mix(int16_t* pOut, uint32_t ui32Frames, SoundStreamC::TimeT tAsked);

    std::mutex m_rApiMutex;
    std::atomic<int> m_iLastError{FMOD_ERR_NONE};
    bool m_bInitialised = false;
    bool m_bSilentOutput = false;
    int m_iBufferMs = 0; // 0: the default buffer
    std::unique_ptr<AudioOutputC> m_pOutput;
    uint32_t m_ui32Rate = 0;
    std::vector<std::unique_ptr<SoundStreamC>> m_rStreams;

    std::mutex m_rMixMutex; // channel table and mix buffer
    std::vector<ChannelC> m_rChannels;
    std::vector<int32_t> m_rMix;
};

} // namespace zx::sound
