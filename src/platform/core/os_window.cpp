// Window classes, dispatching to a window's procedure, the quit message and
// the default procedure, for the backends whose system has no message queue
// of its own (SDL, the browser): portable, over the backend's windows
// (window_driver.h).
#include <cstring>

#include "platform/core/window_driver.h"

core_class core_classes[core_max_classes];

namespace {

bool core_quit_pending = false;
int32_t core_quit_code = 0;

} // namespace

int core_class_index(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < core_max_classes; i++)
        if (core_classes[i].used && std::strcmp(core_classes[i].name, name) == 0) return i;
    return -1;
}

bool core_take_quit(os_message* message) {
    if (!core_quit_pending) return false;
    core_quit_pending = false;
    *message = {os_window{}, os_msg_quit, uintptr_t(uint32_t(core_quit_code)), 0};
    return true;
}

void core_window_finish() {
    core_timer_finish();
    for (int c = 0; c < core_max_classes; c++) {
        if (core_classes[c].used) window_driver_class_freed(c);
        core_classes[c] = {};
    }
    core_quit_pending = false;
    core_quit_code = 0;
}

bool os_register_class(const os_window_class* window_class) {
    if (!window_class || !window_class->procedure || !window_class->name) return false;
    if (std::strlen(window_class->name) >= core_name_length) return false;
    if (core_class_index(window_class->name) >= 0) return false;
    for (int i = 0; i < core_max_classes; i++) {
        core_class& c = core_classes[i];
        if (c.used) continue;
        c = {};
        c.used = true;
        std::strcpy(c.name, window_class->name);
        c.info = *window_class;
        c.info.name = c.name;
        window_driver_class_made(i);
        return true;
    }
    return false;
}

bool os_unregister_class(const char* name, os_instance) {
    const int i = core_class_index(name);
    if (i < 0 || window_driver_class_in_use(i)) return false;
    window_driver_class_freed(i);
    core_classes[i] = {};
    return true;
}

// Characters come as events of their own on these systems, so there is
// nothing to make from a key message; true for the messages that would have
// been looked at.
bool os_translate_message(const os_message* message) {
    return message && (message->id == os_msg_key_down || message->id == os_msg_system_key_down);
}

intptr_t os_send_message(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    const os_window_procedure procedure = window_driver_procedure(window);
    return procedure ? procedure(window, id, wparam, lparam) : 0;
}

intptr_t os_dispatch_message(const os_message* message) {
    if (!message) return 0;
    return os_send_message(message->window, message->id, message->wparam, message->lparam);
}

void os_post_quit(int32_t exit_code) {
    core_quit_pending = true;
    core_quit_code = exit_code;
}

intptr_t os_default_procedure(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    if (!window_driver_procedure(window)) return 0;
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
            window_driver_minimise(window);
            return 0;
        case os_command_restore:
            window_driver_restore(window);
            return 0;
        case os_command_close:
            os_send_message(window, os_msg_close, 0, 0);
            return 0;
        default:
            // The screen saver and the monitor's power are the desktop's
            // business.
            return 0;
        }
    default:
        return 0;
    }
}
