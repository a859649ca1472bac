// The sound device's sink over Web Audio (the device itself is the core's,
// core/os_audio.cpp). A written buffer goes, as a copy, to a player of the
// device's own on the browser's audio thread (an audio worklet node,
// wave_player.js), which plays the buffers back to back, silence when none is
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
//
// A device opened while the intro's picture shows (the page started with
// ?autostart, before any click) keeps step with the picture instead: until
// the browser first lets the sound start, its buffers are played out unheard
// on the page's clock, as a muted tune is, and their completions come on
// time, so that the refills go on; once the sound may start, the player gets
// what is left, from the sample the clock has reached. The tune is then heard
// at the picture's moment, not from its beginning. The launcher's tune, which
// has no picture to keep step with, waits for the click as it always did.
#include <cstddef>

#include <emscripten.h>

#include "platform/core/wave_driver.h"
#include "platform/web/web_internal.h"

// wave_player.js, embedded by the build.
extern const unsigned char web_wave_player[];
extern const size_t web_wave_player_size;

namespace {

// clang-format off
// The player (wave_player.js) is loaded once, with the first device.
EM_JS(int, web_audio_open_js, (int slot, int rate, int channels, int bits,
                               const unsigned char* player_source, int player_length,
                               int keep_step), {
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
                                   next: 1, asked: false};
        var player = UTF8ToString(player_source, player_length);
        var url = URL.createObjectURL(new Blob([player], {type: "text/javascript"}));
        audio.loading = context.audioWorklet.addModule(url).then(function() {
            audio.ready = true;
            for (var key in audio.devices) Module.webAudioConnect(audio.devices[key]);
        });
        Module.webAudioConnect = function(device) {
            if (device.node || device.closed) return;
            device.node = new AudioWorkletNode(audio.context, "cracktro-player",
                                               {numberOfInputs: 0, outputChannelCount: [2]});
            device.node.port.onmessage = function(e) { Module.webAudioPlayed(device, e.data); };
            device.node.connect(audio.output);
            for (var k = 0; k < device.pending.length; k++)
                device.node.port.postMessage(device.pending[k].message, device.pending[k].transfer);
            device.pending = [];
        };
        Module.webAudioPlayed = function(device, id) {
            var i = device.queue.indexOf(id);
            // Played out in order; one a reset has handed back already is not.
            if (i != 0) return;
            device.queue.shift();
            device.done.push(device.headers[id]);
            delete device.headers[id];
            if (Module.webWake) Module.webWake();
        };
        // The page's clock in place of the context's for a device that keeps
        // step while the sound may not start: the buffers played out by now
        // (the first of them `at` frames in at `since`, unless paused), and a
        // wake when the first will be.
        Module.webAudioHeldClock = function(device) {
            var now = performance.now();
            while (device.held && device.held.length && !device.paused) {
                var first = device.held[0];
                var end = device.since + (first.left.length - device.at) * 1000 / rate;
                if (end > now) break;
                device.held.shift();
                device.at = 0;
                device.since = end;
                Module.webAudioPlayed(device, first.write);
            }
            // A queue run dry starts again from the next buffer queued.
            if (device.held && !device.held.length) device.since = now;
            clearTimeout(device.timer);
            if (device.held && device.held.length && !device.paused) {
                var next = device.since + (device.held[0].left.length - device.at) * 1000 / rate;
                device.timer = setTimeout(function() { Module.webAudioHeldClock(device); },
                                          Math.max(0, next - now));
            }
        };
        // The first click or key press in the page starts the sound.
        var unlock = function() {
            if (context.state != "suspended") return;
            audio.asked = true;
            context.resume().catch(function() {});
        };
        var started = function() {
            if (context.state != "running") return;
            // What the held devices have not played yet goes to their
            // players, the first buffer from where the clock has reached.
            for (var key in audio.devices) {
                var d = audio.devices[key];
                if (!d.held) continue;
                Module.webAudioHeldClock(d);
                clearTimeout(d.timer);
                var held = d.held;
                d.held = null;
                var at = d.at + (d.paused ? 0 : Math.floor((performance.now() - d.since) * rate / 1000));
                for (var k = 0; k < held.length; k++) {
                    var b = held[k];
                    if (k == 0 && at > 0) {
                        at = Math.min(at, b.left.length - 1);
                        b = {write: b.write, left: b.left.slice(at), right: b.right.slice(at)};
                    }
                    d.send(b, [b.left.buffer, b.right.buffer]);
                }
            }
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
                  bytes: bits / 8, held: null, at: 0, since: 0, paused: false, timer: 0};
    // Held only while no click or key press has asked for the sound yet: a
    // device opened as the sound starts (Retro! was that click) plays from
    // its beginning.
    if (keep_step && audio.context.state != "running" && !audio.asked) {
        device.held = [];
        device.since = performance.now();
    }
    device.send = function(message, transfer) {
        if (device.node) device.node.port.postMessage(message, transfer || []);
        else device.pending.push({message: message, transfer: transfer || []});
    };
    audio.devices[slot] = device;
    if (audio.ready) Module.webAudioConnect(device);
    return 1;
});

