// The wave output device over Web Audio. A written buffer goes, as a copy,
// to a player of the device's own on the browser's audio thread (an audio
// worklet node), which plays the buffers back to back, silence when none is
// queued or while paused, and tells the page's thread of each one it has
// played out. The program has no thread of its own for the completions: they
// run on the page's thread between frames (web_wait_for_frame, which the
// player's word wakes, whether or not a frame comes) and within a reset. The
// samples never wait for the page's thread; only the refills do, and they
// have the other buffer's quarter second for it.
//
// Browsers start sound only after a click or a key press in the page: until
// then the audio context is suspended and its clock stands still, so a
// queued buffer waits, unplayed and uncompleted, and the page says that a
// click starts the sound (its #sound-note). The context runs at the device's
// rate, so that the samples reach the output as they are.
#include "platform/os_audio.h"

#include <cstring>

#include <emscripten.h>

#include "platform/core/wave_buffers.h"
#include "platform/web/web_internal.h"

namespace {

constexpr int web_max_wave_devices = 4;

struct web_wave_device {
    uint32_t generation; // 0 while the slot is free
    os_wave_callback callback;
    uintptr_t instance;
    os_wave_header* queue_head; // written, not yet handed back
    os_wave_header* queue_tail;
    bool open_pending; // os_wom_open not yet delivered
};

web_wave_device web_wave_devices[web_max_wave_devices];
uint32_t web_wave_generation = 0;
bool web_delivering = false;

// clang-format off
// The player runs on the browser's audio thread: the buffers come to it as
// copies, it plays them back to back (silence when none is queued or while
// paused) and tells the page's thread of each one played out.
EM_JS(int, web_audio_open_js, (int slot, int rate, int channels, int bits), {
    var AudioContextClass = typeof window != "undefined" &&
                            (window.AudioContext || window.webkitAudioContext);
    if (!AudioContextClass || typeof AudioWorkletNode == "undefined") return 0;
    var audio = Module.webAudio;
    if (!audio) {
        var context;
        try {
            context = new AudioContextClass({sampleRate: rate});
        } catch (e) {
            return 0;
        }
        var output = context.createGain();
        output.connect(context.destination);
        audio = Module.webAudio = {context: context, output: output, devices: {}, ready: false,
                                   next: 1};
        var player = [
            "class CracktroPlayer extends AudioWorkletProcessor {",
            "  constructor() {",
            "    super(); this.queue = []; this.at = 0; this.paused = false; this.open = true;",
            "    this.port.onmessage = e => {",
            "      const m = e.data;",
            "      if (m.write) this.queue.push(m);",
            "      else if (m.pause !== undefined) this.paused = m.pause;",
            "      else if (m.reset) { this.queue = []; this.at = 0; }",
            "      else if (m.close) this.open = false;",
            "    };",
            "  }",
            "  process(inputs, outputs) {",
            "    const l = outputs[0][0], r = outputs[0][1] || outputs[0][0];",
            "    let i = 0;",
            "    while (i < l.length && !this.paused && this.queue.length) {",
            "      const b = this.queue[0];",
            "      const n = Math.min(l.length - i, b.left.length - this.at);",
            "      l.set(b.left.subarray(this.at, this.at + n), i);",
            "      r.set(b.right.subarray(this.at, this.at + n), i);",
            "      i += n; this.at += n;",
            "      if (this.at == b.left.length) { this.queue.shift(); this.at = 0; this.port.postMessage(b.write); }",
            "    }",
            "    for (; i < l.length; i++) l[i] = r[i] = 0;",
            "    return this.open;",
            "  }",
            "}",
            "registerProcessor('cracktro-player', CracktroPlayer);"].join("\n");
        var url = URL.createObjectURL(new Blob([player], {type: "text/javascript"}));
        audio.loading = context.audioWorklet.addModule(url).then(function() {
            audio.ready = true;
            for (var key in audio.devices) Module.webAudioConnect(audio.devices[key]);
        });
        Module.webAudioConnect = function(device) {
            if (device.node || device.closed) return;
            device.node = new AudioWorkletNode(audio.context, "cracktro-player",
                                               {numberOfInputs: 0, outputChannelCount: [2]});
            device.node.port.onmessage = function(e) {
                var i = device.queue.indexOf(e.data);
                // Played out in order; one a reset has handed back already is not.
                if (i != 0) return;
                device.queue.shift();
                device.done.push(device.headers[e.data]);
                delete device.headers[e.data];
                if (Module.webWake) Module.webWake();
            };
            device.node.connect(audio.output);
            for (var k = 0; k < device.pending.length; k++)
                device.node.port.postMessage(device.pending[k].message, device.pending[k].transfer);
            device.pending = [];
        };
        // The first click or key press in the page starts the sound.
        var unlock = function() {
            if (context.state == "suspended") context.resume().catch(function() {});
        };
        var started = function() {
            if (context.state != "running") return;
            document.body.dataset.sound = "on";
            document.removeEventListener("mousedown", unlock, true);
            document.removeEventListener("keydown", unlock, true);
            document.removeEventListener("touchend", unlock, true);
        };
        context.onstatechange = started;
        // The page closed or put away: its sound stops with it at once,
        // whatever the program still gets to do.
        window.addEventListener("pagehide", function() {
            if (context.state != "closed") context.suspend().catch(function() {});
        });
        document.addEventListener("mousedown", unlock, true);
        document.addEventListener("keydown", unlock, true);
        document.addEventListener("touchend", unlock, true);
        started();
        if (context.state != "running") document.body.dataset.sound = "waiting";
    }
    // A context closed under the page (by the browser, an extension) is a
    // device that has gone: nothing opens on it any more.
    if (audio.context.state == "closed" || audio.context.sampleRate != rate) return 0;
    var device = {queue: [], headers: {}, done: [], pending: [], channels: channels,
                  bytes: bits / 8};
    device.send = function(message, transfer) {
        if (device.node) device.node.port.postMessage(message, transfer || []);
        else device.pending.push({message: message, transfer: transfer || []});
    };
    audio.devices[slot] = device;
    if (audio.ready) Module.webAudioConnect(device);
    return 1;
});

EM_JS(void, web_audio_write_js, (int slot, void* header, const char* data, uint32_t length), {
    var audio = Module.webAudio, device = audio.devices[slot];
    var frames = Math.floor(length / (device.channels * device.bytes));
    var left = new Float32Array(frames), right = new Float32Array(frames);
    for (var i = 0; i < frames; i++) {
        var l, r;
        if (device.bytes == 2) {
            var at = (data >> 1) + i * device.channels;
            l = HEAP16[at] / 32768;
            r = device.channels == 2 ? HEAP16[at + 1] / 32768 : l;
        } else {
            var b = data + i * device.channels;
            l = (HEAPU8[b] - 128) / 128;
            r = device.channels == 2 ? (HEAPU8[b + 1] - 128) / 128 : l;
        }
        left[i] = l;
        right[i] = r;
    }
    var id = audio.next++;
    device.queue.push(id);
    device.headers[id] = header;
    device.send({write: id, left: left, right: right}, [left.buffer, right.buffer]);
});

EM_JS(void, web_audio_pause_js, (int slot, int paused), {
    Module.webAudio.devices[slot].send({pause: !!paused});
});

// The next buffer played out, 0 when none is waiting.
EM_JS(void*, web_audio_take_done_js, (int slot), {
    var device = Module.webAudio.devices[slot];
    return device && device.done.length ? device.done.shift() : 0;
});

// Every queued buffer counts as played, in queue order.
EM_JS(void, web_audio_reset_js, (int slot), {
    var device = Module.webAudio.devices[slot];
    for (var i = 0; i < device.queue.length; i++) device.done.push(device.headers[device.queue[i]]);
    device.queue = [];
    device.headers = {};
    device.send({reset: true});
});

EM_JS(void, web_audio_close_js, (int slot), {
    var device = Module.webAudio.devices[slot];
    device.closed = true;
    if (device.node) {
        device.node.port.postMessage({close: true});
        device.node.port.onmessage = null;
        device.node.disconnect();
    }
    delete Module.webAudio.devices[slot];
});

// Nothing plays any more: the page's clock stops with the program.
EM_JS(void, web_audio_suspend_js, (), {
    var audio = Module.webAudio;
    if (audio && audio.context.state != "closed") audio.context.suspend().catch(function() {});
});
// clang-format on

int web_wave_find(os_wave_out device) {
    uint32_t given = 0;
    const int index = core_wave_slot(device, web_max_wave_devices, &given);
    if (index < 0) return -1;
    const uint32_t generation = web_wave_devices[index].generation;
    return generation != 0 && generation == given ? index : -1;
}

// The completions of one device that are due, in order.
void web_wave_deliver(int index) {
    web_wave_device& d = web_wave_devices[index];
    const os_wave_out handle = core_wave_handle(index, d.generation);
    if (d.open_pending) {
        d.open_pending = false;
        d.callback(handle, os_wom_open, d.instance, 0, 0);
    }
    while (d.generation != 0) {
        auto* h = static_cast<os_wave_header*>(web_audio_take_done_js(index));
        if (!h) break;
        // Played out in queue order: it is the head.
        if (d.queue_head != h) break;
        core_wave_take_done(&d.queue_head, &d.queue_tail);
        d.callback(handle, os_wom_done, d.instance, uintptr_t(h), 0);
    }
}

} // namespace

