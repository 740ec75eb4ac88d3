#pragma once

#include <cstdint>
#include <functional>

struct SDL_Window;
class FixedStepClock;

// The soundtrack: one MP3 stream played from an offset, and the magnitude
// spectrum of what is heard.
void SoundInit(SDL_Window *window);
// A soundtrack that decodes to less than kSoundtrackSeconds (a second's
// grace) is reported once, with its length, when decoding ends; it plays on,
// silent after its end.
void SoundLoad(const char *path);
// How long the soundtrack should last: as long as the presentation.
constexpr double kSoundtrackSeconds = 225.0;
void SoundPlay(double offsetSeconds);
// Fills out[0..511] with the spectrum of the 1024 frames centred on the one
// heard when the frame that asks is seen (live: heard now, plus the time a
// frame took; fixed-step: the clock's time) and returns the bytes of audio
// analysed (4096); returns
// kSoundRequestFailed, leaving out as it was, when nothing plays.
uint32_t SoundGetFFT(float *out);
constexpr uint32_t kSoundRequestFailed = 0xFFFFFFFFu;

// Tests script the spectrum: while a source is set, every request is answered
// by it instead of the soundtrack. nullptr returns to the soundtrack.
class SpectrumSource {
  public:
    virtual ~SpectrumSource() = default;
    virtual uint32_t Fill(float *out) = 0;
};
void SoundUseSpectrumSource(SpectrumSource *source);

// The stream frame being heard now (the middle of the frames the spectrum analyses).
// False when nothing plays yet.
bool SoundHeardFrame(int64_t &frame);

// Live play: the frame the device reports heard, read from the audio
// callback's progress. It moves in the sound server's steps (a sawtooth of
// some 20 ms on PulseAudio), so it steers the presentation's clock rather
// than standing for the sound itself.
bool SoundDeviceHeardFrame(int64_t &frame);

// Live play: once the presentation's clock keeps time with the sound, the
// frame heard is read from it (smooth, and within a millisecond or two of
// the device's). An empty function returns to the device's own reading.
void SoundUseHeardClock(std::function<int64_t()> heardFrame);

// Fixed-step runs open no device: what is "heard" is the audio at the fixed
// clock's time. Call before SoundInit; nullptr returns to live playback.
void SoundUseFixedStepClock(const FixedStepClock *clock);

// The byte of the decoded audio that SoundPlay moves to: offset x 176400,
// truncated, its low 32 bits. Playback starts at the frame holding that byte.
// A negative offset (or NaN) starts at the beginning.
uint32_t SoundBytePosition(double offsetSeconds);

// Live play: waits until the first frame played is being heard (at most two
// seconds), so that a clock started right after has its zero where the sound
// starts rather than a device latency earlier. Returns at once in fixed-step
// runs and when nothing plays.
void SoundWaitUntilHeard();

// The stream frame playback started at (0 before anything plays).
int64_t SoundStartFrame();

// Blocks until the loaded soundtrack is decoded to its end (tests, benchmarks).
void SoundWaitUntilDecoded();

// Stops playback, closes the device and frees the stream, as the end of the
// process does; the presentation itself never calls it.
void SoundShutdown();
