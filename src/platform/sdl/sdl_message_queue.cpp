// The thread's message queue over SDL's event queue: polling, and the close
// request a signal or SDL's quit event makes (dispatching, the quit message
// and the default procedure are the core's). Every poll moves what SDL has
// of the system's input into the core's queue, whose rules (pointer moves
// merged, what a full queue drops) are the system's; SDL hands out each
// motion as an event of its own. Our timers' events stay in SDL's queue
// until the input is worked off, as the system makes a timer's message only
// once nothing else waits.
#include <SDL.h>

#include "platform/core/message_queue.h"

#include "platform/sdl/sdl_internal.h"

namespace {

// The first window there is; none when every slot is free.
bool sdl_first_window(os_window* window) {
    for (int i = 0; i < core_max_windows; i++) {
        if (core_windows[i].used) {
            *window = sdl_window_handle(i);
            return true;
        }
    }
    return false;
}

} // namespace

bool sdl_close_request(os_message* m) {
    os_window window{};
    if (sdl_first_window(&window)) {
        *m = {window, os_msg_close, 0, 0};
        return true;
    }
    os_post_quit(0);
    return false;
}

bool os_wait_message(uint32_t milliseconds) {
    if (sdl_interrupted || core_queue_count() > 0) return true;
    if (!sdl_started) return false;
    return SDL_WaitEventTimeout(nullptr, int(milliseconds)) == 1;
}

bool os_peek_message(os_message* message) {
    if (sdl_interrupted) {
        sdl_interrupted = 0;
        os_window window{};
        if (sdl_first_window(&window))
            *message = {window, os_msg_close, 0, 0};
        else
            *message = {os_window{}, os_msg_quit, 0, 0};
        return true;
    }
    if (sdl_started) {
        SDL_PumpEvents();
        SDL_Event e;
        os_message m;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_USEREVENT - 1) == 1)
            if (sdl_translate_event(e, &m)) core_queue_post(m);
        if (core_queue_take(message)) return true;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_USEREVENT, SDL_LASTEVENT) == 1)
            if (sdl_translate_event(e, message)) return true;
    }
    // The quit message comes once the queue is empty.
    return core_take_quit(message);
}
