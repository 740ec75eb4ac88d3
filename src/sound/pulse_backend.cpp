#include "sound/pulse_backend.h"

#include <SDL.h>
#include <pulse/pulseaudio.h>

#include <algorithm>

#include "sound/pcm_decoder.h"
#include "sound/shared_library.h"

namespace {
// What the server keeps queued for us unless PULSE_LATENCY_MSEC says
// otherwise (libpulse applies that itself): enough that a few milliseconds'
// delay of our thread or of the server under load never play as silence.
constexpr int kQueuedMs = 200;

// The libpulse functions this backend calls, each named once.
#define PULSE_FUNCTIONS(X) \
    X(pa_threaded_mainloop_new) \
    X(pa_threaded_mainloop_free) \
    X(pa_threaded_mainloop_start) \
    X(pa_threaded_mainloop_stop) \
    X(pa_threaded_mainloop_lock) \
    X(pa_threaded_mainloop_unlock) \
    X(pa_threaded_mainloop_wait) \
    X(pa_threaded_mainloop_signal) \
    X(pa_threaded_mainloop_get_api) \
    X(pa_context_new) \
    X(pa_context_set_state_callback) \
    X(pa_context_connect) \
    X(pa_context_get_state) \
    X(pa_context_errno) \
    X(pa_context_disconnect) \
    X(pa_context_unref) \
    X(pa_strerror) \
    X(pa_stream_new) \
    X(pa_stream_set_state_callback) \
    X(pa_stream_set_write_callback) \
    X(pa_stream_set_underflow_callback) \
    X(pa_stream_connect_playback) \
    X(pa_stream_get_state) \
    X(pa_stream_writable_size) \
    X(pa_stream_begin_write) \
    X(pa_stream_write) \
    X(pa_stream_get_latency) \
    X(pa_stream_cork) \
    X(pa_stream_disconnect) \
    X(pa_stream_unref) \
    X(pa_operation_unref)

SHARED_LIBRARY_FUNCTIONS(PulseFunctions, PULSE_FUNCTIONS);
#undef PULSE_FUNCTIONS

class PulseBackend final : public AudioBackend {
  public:
    explicit PulseBackend(Feed &to) : feed(to), library("libpulse.so.0") {}
    ~PulseBackend() override
    {
        if (!loop)
            return;
        // The loop's thread ends first: the stream and the context (a dead
        // server's among them) are then taken apart on this thread alone.
        pa.pa_threaded_mainloop_stop(loop);
        closing = true; // what the disconnection reports is ours, not a loss
        if (stream) {
            pa.pa_stream_disconnect(stream);
            pa.pa_stream_unref(stream);
        }
        if (context) {
            pa.pa_context_disconnect(context);
            pa.pa_context_unref(context);
        }
        pa.pa_threaded_mainloop_free(loop);
    }
    PulseBackend(const PulseBackend &) = delete;
    PulseBackend &operator=(const PulseBackend &) = delete;

    bool Open(std::string &failure)
    {
        if (!library.IsLoaded() || !pa.Find(library)) {
            failure = "PulseAudio: no usable libpulse.so.0";
            return false;
        }
        loop = pa.pa_threaded_mainloop_new();
        if (!loop) {
            failure = "PulseAudio: cannot make the client's thread";
            return false;
        }
        context = pa.pa_context_new(pa.pa_threaded_mainloop_get_api(loop), "quillane");
        if (!context)
            return Failed(failure);
        pa.pa_context_set_state_callback(context, ContextChanged, this);
        // Never start a server of our own: a session without one has no sound.
        if (pa.pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa.pa_threaded_mainloop_start(loop) < 0)
            return Failed(failure);
        pa.pa_threaded_mainloop_lock(loop);
        connected = ConnectStream();
        pa.pa_threaded_mainloop_unlock(loop);
        return connected || Failed(failure);
    }

    const char *Kind() const override { return "pulseaudio"; }

    void Start() override
    {
        pa.pa_threaded_mainloop_lock(loop);
        // A stream that sat corked for a while (since it was opened, or since
        // a pause) reports what is heard late for seconds once it plays again
        // (seen: 0.1 to 0.5 s late after 2 s corked). Every play gets a stream
        // of its own, made, filled and started at once, as the first one was.
        if (!ReplaceStream()) {
            pa.pa_threaded_mainloop_unlock(loop);
            feed.Lost("PulseAudio: the server took no new stream");
            return;
        }
        running = true;
        // The server asked for data while we were stopped: give it all at once
        // before playing, so that playback starts with a full queue.
        const size_t writable = pa.pa_stream_writable_size(stream);
        if (writable != static_cast<size_t>(-1))
            Write(writable);
        Cork(false);
        pa.pa_threaded_mainloop_unlock(loop);
    }

    void Stop() override
    {
        // Write requests come on the loop's thread, with it locked.
        pa.pa_threaded_mainloop_lock(loop);
        running = false;
        // What it holds is never heard: the next play has a stream of its own.
        Cork(true);
        pa.pa_threaded_mainloop_unlock(loop);
    }

  private:
    void Cork(bool corked)
    {
        if (pa_operation *o = pa.pa_stream_cork(stream, corked ? 1 : 0, nullptr, nullptr))
            pa.pa_operation_unref(o);
    }

