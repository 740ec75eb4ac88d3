/*
 * Plays the sound core's PCM through an SDL audio device, whose callback thread pulls each block
 * from the listener. Open starts SDL's audio subsystem and opens the default device with Fill as
 * its callback and this object as its userdata; SetRunning then pauses or resumes it, and Lock and
 * Unlock hold the callback off while held. Fill asks the listener for a block at its running
 * position, then reports the frame heard as one granted block behind that position, timed by SDL's
 * performance counter.
 */
#include "sound/sdl_output.h"

#include <SDL.h>

#include "sound/pcm_decoder.h"

namespace {
// The callback fills this many frames at a time: small, so that the moment of
// each call pins down what is heard closely.
constexpr int kDeviceBufferFrames = 1024;

class SdlOutput final : public AudioOutput {
  public:
    explicit SdlOutput(Listener &to) : listener(to) {}
    ~SdlOutput() override
    {
        if (device != 0)
            SDL_CloseAudioDevice(device); // waits for a running callback to return
        if (audioStarted)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlOutput(const SdlOutput &) = delete;
    SdlOutput &operator=(const SdlOutput &) = delete;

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
        // SDL may grant a block size other than the one asked, and the granted one is what Fill
        // and ReportFrames use as the delay.
        blockFrames = obtained.samples;
        return true;
    }

    void SetRunning(bool running) override { SDL_PauseAudioDevice(device, running ? 0 : 1); }
    void Lock() override { SDL_LockAudioDevice(device); }
    void Unlock() override { SDL_UnlockAudioDevice(device); }
    int64_t ReportFrames() const override { return blockFrames; }

  private:
    static void Fill(void *self, Uint8 *bytes, int length)
    {
        auto &output = *static_cast<SdlOutput *>(self);
        const uint64_t now = SDL_GetPerformanceCounter();
        const int64_t frames = length / kPcmBytesPerFrame;
        // Reports the block's start before advancing: at position 5120 with 1024-frame blocks,
        // frame 4096 is reported heard now, and position becomes 6144.
        output.listener.Pull(reinterpret_cast<int16_t *>(bytes), frames, output.position);
        output.listener.Playing(output.position - output.blockFrames, now);
        output.position += frames;
    }

    Listener &listener;
    bool audioStarted = false;
    SDL_AudioDeviceID device = 0;
    int blockFrames = kDeviceBufferFrames;
    // Starts at 0 and is never reset, so after a pause it continues from where the callback
    // stopped.
    int64_t position = 0; // the callback's own
};
} // namespace

std::unique_ptr<AudioOutput> OpenSdlOutput(AudioOutput::Listener &listener, std::string &failure)
{
    return MakeOpenOutput<SdlOutput>(listener, failure);
}
