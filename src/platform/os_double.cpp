#include "platform/os_double.h"

#include <cstdio>
#include <cstring>

os_double_script os_double;

namespace {

struct double_class {
    std::string name;
    os_window_procedure procedure;
};

std::vector<std::string> double_log;
std::vector<double_class> double_classes;
// Window handles count up from 1; each remembers its procedure.
std::vector<os_window_procedure> double_windows;
os_window double_last_window{};
bool double_quit_pending = false;
int32_t double_quit_code = 0;
int32_t double_idle_peeks = 0;
int32_t double_cursor = 0;
int64_t double_clock = 0;
bool double_context_current = false;
os_pixel_format_request double_pixel_format{};
os_display_mode double_mode{};

std::string double_hex(uint64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

os_window_procedure double_procedure(os_window window) {
    const uintptr_t v = uintptr_t(window);
    if (v == 0 || v > double_windows.size()) return nullptr;
    return double_windows[v - 1];
}

int32_t double_swap_interval(int32_t interval) {
    os_double_record("swap_interval " + std::to_string(interval));
    return 1;
}

} // namespace

void os_double_reset() {
    os_double = os_double_script{};
    double_log.clear();
    double_classes.clear();
    double_windows.clear();
    double_last_window = {};
    double_quit_pending = false;
    double_quit_code = 0;
    double_idle_peeks = 0;
    double_cursor = 0;
    double_clock = 0;
    double_context_current = false;
    double_pixel_format = {};
    double_mode = {};
}

const std::vector<std::string>& os_double_calls() {
    return double_log;
}
void os_double_record(const std::string& call) {
    double_log.push_back(call);
}
os_window os_double_last_window() {
    return double_last_window;
}
int32_t os_double_cursor_count() {
    return double_cursor;
}
const os_pixel_format_request& os_double_last_pixel_format() {
    return double_pixel_format;
}
const os_display_mode& os_double_last_mode() {
    return double_mode;
}

bool os_start() {
    os_double_record("start");
    return os_double.start_ok;
}
void os_finish() {
    os_double_record("finish");
}

os_instance os_module_instance() {
    os_double_record("module_instance");
    return os_instance(0x400000);
}

int32_t os_screen_width() {
    os_double_record("screen_width");
    return os_double.screen_width;
}

int32_t os_screen_height() {
    os_double_record("screen_height");
    return os_double.screen_height;
}

int32_t os_change_display_mode(const os_display_mode* mode, uint32_t flags) {
    if (!mode) {
        os_double_record("change_display_mode none flags=" + double_hex(flags));
        return os_double.display_restore_ok ? os_mode_change_done : os_mode_change_failed;
    }
    double_mode = *mode;
    os_double_record("change_display_mode " + std::to_string(mode->width) + "x" +
                     std::to_string(mode->height) + "x" + std::to_string(mode->bits_per_pixel) +
                     "@" + std::to_string(mode->refresh_hz) +
                     " fields=" + double_hex(mode->fields) + " flags=" + double_hex(flags));
    return os_double.display_change_answer;
}

bool os_read_display_mode(os_display_mode* mode) {
    os_double_record("read_display_mode");
    if (!mode || !os_double.display_mode_readable) return false;
    mode->fields = os_mode_bits_per_pixel | os_mode_width | os_mode_height | os_mode_refresh;
    mode->bits_per_pixel = 32;
    mode->width = uint32_t(os_double.screen_width);
    mode->height = uint32_t(os_double.screen_height);
    mode->refresh_hz = os_double.display_refresh_hz;
    return true;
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
    double_last_window = os_window(double_windows.size());
    procedure(double_last_window, os_msg_create, 0, 0);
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

bool os_set_timer(os_window, uintptr_t id, uint32_t milliseconds) {
    os_double_record("set_timer " + std::to_string(id) + " " + std::to_string(milliseconds));
    return true;
}

bool os_kill_timer(os_window, uintptr_t id) {
    os_double_record("kill_timer " + std::to_string(id));
    return true;
}

bool os_peek_message(os_message* message) {
    double_clock += os_double.counter_per_peek;
    os_double.tick_ms++;
    if (!os_double.messages.empty()) {
        *message = os_double.messages.front();
        os_double.messages.pop_front();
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

int32_t os_message_box(os_window owner, const char* text, const char* caption, uint32_t flags) {
    os_double_record(std::string("message_box owner=") + double_hex(uintptr_t(owner)) +
                     " caption=" + (caption ? caption : "") + " flags=" + double_hex(flags) +
                     " text=" + (text ? text : ""));
    if (!os_double.box_answers.empty()) {
        const int32_t answer = os_double.box_answers.front();
        os_double.box_answers.pop_front();
        return answer;
    }
    return (flags & os_box_buttons_mask) == os_box_yes_no ? os_answer_no : os_answer_ok;
}

os_device os_get_device(os_window window) {
    os_double_record("get_device");
    if (!os_double.get_device_ok || !double_procedure(window)) return {};
    return os_device(uintptr_t(window) + 0x100);
}

bool os_release_device(os_window, os_device) {
    os_double_record("release_device");
    return os_double.release_device_ok;
}

int32_t os_choose_pixel_format(os_device, const os_pixel_format_request* request) {
    os_double_record("choose_pixel_format");
    if (request) double_pixel_format = *request;
    return os_double.pixel_format_choice;
}

bool os_set_pixel_format(os_device, int32_t format, const os_pixel_format_request*) {
    os_double_record("set_pixel_format " + std::to_string(format));
    return os_double.set_pixel_format_ok;
}

os_gl_context os_gl_create_context(os_device) {
    os_double_record("gl_create_context");
    return os_double.create_context_ok ? os_gl_context(0x200) : os_gl_context{};
}

bool os_gl_make_current(os_device, os_gl_context context) {
    const bool none = context == os_gl_context{};
    os_double_record(none ? "gl_make_current none" : "gl_make_current context");
    const bool ok = none ? os_double.release_current_ok : os_double.make_current_ok;
    if (ok) double_context_current = !none;
    return ok;
}

bool os_gl_delete_context(os_gl_context) {
    os_double_record("gl_delete_context");
    return os_double.delete_context_ok;
}

const char* os_gl_extensions() {
    os_double_record("gl_extensions");
    return double_context_current ? os_double.extensions.c_str() : nullptr;
}

os_gl_entry os_gl_lookup(const char* name) {
    os_double_record(std::string("gl_lookup ") + (name ? name : "?"));
    if (!os_double.swap_entry_found || !name || std::strcmp(name, "wglSwapIntervalEXT") != 0)
        return nullptr;
    return reinterpret_cast<os_gl_entry>(&double_swap_interval);
}

bool os_swap_buffers(os_device) {
    os_double_record("swap_buffers");
    return true;
}

bool os_counter_frequency(int64_t* counts_per_second) {
    os_double_record("counter_frequency");
    if (counts_per_second)
        *counts_per_second = os_double.counter_available ? os_double.counter_frequency : 0;
    return os_double.counter_available;
}

bool os_read_counter(int64_t* count) {
    os_double_record("read_counter");
    int64_t reading = double_clock;
    if (!os_double.counter_readings.empty()) {
        reading = os_double.counter_readings.front();
        os_double.counter_readings.pop_front();
    }
    if (count) *count = reading;
    return os_double.counter_available;
}

uint32_t os_tick_ms() {
    os_double_record("tick_ms");
    return os_double.tick_ms;
}
