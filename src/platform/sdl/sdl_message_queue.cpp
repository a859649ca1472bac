// The thread's message queue over SDL's event queue: polling, dispatching to
// the class's procedure, the quit message and the default procedure.
#include <SDL.h>

#include "platform/sdl/sdl_internal.h"

namespace {

bool sdl_quit_pending = false;
int32_t sdl_quit_code = 0;

// The first window there is; none when every slot is free.
bool sdl_first_window(os_window* window) {
    for (int i = 0; i < sdl_max_windows; i++) {
        if (sdl_windows[i].used) {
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

void sdl_message_queue_finish() {
    sdl_quit_pending = false;
    sdl_quit_code = 0;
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
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (sdl_translate_event(e, message)) return true;
    }
    // The quit message comes once the queue is empty.
    if (sdl_quit_pending) {
        sdl_quit_pending = false;
        *message = {os_window{}, os_msg_quit, uintptr_t(uint32_t(sdl_quit_code)), 0};
        return true;
    }
    return false;
}

// SDL delivers characters as events of their own, so there is nothing to make
// from a key message; true for the messages that would have been looked at.
bool os_translate_message(const os_message* message) {
    return message && (message->id == os_msg_key_down || message->id == os_msg_system_key_down);
}

intptr_t os_send_message(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    const int i = sdl_window_index(window);
    if (i < 0) return 0;
    return sdl_classes[sdl_windows[i].class_index].info.procedure(window, id, wparam, lparam);
}

intptr_t os_dispatch_message(const os_message* message) {
    if (!message) return 0;
    return os_send_message(message->window, message->id, message->wparam, message->lparam);
}

void os_post_quit(int32_t exit_code) {
    sdl_quit_pending = true;
    sdl_quit_code = exit_code;
}

intptr_t os_default_procedure(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    const int i = sdl_window_index(window);
    if (i < 0) return 0;
    switch (id) {
    case os_msg_close:
        os_destroy_window(window);
        return 0;
    case os_msg_system_key_down:
        // Alt+F4 asks to close, as the window menu would.
        if (wparam == os_key_f4 && (uint32_t(lparam) & os_key_data_alt))
            os_send_message(window, os_msg_system_command, os_command_close, 0);
        return 0;
    case os_msg_system_command:
        switch (wparam & os_command_mask) {
        case os_command_minimise:
            SDL_MinimizeWindow(sdl_windows[i].window);
            return 0;
        case os_command_restore:
            SDL_RestoreWindow(sdl_windows[i].window);
            return 0;
        case os_command_close:
            os_send_message(window, os_msg_close, 0, 0);
            return 0;
        default:
            // The screen saver and the monitor's power are the desktop's
            // business; SDL keeps the saver off while a window is up.
            return 0;
        }
    default:
        return 0;
    }
}
