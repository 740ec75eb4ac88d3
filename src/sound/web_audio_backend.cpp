#include "sound/web_audio_backend.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sound/pcm_decoder.h"
#include "sound/web_audio_worklet_source.h"

// The page's side of the output. Each open output is one entry of
// Module.quillaneAudio: its context, its worklet node once the module has
// loaded (messages wait until then), and what the worklet has said.
// clang-format off
EM_JS(int, quillane_audio_open, (const char *source, int rate), {
    const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Context || typeof AudioWorkletNode === 'undefined')
        return -1;
    let ctx;
    try {
        ctx = new Context({sampleRate: rate, latencyHint: 'interactive'});
    } catch (e) {
        return -2;
    }
    if (!ctx.audioWorklet || ctx.sampleRate !== rate) {
        ctx.close();
        return -3;
    }
    const state = {ctx: ctx, node: null, tap: null, pending: [], segments: [], underruns: [], next: -1, failed: null};
    const send = (message, transfer) => {
        if (state.node)
            state.node.port.postMessage(message, transfer || []);
        else
            state.pending.push([message, transfer || []]);
    };
    state.send = send;
    const url = URL.createObjectURL(new Blob([UTF8ToString(source)], {type: 'application/javascript'}));
    ctx.audioWorklet.addModule(url).then(() => {
        const node = new AudioWorkletNode(ctx, 'quillane-output',
                                          {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]});
        node.port.onmessage = (event) => {
            const m = event.data;
            if (m.type === 'anchor' || m.type === 'gap' || m.type === 'stopped')
                state.segments.push(m);
            else if (m.type === 'underrun') {
                state.underruns.push(m.frames);
                if (state.tap)
                    globalThis.quillaneAudioTap.underruns.push(m);
            }
            else if (m.type === 'status')
                state.next = m.next;
        };
        let last = node;
        if (typeof location !== 'undefined' && new URLSearchParams(location.search).has('audiotap')) {
            // Test only: what reaches the output, frame by frame, for the page's harness.
            const tap = new AudioWorkletNode(ctx, 'quillane-tap', {
                numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2],
                channelCount: 2, channelCountMode: 'explicit'});
            const record = {pieces: [], underruns: [], context: ctx, flush: () => tap.port.postMessage({type: 'flush'})};
            tap.port.onmessage = (event) => record.pieces.push(event.data);
            globalThis.quillaneAudioTap = record;
            node.connect(tap);
            state.tap = tap;
            last = tap;
        }
        last.connect(ctx.destination);
        state.node = node;
        for (const entry of state.pending)
            node.port.postMessage(entry[0], entry[1]);
        state.pending = [];
    }).catch((e) => { state.failed = String(e); }).finally(() => URL.revokeObjectURL(url));
    // A context made before the viewer's first click or key starts suspended.
    state.wake = () => {
        if (ctx.state === 'suspended')
            ctx.resume().catch(() => {});
    };
    state.wake();
    for (const kind of ['click', 'keydown', 'pointerdown'])
        globalThis.addEventListener(kind, state.wake);
    Module.quillaneAudio = Module.quillaneAudio || [];
    Module.quillaneAudio.push(state);
    return Module.quillaneAudio.length - 1;
});

EM_JS(void, quillane_audio_post, (int id, const int16_t *pcm, int frames, double position), {
    const state = Module.quillaneAudio[id];
    const first = pcm >> 1;
    const copy = HEAP16.slice(first, first + frames * 2);
    state.send({type: 'chunk', pcm: copy, position: position}, [copy.buffer]);
});

EM_JS(void, quillane_audio_command, (int id, int start), {
    const state = Module.quillaneAudio[id];
    state.wake();
    state.send({type: start ? 'start' : 'stop'});
});

// out: [0] 1 when a frame is heard, [1] its position, [2] when (performance.now()
// ms), [3] the worklet's next position (-1: none yet), [4] 1 when the output
// failed, [5] the underruns that follow, [6..] their frames.
EM_JS(void, quillane_audio_poll, (int id, double *out, int capacity), {
    const state = Module.quillaneAudio[id];
    const o = out >> 3;
    HEAPF64[o] = 0;
    HEAPF64[o + 3] = state.next;
    HEAPF64[o + 4] = state.failed ? 1 : 0;
    const count = Math.min(state.underruns.length, capacity - 6);
    HEAPF64[o + 5] = count;
    for (let i = 0; i < count; ++i)
        HEAPF64[o + 6 + i] = state.underruns[i];
    state.underruns.splice(0, count);
    if (!state.node || state.ctx.state !== 'running')
        return;
    const stamp = state.ctx.getOutputTimestamp();
    if (!(stamp.contextTime > 0) || !(stamp.performanceTime > 0))
        return;
    // The context frame coming out of the output at performanceTime, and the
    // run of stream frames it belongs to: the last that began by then.
    const heard = Math.round(stamp.contextTime * state.ctx.sampleRate);
    let at = -1;
    for (let i = 0; i < state.segments.length && state.segments[i].frame <= heard; ++i)
        at = i;
    if (at < 0)
        return;
    state.segments.splice(0, at);
    const segment = state.segments[0];
    if (segment.type !== 'anchor')
        return;
    HEAPF64[o] = 1;
    HEAPF64[o + 1] = segment.position + (heard - segment.frame);
    HEAPF64[o + 2] = stamp.performanceTime;
});

