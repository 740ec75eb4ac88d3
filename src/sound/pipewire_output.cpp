#include "sound/pipewire_output.h"

#include <SDL.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include "sound/pcm_decoder.h"
#include "sound/shared_library.h"

namespace {
// The graph's cycle we ask for, unless PIPEWIRE_LATENCY says otherwise
// (libpipewire applies that itself). The stream's queue of buffers adds to it.
constexpr const char *kNodeLatency = "1024/44100";
// What a buffer holds when the graph does not say what it wants.
constexpr int64_t kFramesUnasked = 1024;
// How long the server may take to take the stream on.
constexpr int kConnectSeconds = 3;

// The libpipewire functions this output calls.
struct PipeWireFunctions {
    decltype(&pw_init) init;
    decltype(&pw_thread_loop_new) loopNew;
    decltype(&pw_thread_loop_get_loop) loopGet;
    decltype(&pw_thread_loop_start) loopStart;
    decltype(&pw_thread_loop_stop) loopStop;
    decltype(&pw_thread_loop_lock) loopLock;
    decltype(&pw_thread_loop_unlock) loopUnlock;
    decltype(&pw_thread_loop_signal) loopSignal;
    decltype(&pw_thread_loop_timed_wait) loopTimedWait;
    decltype(&pw_thread_loop_destroy) loopDestroy;
    decltype(&pw_properties_new) propertiesNew;
    decltype(&pw_stream_new_simple) streamNew;
    decltype(&pw_stream_connect) streamConnect;
    decltype(&pw_stream_get_state) streamState;
    decltype(&pw_stream_set_active) streamSetActive;
    decltype(&pw_stream_dequeue_buffer) streamDequeue;
    decltype(&pw_stream_queue_buffer) streamQueue;
    decltype(&pw_stream_get_time_n) streamTime;
    decltype(&pw_stream_destroy) streamDestroy;

