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

// The mouse over the intro's canvas, where the page listens for it.
EM_JS(void, contract_mouse, (int type, int x, int y), {
    var canvas = document.getElementById("canvas");
    var r = canvas.getBoundingClientRect();
    canvas.dispatchEvent(new MouseEvent(type ? "mousedown" : "mousemove",
                                        {clientX: r.left + x, clientY: r.top + y, button: 0,
                                         buttons: type ? 1 : 0, bubbles: true}));
});
// clang-format on

void move_pointer(os_window, int32_t x, int32_t y) {
    contract_mouse(0, x, y);
}

void press_button(os_window, int32_t x, int32_t y) {
    contract_mouse(1, x, y);
}

// The page's keys go to the window its canvas shows: the one made last.
void press_key(os_window, uint32_t key) {
    contract_press_key(int(key));
}

} // namespace

int main() {
    if (!os_start()) return 1;
    const window_contract_env env = {.wait = wait_for_frames,
                                     .press_key = press_key,
                                     .move_pointer = move_pointer,
                                     .press_button = press_button};
    const int status = contract_page_run("window", window_contract_cases, env);
    os_finish();
    return status;
}
