#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Where the played frames go (16-bit stereo at kPcmRate): a sound server of
// our own choosing, or one of SDL's drivers. An output pulls frames on its own
// thread and reports, from its own timing, which of them is being heard.
class AudioOutput {
  public:
    // What an output calls, always on its own thread.
    class Listener {
      public:
        // Writes `frames` frames to out; `position` counts the frames this
        // output pulled before them.
        virtual void Pull(int16_t *out, int64_t frames, int64_t position) = 0;
        // At `ticks` (SDL's performance counter) the frame at `position` was
        // the one heard.
        virtual void Playing(int64_t position, uint64_t ticks) = 0;

      protected:
        ~Listener() = default;
    };

    virtual ~AudioOutput() = default;
    // Opened stopped; while stopped nothing is pulled.
    virtual void SetRunning(bool running) = 0;
    // Between the two, Pull does not run (the main thread's brief changes).
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // About the frames between two reports: how far the heard position may be
    // carried on from the last report before a late one is waited for.
    virtual int64_t ReportFrames() const = 0;
};

// Makes an output of that class and opens it; nullptr when it did not open.
template <typename Output>
std::unique_ptr<AudioOutput> MakeOpenOutput(AudioOutput::Listener &listener, std::string &failure)
{
    auto output = std::make_unique<Output>(listener);
    if (!output->Open(failure))
        return nullptr;
    return output;
}

// Opens, stopped, the output SDL_AUDIODRIVER names: "pulseaudio" and
// "pipewire" (on Windows "wasapi") are served by our own outputs, which know
// from the server what is heard; any other name goes to SDL's driver of that
// name. Unset, the PulseAudio server (PipeWire's too) is tried first, then
// PipeWire, then SDL's own choice; on Windows WASAPI, then SDL's choice.
// nullptr when nothing opened; failure then says why.
std::unique_ptr<AudioOutput> OpenAudioOutput(AudioOutput::Listener &listener, std::string &failure);
