#include "sound/soundtrack.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/glwindow.h"
#include "platform/message.h"
#include "sound/decoded_stream.h"
#include "sound/pcm_decoder.h"
#include "sound/fft_magnitudes.h"

namespace {
constexpr const char *kCaption = "BASS";
// The callback fills this many frames at a time: small, so that the moment of
// each call pins down what is heard closely.
constexpr int kDeviceBufferFrames = 1024;
// What the PulseAudio server (or PipeWire's PulseAudio service) keeps queued
// for us. SDL asks it for no more than one callback's worth (23 ms): a few
// milliseconds' delay of the audio thread or of the server under load then
// play as silence. The server honours this setting of its client library over
// what SDL asks; a user's own setting wins over ours.
constexpr const char *kPulseLatencyMs = "200";
// The server splits that latency between its sink and our queue, less a
// safety margin; the frame a callback writes is heard about this part of it
// later (measured with the live rig: 121 ms of 200, PulseAudio 16, SDL 2.26).
constexpr double kPulseHeardPart = 0.607;
// How far the decoder is ahead of the first frame played when playback starts.
constexpr int64_t kPlaybackHeadStartFrames = 44100;

// The window that owns the soundtrack's messages, and the handle of the loaded
// stream (0 when loading failed or before it).
SDL_Window *soundWindow = nullptr;
uint32_t soundStream = 0;
SpectrumSource *scriptedSpectrum = nullptr;
std::function<int64_t()> heardClock;

// Where the audio callback was last called: the first stream frame it wrote
// and the counter reading at that moment. A sequence lock lets the main
// thread read the pair without ever making the callback wait.
class CallbackStamp {
  public:
    void Publish(int64_t frame, uint64_t ticks)
    {
        const uint32_t s = sequence.load(std::memory_order_relaxed);
        sequence.store(s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        stampFrame.store(frame, std::memory_order_relaxed);
        stampTicks.store(ticks, std::memory_order_relaxed);
        sequence.store(s + 2, std::memory_order_release);
    }
    // False before the first callback.
    bool Read(int64_t &frame, uint64_t &ticks) const
    {
        for (;;) {
            const uint32_t before = sequence.load(std::memory_order_acquire);
            frame = stampFrame.load(std::memory_order_relaxed);
            ticks = stampTicks.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            const uint32_t after = sequence.load(std::memory_order_relaxed);
            if (before == after && (before & 1u) == 0)
                return before != 0;
        }
    }
    // Only while the callback cannot run (device locked or closed).
    void Clear() { sequence.store(0, std::memory_order_release); }

  private:
    std::atomic<uint32_t> sequence{0};
    std::atomic<int64_t> stampFrame{0};
    std::atomic<uint64_t> stampTicks{0};
};

// The stream state: the module's one object besides the two handles above.
struct Soundtrack {
    ~Soundtrack() { Close(); }

    void CloseDevice()
    {
        if (device != 0) {
            SDL_CloseAudioDevice(device); // waits for a running callback to return
            device = 0;
        }
        if (audioStarted) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            audioStarted = false;
        }
        stamp.Clear();
    }

    void Close()
    {
        CloseDevice();
        decoded.reset();
        playing = false;
        lastRequestTicks = 0;
    }

    const FixedStepClock *fixedClock = nullptr;
    bool audioStarted = false;
    SDL_AudioDeviceID device = 0;
    // Frames between the first frame a callback writes and the one heard at
    // that moment; and how many frames each callback writes.
    int deviceLatencyFrames = 0;
    int blockFrames = 0;
    uint32_t lastHandle = 0;

    // Replaced only while the callback cannot run; read by the callback.
    std::unique_ptr<DecodedStream> decoded;
    // The next stream frame the callback writes; the callback's own, set by
    // the main thread only while the device is locked.
    int64_t nextFrame = 0;
    CallbackStamp stamp;
    // Fixed-step runs: the frame playback started at.
    int64_t startFrame = 0;
    bool playing = false;

    // Live play: when the spectrum was last asked for (0: not yet), which
    // tells how long a frame takes from its request to the screen.
    uint64_t lastRequestTicks = 0;

