#include "sound/sdl_backend.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "sound/pcm_decoder.h"
#include "sound/sound_ticks.h"

namespace {
// The callback fills this many frames at a time: small, so that the moment of
// each call pins down what is heard closely.
constexpr int kDeviceBufferFrames = 1024;
// A driver that stops calling for this long while playing has lost its
// server (SDL's PipeWire driver says nothing of it): twenty callbacks, and
// several times the longest stall of a whole machine measured here (75 ms).
constexpr uint64_t kSilentMs = 500;
// Only once it has asked for this much since starting: SDL's PulseAudio
// driver was seen to take 0.6 s, and 1.6 s after a server's restart, between
// its first call and its second while the server set its stream going.
constexpr int64_t kSteadyFrames = kPcmRate;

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
        const char *driver = SDL_GetCurrentAudioDriver();
        std::snprintf(goneWhat, sizeof goneWhat, "SDL's %s sound device went away", driver ? driver : "");
        std::snprintf(silentWhat, sizeof silentWhat, "SDL's %s sound driver stopped asking for sound",
                      driver ? driver : "");
        return true;
    }

    const char *Kind() const override { return "sdl"; }
    // SDL gives its thread the priority it judges right, and some of its
    // drivers (dummy, disk) never wait: not a thread to make real-time.
    bool MayRaiseRenderThread() const override { return false; }
    void Start() override
    {
        askedSinceStart.store(0, std::memory_order_relaxed);
        lastCall.store(SoundTicks(), std::memory_order_relaxed);
        playing.store(true, std::memory_order_release);
        SDL_PauseAudioDevice(device, 0);
    }
    void Stop() override
    {
        playing.store(false, std::memory_order_release);
        SDL_PauseAudioDevice(device, 1);
        // Paused, no callback starts; this waits for one that runs.
        SDL_LockAudioDevice(device);
        SDL_UnlockAudioDevice(device);
    }

    void Look() override
    {
        if (!playing.load(std::memory_order_acquire) || gone.load(std::memory_order_relaxed) ||
            askedSinceStart.load(std::memory_order_relaxed) < kSteadyFrames)
            return;
        // The call's time first, then now: a call that lands between two
        // readings in the other order would make the difference negative,
        // and unsigned, a silence of centuries.
        const uint64_t last = lastCall.load(std::memory_order_relaxed);
        const uint64_t now = SoundTicks();
        if (now > last && now - last > kSilentMs * SoundTicksPerSecond() / 1000)
            GoneBecause(silentWhat);
    }

  private:
    void GoneBecause(const char *what)
    {
        if (!gone.exchange(true, std::memory_order_relaxed))
            feed.Lost(what);
    }

    static void Fill(void *self, Uint8 *bytes, int length)
    {
        auto &backend = *static_cast<SdlBackend *>(self);
        const uint64_t now = SoundTicks();
        backend.lastCall.store(now, std::memory_order_relaxed);
        backend.askedSinceStart.fetch_add(length / kPcmBytesPerFrame, std::memory_order_relaxed);
        // SDL goes on calling a device that went away, at the pace it would
        // have played, into a buffer nobody hears: told once, then nothing.
        if (SDL_GetAudioDeviceStatus(backend.device) == SDL_AUDIO_STOPPED)
            backend.GoneBecause(backend.goneWhat);
        if (backend.gone.load(std::memory_order_relaxed)) {
            std::memset(bytes, 0, static_cast<size_t>(length));
            return;
        }
        const int64_t position = backend.feed.Rendered();
        backend.feed.Render(reinterpret_cast<int16_t *>(bytes), length / kPcmBytesPerFrame);
        backend.feed.Heard(position - backend.blockFrames, now);
    }

    Feed &feed;
    bool audioStarted = false;
    SDL_AudioDeviceID device = 0;
    int blockFrames = kDeviceBufferFrames;
    std::atomic<bool> playing{false};
    std::atomic<uint64_t> lastCall{0};
    std::atomic<int64_t> askedSinceStart{0};
    std::atomic<bool> gone{false}; // told once, by the callback or Look
    char goneWhat[96] = {};
    char silentWhat[96] = {};
};
} // namespace

std::unique_ptr<AudioBackend> OpenSdlBackend(AudioBackend::Feed &feed, std::string &failure)
{
    return MakeOpenBackend<SdlBackend>(feed, failure);
}
