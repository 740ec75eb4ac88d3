#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <string>

class DecodedStream;

// The sound card, through SDL: a device whose callback copies the decoded
// stream from a frame on, and the account of which frame is heard when.
class AudioDevice {
  public:
    AudioDevice() = default;
    ~AudioDevice() { Close(); }
    AudioDevice(const AudioDevice &) = delete;
    AudioDevice &operator=(const AudioDevice &) = delete;

    // Opens the default device, paused; false when there is none, and then
    // Failure says why, in SDL's words.
    bool Open();
    const std::string &Failure() const { return failure; }
    // Stops the callback and closes the device (waits for a running callback).
    void Close();
    bool IsOpen() const { return device != 0; }

    // The stream the callback reads (nullptr: silence); the next frame it writes
    // is 0. Only while paused or with the callback locked out.
    void SetStream(const DecodedStream *stream);
    // Plays from the frame on.
    void Start(int64_t frame);

    // The stream frame being heard now: the callback's frames minus what the
    // device still holds, moved on by the time since the callback ran. It
    // moves in the sound server's steps (a sawtooth of some 20 ms on
    // PulseAudio). False before the first callback.
    bool HeardFrame(int64_t &frame) const;

  private:
    static void Fill(void *self, Uint8 *bytes, int length);

    // Where the callback was last called: the first stream frame it wrote and
    // the counter reading at that moment. A sequence lock lets the main thread
    // read the pair without ever making the callback wait.
    class Stamp {
      public:
        void Publish(int64_t frame, uint64_t ticks);
        bool Read(int64_t &frame, uint64_t &ticks) const; // false before the first
        void Clear() { sequence.store(0, std::memory_order_release); }

      private:
        std::atomic<uint32_t> sequence{0};
        std::atomic<int64_t> stampFrame{0};
        std::atomic<uint64_t> stampTicks{0};
    };

    bool audioStarted = false;
    std::string failure;
    SDL_AudioDeviceID device = 0;
    // Frames between the first frame a callback writes and the one heard at
    // that moment; and how many frames each callback writes.
    int latencyFrames = 0;
    int blockFrames = 0;
    // Read by the callback; changed only while it cannot run.
    const DecodedStream *stream = nullptr;
    int64_t nextFrame = 0; // the callback's own
    Stamp stamp;
};