void web_audio_deliver() {
    // A completion routine's own calls never deliver again.
    if (web_delivering) return;
    web_delivering = true;
    for (int i = 0; i < web_max_wave_devices; ++i)
        if (web_wave_devices[i].generation != 0) web_wave_deliver(i);
    web_delivering = false;
}

uint32_t os_wave_out_open(os_wave_out* device, const os_wave_format* format,
                          os_wave_callback callback, uintptr_t instance) {
    if (!device || !format || !callback) return os_wave_invalid_parameter;
    if (!core_wave_format_playable(*format, 3000, 96000)) return os_wave_bad_format;
    int index = 0;
    while (index < web_max_wave_devices && web_wave_devices[index].generation != 0) ++index;
    if (index == web_max_wave_devices) return os_wave_allocated;
    if (!web_audio_open_js(index, int(format->samples_per_second), format->channels,
                           format->bits_per_sample))
        return os_wave_bad_device_id;
    web_wave_device& d = web_wave_devices[index];
    d = {};
    d.callback = callback;
    d.instance = instance;
    d.open_pending = true;
    if (++web_wave_generation > 0xFFFFFF) web_wave_generation = 1;
    d.generation = web_wave_generation;
    *device = core_wave_handle(index, d.generation);
    return os_wave_ok;
}

