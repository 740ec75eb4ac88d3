#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sound/audio_output.h"

class DecodedStream;

// The sound card: an output that copies the decoded stream from a frame on,
// and the account of which stream frame is heard when.
class AudioDevice final : private AudioOutput::Listener {
  public:
    AudioDevice() = default;
    ~AudioDevice() { Close(); }
    AudioDevice(const AudioDevice &) = delete;
    AudioDevice &operator=(const AudioDevice &) = delete;

    using OutputOpener = std::function<std::unique_ptr<AudioOutput>(AudioOutput::Listener &, std::string &)>;
    // Opens the output the environment asks for (or the opener's), stopped;
    // false when there is none, and then Failure says why (which output, what
    // failed).
    bool Open(const OutputOpener &open = OpenAudioOutput);
    const std::string &Failure() const { return failure; }
    // Stops the output and closes it (waits for a running pull).
    void Close();
    bool IsOpen() const { return output != nullptr; }

    // The stream the output reads (nullptr: silence); the next frame it writes
    // is 0. Stops the output.
    void SetStream(const DecodedStream *stream);
    // Plays from the frame on.
    void Start(int64_t frame);

    // The stream frame being heard now: the output's last report of what it
    // played, moved on by the time since. It moves in the output's steps.
    // False before the first report since Start.
    bool HeardFrame(int64_t &frame) const;

  private:
    void Pull(int16_t *out, int64_t frames, int64_t position) override;
    void Playing(int64_t position, uint64_t ticks) override;

    // The output's last report: the stream frame heard and the counter reading
    // at that moment. A sequence lock lets the main thread read the pair
    // without ever making the output's thread wait.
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

    std::string failure;
    std::unique_ptr<AudioOutput> output;
    // Read on the output's thread; changed only while it cannot pull.
    const DecodedStream *stream = nullptr;
    int64_t nextFrame = 0;
    // The output's position of the first frame pulled since Start, and the
    // stream frame written there: what maps its reports to stream frames.
    // Reports may come from another thread of the output's than its pulls.
    std::atomic<bool> anchored{false};
    std::atomic<int64_t> anchorPosition{0};
    std::atomic<int64_t> anchorFrame{0};
    Stamp stamp;
};
