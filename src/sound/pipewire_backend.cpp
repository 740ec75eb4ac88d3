#include "sound/pipewire_backend.h"

#include <SDL.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "sound/pcm_decoder.h"
#include "sound/shared_library.h"

namespace {
// The graph's cycle we ask for, unless PIPEWIRE_LATENCY says otherwise
// (libpipewire applies that itself). Whatever it is, the graph's timing says
// where our frames are.
constexpr const char *kNodeLatency = "1024/44100";
// A cycle's frames when the graph does not say.
constexpr int64_t kDefaultCycleFrames = 1024;
// How long the server may take to take the stream on.
constexpr int kConnectSeconds = 3;

// The libpipewire functions this backend calls, each named once.
// pw_stream_get_time_n came with 0.3.50; the buffer fields read here with
// 0.3.49: an older library lacks it and is not used.
#define PIPEWIRE_FUNCTIONS(X) \
    X(pw_init) \
    X(pw_thread_loop_new) \
    X(pw_thread_loop_get_loop) \
    X(pw_thread_loop_start) \
    X(pw_thread_loop_stop) \
    X(pw_thread_loop_lock) \
    X(pw_thread_loop_unlock) \
    X(pw_thread_loop_signal) \
    X(pw_thread_loop_timed_wait) \
    X(pw_thread_loop_destroy) \
    X(pw_properties_new) \
    X(pw_context_new) \
    X(pw_context_connect) \
    X(pw_context_destroy) \
    X(pw_stream_new) \
    X(pw_stream_add_listener) \
    X(pw_stream_connect) \
    X(pw_stream_get_state) \
    X(pw_stream_set_active) \
    X(pw_stream_dequeue_buffer) \
    X(pw_stream_queue_buffer) \
    X(pw_stream_get_time_n) \
    X(pw_stream_destroy)

SHARED_LIBRARY_FUNCTIONS(PipeWireFunctions, PIPEWIRE_FUNCTIONS);
#undef PIPEWIRE_FUNCTIONS

int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class PipeWireBackend final : public AudioBackend {
  public:
    explicit PipeWireBackend(Feed &to) : feed(to), library("libpipewire-0.3.so.0")
    {
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = StateChanged;
        events.process = Process;
        coreEvents.version = PW_VERSION_CORE_EVENTS;
        coreEvents.error = CoreError;
    }
    ~PipeWireBackend() override
    {
        // libpipewire's own global state stays: other users in the process may share it.
        if (loop) {
            pw.pw_thread_loop_lock(loop);
            closing = true; // what the disconnection reports is ours, not a loss
            pw.pw_thread_loop_unlock(loop);
            pw.pw_thread_loop_stop(loop);
        }
        if (stream)
            pw.pw_stream_destroy(stream);
        if (context)
            pw.pw_context_destroy(context); // and its connection
        if (loop)
            pw.pw_thread_loop_destroy(loop);
    }
    PipeWireBackend(const PipeWireBackend &) = delete;
    PipeWireBackend &operator=(const PipeWireBackend &) = delete;

    bool Open(std::string &failure)
    {
        if (!library.IsLoaded() || !pw.Find(library)) {
            failure = "PipeWire: no libpipewire-0.3.so.0 of version 0.3.50 or later";
            return false;
        }
        pw.pw_init(nullptr, nullptr);
        loop = pw.pw_thread_loop_new("quillane-sound", nullptr);
        if (!loop) {
            failure = "PipeWire: cannot make the client's thread";
            return false;
        }
        // The client's real-time setup lets the graph's thread in this process
        // run ahead of the picture's threads, which take every core they get:
        // without it the graph waits for us, and the sound breaks.
        context = pw.pw_context_new(pw.pw_thread_loop_get_loop(loop),
                                    pw.pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
        core = context ? pw.pw_context_connect(context, nullptr, 0) : nullptr;
        if (!core) {
            failure = std::string("PipeWire: no server answered: ") + std::strerror(errno);
            return false;
        }
        pw_core_add_listener(core, &coreListener, &coreEvents, this);
        pw_properties *properties = pw.pw_properties_new(
            PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Game",
            PW_KEY_APP_NAME, "quillane", PW_KEY_NODE_NAME, "quillane", PW_KEY_NODE_DESCRIPTION, "Soundtrack",
            PW_KEY_NODE_LATENCY, kNodeLatency, nullptr);
        stream = pw.pw_stream_new(core, "Soundtrack", properties);
        if (!stream) {
            failure = std::string("PipeWire: cannot make a stream: ") + std::strerror(errno);
            return false;
        }
        pw.pw_stream_add_listener(stream, &streamListener, &events, this);
        uint8_t podMemory[1024];
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, podMemory, sizeof podMemory);
        spa_audio_info_raw format{};
        format.format = SPA_AUDIO_FORMAT_S16_LE;
        format.rate = kPcmRate;
        format.channels = kPcmChannels;
        format.position[0] = SPA_AUDIO_CHANNEL_FL;
        format.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod *parameters[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
        // Buffers are filled on the graph's own thread, in the cycle that wants
        // them, straight from the decoded sound, which never waits: a thread
        // of ours would have to be on time every cycle, or the sound breaks.
        const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                        PW_STREAM_FLAG_INACTIVE | PW_STREAM_FLAG_RT_PROCESS);
        if (pw.pw_stream_connect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, parameters, 1) < 0) {
            failure = "PipeWire: the stream could not connect";
            return false;
        }
        if (pw.pw_thread_loop_start(loop) < 0) {
            failure = "PipeWire: the client's thread did not start";
            return false;
        }
        return WaitUntilConnected(failure);
    }