    // The spectrum request's working memory, made once.
    SpectrumAnalyser analyser;
    int16_t heardFrames[SpectrumAnalyser::kFrames * kPcmChannels] = {};
};

Soundtrack soundtrack;

void FillAudio(void *, Uint8 *bytes, int length)
{
    const uint64_t now = SDL_GetPerformanceCounter();
    const int64_t frames = length / kPcmBytesPerFrame;
    const int64_t first = soundtrack.nextFrame;
    // Frames the decoder has not reached yet play as silence: never wait for it here.
    if (soundtrack.decoded)
        soundtrack.decoded->CopyFrames(first, frames, reinterpret_cast<int16_t *>(bytes));
    else
        std::memset(bytes, 0, static_cast<size_t>(length));
    soundtrack.nextFrame = first + frames;
    soundtrack.stamp.Publish(first, now);
}

// How far behind the callback's writing the sound is heard. Through the
// PulseAudio server it is the queue the server keeps; elsewhere the device
// holds about one callback's worth.
int DeviceLatencyFrames(const SDL_AudioSpec &obtained)
{
    const char *driver = SDL_GetCurrentAudioDriver();
    const char *queued = std::getenv("PULSE_LATENCY_MSEC");
    if (driver && std::strcmp(driver, "pulseaudio") == 0 && queued && std::atoi(queued) > 0)
        return static_cast<int>(std::atoi(queued) * kPulseHeardPart * obtained.freq / 1000.0);
    return obtained.samples;
}

// The stream frame being heard now: the callback's frames minus what the
// device still holds, moved on by the time since the callback ran (at most
// one callback's worth: a late callback must not run the estimate ahead).
bool LiveHeardFrame(int64_t &frame)
{
    int64_t written = 0;
    uint64_t ticks = 0;
    if (!soundtrack.stamp.Read(written, ticks))
        return false;
    const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - ticks) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
    const double elapsed = std::fmin(seconds * kPcmRate, static_cast<double>(soundtrack.blockFrames));
    frame = written - soundtrack.deviceLatencyFrames + static_cast<int64_t>(elapsed);
    return true;
}

// The stream frame at the fixed clock's time: pass * denominator / numerator
// seconds, counted in whole frames so every run reads the same.
int64_t FixedHeardFrame(const FixedStepClock &clock)
{
    return soundtrack.startFrame + clock.Pass() * clock.fpsDenominator * kPcmRate / clock.fpsNumerator;
}

// A cut or damaged file plays on, silent from where decoding stopped: said
// once on standard error (this runs on the decoder's thread, and the picture
// goes on without its music rather than waiting behind a box).
void ReportIfShort(const std::string &path, int64_t frames)
{
    const double seconds = static_cast<double>(frames) / kPcmRate;
    if (seconds < kSoundtrackSeconds - 1.0)
        std::fprintf(stderr,
                     "%s: the soundtrack decodes to %.1f s of sound, not the presentation's %.0f s; the rest is "
                     "silent\n",
                     path.c_str(), seconds, kSoundtrackSeconds);
}

uint32_t NextHandle()
{
    if (++soundtrack.lastHandle == 0)
        soundtrack.lastHandle = 1;
    return soundtrack.lastHandle;
}
} // namespace

void SoundUseFixedStepClock(const FixedStepClock *clock)
{
    soundtrack.fixedClock = clock;
}

void SoundInit(SDL_Window *window)
{
    soundWindow = window;
    soundtrack.CloseDevice();
    if (soundtrack.fixedClock)
        return; // nothing is played aloud in a fixed-step run

    SDL_AudioSpec wanted{};
    wanted.freq = kPcmRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kPcmChannels;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = FillAudio;
    SDL_AudioSpec obtained{};
    setenv("PULSE_LATENCY_MSEC", kPulseLatencyMs, 0);
    // How the stream shows in the server's lists.
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "quillane");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Soundtrack");
    soundtrack.audioStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (soundtrack.audioStarted)
        // No changes allowed: SDL converts to whatever the hardware wants.
        soundtrack.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (soundtrack.device == 0) {
        ShowMessage("BASS error", kCaption);
        soundtrack.CloseDevice();
        return;
    }
    soundtrack.blockFrames = obtained.samples;
    soundtrack.deviceLatencyFrames = DeviceLatencyFrames(obtained);
}

void SoundLoad(const char *path)
{
    std::unique_ptr<DecodedStream> next =
        DecodedStream::Open(path, [file = std::string(path ? path : "")](int64_t frames) {
            ReportIfShort(file, frames);
        });
    if (soundtrack.device != 0) {
        SDL_PauseAudioDevice(soundtrack.device, 1);
        SDL_LockAudioDevice(soundtrack.device);
    }
    soundtrack.decoded.swap(next);
    soundtrack.nextFrame = 0;
    soundtrack.stamp.Clear();
    if (soundtrack.device != 0)
        SDL_UnlockAudioDevice(soundtrack.device);
    next.reset(); // the previous stream, if any, outside the lock
    soundtrack.playing = false;
    soundtrack.startFrame = 0;

    soundStream = soundtrack.decoded ? NextHandle() : 0;
    if (soundStream == 0)
        ShowMessage("BASS error, file not found?", kCaption);
}

