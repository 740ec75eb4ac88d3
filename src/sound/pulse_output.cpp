/*
 * Plays the soundtrack's 16-bit PCM to a PulseAudio server through libpulse, whose functions are
 * looked up at run time rather than linked. PulseOutput builds a threaded main loop, a context and
 * a stream that starts corked, waiting under the loop's lock until each is ready. The server's
 * write requests arrive on the loop's thread; while running, each one first tells the Listener
 * which written position is heard now, then has the Listener fill the frames straight into the
 * server's buffers. SetRunning uncorks or corks the stream, and the fields `running`, `position`
 * and `largestRequest` are touched only on the loop's thread or with the loop locked.
 */
#include "sound/pulse_output.h"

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

// The libpulse functions this output calls.
struct PulseFunctions {
    decltype(&pa_threaded_mainloop_new) mainloopNew;
    decltype(&pa_threaded_mainloop_free) mainloopFree;
    decltype(&pa_threaded_mainloop_start) mainloopStart;
    decltype(&pa_threaded_mainloop_stop) mainloopStop;
    decltype(&pa_threaded_mainloop_lock) mainloopLock;
    decltype(&pa_threaded_mainloop_unlock) mainloopUnlock;
    decltype(&pa_threaded_mainloop_wait) mainloopWait;
    decltype(&pa_threaded_mainloop_signal) mainloopSignal;
    decltype(&pa_threaded_mainloop_get_api) mainloopApi;
    decltype(&pa_context_new) contextNew;
    decltype(&pa_context_set_state_callback) contextSetStateCallback;
    decltype(&pa_context_connect) contextConnect;
    decltype(&pa_context_get_state) contextState;
    decltype(&pa_context_errno) contextErrno;
    decltype(&pa_context_disconnect) contextDisconnect;
    decltype(&pa_context_unref) contextUnref;
    decltype(&pa_strerror) strerror;
    decltype(&pa_stream_new) streamNew;
    decltype(&pa_stream_set_state_callback) streamSetStateCallback;
    decltype(&pa_stream_set_write_callback) streamSetWriteCallback;
    decltype(&pa_stream_connect_playback) streamConnect;
    decltype(&pa_stream_get_state) streamState;
    decltype(&pa_stream_writable_size) streamWritable;
    decltype(&pa_stream_begin_write) streamBeginWrite;
    decltype(&pa_stream_write) streamWrite;
    decltype(&pa_stream_get_latency) streamLatency;
    decltype(&pa_stream_cork) streamCork;
    decltype(&pa_stream_disconnect) streamDisconnect;
    decltype(&pa_stream_unref) streamUnref;
    decltype(&pa_operation_unref) operationUnref;

    // Each name is looked up in turn; `&&` stops at the first that is missing, so false leaves
    // that pointer and all later ones unset, and Open then gives up before calling any.
    bool Find(const SharedLibrary &lib)
    {
        return lib.Find("pa_threaded_mainloop_new", mainloopNew) &&
               lib.Find("pa_threaded_mainloop_free", mainloopFree) &&
               lib.Find("pa_threaded_mainloop_start", mainloopStart) &&
               lib.Find("pa_threaded_mainloop_stop", mainloopStop) &&
               lib.Find("pa_threaded_mainloop_lock", mainloopLock) &&
               lib.Find("pa_threaded_mainloop_unlock", mainloopUnlock) &&
               lib.Find("pa_threaded_mainloop_wait", mainloopWait) &&
               lib.Find("pa_threaded_mainloop_signal", mainloopSignal) &&
               lib.Find("pa_threaded_mainloop_get_api", mainloopApi) && lib.Find("pa_context_new", contextNew) &&
               lib.Find("pa_context_set_state_callback", contextSetStateCallback) &&
               lib.Find("pa_context_connect", contextConnect) && lib.Find("pa_context_get_state", contextState) &&
               lib.Find("pa_context_errno", contextErrno) && lib.Find("pa_context_disconnect", contextDisconnect) &&
               lib.Find("pa_context_unref", contextUnref) && lib.Find("pa_strerror", strerror) &&
               lib.Find("pa_stream_new", streamNew) &&
               lib.Find("pa_stream_set_state_callback", streamSetStateCallback) &&
               lib.Find("pa_stream_set_write_callback", streamSetWriteCallback) &&
               lib.Find("pa_stream_connect_playback", streamConnect) &&
               lib.Find("pa_stream_get_state", streamState) &&
               lib.Find("pa_stream_writable_size", streamWritable) &&
               lib.Find("pa_stream_begin_write", streamBeginWrite) && lib.Find("pa_stream_write", streamWrite) &&
               lib.Find("pa_stream_get_latency", streamLatency) && lib.Find("pa_stream_cork", streamCork) &&
               lib.Find("pa_stream_disconnect", streamDisconnect) && lib.Find("pa_stream_unref", streamUnref) &&
               lib.Find("pa_operation_unref", operationUnref);
    }
};