    // With the loop locked: the stream taken apart, quietly, and a new one in
    // its place; true once that one plays to the server.
    bool ReplaceStream()
    {
        if (stream) {
            pa.pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa.pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa.pa_stream_set_underflow_callback(stream, nullptr, nullptr);
            pa.pa_stream_disconnect(stream);
            pa.pa_stream_unref(stream);
            stream = nullptr;
        }
        connected = ConnectStream();
        return connected;
    }

    // With the loop locked: true once the stream plays to the server.
    bool ConnectStream()
    {
        while (pa.pa_context_get_state(context) != PA_CONTEXT_READY) {
            if (!PA_CONTEXT_IS_GOOD(pa.pa_context_get_state(context)))
                return false;
            pa.pa_threaded_mainloop_wait(loop);
        }
        const pa_sample_spec format{PA_SAMPLE_S16LE, kPcmRate, kPcmChannels};
        stream = pa.pa_stream_new(context, "Soundtrack", &format, nullptr);
        if (!stream)
            return false;
        pa.pa_stream_set_state_callback(stream, StreamChanged, this);
        pa.pa_stream_set_write_callback(stream, Requested, this);
        pa.pa_stream_set_underflow_callback(stream, RanDry, this);
        const uint32_t any = static_cast<uint32_t>(-1);
        const pa_buffer_attr queue{any, kQueuedMs * kPcmRate / 1000 * kPcmBytesPerFrame, any, any, any};
        // The timing flags keep the server's account of the stream current and
        // carried on between its updates: that account is what is heard.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                          PA_STREAM_INTERPOLATE_TIMING |
                                                          PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa.pa_stream_connect_playback(stream, nullptr, &queue, flags, nullptr, nullptr) < 0)
            return false;
        while (pa.pa_stream_get_state(stream) != PA_STREAM_READY) {
            if (!PA_STREAM_IS_GOOD(pa.pa_stream_get_state(stream)))
                return false;
            pa.pa_threaded_mainloop_wait(loop);
        }
        return true;
    }

    bool Failed(std::string &failure) const
    {
        if (!context) {
            failure = "PulseAudio: cannot make a client";
            return false;
        }
        failure = std::string("PulseAudio: ") + pa.pa_strerror(pa.pa_context_errno(context));
        return false;
    }

    // On the loop's thread. Once connected, a context or stream that fails
    // or ends (the server went away, or killed the stream) is a loss.
    static void ContextChanged(pa_context *context, void *self)
    {
        auto &backend = *static_cast<PulseBackend *>(self);
        if (!PA_CONTEXT_IS_GOOD(backend.pa.pa_context_get_state(context)))
            backend.LostIfPlaying("PulseAudio: the connection to the server ended");
        backend.pa.pa_threaded_mainloop_signal(backend.loop, 0);
    }
    static void StreamChanged(pa_stream *stream, void *self)
    {
        auto &backend = *static_cast<PulseBackend *>(self);
        if (!PA_STREAM_IS_GOOD(backend.pa.pa_stream_get_state(stream)))
            backend.LostIfPlaying("PulseAudio: the server ended the stream");
        backend.pa.pa_threaded_mainloop_signal(backend.loop, 0);
    }
    void LostIfPlaying(const char *what)
    {
        if (connected && !closing)
            feed.Lost(what);
    }

    static void Requested(pa_stream *, size_t bytes, void *self)
    {
        auto &backend = *static_cast<PulseBackend *>(self);
        if (backend.running)
            backend.Write(bytes);
    }

    static void RanDry(pa_stream *, void *self)
    {
        auto &backend = *static_cast<PulseBackend *>(self);
        if (backend.running)
            backend.feed.Underrun(0); // the server does not say how much
    }

    // On the loop's thread or with it locked: renders that many bytes into
    // the server's own buffers, after reporting what is heard now.
    void Write(size_t bytes)
    {
        pa_usec_t latency = 0;
        int negative = 0;
        // The time until a frame written now is heard, from the server's timing.
        if (pa.pa_stream_get_latency(stream, &latency, &negative) == 0) {
            const int64_t queued = static_cast<int64_t>(latency) * kPcmRate / 1000000;
            const int64_t position = feed.Rendered();
            feed.Heard(negative ? position + queued : position - queued, SDL_GetPerformanceCounter());
        }
        while (bytes >= static_cast<size_t>(kPcmBytesPerFrame)) {
            void *data = nullptr;
            size_t granted = bytes;
            if (pa.pa_stream_begin_write(stream, &data, &granted) < 0 || !data)
                break;
            const int64_t frames = static_cast<int64_t>(granted) / kPcmBytesPerFrame;
            if (frames == 0)
                break;
            feed.Render(static_cast<int16_t *>(data), frames);
            if (pa.pa_stream_write(stream, data, static_cast<size_t>(frames * kPcmBytesPerFrame), nullptr, 0,
                                   PA_SEEK_RELATIVE) < 0)
                break;
            bytes -= static_cast<size_t>(frames * kPcmBytesPerFrame);
        }
    }

    Feed &feed;
    SharedLibrary library;
    PulseFunctions pa{};
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    // Each changed and read with the loop locked, on its thread, or once it has ended.
    bool connected = false;
    bool closing = false;
    bool running = false;
};
} // namespace

std::unique_ptr<AudioBackend> OpenPulseBackend(AudioBackend::Feed &feed, std::string &failure)
{
    return MakeOpenBackend<PulseBackend>(feed, failure);
}
