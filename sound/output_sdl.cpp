// SDL2 audio back end. SDL does not fall back by itself when its default
// driver cannot open a device (ALSA without a sound card), so we retry with
// its "dummy" driver, which pulls buffers at real-time pace and discards
// them. Each open holds one reference on SDL's audio subsystem, so a host
// program using SDL for its windows is not disturbed.
#include "sound/audio_output.h"

#include <SDL2/SDL.h>
#include <cstring>

namespace zx::sound {

namespace {

constexpr const char* SILENT_DRIVER = "dummy";

class SdlOutputC final : public AudioOutputC {
public:
    explicit SdlOutputC(OutputFillF fFill) : m_fFill(std::move(fFill)) {}
    ~SdlOutputC() override
    {
        if (m_uDevice)
            SDL_CloseAudioDevice(m_uDevice); // waits for a running callback
        if (m_bSubsystem)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    const OutputSpecC& spec() const override { return m_rSpec; }

    bool open(bool bSilent, uint32_t ui32Rate, uint32_t ui32BufferFrames, std::string& rError)
    {
        if (bSilent) {
            // Override any SDL_AUDIODRIVER of the environment for this one init.
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, SILENT_DRIVER, SDL_HINT_OVERRIDE);
            const bool bOk = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            if (!bOk) {
                rError = SDL_GetError();
                return false;
            }
        } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            rError = SDL_GetError();
            return false;
        }
        m_bSubsystem = true;

        SDL_AudioSpec rWant{};
        SDL_AudioSpec rGot{};
        rWant.freq = static_cast<int>(ui32Rate);
        rWant.format = AUDIO_S16SYS;
        rWant.channels = 2;
        rWant.samples = static_cast<Uint16>(ui32BufferFrames);
        rWant.callback = &SdlOutputC::callback;
        rWant.userdata = this;
        // The rate may change (the mixer follows it); format, channels and
        // buffer size are converted by SDL if the device differs.
        m_uDevice = SDL_OpenAudioDevice(nullptr, 0, &rWant, &rGot, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (m_uDevice == 0 || rGot.freq <= 0) {
            rError = SDL_GetError();
            return false;
        }
        const char* pDriver = SDL_GetCurrentAudioDriver();
        m_rSpec.m_sDriver = pDriver ? pDriver : "";
        m_rSpec.m_bSilent = m_rSpec.m_sDriver == SILENT_DRIVER;
        m_rSpec.m_ui32Rate = static_cast<uint32_t>(rGot.freq);
        m_rSpec.m_ui32BufferFrames = rGot.samples;
        // A real device is still playing the previous buffer when it asks for
        // the next; the silent driver discards each buffer as it is filled.
        m_rSpec.m_ui32LatencyFrames = m_rSpec.m_bSilent ? 0 : rGot.samples;
        SDL_PauseAudioDevice(m_uDevice, 0);
        return true;
    }

private:
    static void SDLCALL callback(void* pSelf, Uint8* pStream, int iBytes)
    {
        const auto tAsked = std::chrono::steady_clock::now();
        auto* pOutput = static_cast<SdlOutputC*>(pSelf);
        const uint32_t ui32Frames = static_cast<uint32_t>(iBytes) / (2 * sizeof(int16_t));
        std::memset(pStream, 0, static_cast<size_t>(iBytes));
        pOutput->m_fFill(reinterpret_cast<int16_t*>(pStream), ui32Frames, tAsked);
    }

    OutputFillF m_fFill;
    OutputSpecC m_rSpec;
    SDL_AudioDeviceID m_uDevice = 0;
    bool m_bSubsystem = false;
};

} // namespace

std::unique_ptr<AudioOutputC> open_audio_output(OutputKindE eKind, uint32_t ui32Rate, uint32_t ui32BufferFrames,
                                                OutputFillF fFill, std::string& rError)
{
    if (eKind == OutputKindE::DEVICE) {
        auto pOutput = std::make_unique<SdlOutputC>(fFill);
        if (pOutput->open(false, ui32Rate, ui32BufferFrames, rError))
            return pOutput;
    }
    std::string sSilentError;
    auto pSilent = std::make_unique<SdlOutputC>(std::move(fFill));
    if (pSilent->open(true, ui32Rate, ui32BufferFrames, sSilentError)) {
        rError.clear();
        return pSilent;
    }
    rError = rError.empty() ? sSilentError : rError + "; " + sSilentError;
    return nullptr;
}

} // namespace zx::sound