    // pw_stream_get_time_n came with 0.3.50; the buffer fields read here
    // with 0.3.49: an older library lacks it and is not used.
    bool Find(const SharedLibrary &lib)
    {
        return lib.Find("pw_init", init) && lib.Find("pw_thread_loop_new", loopNew) &&
               lib.Find("pw_thread_loop_get_loop", loopGet) && lib.Find("pw_thread_loop_start", loopStart) &&
               lib.Find("pw_thread_loop_stop", loopStop) && lib.Find("pw_thread_loop_lock", loopLock) &&
               lib.Find("pw_thread_loop_unlock", loopUnlock) && lib.Find("pw_thread_loop_signal", loopSignal) &&
               lib.Find("pw_thread_loop_timed_wait", loopTimedWait) &&
               lib.Find("pw_thread_loop_destroy", loopDestroy) && lib.Find("pw_properties_new", propertiesNew) &&
               lib.Find("pw_stream_new_simple", streamNew) && lib.Find("pw_stream_connect", streamConnect) &&
               lib.Find("pw_stream_get_state", streamState) && lib.Find("pw_stream_set_active", streamSetActive) &&
               lib.Find("pw_stream_dequeue_buffer", streamDequeue) &&
               lib.Find("pw_stream_queue_buffer", streamQueue) && lib.Find("pw_stream_get_time_n", streamTime) &&
               lib.Find("pw_stream_destroy", streamDestroy);
    }
};

int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class PipeWireOutput final : public AudioOutput {
  public:
    explicit PipeWireOutput(Listener &to) : listener(to), library("libpipewire-0.3.so.0")
    {
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = StateChanged;
        events.process = Process;
    }
    ~PipeWireOutput() override
    {
        // libpipewire's own global state stays: other users in the process may share it.
        if (loop)
            pw.loopStop(loop);
        if (stream)
            pw.streamDestroy(stream);
        if (loop)
            pw.loopDestroy(loop);
    }
    PipeWireOutput(const PipeWireOutput &) = delete;
    PipeWireOutput &operator=(const PipeWireOutput &) = delete;

    bool Open(std::string &failure)
    {
        if (!library.IsLoaded() || !pw.Find(library)) {
            failure = "PipeWire: no libpipewire-0.3.so.0 of version 0.3.50 or later";
            return false;
        }
        pw.init(nullptr, nullptr);
        loop = pw.loopNew("quillane-sound", nullptr);
        if (!loop) {
            failure = "PipeWire: cannot make the client's thread";
            return false;
        }
        pw_properties *properties = pw.propertiesNew(
            PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Game",
            PW_KEY_APP_NAME, "quillane", PW_KEY_NODE_NAME, "quillane", PW_KEY_NODE_DESCRIPTION, "Soundtrack",
            PW_KEY_NODE_LATENCY, kNodeLatency, nullptr);
        stream = pw.streamNew(pw.loopGet(loop), "Soundtrack", properties, &events, this);
        if (!stream) {
            failure = std::string("PipeWire: no server answered: ") + std::strerror(errno);
            return false;
        }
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
        // Filled on the graph's own thread, in the cycle that wants the data:
        // a thread of ours would have to be on time every few milliseconds,
        // the graph's cycle, or the sound breaks.
        const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                        PW_STREAM_FLAG_INACTIVE | PW_STREAM_FLAG_RT_PROCESS);
        if (pw.streamConnect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, parameters, 1) < 0) {
            failure = "PipeWire: the stream could not connect";
            return false;
        }
        if (pw.loopStart(loop) < 0) {
            failure = "PipeWire: the client's thread did not start";
            return false;
        }
        return WaitUntilConnected(failure);
    }

    void SetRunning(bool run) override
    {
        running = run;
        pw.loopLock(loop);
        pw.streamSetActive(stream, run);
        pw.loopUnlock(loop);
    }
    void Lock() override { pullLock.lock(); }
    void Unlock() override { pullLock.unlock(); }
    int64_t ReportFrames() const override { return largestWrite; }

  private:
    bool WaitUntilConnected(std::string &failure)
    {
        pw.loopLock(loop);
        const char *error = nullptr;
        pw_stream_state state = pw.streamState(stream, &error);
        for (int waited = 0; state == PW_STREAM_STATE_CONNECTING || state == PW_STREAM_STATE_UNCONNECTED;
             state = pw.streamState(stream, &error)) {
            if (waited++ == kConnectSeconds)
                break;
            pw.loopTimedWait(loop, 1);
        }
        if (state == PW_STREAM_STATE_ERROR)
            failure = std::string("PipeWire: ") + (error ? error : "the stream failed");
        else if (state != PW_STREAM_STATE_PAUSED && state != PW_STREAM_STATE_STREAMING)
            failure = "PipeWire: the server did not take the stream";
        pw.loopUnlock(loop);
        return failure.empty();
    }

    static void StateChanged(void *self, pw_stream_state, pw_stream_state, const char *)
    {
        auto &output = *static_cast<PipeWireOutput *>(self);
        output.pw.loopSignal(output.loop, false);
    }

    // On the graph's thread, once a cycle wants data: reports what is heard,
    // then fills one buffer with what the cycle asks for. More would not be
    // queued but taken into the converter and lost from the count. It never
    // waits: while the main thread holds the lock, the cycle gets silence.
    static void Process(void *self)
    {
        auto &output = *static_cast<PipeWireOutput *>(self);
        pw_buffer *buffer = output.pw.streamDequeue(output.stream);
        if (!buffer)
            return;
        std::unique_lock<std::mutex> pulling(output.pullLock, std::try_to_lock);
        const bool playing = pulling.owns_lock() && output.running;
        if (playing)
            output.ReportPlaying();
        output.Fill(*buffer, playing);
    }

    void ReportPlaying()
    {
        pw_time time{};
        if (pw.streamTime(stream, &time, sizeof time) < 0 || time.now == 0 || time.rate.denom == 0)
            return;
        // The next frame to leave our queue reaches the device after the
        // graph's delay, counted from the time of the report.
        const int64_t delay = time.delay * time.rate.num * kPcmRate / time.rate.denom;
        const int64_t heard = position - static_cast<int64_t>(time.queued + time.buffered) - delay;
        const double sinceReport = static_cast<double>(MonotonicNs() - time.now) * 1e-9;
        const double counterRate = static_cast<double>(SDL_GetPerformanceFrequency());
        listener.Playing(heard, SDL_GetPerformanceCounter() - static_cast<uint64_t>(sinceReport * counterRate));
    }

    void Fill(pw_buffer &buffer, bool playing)
    {
        spa_data &data = buffer.buffer->datas[0];
        const int64_t room = data.data ? data.maxsize / kPcmBytesPerFrame : 0;
        const int64_t frames = std::min<int64_t>(room, buffer.requested > 0 ? static_cast<int64_t>(buffer.requested)
                                                                            : kFramesUnasked);
        // Stopped, the graph still gets whole buffers: of silence, counted like any others.
        if (playing && frames > 0)
            listener.Pull(static_cast<int16_t *>(data.data), frames, position);
        else if (frames > 0)
            std::memset(data.data, 0, static_cast<size_t>(frames * kPcmBytesPerFrame));
        position += frames;
        largestWrite = std::max(largestWrite, frames);
        data.chunk->offset = 0;
        data.chunk->stride = kPcmBytesPerFrame;
        data.chunk->size = static_cast<uint32_t>(frames * kPcmBytesPerFrame);
        // Counted in frames, so that the stream's timing reports its queue in frames.
        buffer.size = static_cast<uint64_t>(frames);
        pw.streamQueue(stream, &buffer);
    }

    Listener &listener;
    SharedLibrary library;
    PipeWireFunctions pw{};
    pw_stream_events events{};
    pw_thread_loop *loop = nullptr;
    pw_stream *stream = nullptr;
    std::mutex pullLock;
    std::atomic<bool> running{false};
    int64_t position = 0;        // frames queued so far, on the graph's thread
    int64_t largestWrite = 1024; // frames, in one buffer
};
} // namespace

std::unique_ptr<AudioOutput> OpenPipeWireOutput(AudioOutput::Listener &listener, std::string &failure)
{
    auto output = std::make_unique<PipeWireOutput>(listener);
    if (!output->Open(failure))
        return nullptr;
    return output;
}
