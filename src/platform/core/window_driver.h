// The portable half of windows and the message queue (os_window.cpp here):
// the windows' slot table (class, place, size, the full-screen rule), the
// focus and the cursor's display count, window classes, dispatching and
// sending to a window's procedure, the quit message and the default
// procedure; and the window timers' table (os_window_timer.cpp). The backend
// keeps its native window beside each slot, its event source
// (os_peek_message) and its system's timers, and gives the core what it needs
// of them through these; each backend defines them once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os_window.h"

// --- The backend's ------------------------------------------------------------

// True once the system is up, so that windows can be made.
bool window_driver_started();
// The size of the full-screen mode accepted and waiting for its window; false
// when none waits.
bool window_driver_fullscreen_mode(int32_t* width, int32_t* height);
// Makes the backend's window for slot `w`: core_windows[w] holds its class,
// place, size and whether it is the full-screen window (not yet `used`); it
// is shown at once when `style` has os_style_visible, or else on
// os_show_window. False when the system cannot.
bool window_driver_open(int w, const char* title, uint32_t style);
// Makes slot `w`'s window over another program's window `native` (0 for the
// root window), as os_adopt_window says; its size goes to *width and *height.
// core_windows[w] holds its class. False when the system cannot.
bool window_driver_adopt(int w, uint64_t native, int32_t* width, int32_t* height);
// Slot `w`'s procedure took os_msg_create: the window is there.
void window_driver_created(int w, uint32_t style);
// Slot `w`'s window goes: after its os_msg_destroy, or when its procedure
// refused os_msg_create (then without window_driver_created before it).
// core_windows[w] still holds it.
void window_driver_close(int w);
// Slot `w` takes the keyboard's focus.
void window_driver_focus(int w);
// The cursor is shown (the display count is not negative) or hidden.
void window_driver_show_cursor(bool visible);
// Class slot `c` was just registered (core_classes[c] holds it), or is about
// to go: the backend's own things for it (its icon, its cursor).
void window_driver_class_made(int c);
void window_driver_class_freed(int c);
// Slot `w`'s window covers the whole screen it is on at the desktop's mode,
// or (fill false) goes back to its place before; *x, *y, *width and *height
// are where it is now (what it had before, when it is put back: the backend
// may keep its own record of that). False, the window unchanged, when the
// system cannot.
bool window_driver_fill_screen(int w, bool fill, int32_t* x, int32_t* y, int32_t* width,
                               int32_t* height);
void window_driver_minimise(os_window window);
void window_driver_restore(os_window window);
// Starts the system's timer for timer slot `t`, a tick every `milliseconds`
// (at least 1); false when the system cannot. At each tick the backend either
// asks core_timer_message(t) for the message and puts it in its queue (from
// another thread: SDL), or marks the timer due (core_timer_due) and asks
// core_take_due_timer last in os_peek_message (the page).
bool window_driver_start_timer(int t, uint32_t milliseconds);
// Stops slot `t`'s system timer.
void window_driver_stop_timer(int t);

// --- The core's -----------------------------------------------------------------

constexpr int core_max_windows = 4;
constexpr int core_max_classes = 4;
constexpr size_t core_name_length = 64;
constexpr int core_max_timers = 8;

struct core_class {
    bool used;
    char name[core_name_length];
    os_window_class info; // its name points into `name`
};

// A window's slot; its handle is the slot's number + 1.
struct core_window {
    bool used; // false again while it goes: no further messages
    int class_index;
    int32_t x, y, width, height;
    bool fullscreen; // the popup that covers the full-screen mode
    // Laid over the whole screen at the desktop's mode (os_fill_screen), and
    // the place it goes back to.
    bool filled;
    int32_t before_x, before_y, before_width, before_height;
};

extern core_window core_windows[core_max_windows];
// The window given the focus last (by os_set_focus or the system), {} for none.
extern os_window core_focus;
// The window's slot, -1 when there is no such window (nor for one on its way
// out).
int core_window_index(os_window window);
os_window core_window_handle(int w);

extern core_class core_classes[core_max_classes];
int core_class_index(const char* name); // -1 for none
// The quit message, once posted, when the queue has nothing else: the
// backend's os_peek_message asks last.
bool core_take_quit(os_message* message);
// Every window slot, timer and class gone (the backend's things for them
// first), no quit pending, no focus, the cursor's count back to 0.
void core_window_finish();

// The message a tick of timer slot `t` makes: its window's os_msg_timer with
// the timer's id. False when the slot holds no timer (the tick outlived its
// timer) or its window is gone.
bool core_timer_message(int t, os_message* message);
// Timer slot `t` ticked: its message waits until core_take_due_timer.
void core_timer_due(int t);
// A due timer's message (one a timer however many ticks it missed), its due
// mark taken; false when none is due. The backend's os_peek_message asks it
// once its queue is empty and no quit message came.
bool core_take_due_timer(os_message* message);
// The window's timers stop and its input waiting in the queue goes: the
// backend's os_destroy_window calls it.
void core_window_timers_gone(os_window window);
// Every timer stops (core_window_finish calls it).
void core_timer_finish();
