// The thread's message queue over the page's events: polling, which yields to
// the browser when a loop polls without ever swapping (dispatching, the quit
// message and the default procedure are the core's).
#include "platform/core/message_queue.h"
#include "platform/web/web_internal.h"

bool os_peek_message(os_message* message) {
    const bool yielded = web_note_poll();
    if (web_take_event(message)) return true;
    // The quit message comes once the queue is empty, a due timer's after it;
    // but not the ticks of the yield just made, or a loop that takes all
    // that waits would never end while a timer ticks faster than frames come
    // (they wait for the next poll).
    return core_take_quit(message) || (!yielded && core_take_due_timer(message));
}

// The page's events come in while it waits for a frame; the thread cannot
// wait for less.
bool os_wait_message(uint32_t) {
    if (core_queue_count() > 0) return true;
    web_wait_for_frame();
    return core_queue_count() > 0;
}
