// The double's classes, windows, cursor, timers and message queue: the queue
// hands out the script's messages, then what was posted as input
// (os_double_post), then a posted quit, and ends a loop that
// runs away with a quit of its own.
#include "platform/os_window.h"

#include "platform/core/message_queue.h"
#include "platform/double/double_internal.h"

namespace {

struct double_class {
    std::string name;
    os_window_procedure procedure;
};

std::vector<double_class> double_classes;
std::vector<os_window_procedure> double_windows;
// Each window's size as made, and whether it fills the screen now.
struct double_place {
    int32_t width, height;
    bool filled;
};
std::vector<double_place> double_places;
os_window double_last_window{};
bool double_quit_pending = false;
int32_t double_quit_code = 0;
int32_t double_idle_peeks = 0;
int32_t double_cursor = 0;

} // namespace

void double_window_reset() {
    double_classes.clear();
    double_windows.clear();
    double_places.clear();
    double_last_window = {};
    double_quit_pending = false;
    double_quit_code = 0;
    double_idle_peeks = 0;
    double_cursor = 0;
    core_queue_clear();
}

void os_double_post(const os_message& message) {
    core_queue_post(message);
}

os_window_procedure double_procedure(os_window window) {
    const uintptr_t v = uintptr_t(window);
    if (v == 0 || v > double_windows.size()) return nullptr;
    return double_windows[v - 1];
}

os_window os_double_last_window() {
    return double_last_window;
}

int32_t os_double_cursor_count() {
    return double_cursor;
}

bool os_register_class(const os_window_class* c) {
    os_double_record(std::string("register_class ") + (c && c->name ? c->name : "?") + " style=" +
                     double_hex(c ? c->style : 0) + " icon=" + std::to_string(c ? c->icon_id : 0) +
                     " cursor=" + std::to_string(c ? c->cursor_id : 0) +
                     (c && c->procedure ? "" : " no-procedure"));
    if (!os_double.register_class_ok || !c || !c->name || !c->procedure) return false;
    double_classes.push_back({c->name, c->procedure});
    return true;
}

bool os_unregister_class(const char* name, os_instance) {
    os_double_record(std::string("unregister_class ") + (name ? name : "?"));
    return os_double.unregister_class_ok;
}

os_window os_create_window(uint32_t ex_style, const char* class_name, const char* title,
                           uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                           os_window parent, os_instance) {
    os_double_record(std::string("create_window class=") + (class_name ? class_name : "?") +
                     " title=" + (title ? title : "") + " style=" + double_hex(style) +
                     " ex=" + double_hex(ex_style) + " at " + std::to_string(x) + "," +
                     std::to_string(y) + " size " + std::to_string(width) + "x" +
                     std::to_string(height) + " parent=" + double_hex(uintptr_t(parent)));
    if (!os_double.create_window_ok) return {};
    os_window_procedure procedure = nullptr;
    for (const double_class& c : double_classes)
        if (class_name && c.name == class_name) procedure = c.procedure;
    if (!procedure) return {};
    double_windows.push_back(procedure);
    double_places.push_back({width, height, false});
    double_last_window = os_window(double_windows.size());
    procedure(double_last_window, os_msg_create, 0, 0);
    return double_last_window;
}

os_window os_adopt_window(uint64_t native, const char* class_name, int32_t* width,
                          int32_t* height) {
    os_double_record("adopt_window class=" + std::string(class_name ? class_name : "?") + " " +
                     double_hex(native));
    if (!os_double.adopt_window_ok || !width || !height) return {};
    os_window_procedure procedure = nullptr;
    for (const double_class& c : double_classes)
        if (class_name && c.name == class_name) procedure = c.procedure;
    if (!procedure) return {};
    double_windows.push_back(procedure);
    double_places.push_back({os_double.adopted_width, os_double.adopted_height, false});
    double_last_window = os_window(double_windows.size());
    procedure(double_last_window, os_msg_create, 0, 0);
    *width = os_double.adopted_width;
    *height = os_double.adopted_height;
    return double_last_window;
}

