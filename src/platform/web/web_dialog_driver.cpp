// The portable dialogs' windows in the page: the page's dialog frame (its
// title bar with a close button, and a 2D canvas for the face), the face's
// pixels put on that canvas, and the page's input for it. The modal loop's
// idle waits for the next animation frame, so that the page lives on while
// the dialog is up.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/core/dialog_driver.h"
#include "platform/web/web_dialog.h"
#include "platform/web/web_internal.h"

namespace {

constexpr int web_input_size = 64;

struct web_dialog_slot {
    bool open;
    dialog_input inputs[web_input_size];
    int head, count;
};

web_dialog_slot web_dialogs[dialog_driver_slots];
int web_dialog_top = -1; // the dialog the page's input goes to

void web_dialog_push(const dialog_input& in) {
    if (web_dialog_top < 0) return;
    web_dialog_slot& s = web_dialogs[web_dialog_top];
    if (s.count == web_input_size) return;
    s.inputs[(s.head + s.count) % web_input_size] = in;
    ++s.count;
}

EM_BOOL web_dialog_mouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (web_dialog_top < 0) return EM_FALSE;
    dialog_input in{};
    // The page fits the face to its window (smaller on a phone): the
    // pointer's place on the canvas, in the face's own pixels.
    double css_width = 0, css_height = 0;
    int width = 0, height = 0;
    emscripten_get_element_css_size("#dialog", &css_width, &css_height);
    emscripten_get_canvas_element_size("#dialog", &width, &height);
    const double sx = css_width > 0 ? width / css_width : 1,
                 sy = css_height > 0 ? height / css_height : 1;
    in.x = int32_t(e->targetX * sx);
    in.y = int32_t(e->targetY * sy);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        in.kind = dialog_input_kind::motion;
    } else {
        if (e->button != 0) return EM_FALSE;
        in.kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? dialog_input_kind::left_down
                                                     : dialog_input_kind::left_up;
    }
    web_dialog_push(in);
    return EM_TRUE;
}

EM_BOOL web_dialog_close_clicked(int, const EmscriptenMouseEvent*, void*) {
    web_dialog_take_close();
    return EM_TRUE;
}

EM_BOOL web_dialog_blur(int, const EmscriptenFocusEvent*, void*) {
    if (web_dialog_top < 0) return EM_FALSE;
    dialog_input in{};
    in.kind = dialog_input_kind::focus_lost;
    web_dialog_push(in);
    return EM_FALSE;
}

// clang-format off
EM_JS(void, web_dialog_frame, (const char* title, int width, int height), {
    var canvas = document.getElementById('dialog');
    canvas.width = width;
    canvas.height = height;
    document.getElementById('dialog-caption').textContent = UTF8ToString(title);
});

// The face is drawn in memory (a canvas read often is one the browser keeps
// there): a canvas drawn on the GPU costs the browser's GPU side a stall of
// a few hundred milliseconds as the launcher first shows, and every frame
// asked for meanwhile, Retro!'s reply too, waits for it.
EM_JS(void, web_dialog_put, (const uint32_t* pixels, int width, int height), {
    var canvas = document.getElementById('dialog');
    var context = canvas.getContext('2d', {willReadFrequently: true});
    var image = context.createImageData(width, height);
    var out = image.data;
    var first = pixels >> 2;
    for (var i = 0; i < width * height; i++) {
        var v = HEAPU32[first + i];
        out[4 * i] = (v >> 16) & 255;
        out[4 * i + 1] = (v >> 8) & 255;
        out[4 * i + 2] = v & 255;
        out[4 * i + 3] = 255;
    }
    context.putImageData(image, 0, 0);
});
// clang-format on

} // namespace

bool web_dialog_take_key(bool down, uint32_t key, bool repeat, bool shift, bool alt) {
    if (web_dialog_top < 0) return false;
    dialog_input in{};
    in.kind = down ? dialog_input_kind::key_down : dialog_input_kind::key_up;
    in.key = key;
    in.repeat = repeat;
    in.shift = shift;
    in.alt = alt;
    web_dialog_push(in);
    return true;
}

void web_dialog_take_close() {
    dialog_input in{};
    in.kind = dialog_input_kind::close;
    web_dialog_push(in);
}

bool dialog_driver_usable() {
    return web_started;
}

// One frame in the page: the dialog is where the page puts it, whatever the
// template says.
bool dialog_driver_open(int d, const char* title, int32_t, int32_t, int32_t width, int32_t height,
                        bool) {
    static bool listening = false;
    if (!listening) {
        emscripten_set_mousedown_callback("#dialog", nullptr, EM_TRUE, web_dialog_mouse);
        emscripten_set_mouseup_callback("#dialog", nullptr, EM_TRUE, web_dialog_mouse);
        emscripten_set_mousemove_callback("#dialog", nullptr, EM_TRUE, web_dialog_mouse);
        emscripten_set_click_callback("#dialog-close", nullptr, EM_TRUE, web_dialog_close_clicked);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE,
                                     web_dialog_blur);
        listening = true;
    }
    web_dialogs[d] = {};
    web_dialogs[d].open = true;
    web_dialog_frame(title, width, height);
    return true;
}

void dialog_driver_show(int d) {
    web_dialog_top = d;
    web_page_state("launcher");
}

void dialog_driver_present(int, const uint32_t* pixels, int32_t width, int32_t height) {
    web_dialog_put(pixels, width, height);
}

bool dialog_driver_poll(int d, dialog_input* input) {
    web_dialog_slot& s = web_dialogs[d];
    if (s.count == 0) return false;
    *input = s.inputs[s.head];
    s.head = (s.head + 1) % web_input_size;
    --s.count;
    return true;
}

void dialog_driver_idle(int) {
    web_wait_for_frame();
}

bool dialog_driver_interrupted() {
    return false;
}

void dialog_driver_close(int d) {
    web_dialogs[d] = {};
    if (web_dialog_top == d) {
        web_dialog_top = -1;
        for (int i = dialog_driver_slots - 1; i >= 0 && web_dialog_top < 0; i--)
            if (web_dialogs[i].open) web_dialog_top = i;
    }
    if (web_dialog_top < 0) web_page_state("between");
}
