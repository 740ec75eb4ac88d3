/*
 * Records a PulseAudio source into a raw PCM file and a stamps file until a signal, a failure or
 * the time limit. RecordSource opens both files, connects a context, and drives the main loop.
 * OnContextState opens the record stream once the context is ready. OnRead then drains each
 * fragment, first writing a stamp line for it and then its samples. Both callbacks share one
 * Recorder through their user pointer, and its failed flag ends the loop.
 */
#include "pulse_recorder.h"

#include <pulse/pulseaudio.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {
// Set only by the signal handler and read in the main loop's condition.
volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int)
{
    stopRequested = 1;
}

// The clock the player's frame log reads: CLOCK_MONOTONIC, or, with
// LIVE_PROBE_CLOCK=raw, CLOCK_MONOTONIC_RAW, which Wine gives a Windows
// program as its performance counter (they part by NTP's corrections).
clockid_t StampClock()
{
    const char *name = std::getenv("LIVE_PROBE_CLOCK");
    // Unset or any other value gives CLOCK_MONOTONIC.
    return name && std::string(name) == "raw" ? CLOCK_MONOTONIC_RAW : CLOCK_MONOTONIC;
}

int64_t MonotonicNs()
{
    // Static, so the variable is read once, on the first call, and every stamp uses the same
    // clock.
    static const clockid_t clock = StampClock();
    timespec now{};
    clock_gettime(clock, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// framesRead is the count of stereo frames already written, so it is the file position of the next
// fragment's first frame.
struct Recorder {
    std::string device;
    std::FILE *pcm = nullptr;
    std::FILE *stamps = nullptr;
    pa_stream *stream = nullptr;
    int64_t framesRead = 0;
    bool failed = false;
    std::vector<char> zeros;
};

void OnRead(pa_stream *stream, size_t, void *user)
{
    Recorder &recorder = *static_cast<Recorder *>(user);
    // Drains all that is readable in one call, so fragments do not queue up between loop
    // iterations.
    while (pa_stream_readable_size(stream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0) {
            recorder.failed = true;
            return;
        }
        if (bytes == 0)
            break;
        // The latency counts from the first byte not yet read: this fragment's.
        const int64_t now = MonotonicNs();
        pa_usec_t latency = 0;
        int negative = 0;
        // Without timing data no stamp is written, but the samples still are and framesRead still
        // advances, so later stamps stay true.
        if (pa_stream_get_latency(stream, &latency, &negative) == 0) {
            const long long us =
                negative ? -static_cast<long long>(latency) : static_cast<long long>(latency);
            std::fprintf(recorder.stamps, "%lld %lld %lld\n", static_cast<long long>(recorder.framesRead),
                         static_cast<long long>(now), us);
        }
        if (data) {
            std::fwrite(data, 1, bytes, recorder.pcm);
        } else {
            // A hole in the stream is time that passed: keep it as silence.
            recorder.zeros.assign(bytes, 0);
            std::fwrite(recorder.zeros.data(), 1, bytes, recorder.pcm);
        }
        // Four bytes per frame (two 16-bit channels), so a 1764-byte fragment is 441 frames, or 10
        // ms.
        recorder.framesRead += static_cast<int64_t>(bytes / 4);
        // Releases the peeked fragment; its data pointer must not be used after this.
        pa_stream_drop(stream);
    }
}

void OnContextState(pa_context *context, void *user)
{
    Recorder &recorder = *static_cast<Recorder *>(user);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        const pa_sample_spec format{PA_SAMPLE_S16LE, 44100, 2};
        recorder.stream = pa_stream_new(context, "live rig recording", &format, nullptr);
        if (!recorder.stream) {
            recorder.failed = true;
            return;
        }
        pa_stream_set_read_callback(recorder.stream, OnRead, &recorder);
        pa_buffer_attr attr{};
        // The all-ones value leaves the largest buffer to the server.
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = 441 * 4; // 10 ms: fine-grained stamps
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
        // The device name selects the source to record.
        if (pa_stream_connect_record(recorder.stream, recorder.device.c_str(), &attr, flags) < 0)
            recorder.failed = true;
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // Either state ends the main loop through the failed flag.
        recorder.failed = true;
        break;
    default:
        break;
    }
}
} // namespace

int RecordSource(const std::string &device, const std::string &pcmPath, const std::string &stampsPath,
                 double maxSeconds)
{
    Recorder recorder;
    recorder.device = device;
    recorder.pcm = std::fopen(pcmPath.c_str(), "wb");
    recorder.stamps = std::fopen(stampsPath.c_str(), "w");
    if (!recorder.pcm || !recorder.stamps) {
        std::fprintf(stderr, "record: cannot write %s or %s\n", pcmPath.c_str(), stampsPath.c_str());
        return 1;
    }

    // No SA_RESTART: the signal must wake the main loop's poll.
    struct sigaction action = {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    pa_mainloop *loop = pa_mainloop_new();
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "quillane live rig");
    pa_context_set_state_callback(context, OnContextState, &recorder);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        recorder.failed = true;

    // The deadline is on the same clock as the stamps.
    const int64_t deadline = MonotonicNs() + static_cast<int64_t>(maxSeconds * 1e9);
    // Each iteration blocks until an event arrives or a signal interrupts the poll; a negative
    // result also ends the loop.
    while (!stopRequested && !recorder.failed && MonotonicNs() < deadline)
        if (pa_mainloop_iterate(loop, 1, nullptr) < 0)
            break;

    // Ending the connection is no failure.
    pa_context_set_state_callback(context, nullptr, nullptr);
    if (recorder.stream) {
        pa_stream_disconnect(recorder.stream);
        pa_stream_unref(recorder.stream);
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    // Closing flushes the last buffered writes, so a failed close counts as a failed recording.
    const bool closed = std::fclose(recorder.pcm) == 0 && std::fclose(recorder.stamps) == 0;
    if (recorder.failed || !closed) {
        std::fprintf(stderr, "record: recording from %s failed\n", device.c_str());
        return 1;
    }
    return 0;
}
