// Checks, channel bookkeeping and the mixer of the sound library.
#include "sound/sound_system.h"

#include <algorithm>
#include <limits>
#include <new>

namespace zx::sound {

namespace {
// Carries out the sound library's calls on a list of open streams and a table of channels, and
// mixes the streams on channels into the output's buffers. init prepares the table and the sum
// buffer, then opens an output that calls mix; after that streams can be opened and play puts them
// on channels. The API calls hold m_rApiMutex, and take m_rMixMutex inside it to touch the
// channels; mix takes only the second, and a stream's own locks come last. A handle is the address
// of its SoundStreamC, looked up in the list before use.
constexpr int MIN_MIX_RATE = 8000;
constexpr int MAX_MIX_RATE = 192000;
constexpr int MAX_CHANNELS = 256;
constexpr int MAX_BUFFER_MS = 1000;
// 1024 frames at 44.1 kHz: the silent output's pace stays within a fraction
// of a percent of real time at this size, closer than at its neighbours.
constexpr uint32_t DEFAULT_BUFFER_FRAMES = 1024;
constexpr uint32_t MIN_BUFFER_FRAMES = 256;
constexpr uint32_t MAX_BUFFER_FRAMES = 32768;

// Rounds the wanted time up to a power of two by doubling from the minimum. 50 ms at 44100 Hz is
// 2205 frames and gives 4096; 1000 ms at 192000 Hz would be 192000 and stops at 32768. The maximum
// has to be the minimum doubled a whole number of times, or the last step would overshoot it.
uint32_t buffer_frames(int iMs, uint32_t ui32Rate)
{
    if (iMs <= 0)
        return DEFAULT_BUFFER_FRAMES;
    const uint64_t ui64Want = uint64_t(iMs) * ui32Rate / 1000;
    uint32_t ui32Frames = MIN_BUFFER_FRAMES;
    while (ui32Frames < ui64Want && ui32Frames < MAX_BUFFER_FRAMES)
        ui32Frames *= 2;
    return ui32Frames;
}

int error_of(Mp3StatusE eStatus)
{
    switch (eStatus) {
    case Mp3StatusE::OK: return FMOD_ERR_NONE;
    case Mp3StatusE::FILE_NOT_FOUND: return FMOD_ERR_FILE_NOTFOUND;
    case Mp3StatusE::UNKNOWN_FORMAT: return FMOD_ERR_FILE_FORMAT;
    case Mp3StatusE::READ_ERROR: return FMOD_ERR_FILE_BAD;
    case Mp3StatusE::NO_MEMORY: return FMOD_ERR_MEMORY;
    case Mp3StatusE::TOO_LONG: return FMOD_ERR_MEMORY;
    case Mp3StatusE::INVALID_ARGUMENT: return FMOD_ERR_INVALID_PARAM;
    }
    // Reached only by a value outside the enumerators. With no default label above, a compiler can
    // warn when a new status is not handled.
    return FMOD_ERR_FILE_BAD;
}

// Pan 0..255 is a balance: the far side fades out, the near side stays full.
void pan_gains(int32_t i32Pan, int32_t& i32Left, int32_t& i32Right)
{
    // Both sides at full gain is something no balance value gives: 127 yields 256 and 254, 128
    // yields 254 and 256.
    if (i32Pan == FSOUND_STEREOPAN) {
        i32Left = i32Right = 256;
        return;
    }
    // Pan 64 gives the left side 191 * 512 / 255 = 383, capped to 256, and the right side 128,
    // which is half.
    i32Left = std::min(256, (255 - i32Pan) * 512 / 255);
    i32Right = std::min(256, i32Pan * 512 / 255);
}
} // namespace

SoundSystemC::~SoundSystemC() { close(); }

// Returns false so that a failed check can record its error and leave in one statement; callers
// with another result type add their own return.
bool SoundSystemC::fail(int iError)
{
    m_iLastError.store(iError);
    return false;
}

// Expects m_rApiMutex to be held. The handle is only compared, never followed, so null or an
// address that is not in the list ends as an invalid parameter.
SoundStreamC* SoundSystemC::stream_of(FSOUND_STREAM* pHandle)
{
    if (!m_bInitialised) {
        fail(FMOD_ERR_UNINITIALIZED);
        return nullptr;
    }
    for (const auto& pStream : m_rStreams)
        if (reinterpret_cast<FSOUND_STREAM*>(pStream.get()) == pHandle)
            return pStream.get();
    fail(FMOD_ERR_INVALID_PARAM);
    return nullptr;
}

// Passing null finds the first free channel, which is how play picks one. The caller holds
// m_rMixMutex.
int SoundSystemC::channel_of(const SoundStreamC* pStream) const
{
    for (size_t i = 0; i < m_rChannels.size(); ++i)
        if (m_rChannels[i].m_pStream == pStream)
            return static_cast<int>(i);
    return -1;
}

bool SoundSystemC::init(int iMixRate, int iMaxChannels)
{
    std::lock_guard<std::mutex> rLock(m_rApiMutex);
    if (m_bInitialised)
        return fail(FMOD_ERR_BUSY);
    if (iMixRate < MIN_MIX_RATE || iMixRate > MAX_MIX_RATE || iMaxChannels < 1 || iMaxChannels > MAX_CHANNELS)
        return fail(FMOD_ERR_INVALID_PARAM);
    const uint32_t ui32BufferFrames = buffer_frames(m_iBufferMs, static_cast<uint32_t>(iMixRate));
    try {
        // The channels and the sum buffer are set up before the output is opened, so its first mix
        // call finds them ready. The lock ends with the try block and is not held while the output
        // opens.
        std::lock_guard<std::mutex> rMixLock(m_rMixMutex);
        m_rChannels.assign(static_cast<size_t>(iMaxChannels), ChannelC{});
        m_rMix.assign(size_t(ui32BufferFrames) * MP3_OUTPUT_CHANNELS, 0);
    } catch (const std::bad_alloc&) {
        return fail(FMOD_ERR_MEMORY);
    }
    std::string sError;
    m_pOutput = open_audio_output(m_bSilentOutput ? OutputKindE::SILENT : OutputKindE::DEVICE,
                                  static_cast<uint32_t>(iMixRate), ui32BufferFrames,
                                  [this](int16_t* pOut, uint32_t ui32Frames, SoundStreamC::TimeT tAsked) {
                                      mix(pOut, ui32Frames, tAsked);
                                  },
                                  sError);
    if (!m_pOutput)
        return fail(FMOD_ERR_INIT);
    // The rate the output reports counts, not the one asked for: open_stream has the decoders
    // deliver at this rate.
    m_ui32Rate = m_pOutput->spec().m_ui32Rate;
    m_bInitialised = true;
    m_iLastError.store(FMOD_ERR_NONE);
    return true;
}

// Does no harm when nothing is open, so the destructor can call it after an earlier close.
// m_rMixMutex is not held while the output is destroyed, because a mix call still under way needs
// it to finish.
void SoundSystemC::close()
{
    std::lock_guard<std::mutex> rLock(m_rApiMutex);
    // The output goes first: once it is destroyed no mix call can run.
    m_pOutput.reset();
    {
        std::lock_guard<std::mutex> rMixLock(m_rMixMutex);
        m_rChannels.clear();
    }
    // The channels hold plain pointers to these streams, so they are cleared first.
    m_rStreams.clear();
    m_bInitialised = false;
}

FSOUND_STREAM* SoundSystemC::open_stream(const char* pNameOrData, unsigned int uMode, int iLength)
{
    std::lock_guard<std::mutex> rLock(m_rApiMutex);
    if (!m_bInitialised) {
        fail(FMOD_ERR_UNINITIALIZED);
        return nullptr;
    }
    const bool bMemory = (uMode & FSOUND_LOADMEMORY) != 0;
    // iLength matters only for a stream in memory; for a file it is ignored.
    if (!pNameOrData || (bMemory && iLength <= 0)) {
        fail(FMOD_ERR_INVALID_PARAM);
        return nullptr;
    }
    Mp3StatusE eStatus = Mp3StatusE::OK;
    std::unique_ptr<Mp3DecoderC> pDecoder =
        bMemory ? Mp3DecoderC::open_memory(pNameOrData, static_cast<size_t>(iLength), m_ui32Rate, eStatus)
                : Mp3DecoderC::open_file(pNameOrData, m_ui32Rate, eStatus);
    if (!pDecoder) {
        fail(error_of(eStatus));
        return nullptr;
    }
    try {
        m_rStreams.push_back(std::make_unique<SoundStreamC>(std::move(pDecoder), m_pOutput->spec().m_ui32LatencyFrames));
    } catch (const std::bad_alloc&) {
        fail(FMOD_ERR_MEMORY);
        return nullptr;
    }
    // The list owns each stream through a pointer, so the address given out stays the same when
    // the list grows or other streams are erased.
    return reinterpret_cast<FSOUND_STREAM*>(m_rStreams.back().get());
}

bool SoundSystemC::close_stream(FSOUND_STREAM* pHandle)
{
    std::lock_guard<std::mutex> rLock(m_rApiMutex);
    SoundStreamC* pStream = stream_of(pHandle);
    if (!pStream)
        return false;
    {
        // Getting this lock waits for a running mix to finish with the stream. Once the channel is
        // empty no later mix can reach it, and it can be destroyed after the lock is released.
        std::lock_guard<std::mutex> rMixLock(m_rMixMutex);
        const int iChannel = channel_of(pStream);
        if (iChannel >= 0)
            m_rChannels[static_cast<size_t>(iChannel)].m_pStream = nullptr;
    }
    std::erase_if(m_rStreams, [pStream](const auto& p) { return p.get() == pStream; });
    return true;
}

// Needs both locks held by the caller. hold moves the stream back to the frame being heard, so
// frames already mixed but not yet heard are played again on resuming.
void SoundSystemC::unassign(int iChannel, SoundStreamC::TimeT tNow)
{
    SoundStreamC* pStream = m_rChannels[static_cast<size_t>(iChannel)].m_pStream;
    m_rChannels[static_cast<size_t>(iChannel)].m_pStream = nullptr;
    if (pStream)
        pStream->hold(tNow);
}

int SoundSystemC::play(int iChannel, FSOUND_STREAM* pHandle)
{
    std::lock_guard<std::mutex> rLock(m_rApiMutex);
    SoundStreamC* pStream = stream_of(pHandle);
    if (!pStream)
        return -1;
    if (iChannel < FSOUND_FREE || iChannel >= static_cast<int>(m_rChannels.size())) {
        fail(FMOD_ERR_INVALID_PARAM);
        return -1;
    }

    std::lock_guard<std::mutex> rMixLock(m_rMixMutex);
    // A stream sits on one channel at most. Playing it again changes nothing, even if another
    // channel is asked for, and answers the channel it has.
    const int iPlaying = channel_of(pStream);
    if (iPlaying >= 0)
        return iPlaying;
    if (iChannel == FSOUND_FREE) {
        iChannel = channel_of(nullptr);
        if (iChannel < 0) {
            fail(FMOD_ERR_CHANNEL_ALLOC);
            return -1;
        }
    } else {
        // Whatever played on the chosen channel is stopped as stop would do it, and can be resumed
        // later.
        unassign(iChannel, SoundStreamC::TimeT::clock::now());
    }
    // The pan starts afresh with each new assignment, so set_pan has to follow play.
    m_rChannels[static_cast<size_t>(iChannel)] = ChannelC{pStream, FSOUND_STEREOPAN};
    return iChannel;
}

bool SoundSystemC::stop(FSOUND_STREAM* pHandle)
{
    std::lock_guard<std::mutex> rLock(m_rApiMutex);
    SoundStreamC* pStream = stream_of(pHandle);
    if (!pStream)
        return false;
    std::lock_guard<std::mutex> rMixLock(m_rMixMutex);
    const int iChannel = channel_of(pStream);
    // Stopping a stream that is on no channel succeeds and leaves its position alone.
    if (iChannel >= 0)
        unassign(iChannel, SoundStreamC::TimeT::clock::now());
    return true;
}

bool SoundSystemC::set_time(FSOUND_STREAM* pHandle, int iMs)
{
    std::lock_guard<std::mutex> rLock(m_rApiMutex);
    SoundStreamC* pStream = stream_of(pHandle);
    if (!pStream)
        return false;
    if (iMs < 0)
        return fail(FMOD_ERR_INVALID_PARAM);
    // 1500 ms at 44100 Hz is frame 66150. The product is formed in 64 bits, as long times would
    // overflow 32, and set_position clamps a time past the end.
    if (!pStream->set_position(uint64_t(iMs) * pStream->rate() / 1000))
        return fail(FMOD_ERR_FILE_BAD);
    return true;
}

bool SoundSystemC::seek_frame(FSOUND_STREAM* pHandle, uint64_t ui64Frame)
{
    std::lock_guard<std::mutex> rLock(m_rApiMutex);
    SoundStreamC* pStream = stream_of(pHandle);
    if (!pStream)
        return false;
    if (!pStream->set_position(ui64Frame))
        return fail(FMOD_ERR_FILE_BAD);
    return true;
}

int SoundSystemC::get_rate(FSOUND_STREAM* pHandle)
{
    std::lock_guard<std::mutex> rLock(m_rApiMutex);
    SoundStreamC* pStream = stream_of(pHandle);
    return pStream ? static_cast<int>(pStream->rate()) : 0;
}

int SoundSystemC::get_time(FSOUND_STREAM* pHandle)
{
    // Taken before the lock, so waiting for another API call does not shift the instant that is
    // asked about.
    const auto tNow = SoundStreamC::TimeT::clock::now();
    std::lock_guard<std::mutex> rLock(m_rApiMutex);
    SoundStreamC* pStream = stream_of(pHandle);
    return pStream ? pStream->position_ms(tNow) : 0;
}

int SoundSystemC::get_length_ms(FSOUND_STREAM* pHandle)
{
    std::lock_guard<std::mutex> rLock(m_rApiMutex);
    SoundStreamC* pStream = stream_of(pHandle);
    return pStream ? pStream->length_ms() : 0;
}

bool SoundSystemC::set_pan(int iChannel, int iPan)
{
    std::lock_guard<std::mutex> rLock(m_rApiMutex);
    if (!m_bInitialised)
        return fail(FMOD_ERR_UNINITIALIZED);
    if (iChannel < 0 || iChannel >= static_cast<int>(m_rChannels.size()) || iPan < FSOUND_STEREOPAN || iPan > 255)
        return fail(FMOD_ERR_INVALID_PARAM);
    // mix reads the pan under this lock, so a change takes effect from the next buffer.
    std::lock_guard<std::mutex> rMixLock(m_rMixMutex);
    m_rChannels[static_cast<size_t>(iChannel)].m_i32Pan = iPan;
    return true;
}

bool SoundSystemC::set_output(int iOutputType)
{
    std::lock_guard<std::mutex> rLock(m_rApiMutex);
    if (m_bInitialised)
        return fail(FMOD_ERR_BUSY);
    // Only read by init, which is why a change is refused while the output is open. Any type other
    // than FSOUND_OUTPUT_NOSOUND selects the device.
    m_bSilentOutput = iOutputType == FSOUND_OUTPUT_NOSOUND;
    return true;
}

bool SoundSystemC::set_buffer_size(int iMs)
{
    std::lock_guard<std::mutex> rLock(m_rApiMutex);
    if (m_bInitialised)
        return fail(FMOD_ERR_BUSY);
    if (iMs < 1 || iMs > MAX_BUFFER_MS)
        return fail(FMOD_ERR_INVALID_PARAM);
    m_iBufferMs = iMs;
    return true;
}

// Runs for the output and holds m_rMixMutex throughout, so channels cannot change within a buffer.
// The sums are 32 bits wide: 256 channels at full level reach 8388608, far from overflowing.
void SoundSystemC::mix(int16_t* pOut, uint32_t ui32Frames, SoundStreamC::TimeT tAsked)
{
    std::lock_guard<std::mutex> rMixLock(m_rMixMutex);
    const size_t uSamples = size_t(ui32Frames) * MP3_OUTPUT_CHANNELS;
    if (m_rMix.size() < uSamples) {
        // Only if the output asks for more than it said it would.
        try {
            m_rMix.resize(uSamples);
        } catch (const std::bad_alloc&) {
            return; // the buffer stays silent
        }
    }
    std::fill_n(m_rMix.begin(), uSamples, 0);
    for (const ChannelC& rChannel : m_rChannels) {
        if (!rChannel.m_pStream)
            continue;
        int32_t i32Left = 0, i32Right = 0;
        pan_gains(rChannel.m_i32Pan, i32Left, i32Right);
        rChannel.m_pStream->mix_into(m_rMix.data(), ui32Frames, tAsked, i32Left, i32Right);
    }
    // Clipping comes after all channels are added, so loud parts can still cancel out. Two samples
    // of 30000 sum to 60000 and leave as 32767.
    for (size_t i = 0; i < uSamples; ++i)
        pOut[i] = static_cast<int16_t>(std::clamp<int32_t>(m_rMix[i], std::numeric_limits<int16_t>::min(),
                                                           std::numeric_limits<int16_t>::max()));
}

} // namespace zx::sound
