#include "sound/audio_device.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sound/decoded_stream.h"
#include "sound/pcm_decoder.h"

namespace {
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

// How far behind the callback's writing the sound is heard. Through the
// PulseAudio server it is the queue the server keeps; elsewhere the device
// holds about one callback's worth.
int LatencyFrames(const SDL_AudioSpec &obtained)
{
    const char *driver = SDL_GetCurrentAudioDriver();
    const char *queued = std::getenv("PULSE_LATENCY_MSEC");
    if (driver && std::strcmp(driver, "pulseaudio") == 0 && queued && std::atoi(queued) > 0)
        return static_cast<int>(std::atoi(queued) * kPulseHeardPart * obtained.freq / 1000.0);
    return obtained.samples;
}
} // namespace

void AudioDevice::Stamp::Publish(int64_t frame, uint64_t ticks)
{
    const uint32_t s = sequence.load(std::memory_order_relaxed);
    sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    stampFrame.store(frame, std::memory_order_relaxed);
    stampTicks.store(ticks, std::memory_order_relaxed);
    sequence.store(s + 2, std::memory_order_release);
}

bool AudioDevice::Stamp::Read(int64_t &frame, uint64_t &ticks) const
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

void AudioDevice::Fill(void *self, Uint8 *bytes, int length)
{
    auto &device = *static_cast<AudioDevice *>(self);
    const uint64_t now = SDL_GetPerformanceCounter();
    const int64_t frames = length / kPcmBytesPerFrame;
    const int64_t first = device.nextFrame;
    // Frames the decoder has not reached yet play as silence: never wait for it here.
    if (device.stream)
        device.stream->CopyFrames(first, frames, reinterpret_cast<int16_t *>(bytes));
    else
        std::memset(bytes, 0, static_cast<size_t>(length));
    device.nextFrame = first + frames;
    device.stamp.Publish(first, now);
}

bool AudioDevice::Open()
{
    Close();
    SDL_AudioSpec wanted{};
    wanted.freq = kPcmRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kPcmChannels;
    wanted.samples = kDeviceBufferFrames;
    wanted.callback = Fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    setenv("PULSE_LATENCY_MSEC", kPulseLatencyMs, 0);
    // How the stream shows in the server's lists.
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "quillane");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Soundtrack");
    audioStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!audioStarted) {
        failure = std::string("SDL's sound did not start: ") + SDL_GetError();
        return false;
    }
    // No changes allowed: SDL converts to whatever the hardware wants.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        const char *driver = SDL_GetCurrentAudioDriver();
        failure = std::string("SDL's ") + (driver ? driver : "") + " sound driver opened no device: " +
                  SDL_GetError();
        Close();
        return false;
    }
    failure.clear();
    blockFrames = obtained.samples;
    latencyFrames = LatencyFrames(obtained);
    return true;
}

void AudioDevice::Close()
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

void AudioDevice::SetStream(const DecodedStream *next)
{
    if (device != 0) {
        SDL_PauseAudioDevice(device, 1);
        SDL_LockAudioDevice(device);
    }
    stream = next;
    nextFrame = 0;
    stamp.Clear();
    if (device != 0)
        SDL_UnlockAudioDevice(device);
}

void AudioDevice::Start(int64_t frame)
{
    if (device == 0)
        return;
    SDL_LockAudioDevice(device);
    nextFrame = frame;
    stamp.Clear();
    SDL_UnlockAudioDevice(device);
    SDL_PauseAudioDevice(device, 0);
}

bool AudioDevice::HeardFrame(int64_t &frame) const
{
    int64_t written = 0;
    uint64_t ticks = 0;
    if (device == 0 || !stamp.Read(written, ticks))
        return false;
    // At most one callback's worth past the stamp: a late callback must not
    // run the estimate ahead.
    const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - ticks) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
    const double elapsed = std::fmin(seconds * kPcmRate, static_cast<double>(blockFrames));
    frame = written - latencyFrames + static_cast<int64_t>(elapsed);
    return true;
}
