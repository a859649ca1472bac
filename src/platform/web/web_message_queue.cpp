// The thread's message queue over the page's events: polling, which yields to
// the browser when a loop polls without ever swapping (dispatching, the quit
// message and the default procedure are the core's).
#include "platform/web/web_internal.h"

bool os_peek_message(os_message* message) {
    web_note_poll();
    if (web_take_event(message)) return true;
    // The quit message comes once the queue is empty.
    return core_take_quit(message);
}
