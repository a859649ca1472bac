// The thread's message queue over the page's events: polling (which yields to
// the browser when a loop polls without ever swapping), dispatching to the
// class's procedure, the quit message and the default procedure.
#include "platform/web/web_internal.h"

namespace {

bool web_quit_pending = false;
int32_t web_quit_code = 0;

} // namespace

void web_message_queue_finish() {
    web_quit_pending = false;
    web_quit_code = 0;
}

bool os_peek_message(os_message* message) {
    web_note_poll();
    if (web_take_event(message)) return true;
    // The quit message comes once the queue is empty.
    if (web_quit_pending) {
        web_quit_pending = false;
        *message = {os_window{}, os_msg_quit, uintptr_t(uint32_t(web_quit_code)), 0};
        return true;
    }
    return false;
}

// The page delivers characters with the keys (web_events.cpp), so there is
// nothing to make from a key message; true for the messages that would have
// been looked at.
bool os_translate_message(const os_message* message) {
    return message && (message->id == os_msg_key_down || message->id == os_msg_system_key_down);
}

intptr_t os_send_message(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    const int i = web_window_index(window);
    if (i < 0) return 0;
    return web_classes[web_windows[i].class_index].info.procedure(window, id, wparam, lparam);
}

intptr_t os_dispatch_message(const os_message* message) {
    if (!message) return 0;
    return os_send_message(message->window, message->id, message->wparam, message->lparam);
}

void os_post_quit(int32_t exit_code) {
    web_quit_pending = true;
    web_quit_code = exit_code;
}

// A page cannot minimise itself; closing is the window's going.
intptr_t os_default_procedure(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    if (web_window_index(window) < 0) return 0;
    switch (id) {
    case os_msg_close:
        os_destroy_window(window);
        return 0;
    case os_msg_system_key_down:
        if (wparam == os_key_f4 && (uint32_t(lparam) & os_key_data_alt))
            os_send_message(window, os_msg_system_command, os_command_close, 0);
        return 0;
    case os_msg_system_command:
        if ((wparam & os_command_mask) == os_command_close)
            os_send_message(window, os_msg_close, 0, 0);
        return 0;
    default:
        return 0;
    }
}
