#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/soundtrack_player.h"
#include "sound/playback.h"
#include "sound/fft_magnitudes.h"
#include "sound/pcm_decoder.h"

struct SDL_Window;
class DecodedStream;
class FixedStepClock;

// A spectrum request that found nothing playing.
constexpr uint32_t kSoundRequestFailed = kNoSpectrum;

// How long the soundtrack should last: as long as the presentation.
constexpr double kSoundtrackSeconds = 225.0;

// The presentation's soundtrack: one MP3 stream played from an offset, and the
// magnitude spectrum of what is heard. The presentation owns it and hands it
// to the window, whose PlayMusic and GetSpectrum come here. Destroying it stops
// playback, closes the device and frees the stream.
class Soundtrack final : public SoundtrackPlayer {
  public:
    // With a fixed-step clock no device is opened: what is "heard" is the
    // audio at that clock's time.
    explicit Soundtrack(const FixedStepClock *fixedClock = nullptr);
    ~Soundtrack() override;
    Soundtrack(const Soundtrack &) = delete;
    Soundtrack &operator=(const Soundtrack &) = delete;

    // Opens the sound device ("BASS error" when there is none). The window
    // only names the owner of messages, which find it themselves.
    void SoundInit(SDL_Window *window);
    // Opens the file and starts decoding it ("BASS error, file not found?"
    // when it holds no MPEG audio). One that decodes to less than
    // kSoundtrackSeconds (a second's grace) is reported once on standard
    // error, with its length, when decoding ends; it plays on, silent after.
    void SoundLoad(const char *path);
    // Plays from the offset ("BASS error, can not play stream?" when nothing
    // can play): from the frame holding byte SoundBytePosition(offset). While
    // playing, what was queued is dropped and the sound goes on from there.
    void SoundPlay(double offsetSeconds);
    // Stops playing (a pause), dropping what was queued; SoundPlay goes on.
    void SoundPause();
    // Fills out[0..511] with the spectrum of the 1024 frames centred on the one
    // heard when the frame that asks is seen (live: heard now, plus the time a
    // frame took; fixed-step: the clock's time) and returns the bytes of audio
    // analysed (4096); kSoundRequestFailed, out untouched, when nothing plays.
    uint32_t SoundGetFFT(float *out);

    // The window's operations: SoundInit, SoundLoad and SoundPlay in turn,
    // whatever each reports; and SoundGetFFT.
    void PlayMusic(SDL_Window *owner, const char *path, float offsetSeconds) override;
    uint32_t GetSpectrum(float *out) override { return SoundGetFFT(out); }

    // The stream frame being heard now (the middle of the frames the spectrum
    // analyses). False when nothing plays yet.
    bool HeardFrame(int64_t &frame) const;
    // Live play: the frame the device reports heard, in the sound server's steps.
    bool DeviceHeardFrame(int64_t &frame) const;
    // Live play: once the presentation's clock keeps time with the sound, the
    // frame heard is what it says (smooth, within a millisecond or two of the
    // device's). An empty function returns to the device's own reading.
    void HearFrom(std::function<int64_t()> heardFrame) { heardClock = std::move(heardFrame); }
    // While set, what is heard is the audio at that clock's time from the
    // soundtrack's start, whether anything plays or not: live play stepping
    // its passes to another instant. nullptr returns to what plays.
    void HearAt(const FixedStepClock *stepping) { steppingClock = stepping; }

    // Live play: waits until the first frame played is being heard (at most two
    // seconds), so that a clock started right after has its zero where the
    // sound starts. Returns at once in fixed-step runs and when nothing plays.
    void WaitUntilHeard() const;
    // The stream frame playback started at (0 before anything plays).
    int64_t StartFrame() const { return startFrame; }
    // Live play: the frames that went out as silence for want of ours, and
    // how many times (the server's own reports included).
    int64_t UnderrunFrames() const { return playback.UnderrunFrames(); }
    int64_t Underruns() const { return playback.Underruns(); }
    int64_t UnsuppliedFrames() const { return playback.UnsuppliedFrames(); }
    // Blocks until the loaded soundtrack is decoded to its end (tests, benchmarks).
    void WaitUntilDecoded() const;

  private:
    const FixedStepClock *fixedClock;
    const FixedStepClock *steppingClock = nullptr;
    Playback playback;
    std::unique_ptr<DecodedStream> decoded; // nullptr: nothing loaded
    bool playing = false;
    int64_t startFrame = 0;
    std::function<int64_t()> heardClock;
    // Live play: when the spectrum was last asked for (0: not yet), which
    // tells how long a frame takes from its request to the screen.
    uint64_t lastRequestTicks = 0;
    // The spectrum request's working memory, made once.
    SpectrumAnalyser analyser;
    int16_t heardFrames[SpectrumAnalyser::kFrames * kPcmChannels] = {};
};

// The byte of the decoded audio that SoundPlay moves to: offset x 176400,
// truncated, its low 32 bits. Playback starts at the frame holding that byte.
// A negative offset (or NaN) starts at the beginning.
uint32_t SoundBytePosition(double offsetSeconds);
