// The processors of the page's sound output, run on the browser's audio
// thread. They never reach the program's memory: the main thread posts
// rendered frames ahead, and is told where each run of them began in the
// context's frames, and how long the output went without.

// Plays the posted 16-bit stereo frames in order; silence while stopped or
// starved. Messages back: 'anchor' (the context frame a stream position
// played at, after a start or a gap), 'gap' (the context frame the queue ran
// dry at) with the silent frames counted once the next frames come,
// 'underrun' (silent frames: starved, or blocks the context skipped) and
// 'status' (the position of the next frame to play).
const WARM_FRAMES = 8192;

// The context frame a block begins at, and the frames skipped before it.
// Under load currentFrame was seen to read a block or more behind within a
// run of blocks and to catch up after, the sound whole across it: each
// processor counts its own blocks and takes currentFrame only when ahead of
// that count, which is a skip.
function blockFrame(processor, frames) {
  let skipped = 0;
  if (processor.expected === undefined || currentFrame > processor.expected) {
    skipped = processor.expected === undefined ? 0 : currentFrame - processor.expected;
    processor.expected = currentFrame;
  }
  const frame = processor.expected;
  processor.expected += frames;
  return [frame, skipped];
}

class QuillaneOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.head = 0;
    this.playing = false;
    this.startPending = false;
    this.closed = false;
    this.needAnchor = true;
    this.starved = 0;
    this.next = -1;
    this.sinceStatus = 0;
    this.port.onmessage = (event) => {
      const m = event.data;
      if (m.type === 'chunk') {
        this.queue.push(m);
      } else if (m.type === 'start') {
        this.startPending = true;
      } else if (m.type === 'stop') {
        this.startPending = false;
        this.playing = false;
        this.queue = [];
        this.head = 0;
        this.port.postMessage({ type: 'stopped', frame: this.expected === undefined ? currentFrame : this.expected });
      } else if (m.type === 'close') {
        this.closed = true;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0].length > 1 ? outputs[0][1] : outputs[0][0];
    const n = left.length;
    let i = 0;
    // A context late with its blocks skips them (seen as its output started):
    // their time went out as silence, and the stream plays on after it.
    const [frame, skipped] = blockFrame(this, n);
    // A new context's first blocks come late, and it skips some to catch up
    // (seen: 40 to 60 ms within its first 60 ms): the stream starts after them.
    if (this.startPending && frame >= WARM_FRAMES) {
      this.startPending = false;
      this.playing = true;
      this.needAnchor = true;
      this.starved = 0;
    }
    if (this.playing && skipped > 0 && !this.needAnchor) {
      this.port.postMessage({ type: 'gap', frame: frame - skipped });
      this.port.postMessage({ type: 'underrun', frames: skipped, frame: frame - skipped, skipped: true });
      this.needAnchor = true;
    }
    if (this.playing) {
      while (i < n && this.queue.length > 0) {
        const chunk = this.queue[0];
        if (this.needAnchor) {
          if (this.starved > 0)
            this.port.postMessage({ type: 'underrun', frames: this.starved, frame: frame + i });
          this.starved = 0;
          this.port.postMessage({ type: 'anchor', frame: frame + i, position: chunk.position + this.head });
          this.needAnchor = false;
        }
        const pcm = chunk.pcm;
        const frames = pcm.length >> 1;
        const run = Math.min(n - i, frames - this.head);
        for (let k = 0; k < run; ++k) {
          const s = (this.head + k) << 1;
          left[i + k] = pcm[s] / 32768;
          right[i + k] = pcm[s + 1] / 32768;
        }
        i += run;
        this.head += run;
        this.next = chunk.position + this.head;
        if (this.head >= frames) {
          this.queue.shift();
          this.head = 0;
        }
      }
      if (i < n) {
        if (!this.needAnchor) {
          this.port.postMessage({ type: 'gap', frame: frame + i });
          this.needAnchor = true;
        }
        this.starved += n - i;
      }
      this.sinceStatus += n;
      if (this.sinceStatus >= 1024) {
        this.sinceStatus = 0;
        this.port.postMessage({ type: 'status', next: this.next });
      }
    }
    for (; i < n; ++i) {
      left[i] = 0;
      right[i] = 0;
    }
    return !this.closed;
  }
}
registerProcessor('quillane-output', QuillaneOutput);

// Test only: passes the sound through unchanged and posts it, each block with
// the context frame it begins at, to the main thread in pieces.
class QuillaneTap extends AudioWorkletProcessor {
  constructor() {
    super();
    this.piece = new Int16Array(8192 * 2);
    this.fill = 0;
    this.first = 0;
    this.closed = false;
    this.port.onmessage = (event) => {
      if (event.data.type === 'close') {
        this.closed = true;
      } else if (event.data.type === 'flush' && this.fill > 0) {
        this.port.postMessage({ type: 'tap', frame: this.first, pcm: this.piece.slice(0, this.fill * 2) });
        this.fill = 0;
      }
    };
  }

  process(inputs, outputs) {
    const input = inputs[0];
    const output = outputs[0];
    const n = output[0].length;
    for (let c = 0; c < output.length; ++c) {
      const from = input.length > c ? input[c] : (input.length > 0 ? input[0] : null);
      if (from)
        output[c].set(from);
      else
        output[c].fill(0);
    }
    // A skip of the context's frames ends a piece, so each piece follows on.
    const [frame] = blockFrame(this, n);
    if (this.fill > 0 && frame !== this.first + this.fill) {
      this.port.postMessage({ type: 'tap', frame: this.first, pcm: this.piece.slice(0, this.fill * 2) });
      this.fill = 0;
    }
    if (this.fill === 0)
      this.first = frame;
    const left = output[0];
    const right = output.length > 1 ? output[1] : output[0];
    for (let k = 0; k < n; ++k) {
      this.piece[(this.fill + k) * 2] = Math.max(-32768, Math.min(32767, Math.round(left[k] * 32768)));
      this.piece[(this.fill + k) * 2 + 1] = Math.max(-32768, Math.min(32767, Math.round(right[k] * 32768)));
    }
    this.fill += n;
    if (this.fill * 2 >= this.piece.length) {
      this.port.postMessage({ type: 'tap', frame: this.first, pcm: this.piece }, [this.piece.buffer]);
      this.piece = new Int16Array(8192 * 2);
      this.fill = 0;
    }
    return !this.closed;
  }
}
registerProcessor('quillane-tap', QuillaneTap);
