#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A client of one sound server or device (PulseAudio, PipeWire, WASAPI, one
// of SDL's drivers, or the browser's Web Audio), 16-bit stereo at kPcmRate. It only moves frames: the
// playback core renders what it is asked for and keeps every account of what
// was played and heard.
class AudioBackend {
  public:
    // The core's side, called on the backend's own threads (a real-time one
    // among them): nothing here allocates, waits or touches the disk.
    class Feed {
      public:
        // Writes the next `frames` frames to out.
        virtual void Render(int16_t *out, int64_t frames) = 0;
        // The frames rendered so far: where the next Render begins.
        virtual int64_t Rendered() const = 0;
        // At `ticks` (SoundTicks()) the rendered frame at `position`
        // (counted as Rendered counts) was the one heard.
        virtual void Heard(int64_t position, uint64_t ticks) = 0;
        // The server or device played `frames` frames of silence for want of
        // ours (0: it did not say how many).
        virtual void Underrun(int64_t frames) = 0;
        // The server went away or the device is gone; `what` says so for the
        // viewer. Nothing the backend does afterwards is heard.
        virtual void Lost(const char *what) = 0;

      protected:
        ~Feed() = default;
    };

    virtual ~AudioBackend() = default;
    // Its name as SDL_AUDIODRIVER spells it, which reopens the same kind.
    virtual const char *Kind() const = 0;
    // Plays; a backend with a queue of its own fills it whole first, so that
    // playback starts with a full queue. Returns once playing.
    virtual void Start() = 0;
    // Returns once nothing more is rendered. What was queued and not yet
    // heard is never heard: the next Start is heard from its first frame.
    virtual void Stop() = 0;
    // Called by the core every so often while the backend is open, on a
    // thread of its own: a backend whose library may fall silent without a
    // word looks here for a loss.
    virtual void Look() {}
    // Whether the core may raise the thread that renders to real-time
    // scheduling: a library that sets its own thread's priority says no.
    virtual bool MayRaiseRenderThread() const { return true; }
};

// Makes a backend of that class and opens it; nullptr when it did not open.
template <typename Backend>
std::unique_ptr<AudioBackend> MakeOpenBackend(AudioBackend::Feed &feed, std::string &failure)
{
    auto backend = std::make_unique<Backend>(feed);
    if (!backend->Open(failure))
        return nullptr;
    return backend;
}

// Opens, stopped, the backend SDL_AUDIODRIVER's first name asks for:
// "pulseaudio" and "pipewire" (on Windows "wasapi") are served by our own
// clients, which know from the server what is heard, and SDL's driver of that
// name is the fallback; any other name goes to SDL's driver of that name, and
// "sdl" first to SDL's drivers alone, SDL taking the names after it
// ("sdl,pulseaudio": SDL's own PulseAudio driver).
// Unset, the PulseAudio server (PipeWire's too) is tried first, then PipeWire,
// then SDL's own choice; on Windows WASAPI, then SDL's choice. A `kind` (a
// backend's Kind()) opens that kind alone. nullptr when nothing opened;
// failure then says why.
std::unique_ptr<AudioBackend> OpenAudioBackend(AudioBackend::Feed &feed, std::string &failure,
                                               std::string_view kind = {});
