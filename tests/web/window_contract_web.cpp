// The window services' contract (tests/support/window_contract.h) on the web
// page's layer, in the browser: the page's timers and events come while the
// program yields to the browser (a frame at a time), and a key press is the
// page's own keydown event.
#include <emscripten.h>

#include "contract_page.h"
#include "platform/web/web_internal.h"
#include "window_contract.h"

namespace {

void wait_for_frames(double seconds) {
    const double until = emscripten_get_now() + seconds * 1000.0;
    do {
        web_wait_for_frame();
    } while (emscripten_get_now() < until);
}

// What the browser sends for a key pressed in the page (only the legacy
// key code is a virtual key; a made event cannot be given one otherwise).
// clang-format off
EM_JS(void, contract_press_key, (int key), {
    var e = new KeyboardEvent("keydown", {key: String.fromCharCode(key), bubbles: true});
    Object.defineProperty(e, "keyCode", {value: key});
    Object.defineProperty(e, "which", {value: key});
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
    const int status = contract_page_run("window", window_contract_cases, env);
    os_finish();
    return status;
}
