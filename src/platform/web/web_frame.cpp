// Every loop of the program (the intro's, the dialog's) yields to the browser
// here until the next animation frame: the page's thread has to return to
// the browser for anything to be shown or heard, and ASYNCIFY lets the loop
// go on where it left off. The sound devices wake the wait whenever a buffer
// has been played out, so that their completions run between frames on the
// page's thread even where no frame comes at all (a hidden tab): the audio
// clock drives the refills, the animation frame only the drawing.
#include <emscripten.h>

#include "platform/web/web_internal.h"

namespace {

int web_polls_since_wait = 0;

// 1 for an animation frame, 0 for a wake by a sound device.
// clang-format off
EM_ASYNC_JS(int, web_wait_js, (), {
    return await new Promise(function(resolve) {
        var done = false;
        function finish(what) {
            if (done) return;
            done = true;
            Module.webWake = null;
            resolve(what);
        }
        Module.webWake = function() { finish(0); };
        requestAnimationFrame(function(time) {
            var times = Module.webFrameTimes || (Module.webFrameTimes = []);
            times.push(time);
            if (times.length > 120) times.shift();
            finish(1);
        });
    });
});

// The display's rate from the animation frames seen so far (the median gap),
// snapped to a common rate; 0 while too few have come.
EM_JS(int, web_measured_refresh, (), {
    var times = Module.webFrameTimes || [];
    if (times.length < 10) return 0;
    var gaps = [];
    for (var i = 1; i < times.length; i++) gaps.push(times[i] - times[i - 1]);
    gaps.sort(function(a, b) { return a - b; });
    var hz = 1000 / gaps[gaps.length >> 1];
    var rates = [24, 30, 48, 50, 60, 72, 75, 85, 90, 100, 120, 144, 165, 240];
    for (var j = 0; j < rates.length; j++)
        if (Math.abs(hz - rates[j]) < rates[j] * 0.05) return rates[j];
    return Math.round(hz);
});
// clang-format on

} // namespace

void web_wait_for_frame() {
    web_polls_since_wait = 0;
    for (;;) {
        web_audio_deliver();
        if (web_wait_js() == 1) break;
    }
    web_audio_deliver();
}

bool web_note_poll() {
    if (++web_polls_since_wait <= 2) return false;
    web_wait_for_frame();
    return true;
}

int32_t web_refresh_hz() {
    return web_measured_refresh();
}
