// libmpg123 behind Mp3DecoderC. Both memory blocks and files are read
// through our own reader callbacks, so that a missing file, an unreadable
// one and data that is not MPEG audio are told apart.
#include "sound/mp3_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mpg123.h>
#include <mutex>
#include <new>
#include <sys/types.h>

namespace zx::sound {

namespace {
// Output rates outside these bounds are refused by open_source before libmpg123 is given the rate;
// both ends are accepted.
constexpr uint32_t MIN_RATE = 8000;
constexpr uint32_t MAX_RATE = 192000;

// The header keeps the handle as void*, so that its users need not include mpg123.h; this cast is
// the way back.
mpg123_handle* handle_of(void* p) { return static_cast<mpg123_handle*>(p); }
} // namespace

struct Mp3DecoderC::SourceC {
    virtual ~SourceC() = default;
    virtual ssize_t read(void* pBuffer, size_t uBytes) = 0;
    virtual off_t seek(off_t iOffset, int iWhence) = 0;
    // Set when a read really fails, as opposed to reaching the end, and not cleared again.
    // open_source uses it to tell an unreadable file from one without MPEG audio.
    bool m_bIoError = false;
};

namespace {

struct MemorySourceC final : Mp3DecoderC::SourceC {
    MemorySourceC(const unsigned char* p, size_t u) : m_pData(p), m_uSize(u) {}
    ssize_t read(void* pBuffer, size_t uBytes) override
    {
        // seek keeps m_uPos within 0..m_uSize, so the subtraction cannot wrap. At the end the
        // count is 0, which libmpg123 takes as end of data.
        const size_t uCount = std::min(uBytes, m_uSize - m_uPos);
        std::memcpy(pBuffer, m_pData + m_uPos, uCount);
        m_uPos += uCount;
        return static_cast<ssize_t>(uCount);
    }
    off_t seek(off_t iOffset, int iWhence) override
    {
        off_t iBase = 0;
        if (iWhence == SEEK_CUR)
            iBase = static_cast<off_t>(m_uPos);
        else if (iWhence == SEEK_END)
            iBase = static_cast<off_t>(m_uSize);
        else if (iWhence != SEEK_SET)
            return -1;
        // A target outside the block is refused and the position stays as it was: in a 100-byte
        // block at 40, SEEK_CUR with -50 fails since -50 < -40. The end itself is allowed, and
        // info_frame_plausible relies on that to measure the size.
        if (iOffset < -iBase || iBase + iOffset > static_cast<off_t>(m_uSize))
            return -1;
        m_uPos = static_cast<size_t>(iBase + iOffset);
        return static_cast<off_t>(m_uPos);
    }
    const unsigned char* m_pData;
    size_t m_uSize;
    size_t m_uPos = 0;
};

struct FileSourceC final : Mp3DecoderC::SourceC {
    explicit FileSourceC(std::FILE* pFile) : m_pFile(pFile) {}
    // The source owns the FILE from construction on, so open_file closes it by hand only when no
    // source could be made.
    ~FileSourceC() override { std::fclose(m_pFile); }
    ssize_t read(void* pBuffer, size_t uBytes) override
    {
        const size_t uCount = std::fread(pBuffer, 1, uBytes, m_pFile);
        // A short count alone is just the end of the file and is returned as it is; only ferror
        // makes it a failure.
        if (uCount < uBytes && std::ferror(m_pFile)) {
            m_bIoError = true;
            return -1;
        }
        return static_cast<ssize_t>(uCount);
    }
    off_t seek(off_t iOffset, int iWhence) override
    {
        if (fseeko(m_pFile, iOffset, iWhence) != 0)
            return -1;
        // fseeko returns just success or failure, while libmpg123 expects the new absolute offset
        // from its seek callback.
        return ftello(m_pFile);
    }
    std::FILE* m_pFile;
};

// The void pointer must have been made from a SourceC*, not from a derived pointer, because it is
// cast straight back to that type. Both mpg123_open_handle calls pass a SourceC*.
mpg123_ssize_t read_callback(void* pSource, void* pBuffer, size_t uBytes)
{
    return static_cast<Mp3DecoderC::SourceC*>(pSource)->read(pBuffer, uBytes);
}

off_t seek_callback(void* pSource, off_t iOffset, int iWhence)
{
    return static_cast<Mp3DecoderC::SourceC*>(pSource)->seek(iOffset, iWhence);
}

// libmpg123's gapless handling walks the frame count an info frame claims, so
// a lying count costs seconds (a billion frames: about 9 s) before the first
// sample. A count this stream cannot hold (every frame has at least its
// 4-byte header) is ignored, as if the stream had no info frame. The probe
// reads the first frame only; the source is put back at its start.
bool info_frame_plausible(Mp3DecoderC::SourceC& rSource)
{
    const off_t iSize = rSource.seek(0, SEEK_END);
    // Without a known size there is nothing to compare with, so the info frame is believed. The
    // same goes for every probe step that fails below.
    if (iSize < 0 || rSource.seek(0, SEEK_SET) != 0)
        return true;
    mpg123_handle* probe = mpg123_new(nullptr, nullptr);
    if (!probe)
        return true;
    bool bPlausible = true;
    mpg123_param(probe, MPG123_FLAGS, MPG123_QUIET, 0.0);
    mpg123_param(probe, MPG123_RESYNC_LIMIT, -1, 0.0);
    if (mpg123_replace_reader_handle(probe, read_callback, seek_callback, nullptr) == MPG123_OK &&
        mpg123_open_handle(probe, &rSource) == MPG123_OK) {
        long iRate = 0;
        int iChannels = 0, iEncoding = 0;
        // A 4,000,000-byte source can hold at most 1,000,000 frames by this measure, so a claim of
        // a billion is rejected. A negative result, meaning the count is unknown, passes.
        if (mpg123_getformat(probe, &iRate, &iChannels, &iEncoding) == MPG123_OK)
            bPlausible = mpg123_framelength(probe) <= iSize / 4;
        mpg123_close(probe);
    }
    mpg123_delete(probe);
    // The real handle opens this same source next and must start reading at its first byte.
    rSource.seek(0, SEEK_SET);
    return bPlausible;
}

} // namespace

// The handle is closed here while m_pSource is still alive, since members are destroyed only after
// this body. libmpg123 holds a raw pointer to the source and does not free it.
Mp3DecoderC::~Mp3DecoderC()
{
    if (m_pHandle) {
        mpg123_close(handle_of(m_pHandle));
        mpg123_delete(handle_of(m_pHandle));
    }
}

std::unique_ptr<Mp3DecoderC> Mp3DecoderC::open_memory(const void* pData, size_t uSize, uint32_t ui32Rate,
                                                      Mp3StatusE& eStatus)
{
    if (!pData) {
        eStatus = Mp3StatusE::INVALID_ARGUMENT;
        return nullptr;
    }
    std::unique_ptr<SourceC> pSource(new (std::nothrow)
                                         MemorySourceC(static_cast<const unsigned char*>(pData), uSize));
    if (!pSource) {
        eStatus = Mp3StatusE::NO_MEMORY;
        return nullptr;
    }
    return open_source(std::move(pSource), ui32Rate, eStatus);
}

std::unique_ptr<Mp3DecoderC> Mp3DecoderC::open_file(const char* pPath, uint32_t ui32Rate, Mp3StatusE& eStatus)
{
    if (!pPath) {
        eStatus = Mp3StatusE::INVALID_ARGUMENT;
        return nullptr;
    }
    std::FILE* pFile = std::fopen(pPath, "rb");
    if (!pFile) {
        // Only a missing name or path component counts as not found; other failures, such as
        // denied permission, mean the file is there but unreadable.
        eStatus = (errno == ENOENT || errno == ENOTDIR) ? Mp3StatusE::FILE_NOT_FOUND : Mp3StatusE::READ_ERROR;
        return nullptr;
    }
    std::unique_ptr<SourceC> pSource(new (std::nothrow) FileSourceC(pFile));
    if (!pSource) {
        std::fclose(pFile);
        eStatus = Mp3StatusE::NO_MEMORY;
        return nullptr;
    }
    return open_source(std::move(pSource), ui32Rate, eStatus);
}

std::unique_ptr<Mp3DecoderC> Mp3DecoderC::open_source(std::unique_ptr<SourceC> pSource, uint32_t ui32Rate,
                                                      Mp3StatusE& eStatus)
{
    if (ui32Rate < MIN_RATE || ui32Rate > MAX_RATE) {
        eStatus = Mp3StatusE::INVALID_ARGUMENT;
        return nullptr;
    }
    static std::once_flag s_rInit;
    // mpg123_init has to run before the first handle is made; call_once keeps that true even if
    // two threads open their first decoders together.
    std::call_once(s_rInit, [] { mpg123_init(); });

    std::unique_ptr<Mp3DecoderC> pDecoder(new (std::nothrow) Mp3DecoderC);
    int iError = MPG123_OK;
    // No handle is made without a decoder to own it, so the single null check below covers both
    // allocations.
    mpg123_handle* mh = pDecoder ? mpg123_new(nullptr, &iError) : nullptr;
    if (!mh) {
        eStatus = Mp3StatusE::NO_MEMORY;
        return nullptr;
    }
    // Handle and source are handed to the decoder at once, so each early return below releases
    // them through its destructor.
    pDecoder->m_pHandle = mh;
    pDecoder->m_ui32Rate = ui32Rate;
    pDecoder->m_pSource = std::move(pSource);

    // One output format only: whatever the source, libmpg123 converts to it,
    // and a forced rate equal to the source's decodes bit-identically.
    long iFlags = MPG123_GAPLESS | MPG123_FORCE_STEREO | MPG123_QUIET;
    // The probe moves the shared source, so it has to finish before mpg123_open_handle starts
    // reading from it.
    if (!info_frame_plausible(*pDecoder->m_pSource))
        iFlags |= MPG123_IGNORE_INFOFRAME;
    mpg123_param(mh, MPG123_FLAGS, iFlags, 0.0);
    // With -1 the search for the next frame header has no limit, so long junk ahead of or between
    // frames is skipped instead of ending the stream.
    mpg123_param(mh, MPG123_RESYNC_LIMIT, -1, 0.0);
    mpg123_param(mh, MPG123_FORCE_RATE, static_cast<long>(ui32Rate), 0.0);
    mpg123_format_none(mh);
    if (mpg123_format(mh, static_cast<long>(ui32Rate), MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_replace_reader_handle(mh, read_callback, seek_callback, nullptr) != MPG123_OK ||
        mpg123_open_handle(mh, pDecoder->m_pSource.get()) != MPG123_OK) {
        eStatus = mpg123_errcode(mh) == MPG123_OUT_OF_MEM ? Mp3StatusE::NO_MEMORY : Mp3StatusE::READ_ERROR;
        return nullptr;
    }

    long iRate = 0;
    int iChannels = 0, iEncoding = 0;
    const int iFormat = mpg123_getformat(mh, &iRate, &iChannels, &iEncoding);
    // The scan walks every frame, which makes mpg123_length exact rather than an estimate. It runs
    // only once a first frame has given a format.
    const bool bScanned = iFormat == MPG123_OK && mpg123_scan(mh) == MPG123_OK;
    const off_t iLength = bScanned ? mpg123_length(mh) : -1;
    if (iLength < 0) {
        // The I/O flag is tested first because a failed read would otherwise be reported as data
        // without MPEG audio.
        if (pDecoder->m_pSource->m_bIoError)
            eStatus = Mp3StatusE::READ_ERROR;
        else if (mpg123_errcode(mh) == MPG123_OUT_OF_MEM)
            eStatus = Mp3StatusE::NO_MEMORY;
        else
            eStatus = Mp3StatusE::UNKNOWN_FORMAT;
        return nullptr;
    }
    pDecoder->m_ui64Length = static_cast<uint64_t>(iLength);
    // The scan leaves the reader at the end; come back to frame 0.
    if (!pDecoder->seek(0)) {
        eStatus = Mp3StatusE::READ_ERROR;
        return nullptr;
    }
    eStatus = Mp3StatusE::OK;
    return pDecoder;
}

size_t Mp3DecoderC::read(int16_t* pOut, size_t uFrames)
{
    // Never asks past the length: with 1000 frames and the position at 900, a request for 512
    // becomes 100. The inner min keeps the subtraction from wrapping should the position lie
    // beyond the length.
    uFrames = std::min<uint64_t>(uFrames, m_ui64Length - std::min(m_ui64Position, m_ui64Length));
    size_t uDone = 0;
    while (uDone < uFrames && !m_bExhausted) {
        size_t uBytes = 0;
        const int iResult =
            mpg123_read(handle_of(m_pHandle), reinterpret_cast<unsigned char*>(pOut + uDone * MP3_OUTPUT_CHANNELS),
                        (uFrames - uDone) * MP3_OUTPUT_CHANNELS * sizeof(int16_t), &uBytes);
        uDone += uBytes / (MP3_OUTPUT_CHANNELS * sizeof(int16_t));
        // A format notice can arrive with no bytes and is not the end. Bytes delivered along with
        // any other result were already counted above, so they are kept.
        if (iResult == MPG123_NEW_FORMAT || (iResult == MPG123_OK && uBytes > 0))
            continue;
        // The end, or damage libmpg123 cannot get past: what follows is silence.
        m_bExhausted = true;
    }
    m_ui64Position += uDone;
    return uDone;
}

bool Mp3DecoderC::seek(uint64_t ui64Frame)
{
    ui64Frame = std::min(ui64Frame, m_ui64Length);
    const off_t iAt = mpg123_seek(handle_of(m_pHandle), static_cast<off_t>(ui64Frame), SEEK_SET);
    if (iAt < 0) {
        // Makes read return 0 until a later seek succeeds, rather than decode from an unknown
        // place.
        m_bExhausted = true;
        return false;
    }
    // Records the frame really reached, so that read's limit stays right even when it differs from
    // the one asked for and the result is false.
    m_ui64Position = static_cast<uint64_t>(iAt);
    m_bExhausted = false;
    return static_cast<uint64_t>(iAt) == ui64Frame;
}

Mp3StatusE decode_mp3(const void* pData, size_t uSize, PcmC& rOut, uint32_t ui32Rate, uint64_t ui64MaxFrames)
{
    // Cleared before anything can fail, so every failing return leaves rOut without samples.
    rOut.m_rSamples.clear();
    rOut.m_ui32Rate = ui32Rate;
    Mp3StatusE eStatus = Mp3StatusE::OK;
    std::unique_ptr<Mp3DecoderC> pDecoder = Mp3DecoderC::open_memory(pData, uSize, ui32Rate, eStatus);
    if (!pDecoder)
        return eStatus;
    const uint64_t ui64Frames = pDecoder->length_frames();
    // Tested before the buffer is allocated. The limit counts output frames, so the default of
    // 79,380,000 lasts half an hour at 44100 Hz but an hour at 22050 Hz.
    if (ui64Frames > ui64MaxFrames)
        return Mp3StatusE::TOO_LONG;
    try {
        rOut.m_rSamples.assign(ui64Frames * MP3_OUTPUT_CHANNELS, 0);
    } catch (const std::bad_alloc&) {
        return Mp3StatusE::NO_MEMORY;
    }
    // Frames a damaged stream cannot deliver stay silent, as when playing.
    uint64_t ui64Done = 0;
    while (ui64Done < ui64Frames) {
        const size_t uGot = pDecoder->read(rOut.m_rSamples.data() + ui64Done * MP3_OUTPUT_CHANNELS,
                                           static_cast<size_t>(ui64Frames - ui64Done));
        // Zero means the decoder is exhausted; without this exit a damaged stream would keep the
        // loop running forever.
        if (uGot == 0)
            break;
        ui64Done += uGot;
    }
    return Mp3StatusE::OK;
}

const char* mp3_status_text(Mp3StatusE status)
{
    switch (status) {
    case Mp3StatusE::OK:
        return "no error";
    case Mp3StatusE::FILE_NOT_FOUND:
        return "file not found";
    case Mp3StatusE::UNKNOWN_FORMAT:
        return "no MPEG audio in it";
    case Mp3StatusE::READ_ERROR:
        return "cannot read it";
    case Mp3StatusE::NO_MEMORY:
        return "out of memory";
    case Mp3StatusE::INVALID_ARGUMENT:
        return "the decoder refused it";
    case Mp3StatusE::TOO_LONG:
        return "too long";
    }
    // Reached only by a value outside the enumeration. All the texts are string literals, so
    // callers must not free them.
    return "cannot decode it";
}

} // namespace zx::sound
