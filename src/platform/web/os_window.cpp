// Windows, the cursor and the browser's timers behind window timers in a page
// (the windows' table, window classes and the timers' table are the core's). The page has one
// canvas for the intro: a window is that canvas at the window's size, and the
// class's cursor is the canvas's (hidden when the display count says so).
#include "platform/os_window.h"

#include <cstdio>
#include <cstring>

#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/os_display.h"
#include "platform/web/web_internal.h"

web_window_slot web_windows[core_max_windows];

namespace {

int web_shown = -1;

// The browser's interval behind each of the core's timer slots.
long web_timer_intervals[core_max_timers];

// The canvas at the window's size, and the page showing it in place of the
// dialog.
void web_show_canvas(int index) {
    const core_window& w = core_windows[index];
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

EM_JS(void, web_focus_canvas, (), {
    var canvas = document.getElementById('canvas');
    if (canvas && canvas.focus) canvas.focus({preventScroll: true});
});
// clang-format on

} // namespace

os_window web_shown_window() {
    return web_shown >= 0 && core_windows[web_shown].used ? core_window_handle(web_shown)
                                                          : os_window{};
}

void web_window_finish() {
    for (web_window_slot& w : web_windows) w = {};
    core_window_finish();
    web_shown = -1;
    web_set_canvas_cursor(1);
}

// A page has nothing of its own to make for a class: the cursor is the
// canvas's (hidden or not), the icon the page's.
void window_driver_class_made(int) {}
void window_driver_class_freed(int) {}

// The browser's full screen, with the canvas as large as the screen so that
// the frame is drawn at the screen's own pixels; put back, the canvas takes
// the window's size again and the browser leaves its full screen.
bool window_driver_fill_screen(int w, bool fill, int32_t* x, int32_t* y, int32_t* width,
                               int32_t* height) {
    if (fill) {
        const int32_t screen_w = os_screen_width(), screen_h = os_screen_height();
        if (screen_w <= 0 || screen_h <= 0) return false;
        *x = 0;
        *y = 0;
        *width = screen_w;
        *height = screen_h;
    }
    if (web_shown == w) emscripten_set_canvas_element_size("#canvas", *width, *height);
    if (fill)
        web_enter_fullscreen();
    else
        web_leave_fullscreen();
    return true;
}

// A page has no other program's window to draw in.
bool window_driver_adopt(int, uint64_t, int32_t*, int32_t*) {
    return false;
}

// A page cannot minimise itself.
void window_driver_minimise(os_window) {}
void window_driver_restore(os_window) {}

bool window_driver_started() {
    return web_started;
}

bool window_driver_fullscreen_mode(int32_t* width, int32_t* height) {
    *width = web_fullscreen_width;
    *height = web_fullscreen_height;
    return web_fullscreen_pending;
}

bool window_driver_open(int w, const char*, uint32_t) {
    web_windows[w] = {};
    return true;
}

// The canvas shows a visible window once it is there.
void window_driver_created(int w, uint32_t style) {
    web_windows[w].created = true;
    if (style & os_style_visible) web_show_canvas(w);
}

void window_driver_close(int w) {
    if (web_windows[w].created && core_windows[w].fullscreen) web_leave_fullscreen();
    web_windows[w] = {};
    if (web_shown == w) web_shown = -1;
}

// The window given the focus is the canvas focused (a page in a frame keeps
// the keys that way once a click has brought the focus to it).
void window_driver_focus(int w) {
    if (web_started && web_shown == w) web_focus_canvas();
}

void window_driver_show_cursor(bool visible) {
    if (web_started) web_set_canvas_cursor(visible);
}

bool os_show_window(os_window window, int32_t) {
    const int i = core_window_index(window);
    if (i < 0) return false;
    if (web_shown != i) web_show_canvas(i);
    return true;
}

bool os_set_foreground(os_window window) {
    return core_window_index(window) >= 0;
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