uint32_t os_wave_out_prepare(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    if (web_wave_find(device) < 0) return os_wave_invalid_handle;
    if (!core_wave_header_given(header, header_size)) return os_wave_invalid_parameter;
    header->flags |= os_wave_prepared;
    return os_wave_ok;
}

uint32_t os_wave_out_unprepare(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    if (web_wave_find(device) < 0) return os_wave_invalid_handle;
    if (!core_wave_header_given(header, header_size)) return os_wave_invalid_parameter;
    return core_wave_unprepare(header);
}

uint32_t os_wave_out_write(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    const int i = web_wave_find(device);
    if (i < 0) return os_wave_invalid_handle;
    if (!core_wave_header_given(header, header_size)) return os_wave_invalid_parameter;
    web_wave_device& d = web_wave_devices[i];
    if (const uint32_t r = core_wave_enqueue(&d.queue_head, &d.queue_tail, header); r != os_wave_ok)
        return r;
    web_audio_write_js(i, header, header->data, header->length);
    return os_wave_ok;
}

uint32_t os_wave_out_pause(os_wave_out device) {
    const int i = web_wave_find(device);
    if (i < 0) return os_wave_invalid_handle;
    web_audio_pause_js(i, 1);
    return os_wave_ok;
}

uint32_t os_wave_out_restart(os_wave_out device) {
    const int i = web_wave_find(device);
    if (i < 0) return os_wave_invalid_handle;
    web_audio_pause_js(i, 0);
    return os_wave_ok;
}

// The completions of a reset run before it returns, on the caller's thread.
uint32_t os_wave_out_reset(os_wave_out device) {
    const int i = web_wave_find(device);
    if (i < 0) return os_wave_invalid_handle;
    if (web_delivering) return os_wave_handle_busy;
    web_audio_reset_js(i);
    web_delivering = true;
    web_wave_deliver(i);
    web_delivering = false;
    return os_wave_ok;
}

uint32_t os_wave_out_close(os_wave_out device) {
    const int i = web_wave_find(device);
    if (i < 0) return os_wave_invalid_handle;
    if (web_delivering) return os_wave_handle_busy;
    web_wave_device& d = web_wave_devices[i];
    if (d.queue_head) return os_wave_still_playing;
    web_audio_close_js(i);
    const os_wave_out handle = core_wave_handle(i, d.generation);
    const os_wave_callback callback = d.callback;
    const uintptr_t instance = d.instance;
    const bool open_pending = d.open_pending;
    d = {};
    if (open_pending) callback(handle, os_wom_open, instance, 0, 0);
    callback(handle, os_wom_close, instance, 0, 0);
    return os_wave_ok;
}

void web_audio_finish() {
    for (int i = 0; i < web_max_wave_devices; ++i) {
        web_wave_device& d = web_wave_devices[i];
        if (d.generation == 0) continue;
        // Left open by its owner: every buffer goes back before the device.
        const os_wave_out handle = core_wave_handle(i, d.generation);
        os_wave_out_reset(handle);
        os_wave_out_close(handle);
    }
    web_audio_suspend_js();
}