EM_JS(void, web_audio_write_js, (int slot, const void* header, const char* data, uint32_t length), {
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
    if (device.held) {
        Module.webAudioHeldClock(device);
        device.held.push({write: id, left: left, right: right});
        Module.webAudioHeldClock(device);
        return;
    }
    device.send({write: id, left: left, right: right}, [left.buffer, right.buffer]);
});

EM_JS(void, web_audio_pause_js, (int slot, int paused), {
    var device = Module.webAudio.devices[slot];
    if (device.held && !!paused != device.paused) {
        Module.webAudioHeldClock(device);
        var now = performance.now();
        if (paused) device.at += Math.floor((now - device.since) * Module.webAudio.context.sampleRate / 1000);
        device.since = now;
        device.paused = !!paused;
        Module.webAudioHeldClock(device);
    }
    device.paused = !!paused;
    device.send({pause: !!paused});
});

// The next buffer played out, 0 when none is waiting.
EM_JS(void*, web_audio_take_done_js, (int slot), {
    var device = Module.webAudio.devices[slot];
    if (device && device.held) Module.webAudioHeldClock(device);
    return device && device.done.length ? device.done.shift() : 0;
});

// The queue handed back by a reset: the player drops its copies, and what it
// played but the program has not taken is forgotten.
EM_JS(void, web_audio_flush_js, (int slot), {
    var device = Module.webAudio.devices[slot];
    device.queue = [];
    device.headers = {};
    device.done = [];
    if (device.held) {
        device.held = [];
        device.at = 0;
        device.since = performance.now();
        clearTimeout(device.timer);
    }
    device.send({reset: true});
});

EM_JS(void, web_audio_close_js, (int slot), {
    var device = Module.webAudio.devices[slot];
    device.closed = true;
    clearTimeout(device.timer);
    device.held = null;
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

} // namespace

bool wave_driver_threaded() {
    return false;
}

void wave_driver_notifier_started(int) {} // never threaded

void wave_driver_rates(uint32_t* lowest, uint32_t* highest) {
    *lowest = 3000;
    *highest = 96000;
}

uint32_t wave_driver_open(int slot, const os_wave_format& format) {
    const bool picture_shown = web_shown_window() != os_window{};
    return web_audio_open_js(slot, int(format.samples_per_second), format.channels,
                             format.bits_per_sample, web_wave_player, int(web_wave_player_size),
                             picture_shown ? 1 : 0)
               ? os_wave_ok
               : os_wave_bad_device_id;
}

// The player begins once its module has loaded; what comes before waits.
void wave_driver_play(int) {}

void wave_driver_queued(int slot, const os_wave_header* header) {
    web_audio_write_js(slot, header, header->data, header->length);
}

void wave_driver_pause(int slot, bool paused) {
    web_audio_pause_js(slot, paused ? 1 : 0);
}

void wave_driver_flush(int slot) {
    web_audio_flush_js(slot);
}

// The page closes its sink within the close.
void wave_driver_settle() {}

void wave_driver_close(int slot) {
    web_audio_close_js(slot);
}

os_wave_header* wave_driver_take_played(int slot) {
    return static_cast<os_wave_header*>(web_audio_take_done_js(slot));
}

void web_audio_deliver() {
    core_wave_deliver();
}

void web_audio_finish() {
    core_wave_finish();
    web_audio_suspend_js();
}
