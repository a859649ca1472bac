// The window services' contract (tests/support/window_contract.h) on the web
// page's layer, in the browser: the page's timers and events come while the
// program yields to the browser (a frame at a time), and a key press is the
// page's own keydown event. Prints "ok NAME" or "not ok NAME: WHY" for each
// case, then a count.
#include <cstdio>

#include <emscripten.h>

#include "platform/web/web_internal.h"
#include "window_contract.h"

namespace {

void wait_for_frames(double seconds) {
    const double until = emscripten_get_now() + seconds * 1000.0;
    do web_wait_for_frame();
    while (emscripten_get_now() < until);
}

// clang-format off
// What the browser sends for a key pressed in the page (only the legacy
// key code is a virtual key; a made event cannot be given one otherwise).
EM_JS(void, contract_press_key, (int key), {
    var e = new KeyboardEvent('keydown', {key: key == 32 ? ' ' : String.fromCharCode(key),
                                          bubbles: true, cancelable: true});
    Object.defineProperty(e, 'keyCode', {get: function() { return key; }});
    Object.defineProperty(e, 'which', {get: function() { return key; }});
    document.dispatchEvent(e);
});
    // clang-format on

    // The page's keys go to the window its canvas shows: the one made last.
    void press_key(os_window, uint32_t key) {
        contract_press_key(int(key));
    }

    } // namespace

    int main() {
        if (!os_start()) return 1;
        const window_contract_env env = {.wait = wait_for_frames, .press_key = press_key};
        int passed = 0, failed = 0;
        for (const window_contract_case& c : window_contract_cases) {
            const double start = emscripten_get_now();
            const std::string why = c.run(env);
            const double ms = emscripten_get_now() - start;
            if (why.empty()) {
                std::printf("ok %s (%.0f ms)\n", c.name, ms);
                ++passed;
            } else {
                std::printf("not ok %s: %s\n", c.name, why.c_str());
                ++failed;
            }
        }
        std::printf("window contract: %d passed, %d failed\n", passed, failed);
        os_finish();
        return failed ? 1 : 0;
    }
