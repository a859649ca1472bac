// Windows and their classes, the focus, the cursor's display count,
// dispatching to a window's procedure, the quit message and the default
// procedure, for the backends whose system has no message queue of its own
// (SDL, the browser): portable, over the backend's windows (window_driver.h).
#include <cstring>

#include "platform/core/window_driver.h"

// Static storage starts every slot and class zeroed, so `used` is false throughout and the lookups
// below find nothing until something is created or registered.
core_window core_windows[core_max_windows];
os_window core_focus{};
core_class core_classes[core_max_classes];

namespace {

bool core_quit_pending = false;
int32_t core_quit_code = 0;
int32_t core_cursor_count = 0;

// Guards os_unregister_class: a window keeps only its class's slot number, so freeing a class that
// a used window names would leave that number pointing at an empty or reused slot.
bool core_class_in_use(int c) {
    for (const core_window& w : core_windows)
        if (w.used && w.class_index == c) return true;
    return false;
}

os_window_procedure core_window_procedure(os_window window) {
    const int i = core_window_index(window);
    // class_index needs no check, since a slot is marked used only after its class was found, and
    // the class cannot be unregistered while it stays so.
    return i < 0 ? nullptr : core_classes[core_windows[i].class_index].info.procedure;
}

} // namespace

int core_window_index(os_window window) {
    const uintptr_t v = uintptr_t(window);
    // Zero is the empty handle, so slots 0 to 3 have handles 1 to 4: handle 3 gives slot 2, and 5
    // is refused before the array is read.
    if (v == 0 || v > core_max_windows || !core_windows[v - 1].used) return -1;
    return int(v - 1);
}

os_window core_window_handle(int w) {
    return os_window(uintptr_t(w) + 1);
}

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

// Puts the tables back to their starting state without sending os_msg_destroy, so no window
// procedure hears of it from here.
void core_window_finish() {
    for (core_window& w : core_windows) w = {};
    core_focus = {};
    core_cursor_count = 0;
    core_timer_finish();
    for (int c = 0; c < core_max_classes; c++) {
        // The driver is told before the entry is cleared, so it can still read the class it is
        // letting go.
        if (core_classes[c].used) window_driver_class_freed(c);
        core_classes[c] = {};
    }
    core_quit_pending = false;
    core_quit_code = 0;
}

bool os_register_class(const os_window_class* window_class) {
    if (!window_class || !window_class->procedure || !window_class->name) return false;
    // The terminator needs a place too: with core_name_length at 64, a name of 63 characters fits
    // and one of 64 is refused, which keeps the strcpy below within its array.
    if (std::strlen(window_class->name) >= core_name_length) return false;
    if (core_class_index(window_class->name) >= 0) return false;
    for (int i = 0; i < core_max_classes; i++) {
        core_class& c = core_classes[i];
        if (c.used) continue;
        c = {};
        c.used = true;
        std::strcpy(c.name, window_class->name);
        c.info = *window_class;
        // The structure copied above still points at the caller's string; this turns it to the
        // class's own copy, so the caller's may go after registration.
        c.info.name = c.name;
        window_driver_class_made(i);
        return true;
    }
    return false;
}

bool os_unregister_class(const char* name, os_instance) {
    const int i = core_class_index(name);
    if (i < 0 || core_class_in_use(i)) return false;
    window_driver_class_freed(i);
    core_classes[i] = {};
    return true;
}

namespace {

// The first slot no window holds, or -1.
int core_free_window_slot() {
    for (int i = 0; i < core_max_windows; i++)
        if (!core_windows[i].used) return i;
    return -1;
}

// A slot the driver has opened a native window for becomes a window once its
// class's procedure takes the creation; refused, both go again.
os_window core_window_born(int index, uint32_t style) {
    core_window& slot = core_windows[index];
    // Marked used before os_msg_create, so that the handle already resolves in calls the procedure
    // makes with it, such as os_send_message or os_set_timer.
    slot.used = true;
    const os_window handle = core_window_handle(index);
    if (core_classes[slot.class_index].info.procedure(handle, os_msg_create, 0, 0) == -1) {
        // Closed before the slot is cleared, because the driver may still read
        // core_windows[index]. Only -1 refuses the creation; the 0 that os_default_procedure
        // returns accepts it.
        window_driver_close(index);
        slot = {};
        return {};
    }
    window_driver_created(index, style);
    return handle;
}

} // namespace

os_window os_create_window(uint32_t, const char* class_name, const char* title, uint32_t style,
                           int32_t x, int32_t y, int32_t width, int32_t height, os_window,
                           os_instance) {
    const int c = core_class_index(class_name);
    if (c < 0 || !window_driver_started() || width <= 0 || height <= 0) return {};
    const int index = core_free_window_slot();
    if (index < 0) return {};

    core_window& slot = core_windows[index];
    // Clears whatever an earlier attempt left and keeps `used` false, so the handle does not
    // resolve while the driver opens the window.
    slot = {};
    slot.class_index = c;
    slot.x = x;
    slot.y = y;
    slot.width = width;
    slot.height = height;
    // A popup covering the whole of the full-screen mode in force is the
    // full-screen window.
    int32_t mode_width = 0, mode_height = 0;
    // With a mode of 640 by 480 waiting, a popup of 640 by 480 at 0, 0 qualifies; the same popup
    // at x 10, or without os_style_popup, is an ordinary window.
    slot.fullscreen = window_driver_fullscreen_mode(&mode_width, &mode_height) &&
                      (style & os_style_popup) && x == 0 && y == 0 && width == mode_width &&
                      height == mode_height;
    if (!window_driver_open(index, title ? title : "", style)) {
        slot = {};
        return {};
    }
    return core_window_born(index, style);
}

