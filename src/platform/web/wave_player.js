// The sound device's player on the browser's audio thread (an audio worklet
// processor, embedded in the program by the build and loaded from a blob):
// the buffers come to it as copies, it plays them back to back (silence when
// none is queued or while paused) and tells the page's thread of each one
// played out.
class CracktroPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.at = 0;
    this.paused = false;
    this.open = true;
    this.port.onmessage = (e) => {
      const m = e.data;
      if (m.write) this.queue.push(m);
      else if (m.pause !== undefined) this.paused = m.pause;
      else if (m.reset) {
        this.queue = [];
        this.at = 0;
      } else if (m.close) this.open = false;
    };
  }

  process(inputs, outputs) {
    const l = outputs[0][0];
    const r = outputs[0][1] || outputs[0][0];
    let i = 0;
    while (i < l.length && !this.paused && this.queue.length) {
      const b = this.queue[0];
      const n = Math.min(l.length - i, b.left.length - this.at);
      l.set(b.left.subarray(this.at, this.at + n), i);
      r.set(b.right.subarray(this.at, this.at + n), i);
      i += n;
      this.at += n;
      if (this.at == b.left.length) {
        this.queue.shift();
        this.at = 0;
        this.port.postMessage(b.write);
      }
    }
    for (; i < l.length; i++) l[i] = r[i] = 0;
    return this.open;
  }
}
registerProcessor("cracktro-player", CracktroPlayer);