EM_JS(void, quillane_audio_close, (int id), {
    const state = Module.quillaneAudio[id];
    for (const kind of ['click', 'keydown', 'pointerdown'])
        globalThis.removeEventListener(kind, state.wake);
    if (state.node) {
        state.node.port.postMessage({type: 'close'});
        state.node.disconnect();
    }
    if (state.tap) {
        state.tap.port.postMessage({type: 'close'});
        state.tap.disconnect();
    }
    state.ctx.close().catch(() => {});
    state.pending = [];
    state.segments = [];
});
// clang-format on

namespace {
// How far ahead of the worklet the main thread keeps it: enough for slow
// frames of the page to pass unheard (software-rendered ones take up to
// 350 ms, and 500 ms ahead was seen to run dry once). What is heard comes
// from the output's clock, whatever the queue holds.
constexpr int64_t kAheadFrames = kPcmRate;
// Frames per message to the worklet.
constexpr int64_t kChunkFrames = 1024;
// How often the page's thread looks at the output.
constexpr double kPumpMs = 10.0;
constexpr int kReportCapacity = 38;

class WebAudioBackend final : public AudioBackend {
  public:
    explicit WebAudioBackend(Feed &to) : feed(to), chunk(static_cast<size_t>(kChunkFrames * kPcmChannels)) {}
    ~WebAudioBackend() override
    {
        if (timer != 0)
            emscripten_clear_interval(timer);
        if (id >= 0)
            quillane_audio_close(id);
    }
    WebAudioBackend(const WebAudioBackend &) = delete;
    WebAudioBackend &operator=(const WebAudioBackend &) = delete;

    bool Open(std::string &failure)
    {
        id = quillane_audio_open(kWebAudioWorkletSource, kPcmRate);
        if (id < 0) {
            failure = id == -1   ? "this browser has no Web Audio worklets"
                      : id == -2 ? "the browser made no sound output"
                                 : "the browser's sound output does not play at 44100 Hz";
            return false;
        }
        timer = emscripten_set_interval(&WebAudioBackend::Pump, kPumpMs, this);
        return true;
    }

    const char *Kind() const override { return "webaudio"; }
    bool MayRaiseRenderThread() const override { return false; }

    void Start() override
    {
        playing = true;
        startPosition = feed.Rendered();
        TopUp(-1);
        quillane_audio_command(id, 1);
    }

    void Stop() override
    {
        // Nothing renders outside Pump and Start on this one thread: once the
        // worklet drops its queue, nothing more of it is heard.
        playing = false;
        quillane_audio_command(id, 0);
    }

  private:
    static void Pump(void *self) { static_cast<WebAudioBackend *>(self)->PumpOnce(); }

    void PumpOnce()
    {
        double report[kReportCapacity] = {};
        quillane_audio_poll(id, report, kReportCapacity);
        if (report[4] != 0 && !lost) {
            lost = true;
            feed.Lost("the browser's sound worklet did not load");
            return;
        }
        const int underruns = static_cast<int>(report[5]);
        for (int i = 0; i < underruns; ++i)
            feed.Underrun(static_cast<int64_t>(report[6 + i]));
        if (report[0] != 0)
            feed.Heard(static_cast<int64_t>(report[1]), static_cast<uint64_t>(report[2] * 1e6));
        if (playing)
            TopUp(static_cast<int64_t>(report[3]));
    }

    // Renders until the worklet holds kAheadFrames beyond `next`, the
    // position it plays next (-1: not known yet).
    void TopUp(int64_t next)
    {
        const int64_t played = std::max(startPosition, next);
        while (feed.Rendered() - played < kAheadFrames) {
            const int64_t position = feed.Rendered();
            feed.Render(chunk.data(), kChunkFrames);
            quillane_audio_post(id, chunk.data(), static_cast<int>(kChunkFrames), static_cast<double>(position));
        }
    }

    Feed &feed;
    std::vector<int16_t> chunk;
    int id = -1;
    long timer = 0;
    bool playing = false;
    bool lost = false;
    int64_t startPosition = 0;
};
} // namespace

std::unique_ptr<AudioBackend> OpenWebAudioBackend(AudioBackend::Feed &feed, std::string &failure)
{
    return MakeOpenBackend<WebAudioBackend>(feed, failure);
}
