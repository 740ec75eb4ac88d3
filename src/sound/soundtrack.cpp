#include "sound/soundtrack.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/message.h"
#include "sound/decoded_stream.h"
#include "sound/sound_ticks.h"

#ifndef __EMSCRIPTEN__
#include <SDL.h>
#endif

namespace {
constexpr const char *kCaption = "BASS";
// How far the decoder is ahead of the first frame played when playback starts.
constexpr int64_t kPlaybackHeadStartFrames = 44100;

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
} // namespace

Soundtrack::Soundtrack(const FixedStepClock *clock) : fixedClock(clock) {}

Soundtrack::~Soundtrack()
{
    playback.Close(); // the callback reads the stream: it goes first
}

void Soundtrack::SoundInit(SDL_Window *)
{
    playback.Close();
    if (fixedClock)
        return; // nothing is played aloud in a fixed-step run
    if (!playback.Open()) {
        // The box says only that sound failed; the reason goes where it can be read after.
        ShowNotice(("no sound: " + playback.Failure()).c_str(), "quillane");
        ShowMessage("BASS error", kCaption);
    }
    else
        playback.SetStream(decoded.get());
}

void Soundtrack::SoundLoad(const char *path)
{
    std::unique_ptr<DecodedStream> next =
        DecodedStream::Open(path, [file = std::string(path ? path : "")](int64_t frames) {
            ReportIfShort(file, frames);
        });
    playback.SetStream(next.get());
    decoded.swap(next);
    next.reset(); // the previous stream, if any, once the callback no longer reads it
    playing = false;
    startFrame = 0;
    if (!decoded)
        ShowMessage("BASS error, file not found?", kCaption);
}

void Soundtrack::SoundPlay(double offsetSeconds)
{
    if (!decoded || !(fixedClock || playback.IsOpen())) {
        ShowMessage("BASS error, can not play stream?", kCaption);
        return; // positioning a stream that cannot play fails silently
    }
    const int64_t frame = SoundBytePosition(offsetSeconds) / kPcmBytesPerFrame;
    startFrame = frame;
    playing = true;
    if (fixedClock)
        return;
    // Decoding has only begun when playback starts: the callback never waits
    // for it and would play silence in place of the first blocks, so the
    // decoder gets a head start (a second of sound takes it a few ms).
    decoded->WaitFor(frame + kPlaybackHeadStartFrames);
    playback.Start(frame);
}

void Soundtrack::SoundPause()
{
    if (!fixedClock)
        playback.Stop();
}

void Soundtrack::PlayMusic(SDL_Window *owner, const char *path, float offsetSeconds)
{
    SoundInit(owner);
    SoundLoad(path);
    SoundPlay(static_cast<double>(offsetSeconds));
}

namespace {
// Pass * denominator / numerator seconds, counted in whole frames so every run reads the same.
int64_t FramesAtPass(const FixedStepClock &clock)
{
    return clock.Pass() * clock.fpsDenominator * kPcmRate / clock.fpsNumerator;
}
} // namespace

bool Soundtrack::HeardFrame(int64_t &frame) const
{
    if (decoded && steppingClock) {
        frame = FramesAtPass(*steppingClock);
        return true;
    }
    if (!decoded || !playing)
        return false;
    if (fixedClock) {
        frame = startFrame + FramesAtPass(*fixedClock);
        return true;
    }
    if (!playback.IsOpen())
        return false;
    if (heardClock) {
        frame = heardClock();
        return true;
    }
    return playback.HeardFrame(frame);
}

bool Soundtrack::DeviceHeardFrame(int64_t &frame) const
{
    return decoded && playing && !fixedClock && playback.HeardFrame(frame);
}

uint32_t Soundtrack::SoundGetFFT(float *out)
{
    int64_t heard = 0;
    if (!out || !HeardFrame(heard))
        return kSoundRequestFailed;
    int64_t shown = heard;
    const bool atFixedSteps = fixedClock || steppingClock;
    if (!atFixedSteps) {
        // The frame a spectrum goes into is seen about one frame after the
        // request, so the spectrum is taken that much ahead of what is heard
        // now: the time since the previous request, when that was a frame ago
        // (at most 50 ms).
        const uint64_t now = SoundTicks();
        const uint64_t last = lastRequestTicks;
        lastRequestTicks = now;
        const double seconds =
            last == 0 ? 1.0 : static_cast<double>(now - last) / static_cast<double>(SoundTicksPerSecond());
        if (seconds <= 0.05)
            shown += static_cast<int64_t>(seconds * kPcmRate);
    }
    // The window is centred on the frame shown: a spectrum stands for the
    // middle of its 23 ms, so a sound that starts then shows then, not half a
    // window later.
    const int64_t first = shown - SpectrumAnalyser::kFrames / 2;
    if (atFixedSteps)
        decoded->WaitFor(first + SpectrumAnalyser::kFrames);
    decoded->CopyFrames(first, SpectrumAnalyser::kFrames, heardFrames);
    analyser.Analyse(heardFrames, out);
    return SpectrumAnalyser::kFrames * kPcmBytesPerFrame;
}

void Soundtrack::WaitUntilHeard() const
{
    if (fixedClock || !playing || !playback.IsOpen())
        return;
#ifdef __EMSCRIPTEN__
    // The page's output hears nothing while its one thread waits here: the
    // clock follows the sound once its first report comes.
    return;
#else
    const uint64_t giveUp = SoundTicks() + 2 * SoundTicksPerSecond();
    int64_t heard = 0;
    while (!(playback.HeardFrame(heard) && heard >= startFrame) && SoundTicks() < giveUp)
        SDL_Delay(1);
#endif
}

void Soundtrack::WaitUntilDecoded() const
{
    if (decoded)
        decoded->WaitUntilFinished();
}

uint32_t SoundBytePosition(double offsetSeconds)
{
    const double bytes = std::trunc(offsetSeconds * 176400.0);
    if (!(bytes > 0.0) || !std::isfinite(bytes))
        return 0;
    // The low 32 bits of the whole byte count, as the 32-bit position always kept them.
    return static_cast<uint32_t>(std::fmod(bytes, 4294967296.0));
}