void SoundPlay(double offsetSeconds)
{
    const bool playable = soundStream != 0 && (soundtrack.fixedClock || soundtrack.device != 0);
    if (!playable) {
        ShowMessage("BASS error, can not play stream?", kCaption);
        return; // positioning a stream that cannot play fails silently
    }

    const int64_t frame = SoundBytePosition(offsetSeconds) / kPcmBytesPerFrame;
    soundtrack.startFrame = frame;
    soundtrack.playing = true;
    if (soundtrack.fixedClock)
        return;
    // Decoding has only begun when playback starts: the callback never waits
    // for it and would play silence in place of the first blocks, so the
    // decoder gets a head start (a second of sound takes it a few ms).
    soundtrack.decoded->WaitFor(frame + kPlaybackHeadStartFrames);
    SDL_LockAudioDevice(soundtrack.device);
    soundtrack.nextFrame = frame;
    soundtrack.stamp.Clear();
    SDL_UnlockAudioDevice(soundtrack.device);
    SDL_PauseAudioDevice(soundtrack.device, 0);
}

void SoundUseSpectrumSource(SpectrumSource *source)
{
    scriptedSpectrum = source;
}

bool SoundHeardFrame(int64_t &frame)
{
    if (soundStream == 0 || !soundtrack.decoded || !soundtrack.playing)
        return false;
    if (soundtrack.fixedClock) {
        frame = FixedHeardFrame(*soundtrack.fixedClock);
        return true;
    }
    if (soundtrack.device == 0)
        return false;
    if (heardClock) {
        frame = heardClock();
        return true;
    }
    return LiveHeardFrame(frame);
}

bool SoundDeviceHeardFrame(int64_t &frame)
{
    if (soundStream == 0 || !soundtrack.decoded || !soundtrack.playing || soundtrack.fixedClock)
        return false;
    return soundtrack.device != 0 && LiveHeardFrame(frame);
}

void SoundUseHeardClock(std::function<int64_t()> heardFrame)
{
    heardClock = std::move(heardFrame);
}

namespace {
// Live play: the frame a spectrum goes into is seen about one frame after the
// request, so the spectrum is taken that much ahead of what is heard now: the
// time since the previous request, when that was a frame ago (at most 50 ms).
int64_t LookAheadFrames()
{
    const uint64_t now = SDL_GetPerformanceCounter();
    const uint64_t last = soundtrack.lastRequestTicks;
    soundtrack.lastRequestTicks = now;
    if (last == 0)
        return 0;
    const double seconds =
        static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency());
    return seconds <= 0.05 ? static_cast<int64_t>(seconds * kPcmRate) : 0;
}
} // namespace

uint32_t SoundGetFFT(float *out)
{
    if (scriptedSpectrum)
        return scriptedSpectrum->Fill(out);
    int64_t heard = 0;
    if (!out || !SoundHeardFrame(heard))
        return kSoundRequestFailed;
    const int64_t shown = soundtrack.fixedClock ? heard : heard + LookAheadFrames();
    // The window is centred on the frame shown: a spectrum stands for the
    // middle of its 23 ms, so a sound that starts then shows then, not half a
    // window later.
    const int64_t first = shown - SpectrumAnalyser::kFrames / 2;
    if (soundtrack.fixedClock)
        soundtrack.decoded->WaitFor(first + SpectrumAnalyser::kFrames);
    soundtrack.decoded->CopyFrames(first, SpectrumAnalyser::kFrames, soundtrack.heardFrames);
    soundtrack.analyser.Analyse(soundtrack.heardFrames, out);
    return SpectrumAnalyser::kFrames * kPcmBytesPerFrame;
}

uint32_t SoundBytePosition(double offsetSeconds)
{
    const double bytes = std::trunc(offsetSeconds * 176400.0);
    if (!(bytes > 0.0) || !std::isfinite(bytes))
        return 0;
    // The low 32 bits of the whole byte count, as the 32-bit position always kept them.
    return static_cast<uint32_t>(std::fmod(bytes, 4294967296.0));
}

void SoundWaitUntilHeard()
{
    if (soundtrack.fixedClock || !soundtrack.playing || soundtrack.device == 0)
        return;
    const Uint64 giveUp = SDL_GetPerformanceCounter() + 2 * SDL_GetPerformanceFrequency();
    int64_t heard = 0;
    while (!(LiveHeardFrame(heard) && heard >= soundtrack.startFrame) && SDL_GetPerformanceCounter() < giveUp)
        SDL_Delay(1);
}

int64_t SoundStartFrame()
{
    return soundtrack.startFrame;
}

void SoundWaitUntilDecoded()
{
    if (soundtrack.decoded)
        soundtrack.decoded->WaitUntilFinished();
}

void SoundShutdown()
{
    soundtrack.Close();
    soundStream = 0;
    soundWindow = nullptr;
}

void GLWindow::PlayMusic(const char *path, float offsetSeconds)
{
    SoundInit(window);
    SoundLoad(path);
    SoundPlay(static_cast<double>(offsetSeconds));
}

uint32_t GLWindow::GetSpectrum(float *out)
{
    return SoundGetFFT(out);
}