class PulseOutput final : public AudioOutput {
  public:
    explicit PulseOutput(Listener &to) : listener(to), library("libpulse.so.0") {}
    // Stream and context are taken apart with the loop locked, so no callback of theirs runs on
    // the loop's thread meanwhile; only then is the loop stopped and freed.
    ~PulseOutput() override
    {
        // No loop means Open failed before making anything. A null context or stream means it
        // failed partway, and those are skipped.
        if (!loop)
            return;
        pa.mainloopLock(loop);
        if (stream) {
            pa.streamDisconnect(stream);
            pa.streamUnref(stream);
        }
        if (context) {
            pa.contextDisconnect(context);
            pa.contextUnref(context);
        }
        pa.mainloopUnlock(loop);
        pa.mainloopStop(loop);
        pa.mainloopFree(loop);
    }
    PulseOutput(const PulseOutput &) = delete;
    PulseOutput &operator=(const PulseOutput &) = delete;

    bool Open(std::string &failure)
    {
        if (!library.IsLoaded() || !pa.Find(library)) {
            failure = "PulseAudio: no usable libpulse.so.0";
            return false;
        }
        loop = pa.mainloopNew();
        if (!loop) {
            failure = "PulseAudio: cannot make the client's thread";
            return false;
        }
        context = pa.contextNew(pa.mainloopApi(loop), "quillane");
        if (!context)
            return Failed(failure);
        // The state callback only wakes the loop, so that the waits in ConnectStream see each
        // change of the context's state.
        pa.contextSetStateCallback(context, Signal, this);
        // Never start a server of our own: a session without one has no sound.
        if (pa.contextConnect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || pa.mainloopStart(loop) < 0)
            return Failed(failure);
        // ConnectStream waits on the loop, and libpulse's wait must be made with the loop locked.
        pa.mainloopLock(loop);
        const bool ready = ConnectStream();
        pa.mainloopUnlock(loop);
        // Failed always returns false, so Open is true only when the stream is ready, and
        // otherwise fills `failure` from the context's last error.
        return ready || Failed(failure);
    }

    void SetRunning(bool run) override
    {
        pa.mainloopLock(loop);
        running = run;
        // The server asked for data while we were stopped: give it all at once
        // before playing, so that playback starts with a full queue.
        const size_t writable = pa.streamWritable(stream);
        // libpulse returns (size_t)-1 from the writable size on error; nothing is written then,
        // and the stream is still uncorked.
        if (run && writable != static_cast<size_t>(-1))
            Write(writable);
        // 0 plays and 1 pauses. Nothing waits for the operation to finish, so it is released at
        // once.
        if (pa_operation *o = pa.streamCork(stream, run ? 0 : 1, nullptr, nullptr))
            pa.operationUnref(o);
        pa.mainloopUnlock(loop);
    }
    // Holding the loop's lock keeps write requests, and the Listener calls they make, from running
    // meanwhile.
    void Lock() override { pa.mainloopLock(loop); }
    void Unlock() override { pa.mainloopUnlock(loop); }
    // The most frames written in one request, or 1024 before the first.
    int64_t ReportFrames() const override { return largestRequest; }

