// Window timers for the backends whose system has no window timers of its
// own (SDL, the browser): the table of timers, portable, over the backend's
// system timers (window_driver.h). A timer is its window and its id: setting
// the same id on the same window again starts it afresh, and it lasts until
// it is killed or its window goes. A backend whose system timers run on the
// program's own thread (the page) marks a tick due here rather than queueing
// it: as the system's own timers do, a due timer makes one message once the
// queue has nothing else, however many ticks it missed, and none once it has
// been killed or its window has gone.
#include "platform/core/message_queue.h"
#include "platform/core/window_driver.h"

namespace {

struct core_timer {
    bool used;
    os_window window;
    uintptr_t id;
    bool due; // ticked since its message was last taken (core_timer_due)
};

core_timer core_timers[core_max_timers];

void core_stop_timer(int t) {
    window_driver_stop_timer(t);
    core_timers[t] = {};
}

} // namespace

bool os_set_timer(os_window window, uintptr_t id, uint32_t milliseconds) {
    if (core_window_index(window) < 0) return false;
    int free_slot = -1;
    for (int t = 0; t < core_max_timers; t++) {
        const core_timer& timer = core_timers[t];
        if (timer.used && timer.window == window && timer.id == id) core_stop_timer(t);
        if (!timer.used && free_slot < 0) free_slot = t;
    }
    if (free_slot < 0) return false;
    core_timers[free_slot] = {true, window, id, false};
    if (window_driver_start_timer(free_slot, milliseconds ? milliseconds : 1)) return true;
    core_timers[free_slot] = {};
    return false;
}

bool os_kill_timer(os_window window, uintptr_t id) {
    for (int t = 0; t < core_max_timers; t++) {
        if (core_timers[t].used && core_timers[t].window == window && core_timers[t].id == id) {
            core_stop_timer(t);
            return true;
        }
    }
    return false;
}

bool core_timer_message(int t, os_message* message) {
    if (t < 0 || t >= core_max_timers || !core_timers[t].used) return false;
    if (core_window_index(core_timers[t].window) < 0) return false;
    *message = {core_timers[t].window, os_msg_timer, core_timers[t].id, 0};
    return true;
}

void core_timer_due(int t) {
    if (t >= 0 && t < core_max_timers && core_timers[t].used) core_timers[t].due = true;
}

bool core_take_due_timer(os_message* message) {
    for (int t = 0; t < core_max_timers; t++) {
        if (!core_timers[t].due) continue;
        core_timers[t].due = false;
        if (core_timer_message(t, message)) return true;
    }
    return false;
}

void core_window_timers_gone(os_window window) {
    // Nor does its input wait: a window made later may have its handle.
    core_queue_forget_window(window);
    for (int t = 0; t < core_max_timers; t++)
        if (core_timers[t].used && core_timers[t].window == window) core_stop_timer(t);
}

void core_timer_finish() {
    for (int t = 0; t < core_max_timers; t++)
        if (core_timers[t].used) core_stop_timer(t);
}