    const char *Kind() const override { return "pipewire"; }
    void Start() override { SetActive(true); }
    void Stop() override { SetActive(false); }

  private:
    void SetActive(bool active)
    {
        pw.pw_thread_loop_lock(loop);
        pw.pw_stream_set_active(stream, active);
        pw.pw_thread_loop_unlock(loop);
    }

    bool WaitUntilConnected(std::string &failure)
    {
        pw.pw_thread_loop_lock(loop);
        const char *error = nullptr;
        pw_stream_state state = pw.pw_stream_get_state(stream, &error);
        for (int waited = 0; state == PW_STREAM_STATE_CONNECTING || state == PW_STREAM_STATE_UNCONNECTED;
             state = pw.pw_stream_get_state(stream, &error)) {
            if (waited++ == kConnectSeconds)
                break;
            pw.pw_thread_loop_timed_wait(loop, 1);
        }
        if (state == PW_STREAM_STATE_ERROR)
            failure = std::string("PipeWire: ") + (error ? error : "the stream failed");
        else if (state != PW_STREAM_STATE_PAUSED && state != PW_STREAM_STATE_STREAMING)
            failure = "PipeWire: the server did not take the stream";
        connected = failure.empty();
        pw.pw_thread_loop_unlock(loop);
        return connected;
    }

    // On the loop's thread. Once connected, a stream that errs or falls back
    // to unconnected (the server went away) is a loss.
    static void StateChanged(void *self, pw_stream_state, pw_stream_state state, const char *)
    {
        auto &backend = *static_cast<PipeWireBackend *>(self);
        if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED)
            backend.LostIfConnected("PipeWire: the server ended the stream");
        backend.pw.pw_thread_loop_signal(backend.loop, false);
    }
    static void CoreError(void *self, uint32_t id, int, int result, const char *)
    {
        auto &backend = *static_cast<PipeWireBackend *>(self);
        if (id == PW_ID_CORE && result == -EPIPE)
            backend.LostIfConnected("PipeWire: the connection to the server ended");
        backend.pw.pw_thread_loop_signal(backend.loop, false);
    }
    void LostIfConnected(const char *what)
    {
        if (connected && !closing)
            feed.Lost(what);
    }

    // On the graph's thread, each cycle: reports what is heard, then renders
    // what the cycle asks for.
    static void Process(void *self)
    {
        auto &backend = *static_cast<PipeWireBackend *>(self);
        pw_buffer *buffer = backend.pw.pw_stream_dequeue_buffer(backend.stream);
        if (!buffer)
            return;
        backend.ReportHeard();
        backend.Fill(*buffer);
    }

    // The frames rendered so far, less those still on their way: queued in
    // the stream, in the resampler, and the graph's delay to the device, from
    // the time of the graph's cycle.
    void ReportHeard()
    {
        pw_time time{};
        if (pw.pw_stream_get_time_n(stream, &time, sizeof time) < 0 || time.now == 0 || time.rate.denom == 0)
            return;
        const double framesPerTick = static_cast<double>(kPcmRate) * time.rate.num / time.rate.denom;
        const int64_t heard = feed.Rendered() - static_cast<int64_t>(time.queued + time.buffered) -
                              std::llround(static_cast<double>(time.delay) * framesPerTick);
        // A cycle's time lies in the past; one stamped ahead (a clock read
        // out of order) is taken as now rather than wrapped around.
        const double sinceCycle = std::max(0.0, static_cast<double>(MonotonicNs() - time.now) * 1e-9);
        const auto ticksSince =
            static_cast<uint64_t>(sinceCycle * static_cast<double>(SDL_GetPerformanceFrequency()));
        feed.Heard(heard, SDL_GetPerformanceCounter() - ticksSince);
    }

    void Fill(pw_buffer &buffer)
    {
        spa_data &data = buffer.buffer->datas[0];
        const int64_t room = data.data ? data.maxsize / kPcmBytesPerFrame : 0;
        const int64_t frames =
            std::min(room, buffer.requested > 0 ? static_cast<int64_t>(buffer.requested) : kDefaultCycleFrames);
        if (frames > 0)
            feed.Render(static_cast<int16_t *>(data.data), frames);
        data.chunk->offset = 0;
        data.chunk->stride = kPcmBytesPerFrame;
        data.chunk->size = static_cast<uint32_t>(frames * kPcmBytesPerFrame);
        // Counted in frames, so that the stream's timing reports its queue in frames.
        buffer.size = static_cast<uint64_t>(frames);
        pw.pw_stream_queue_buffer(stream, &buffer);
    }

    Feed &feed;
    SharedLibrary library;
    PipeWireFunctions pw{};
    pw_stream_events events{};
    pw_core_events coreEvents{};
    pw_thread_loop *loop = nullptr;
    pw_context *context = nullptr;
    pw_core *core = nullptr;
    pw_stream *stream = nullptr;
    spa_hook streamListener{};
    spa_hook coreListener{};
    // Changed with the loop locked, read on its thread.
    bool connected = false;
    bool closing = false;
};
} // namespace

std::unique_ptr<AudioBackend> OpenPipeWireBackend(AudioBackend::Feed &feed, std::string &failure)
{
    return MakeOpenBackend<PipeWireBackend>(feed, failure);
}
