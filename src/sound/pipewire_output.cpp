#include "sound/pipewire_output.h"

#include <SDL.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/pcm_decoder.h"
#include "sound/shared_library.h"

namespace {
// The graph's cycle we ask for, unless PIPEWIRE_LATENCY says otherwise
// (libpipewire applies that itself). Whatever it is, the graph's timing says
// where our frames are.
constexpr const char *kNodeLatency = "1024/44100";
// The frames waiting for the graph (186 ms): what our own thread may be late by,
// under load, before the sound breaks. The graph's thread takes what each cycle
// asks for from them and never waits.
constexpr int64_t kRingFrames = 8192;
// How often our thread tops the ring up.
constexpr auto kFillInterval = std::chrono::milliseconds(5);
// A cycle's frames when the graph does not say.
constexpr int64_t kDefaultCycleFrames = 1024;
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
    decltype(&pw_context_new) contextNew;
    decltype(&pw_context_connect) contextConnect;
    decltype(&pw_context_destroy) contextDestroy;
    decltype(&pw_stream_new) streamNew;
    decltype(&pw_stream_add_listener) streamAddListener;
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
               lib.Find("pw_context_new", contextNew) && lib.Find("pw_context_connect", contextConnect) &&
               lib.Find("pw_context_destroy", contextDestroy) && lib.Find("pw_stream_new", streamNew) &&
               lib.Find("pw_stream_add_listener", streamAddListener) && lib.Find("pw_stream_connect", streamConnect) &&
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
        if (filler.joinable()) {
            stopping = true;
            filler.join();
        }
        // libpipewire's own global state stays: other users in the process may share it.
        if (loop)
            pw.loopStop(loop);
        if (stream)
            pw.streamDestroy(stream);
        if (context)
            pw.contextDestroy(context); // and its connection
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
        // The client's real-time setup lets the graph's thread in this process
        // run ahead of the picture's threads, which take every core they get:
        // without it the graph waits for us, and the sound breaks.
        context = pw.contextNew(pw.loopGet(loop), pw.propertiesNew(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
        pw_core *core = context ? pw.contextConnect(context, nullptr, 0) : nullptr;
        if (!core) {
            failure = std::string("PipeWire: no server answered: ") + std::strerror(errno);
            return false;
        }
        pw_properties *properties = pw.propertiesNew(
            PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Game",
            PW_KEY_APP_NAME, "quillane", PW_KEY_NODE_NAME, "quillane", PW_KEY_NODE_DESCRIPTION, "Soundtrack",
            PW_KEY_NODE_LATENCY, kNodeLatency, nullptr);
        stream = pw.streamNew(core, "Soundtrack", properties);
        if (!stream) {
            failure = std::string("PipeWire: cannot make a stream: ") + std::strerror(errno);
            return false;
        }
        pw.streamAddListener(stream, &streamListener, &events, this);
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
        // them: a thread of ours would have to be on time every cycle, a few
        // milliseconds, or the sound breaks.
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
        if (!WaitUntilConnected(failure))
            return false;
        filler = std::thread([this] { KeepFilled(); });
        return true;
    }

    void SetRunning(bool run) override
    {
        {
            // The graph's thread is idle while the stream is stopped: the ring
            // starts empty, from position 0, with no thread reading it.
            std::lock_guard<std::mutex> pulling(pullLock);
            if (run && !running) {
                ringRead = 0;
                ringWrite = 0;
            }
            running = run;
        }
        pw.loopLock(loop);
        pw.streamSetActive(stream, run);
        pw.loopUnlock(loop);
    }
    void Lock() override { pullLock.lock(); }
    void Unlock() override { pullLock.unlock(); }
    int64_t ReportFrames() const override { return largestCycle.load(std::memory_order_relaxed); }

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

    // Our thread: keeps the ring full from the stream while playing.
    void KeepFilled()
    {
        while (!stopping) {
            {
                std::lock_guard<std::mutex> pulling(pullLock);
                if (running)
                    TopUp();
            }
            std::this_thread::sleep_for(kFillInterval);
        }
    }

    void TopUp()
    {
        int64_t write = ringWrite.load(std::memory_order_relaxed);
        const int64_t end = ringRead.load(std::memory_order_acquire) + kRingFrames;
        while (write < end) {
            const int64_t at = write % kRingFrames;
            const int64_t frames = std::min(end - write, kRingFrames - at);
            listener.Pull(ring.data() + at * kPcmChannels, frames, write);
            write += frames;
        }
        ringWrite.store(write, std::memory_order_release);
    }

    // On the graph's thread, each cycle: reports what is heard, then fills a
    // buffer with what the cycle asks for, from the ring. It never waits: what
    // the ring lacks plays as silence.
    static void Process(void *self)
    {
        auto &output = *static_cast<PipeWireOutput *>(self);
        pw_buffer *buffer = output.pw.streamDequeue(output.stream);
        if (!buffer)
            return;
        output.ReportPlaying();
        output.Fill(*buffer);
    }

    // The frames taken from the ring so far, less those still on their way:
    // queued in the stream, in the resampler, and the graph's delay to the
    // device, from the time of the graph's cycle.
    void ReportPlaying()
    {
        pw_time time{};
        if (pw.streamTime(stream, &time, sizeof time) < 0 || time.now == 0 || time.rate.denom == 0)
            return;
        const double framesPerTick = static_cast<double>(kPcmRate) * time.rate.num / time.rate.denom;
        const int64_t heard = ringRead.load(std::memory_order_relaxed) -
                              static_cast<int64_t>(time.queued + time.buffered) -
                              std::llround(static_cast<double>(time.delay) * framesPerTick);
        const double sinceReport = static_cast<double>(MonotonicNs() - time.now) * 1e-9;
        const double counterRate = static_cast<double>(SDL_GetPerformanceFrequency());
        listener.Playing(heard, SDL_GetPerformanceCounter() - static_cast<uint64_t>(sinceReport * counterRate));
    }

    void Fill(pw_buffer &buffer)
    {
        spa_data &data = buffer.buffer->datas[0];
        const int64_t room = data.data ? data.maxsize / kPcmBytesPerFrame : 0;
        const int64_t frames =
            std::min(room, buffer.requested > 0 ? static_cast<int64_t>(buffer.requested) : kDefaultCycleFrames);
        auto *out = static_cast<int16_t *>(data.data);
        const int64_t read = ringRead.load(std::memory_order_relaxed);
        const int64_t ready = std::min(frames, ringWrite.load(std::memory_order_acquire) - read);
        for (int64_t copied = 0; copied < ready;) {
            const int64_t at = (read + copied) % kRingFrames;
            const int64_t run = std::min(ready - copied, kRingFrames - at);
            std::memcpy(out + copied * kPcmChannels, ring.data() + at * kPcmChannels,
                        static_cast<size_t>(run * kPcmBytesPerFrame));
            copied += run;
        }
        if (frames > ready)
            std::memset(out + ready * kPcmChannels, 0, static_cast<size_t>((frames - ready) * kPcmBytesPerFrame));
        ringRead.store(read + ready, std::memory_order_release);
        if (frames > largestCycle.load(std::memory_order_relaxed))
            largestCycle.store(frames, std::memory_order_relaxed);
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
    pw_context *context = nullptr;
    pw_stream *stream = nullptr;
    spa_hook streamListener{};
    std::mutex pullLock; // held by our thread while it pulls
    bool running = false;   // changed and read with pullLock held
    std::atomic<bool> stopping{false};
    std::thread filler;
    // Frames of the stream, kRingFrames of them; the counts of frames written
    // by our thread and read by the graph's, which only ever grow.
    std::vector<int16_t> ring = std::vector<int16_t>(kRingFrames * kPcmChannels);
    std::atomic<int64_t> ringWrite{0};
    std::atomic<int64_t> ringRead{0};
    std::atomic<int64_t> largestCycle{kDefaultCycleFrames};
};
} // namespace

std::unique_ptr<AudioOutput> OpenPipeWireOutput(AudioOutput::Listener &listener, std::string &failure)
{
    return MakeOpenOutput<PipeWireOutput>(listener, failure);
}