bool os_destroy_window(os_window window) {
    os_double_record("destroy_window");
    return os_double.destroy_window_ok && double_procedure(window);
}

bool os_show_window(os_window, int32_t how) {
    os_double_record("show_window " + std::to_string(how));
    return true;
}

bool os_set_foreground(os_window) {
    os_double_record("set_foreground");
    return true;
}

os_window os_set_focus(os_window) {
    os_double_record("set_focus");
    return {};
}

int32_t os_show_cursor(bool show) {
    os_double_record(show ? "show_cursor 1" : "show_cursor 0");
    double_cursor += show ? 1 : -1;
    return double_cursor;
}

bool os_fill_screen(os_window window, bool fill, int32_t* width, int32_t* height) {
    os_double_record(fill ? "fill_screen 1" : "fill_screen 0");
    if (!os_double.fill_screen_ok || !double_procedure(window) || !width || !height) return false;
    double_place& place = double_places[uintptr_t(window) - 1];
    place.filled = fill;
    *width = fill ? os_double.screen_width : place.width;
    *height = fill ? os_double.screen_height : place.height;
    return true;
}

bool os_set_timer(os_window, uintptr_t id, uint32_t milliseconds) {
    os_double_record("set_timer " + std::to_string(id) + " " + std::to_string(milliseconds));
    return true;
}

bool os_kill_timer(os_window, uintptr_t id) {
    os_double_record("kill_timer " + std::to_string(id));
    return true;
}

bool os_peek_message(os_message* message) {
    if (!os_double.peek_counts.empty()) {
        double_clock += os_double.peek_counts.front();
        os_double.peek_counts.pop_front();
    } else {
        double_clock += os_double.counter_per_peek;
    }
    os_double.tick_ms++;
    if (!os_double.messages.empty()) {
        *message = os_double.messages.front();
        os_double.messages.pop_front();
        if (message->window == os_window{} && message->id != os_msg_quit)
            message->window = double_last_window;
        return true;
    }
    if (core_queue_take(message)) {
        if (message->window == os_window{} && message->id != os_msg_quit)
            message->window = double_last_window;
        return true;
    }
    if (double_quit_pending) {
        double_quit_pending = false;
        *message = {os_window{}, os_msg_quit, uintptr_t(uint32_t(double_quit_code)), 0};
        return true;
    }
    if (++double_idle_peeks > os_double.idle_peek_limit) {
        os_double_record("idle_peek_limit");
        *message = {os_window{}, os_msg_quit, 99, 0};
        return true;
    }
    return false;
}

bool os_wait_message(uint32_t milliseconds) {
    os_double_record("wait_message " + std::to_string(milliseconds));
    if (!os_double.messages.empty() || core_queue_count() > 0 || double_quit_pending) return true;
    // Nothing comes while it waits: the whole time goes by.
    double_clock += int64_t(milliseconds) * os_double.counter_frequency / 1000;
    os_double.tick_ms += milliseconds;
    return false;
}

bool os_translate_message(const os_message* message) {
    os_double_record("translate " + double_hex(message ? message->id : 0));
    return true;
}

intptr_t os_send_message(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    const os_window_procedure procedure = double_procedure(window);
    return procedure ? procedure(window, id, wparam, lparam) : 0;
}

intptr_t os_dispatch_message(const os_message* message) {
    os_double_record("dispatch " + double_hex(message ? message->id : 0));
    if (!message) return 0;
    return os_send_message(message->window, message->id, message->wparam, message->lparam);
}

void os_post_quit(int32_t exit_code) {
    os_double_record("post_quit " + std::to_string(exit_code));
    double_quit_pending = true;
    double_quit_code = exit_code;
}

intptr_t os_default_procedure(os_window, uint32_t id, uintptr_t wparam, intptr_t) {
    os_double_record("default_procedure " + double_hex(id) + " " + double_hex(wparam));
    return os_double.default_procedure_result;
}
