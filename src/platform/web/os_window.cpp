// Windows, the cursor and the browser's timers behind window timers in a page
// (window classes and the timers' table are the core's). The page has one
// canvas for the intro: a window is that canvas at the window's size, and the
// class's cursor is the canvas's (hidden when the display count says so).
#include "platform/os_window.h"

#include <cstdio>
#include <cstring>

#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/web/web_internal.h"

web_window_slot web_windows[web_max_windows];
os_window web_focus{};

namespace {

int32_t web_cursor_count = 0;
int web_shown = -1;

// The browser's interval behind each of the core's timer slots.
long web_timer_intervals[core_max_timers];

// The canvas at the window's size, and the page showing it in place of the
// dialog.
void web_show_canvas(int index) {
    const web_window_slot& w = web_windows[index];
    emscripten_set_canvas_element_size("#canvas", w.width, w.height);
    web_shown = index;
    web_page_state(w.fullscreen ? "intro-fullscreen" : "intro");
    if (w.fullscreen) web_enter_fullscreen();
}

// The browser's timer runs while the program waits for a frame (or a poll
// yields): the timer is marked due, and its message comes once the queue is
// empty, one however often the browser's interval fired meanwhile.
void web_timer_tick(void* param) {
    core_timer_due(int(reinterpret_cast<intptr_t>(param)));
}

// clang-format off
EM_JS(void, web_set_canvas_cursor, (int visible), {
    var canvas = document.getElementById('canvas');
    if (canvas) canvas.style.cursor = visible ? "" : "none";
});
// clang-format on

} // namespace

int web_window_index(os_window window) {
    const uintptr_t v = uintptr_t(window);
    if (v == 0 || v > web_max_windows || !web_windows[v - 1].used) return -1;
    return int(v - 1);
}

os_window web_window_handle(int index) {
    return os_window(uintptr_t(index) + 1);
}

os_window web_shown_window() {
    return web_shown >= 0 && web_windows[web_shown].used ? web_window_handle(web_shown)
                                                         : os_window{};
}

void web_window_finish() {
    for (web_window_slot& w : web_windows) w = {};
    core_window_finish();
    web_focus = {};
    web_cursor_count = 0;
    web_shown = -1;
    web_set_canvas_cursor(1);
}

// A page has nothing of its own to make for a class: the cursor is the
// canvas's (hidden or not), the icon the page's.
void window_driver_class_made(int) {}
void window_driver_class_freed(int) {}

bool window_driver_class_in_use(int c) {
    for (const web_window_slot& w : web_windows)
        if (w.used && w.class_index == c) return true;
    return false;
}

os_window_procedure window_driver_procedure(os_window window) {
    const int i = web_window_index(window);
    return i < 0 ? nullptr : core_classes[web_windows[i].class_index].info.procedure;
}

// A page cannot minimise itself.
void window_driver_minimise(os_window) {}
void window_driver_restore(os_window) {}

os_window os_create_window(uint32_t, const char* class_name, const char*, uint32_t style, int32_t x,
                           int32_t y, int32_t width, int32_t height, os_window, os_instance) {
    const int c = core_class_index(class_name);
    if (c < 0 || !web_started || width <= 0 || height <= 0) return {};
    int index = -1;
    for (int i = 0; i < web_max_windows && index < 0; i++)
        if (!web_windows[i].used) index = i;
    if (index < 0) return {};

    web_window_slot& slot = web_windows[index];
    slot = {};
    slot.class_index = c;
    slot.width = width;
    slot.height = height;
    // A popup covering the whole of the full-screen mode in force is the
    // full-screen window.
    slot.fullscreen = web_fullscreen_pending && (style & os_style_popup) && x == 0 && y == 0 &&
                      width == web_fullscreen_width && height == web_fullscreen_height;
    slot.used = true;
    const os_window handle = web_window_handle(index);
    if (core_classes[c].info.procedure(handle, os_msg_create, 0, 0) == -1) {
        slot = {};
        return {};
    }
    if (style & os_style_visible) web_show_canvas(index);
    return handle;
}

bool os_destroy_window(os_window window) {
    const int i = web_window_index(window);
    if (i < 0) return false;
    web_windows[i].used = false; // no further messages while it goes
    core_classes[web_windows[i].class_index].info.procedure(window, os_msg_destroy, 0, 0);
    core_window_timers_gone(window);
    if (web_windows[i].fullscreen) web_leave_fullscreen();
    web_windows[i] = {};
    if (web_shown == i) web_shown = -1;
    if (web_focus == window) web_focus = {};
    return true;
}

bool os_show_window(os_window window, int32_t) {
    const int i = web_window_index(window);
    if (i < 0) return false;
    if (web_shown != i) web_show_canvas(i);
    return true;
}

bool os_set_foreground(os_window window) {
    return web_window_index(window) >= 0;
}

os_window os_set_focus(os_window window) {
    const os_window previous = web_focus;
    if (web_window_index(window) < 0) return {};
    web_focus = window;
    return previous;
}

int32_t os_show_cursor(bool show) {
    web_cursor_count += show ? 1 : -1;
    if (web_started) web_set_canvas_cursor(web_cursor_count >= 0);
    return web_cursor_count;
}

int window_driver_index(os_window window) {
    return web_window_index(window);
}

bool window_driver_start_timer(int t, uint32_t milliseconds) {
    web_timer_intervals[t] =
        emscripten_set_interval(web_timer_tick, milliseconds, reinterpret_cast<void*>(intptr_t(t)));
    return true;
}

void window_driver_stop_timer(int t) {
    emscripten_clear_interval(web_timer_intervals[t]);
    web_timer_intervals[t] = 0;
}