  private:
    // With the loop locked: true once the stream plays to the server.
    bool ConnectStream()
    {
        while (pa.contextState(context) != PA_CONTEXT_READY) {
            // A failed or terminated context will never become ready, so this returns false
            // instead of waiting for good.
            if (!PA_CONTEXT_IS_GOOD(pa.contextState(context)))
                return false;
            // The wait releases the lock and takes it again once a state callback signals the
            // loop.
            pa.mainloopWait(loop);
        }
        const pa_sample_spec format{PA_SAMPLE_S16LE, kPcmRate, kPcmChannels};
        stream = pa.streamNew(context, "Soundtrack", &format, nullptr);
        if (!stream)
            return false;
        pa.streamSetStateCallback(stream, Signal, this);
        pa.streamSetWriteCallback(stream, Requested, this);
        const uint32_t any = static_cast<uint32_t>(-1);
        // Only the target length is set; -1 lets the server choose the rest. The milliseconds are
        // multiplied by the rate before dividing by 1000, so nothing is lost to rounding: at 44100
        // frames a second and 4 bytes a frame this is 8820 frames, or 35280 bytes.
        const pa_buffer_attr queue{any, kQueuedMs * kPcmRate / 1000 * kPcmBytesPerFrame, any, any, any};
        // The timing flags keep the server's account of the stream current and
        // carried on between its updates: that account is what is heard.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                          PA_STREAM_INTERPOLATE_TIMING |
                                                          PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa.streamConnect(stream, nullptr, &queue, flags, nullptr, nullptr) < 0)
            return false;
        while (pa.streamState(stream) != PA_STREAM_READY) {
            if (!PA_STREAM_IS_GOOD(pa.streamState(stream)))
                return false;
            pa.mainloopWait(loop);
        }
        return true;
    }

    bool Failed(std::string &failure) const
    {
        if (!context) {
            failure = "PulseAudio: cannot make a client";
            return false;
        }
        failure = std::string("PulseAudio: ") + pa.strerror(pa.contextErrno(context));
        return false;
    }

    // Context and stream state changes share one purpose: wake whoever is waiting on the loop.
    static void Signal(pa_context *, void *self) { Wake(self); }
    static void Signal(pa_stream *, void *self) { Wake(self); }
    static void Wake(void *self)
    {
        auto &output = *static_cast<PulseOutput *>(self);
        output.pa.mainloopSignal(output.loop, 0);
    }

    static void Requested(pa_stream *, size_t bytes, void *self)
    {
        auto &output = *static_cast<PulseOutput *>(self);
        // Requests that come while stopped are dropped; SetRunning writes what the server can take
        // when playback starts.
        if (output.running)
            output.largestRequest = std::max(output.largestRequest, output.Write(bytes));
    }

    // On the loop's thread or with it locked: pulls that many bytes into the
    // server's own buffers, after reporting what is heard now. Returns the
    // frames written.
    int64_t Write(size_t bytes)
    {
        const int64_t before = position;
        pa_usec_t latency = 0;
        int negative = 0;
        // The time until a frame written now is heard, from the server's timing.
        if (pa.streamLatency(stream, &latency, &negative) == 0) {
            // Microseconds to frames. For example, 200000 µs at 44100 Hz is 8820 frames; with
            // 100000 frames written, the frame heard now is 91180.
            const int64_t queued = static_cast<int64_t>(latency) * kPcmRate / 1000000;
            // The report is made before any writing, so `position` counts only frames already in
            // the stream. A failed latency query, such as before the server has sent timing, means
            // no report this time.
            listener.Playing(negative ? position + queued : position - queued, SDL_GetPerformanceCounter());
        }
        while (bytes >= static_cast<size_t>(kPcmBytesPerFrame)) {
            void *data = nullptr;
            size_t granted = bytes;
            // The server may grant fewer bytes than asked. The loop asks again for the rest until
            // `bytes` holds less than one frame.
            if (pa.streamBeginWrite(stream, &data, &granted) < 0 || !data)
                break;
            const int64_t frames = static_cast<int64_t>(granted) / kPcmBytesPerFrame;
            // A grant smaller than one frame rounds down to zero frames, and without this break
            // the loop would ask forever.
            if (frames == 0)
                break;
            listener.Pull(static_cast<int16_t *>(data), frames, position);
            // A failed write leaves `position` where it was and ends the loop, so the return value
            // counts only accepted frames.
            if (pa.streamWrite(stream, data, static_cast<size_t>(frames * kPcmBytesPerFrame), nullptr, 0,
                               PA_SEEK_RELATIVE) < 0)
                break;
            position += frames;
            bytes -= static_cast<size_t>(frames * kPcmBytesPerFrame);
        }
        // Frames written in this call, which Requested keeps the largest of.
        return position - before;
    }

    Listener &listener;
    SharedLibrary library;
    PulseFunctions pa{};
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    bool running = false;
    int64_t position = 0;     // frames written to the stream so far
    int64_t largestRequest = 1024; // frames, in one request of the server's
};
} // namespace

std::unique_ptr<AudioOutput> OpenPulseOutput(AudioOutput::Listener &listener, std::string &failure)
{
    return MakeOpenOutput<PulseOutput>(listener, failure);
}