os_window os_adopt_window(uint64_t native, const char* class_name, int32_t* width,
                          int32_t* height) {
    const int c = core_class_index(class_name);
    if (c < 0 || !window_driver_started() || !width || !height) return {};
    const int index = core_free_window_slot();
    if (index < 0) return {};
    core_window& slot = core_windows[index];
    slot = {};
    slot.class_index = c;
    if (!window_driver_adopt(index, native, &slot.width, &slot.height)) {
        slot = {};
        return {};
    }
    // An adopted window's size comes from the driver, so it can only be checked after adopting,
    // and a refusal here has to close what was opened.
    if (slot.width <= 0 || slot.height <= 0) {
        window_driver_close(index);
        slot = {};
        return {};
    }
    // The caller's width and height are written only once this succeeds; they are left alone on
    // every failure.
    const os_window handle = core_window_born(index, os_style_visible);
    if (handle == os_window{}) return {};
    *width = slot.width;
    *height = slot.height;
    return handle;
}

bool os_destroy_window(os_window window) {
    const int i = core_window_index(window);
    if (i < 0) return false;
    // From here core_window_index answers -1, so a second os_destroy_window from within the
    // os_msg_destroy handler returns false instead of recursing.
    core_windows[i].used = false; // no further messages while it goes
    // Called directly, since os_send_message would no longer find a procedure for this handle.
    core_classes[core_windows[i].class_index].info.procedure(window, os_msg_destroy, 0, 0);
    // The timers are matched by handle, not through core_window_index, so this works although the
    // slot is no longer marked used.
    core_window_timers_gone(window);
    window_driver_close(i);
    core_windows[i] = {};
    if (core_focus == window) core_focus = {};
    return true;
}

// The window of the full-screen mode covers the screen already.
bool os_fill_screen(os_window window, bool fill, int32_t* width, int32_t* height) {
    const int i = core_window_index(window);
    if (i < 0 || !width || !height || core_windows[i].fullscreen) return false;
    core_window& slot = core_windows[i];
    // Asking for the state already in force changes nothing and just reports the current size.
    if (fill != slot.filled) {
        int32_t x = slot.before_x, y = slot.before_y;
        int32_t w = slot.before_width, h = slot.before_height;
        if (fill) x = slot.x, y = slot.y, w = slot.width, h = slot.height;
        if (!window_driver_fill_screen(i, fill, &x, &y, &w, &h)) return false;
        // The place to return to is saved only after the driver succeeded, and from the slot
        // before it is overwritten. A window of 800 by 600 filled to 1920 by 1080 keeps 800 by 600
        // in before_width and before_height, which are offered to the driver when fill is false.
        if (fill) {
            slot.before_x = slot.x;
            slot.before_y = slot.y;
            slot.before_width = slot.width;
            slot.before_height = slot.height;
        }
        slot.x = x;
        slot.y = y;
        slot.width = w;
        slot.height = h;
        slot.filled = fill;
    }
    *width = slot.width;
    *height = slot.height;
    return true;
}

os_window os_set_focus(os_window window) {
    // Read before the driver is called, as core_focus can also be changed from the backend. An
    // empty result means either that nothing had the focus or that the window was not valid.
    const os_window previous = core_focus;
    const int i = core_window_index(window);
    if (i < 0) return {};
    window_driver_focus(i);
    core_focus = window;
    return previous;
}

// Calls nest: from 0, two hides give -2, one show gives -1 and the cursor stays hidden, and a
// second show brings it back at 0.
int32_t os_show_cursor(bool show) {
    core_cursor_count += show ? 1 : -1;
    window_driver_show_cursor(core_cursor_count >= 0);
    return core_cursor_count;
}

// Characters come as events of their own on these systems, so there is
// nothing to make from a key message; true for the messages that would have
// been looked at.
bool os_translate_message(const os_message* message) {
    return message && (message->id == os_msg_key_down || message->id == os_msg_system_key_down);
}

intptr_t os_send_message(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    const os_window_procedure procedure = core_window_procedure(window);
    // Runs the procedure at once on the caller's thread, past the queue. An unknown window gives
    // 0, which a procedure may also return.
    return procedure ? procedure(window, id, wparam, lparam) : 0;
}

intptr_t os_dispatch_message(const os_message* message) {
    if (!message) return 0;
    return os_send_message(message->window, message->id, message->wparam, message->lparam);
}

// Holds one pending quit: posting again before core_take_quit collects it replaces the code and
// still yields a single message.
void os_post_quit(int32_t exit_code) {
    core_quit_pending = true;
    core_quit_code = exit_code;
}

// Closing goes through the window's own procedure at each step, so a program can step in: Alt+F4
// sends os_msg_system_command, whose default sends os_msg_close, whose default destroys the
// window. A procedure that handles os_msg_close itself and does not pass it on keeps its window
// open.
intptr_t os_default_procedure(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    if (!core_window_procedure(window)) return 0;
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
        // Bits outside os_command_mask are dropped before the comparison, so they do not affect
        // which command is chosen.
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
