#include "sound/sdl_backend.h"

#include <SDL.h>

#include "sound/pcm_decoder.h"

namespace {
// The callback fills this many frames at a time: small, so that the moment of
// each call pins down what is heard closely.
constexpr int kDeviceBufferFrames = 1024;

class SdlBackend final : public AudioBackend {
  public:
    explicit SdlBackend(Feed &to) : feed(to) {}
    ~SdlBackend() override
    {
        if (device != 0)
            SDL_CloseAudioDevice(device); // waits for a running callback to return
        if (audioStarted)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlBackend(const SdlBackend &) = delete;
    SdlBackend &operator=(const SdlBackend &) = delete;

    bool Open(std::string &failure)
    {
        SDL_AudioSpec wanted{};
        wanted.freq = kPcmRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = kPcmChannels;
        wanted.samples = kDeviceBufferFrames;
        wanted.callback = Fill;
        wanted.userdata = this;
        // How the stream shows in the server's lists.
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "quillane");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Soundtrack");
        audioStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!audioStarted) {
            failure = std::string("SDL's sound did not start: ") + SDL_GetError();
            return false;
        }
        // No changes allowed: SDL converts to whatever the hardware wants.
        SDL_AudioSpec obtained{};
        device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device == 0) {
            const char *driver = SDL_GetCurrentAudioDriver();
            failure = std::string("SDL's ") + (driver ? driver : "") + " sound driver opened no device: " +
                      SDL_GetError();
            return false;
        }
        blockFrames = obtained.samples;
        return true;
    }

    const char *Kind() const override { return "sdl"; }
    // SDL gives its thread the priority it judges right, and some of its
    // drivers (dummy, disk) never wait: not a thread to make real-time.
    bool MayRaiseRenderThread() const override { return false; }
    void Start() override { SDL_PauseAudioDevice(device, 0); }
    void Stop() override
    {
        SDL_PauseAudioDevice(device, 1);
        // Paused, no callback starts; this waits for one that runs.
        SDL_LockAudioDevice(device);
        SDL_UnlockAudioDevice(device);
    }

  private:
    static void Fill(void *self, Uint8 *bytes, int length)
    {
        auto &backend = *static_cast<SdlBackend *>(self);
        const uint64_t now = SDL_GetPerformanceCounter();
        const int64_t position = backend.feed.Rendered();
        backend.feed.Render(reinterpret_cast<int16_t *>(bytes), length / kPcmBytesPerFrame);
        backend.feed.Heard(position - backend.blockFrames, now);
    }

    Feed &feed;
    bool audioStarted = false;
    SDL_AudioDeviceID device = 0;
    int blockFrames = kDeviceBufferFrames;
};
} // namespace

std::unique_ptr<AudioBackend> OpenSdlBackend(AudioBackend::Feed &feed, std::string &failure)
{
    return MakeOpenBackend<SdlBackend>(feed, failure);
}
