// The window services' contract (platform/os_window.h, os_gl.h and the clocks
// of os_process.h), written once as a table of cases and run against every
// backend that can run it here: the double (the cases its script keeps), SDL
// (under Xvfb), Win32 (Wine's, on Xvfb) and the web page (in the browser,
// tests/web). No test framework: a case answers "" when the backend kept the
// contract, else what it did instead. The system delivers its input and its
// timers in its own time, a page only while the program yields to the
// browser: the backend's `wait` lets it. Each case leaves nothing behind
// (its windows, classes and context go, whatever it answered), so that the
// cases run one after another under one start of the layer.
//
// Where one backend's system answers differently, the check stays in that
// backend's own suite. SDL refuses a pixel format request without OpenGL or
// with a record of the wrong size, and a second set of another request,
// where Wine's (as Windows') picks its nearest format and takes the set of
// the same format whatever the request says. SDL's GL (glX) finds an entry
// point for any name, so only Win32's suite asks that a name GL lacks finds
// none. Win32's procedure hears the system's own messages around creation
// and destruction (the non-client ones), so only SDL's suite asks that the
// creation comes first and the destruction alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os_display.h"
#include "platform/os_gl.h"
#include "platform/os_process.h"
#include "platform/os_window.h"
#include "platform/resources.h"

struct window_contract_env {
    // Lets the system work for about `seconds` (deliver its input, run its
    // timers): a sleep, or on the page a yield to the browser.
    void (*wait)(double seconds);
    // Puts a key press of the virtual key `key` for the window (visible, the
    // one made last) into the queue, as the system's input would.
    void (*press_key)(os_window window, uint32_t key);
    // Moves the pointer over the window to (x, y) in its client area, and
    // presses the left button there, as the system's input would.
    void (*move_pointer)(os_window window, int32_t x, int32_t y);
    void (*press_button)(os_window window, int32_t x, int32_t y);
};

namespace window_contract {

// The first number of the program's own messages.
constexpr uint32_t program_message = 0x0400;

struct heard {
    os_window window;
    uint32_t id;
    uintptr_t wparam;
    intptr_t lparam;
};
inline std::vector<heard> first_heard, second_heard;

// Everything else goes to the default procedure, as a program's would.
inline intptr_t first_procedure(os_window w, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    first_heard.push_back({w, id, wparam, lparam});
    if (id == program_message) return intptr_t(wparam) * 2;
    return os_default_procedure(w, id, wparam, lparam);
}

inline intptr_t second_procedure(os_window w, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    second_heard.push_back({w, id, wparam, lparam});
    return os_default_procedure(w, id, wparam, lparam);
}

inline bool heard_of(const std::vector<heard>& log, os_window w, uint32_t id) {
    for (const heard& h : log)
        if (h.window == w && h.id == id) return true;
    return false;
}

inline const os_pixel_format_request standard_format = {
    .size = 40,
    .version = 1,
    .flags = os_format_draw_to_window | os_format_support_gl | os_format_double_buffer,
    .colour_bits = 32,
    .depth_bits = 16,
};

// Takes every waiting message and hands it on, as the main loop does.
inline std::vector<os_message> take_all() {
    std::vector<os_message> taken;
    os_message m;
    while (os_peek_message(&m)) {
        taken.push_back(m);
        os_translate_message(&m);
        os_dispatch_message(&m);
    }
    return taken;
}

// Takes and hands on what comes, letting the system work in between, until
// `found` holds of a message taken or `seconds` have passed.
template <typename found_t>
bool take_until(const window_contract_env& env, double seconds, found_t found) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        for (const os_message& m : take_all())
            if (found(m)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        env.wait(0.002);
    }
}

// A case's classes, windows and context, gone at its end whatever it
// answered; and the queue empty again.
struct scene {
    std::vector<std::string> classes;
    std::vector<os_window> windows;
    os_device device{};
    os_window device_window{};
    os_gl_context context{};

    scene() {
        first_heard.clear();
        second_heard.clear();
    }
    ~scene() {
        if (context != os_gl_context{}) {
            os_gl_make_current(os_device{}, os_gl_context{});
            os_gl_delete_context(context);
        }
        if (device != os_device{}) os_release_device(device_window, device);
        for (os_window w : windows) os_destroy_window(w); // false for those already gone
        for (const std::string& name : classes)
            os_unregister_class(name.c_str(), os_module_instance());
        take_all();
    }

    bool add_class(const char* name, os_window_procedure procedure, bool art = true) {
        const os_window_class c = {os_class_own_device,       procedure,
                                   os_module_instance(),      art ? resource_icon : 0,
                                   art ? resource_cursor : 0, name};
        if (!os_register_class(&c)) return false;
        classes.push_back(name);
        return true;
    }

    os_window window(const char* class_name = "ContractClass") {
        const os_window w = os_create_window(os_ex_style_app_window, class_name, "window contract",
                                             os_style_popup | os_style_visible, 10, 20, 320, 240,
                                             os_window{}, os_module_instance());
        if (w != os_window{}) windows.push_back(w);
        return w;
    }

    // A window of the first procedure's class with its device.
    std::string window_and_device(os_window* w) {
        if (!add_class("ContractClass", first_procedure)) return "the class was not registered";
        *w = window();
        if (*w == os_window{}) return "no window was made";
        device = os_get_device(*w);
        device_window = *w;
        if (device == os_device{}) return "the window has no device";
        return "";
    }
};

inline std::string classes_are_named_once_and_needed_for_windows(const window_contract_env&) {
    scene s;
    if (!s.add_class("ContractClass", first_procedure)) return "a class was not registered";
    const os_window_class again = {0, second_procedure, os_module_instance(), 0,
                                   0, "ContractClass"};
    if (os_register_class(&again)) return "a second class of the same name was registered";
    const std::string long_name(100, 'x');
    const os_window_class long_class = {0, first_procedure,  os_module_instance(), 0,
                                        0, long_name.c_str()};
    if (os_register_class(&long_class)) return "a class of a 100-letter name was registered";
    const os_window_class no_procedure = {0, nullptr, os_module_instance(), 0, 0, "OtherClass"};
    if (os_register_class(&no_procedure)) return "a class without a procedure was registered";

    if (s.window("NoSuchClass") != os_window{}) return "a window of no class was made";
    if (os_unregister_class("NoSuchClass", os_module_instance()))
        return "a class never registered was unregistered";
    // Not while a window of it exists; then, once.
    const os_window w = s.window();
    if (w == os_window{}) return "no window of the class was made";
    if (os_unregister_class("ContractClass", os_module_instance()))
        return "a class was unregistered while a window of it exists";
    if (!os_destroy_window(w)) return "the window was not destroyed";
    if (os_destroy_window(w)) return "a window was destroyed twice";
    if (!os_unregister_class("ContractClass", os_module_instance()))
        return "the class was not unregistered once its window was gone";
    if (os_unregister_class("ContractClass", os_module_instance()))
        return "a class was unregistered twice";
    // The name is free again, also for a class without art, and its windows
    // are the new class's.
    if (!s.add_class("ContractClass", second_procedure, false))
        return "the name was not free again once unregistered";
    first_heard.clear();
    const os_window p = s.window();
    if (p == os_window{}) return "no window of the class registered again was made";
    if (!heard_of(second_heard, p, os_msg_create))
        return "the new class's procedure did not hear its window made";
    if (!first_heard.empty()) return "the old class's procedure heard the new class's window";
    return "";
}

inline std::string each_window_hears_its_creation_and_destruction(const window_contract_env&) {
    scene s;
    if (!s.add_class("ContractClass", first_procedure) ||
        !s.add_class("OtherClass", second_procedure))
        return "the classes were not registered";
    const os_window a = s.window();
    if (a == os_window{}) return "no window was made";
    if (!heard_of(first_heard, a, os_msg_create))
        return "the procedure did not hear the window made before it was given";
    const os_window b = s.window("OtherClass");
    if (b == os_window{}) return "no window of the second class was made";
    if (a == b) return "two windows have the same handle";
    if (!heard_of(second_heard, b, os_msg_create))
        return "the second class's procedure did not hear its window made";
    if (!os_destroy_window(b)) return "the second window was not destroyed";
    if (!heard_of(second_heard, b, os_msg_destroy))
        return "the procedure did not hear its window destroyed";
    for (const heard& h : first_heard)
        if (h.window != a) return "a procedure heard of a window of another class";
    for (const heard& h : second_heard)
        if (h.window != b) return "a procedure heard of a window of another class";
    if (os_show_window(b, os_show_normal)) return "a destroyed window was shown";
    if (os_destroy_window(b)) return "a window was destroyed twice";
    if (!os_show_window(a, os_show_normal)) return "the first window went with the second";
    return "";
}

inline std::string
sent_and_dispatched_messages_reach_the_windows_procedure(const window_contract_env&) {
    scene s;
    if (!s.add_class("ContractClass", first_procedure)) return "the class was not registered";
    const os_window a = s.window();
    if (a == os_window{}) return "no window was made";
    first_heard.clear();
    if (os_send_message(a, program_message, 21, 5) != 42)
        return "a sent message did not answer with the procedure's result";
    if (first_heard.size() != 1 || first_heard[0].window != a ||
        first_heard[0].id != program_message || first_heard[0].wparam != 21 ||
        first_heard[0].lparam != 5)
        return "the procedure did not hear the sent message as it was sent";
    first_heard.clear();
    const os_message m = {a, program_message, 4, 9};
    if (os_dispatch_message(&m) != 8)
        return "a dispatched message did not answer with the procedure's result";
    if (first_heard.size() != 1 || first_heard[0].window != a || first_heard[0].wparam != 4 ||
        first_heard[0].lparam != 9)
        return "the procedure did not hear the dispatched message as it was";
    first_heard.clear();
    if (os_send_message(os_window{}, program_message, 1, 0) != 0 || !first_heard.empty())
        return "a message sent to no window reached a procedure";
    return "";
}

inline std::string the_quit_message_comes_once_the_queue_is_empty(const window_contract_env& env) {
    scene s;
    if (!s.add_class("ContractClass", first_procedure)) return "the class was not registered";
    const os_window w = s.window();
    if (w == os_window{}) return "no window was made";
    // What the system says of a new window first.
    env.wait(0.05);
    take_all();
    os_message m{};
    if (os_peek_message(&m))
        return "a message (" + std::to_string(m.id) + ") came from an empty queue";
    // Posted first, it still comes after what the queue takes in after it.
    os_post_quit(5);
    env.press_key(w, os_key_space);
    bool key = false, quit = false;
    for (int i = 0; i < 1000 && !quit && os_peek_message(&m); ++i) {
        if (m.id == os_msg_quit) {
            quit = true;
            break;
        }
        if (m.id == os_msg_key_down && m.window == w && m.wparam == os_key_space) key = true;
        os_translate_message(&m);
        os_dispatch_message(&m);
    }
    if (!quit) return "no quit message came";
    if (!key) return "the quit message came before the key press queued after it was posted";
    if (m.wparam != 5) return "the quit message carries " + std::to_string(m.wparam) + ", not 5";
    if (m.window != os_window{}) return "the quit message is for a window";
    for (const os_message& after : take_all())
        if (after.id == os_msg_quit) return "a second quit message came";
    return "";
}

// A wait for input ends once a message waits (at once, when one already
// does) and leaves it in the queue for the peek.
inline std::string a_wait_for_input_ends_with_one_and_takes_none(const window_contract_env& env) {
    scene s;
    if (!s.add_class("ContractClass", first_procedure)) return "the class was not registered";
    const os_window w = s.window();
    if (w == os_window{}) return "no window was made";
    env.wait(0.05);
    take_all();
    env.press_key(w, os_key_space);
    env.wait(0.05);
    if (!os_wait_message(10000)) return "the wait ended without the key press waiting";
    os_message m{};
    for (int i = 0; i < 1000 && os_peek_message(&m); ++i)
        if (m.id == os_msg_key_down && m.window == w && m.wparam == os_key_space) return "";
    return "the key press was not in the queue after the wait";
}

inline std::string
a_close_request_reaches_the_procedure_and_the_default_destroys(const window_contract_env& env) {
    scene s;
    if (!s.add_class("ContractClass", first_procedure)) return "the class was not registered";
    const struct {
        const char* way;
        uint32_t id;
        uintptr_t wparam;
        intptr_t lparam;
    } ways[] = {
        {"a close request", os_msg_close, 0, 0},
        // The window menu's close, where Alt+F4 leads.
        {"the window menu's close", os_msg_system_command, os_command_close, 0},
        {"Alt+F4", os_msg_system_key_down, os_key_f4, intptr_t(os_key_data_alt) | 1},
    };
    for (const auto& way : ways) {
        const os_window w = s.window();
        if (w == os_window{}) return "no window was made";
        first_heard.clear();
        if (os_send_message(w, way.id, way.wparam, way.lparam) != 0)
            return std::string(way.way) + " did not answer 0";
        // (The system may post the close on; the loop hands it on.)
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!heard_of(first_heard, w, os_msg_destroy) &&
               std::chrono::steady_clock::now() < until) {
            take_all();
            if (!heard_of(first_heard, w, os_msg_destroy)) env.wait(0.002);
        }
        if (!heard_of(first_heard, w, os_msg_close))
            return std::string(way.way) + " did not reach the procedure as a close request";
        if (!heard_of(first_heard, w, os_msg_destroy))
            return std::string(way.way) + " did not destroy the window";
        if (os_show_window(w, os_show_normal))
            return std::string(way.way) + " left a window to show";
    }
    // F4 as a system key but without Alt (held with F10, say) is no close.
    const os_window w = s.window();
    if (w == os_window{}) return "no window was made";
    first_heard.clear();
    if (os_send_message(w, os_msg_system_key_down, os_key_f4, 1) != 0)
        return "F4 without Alt did not answer 0";
    take_until(env, 0.2, [](const os_message&) { return false; });
    if (heard_of(first_heard, w, os_msg_close) || heard_of(first_heard, w, os_msg_destroy))
        return "F4 without Alt closed the window";
    return "";
}

// A pointer that moves faster than the loop takes messages leaves one move
// waiting, at its latest position, as the system's queue keeps it.
inline std::string pointer_moves_waiting_merge_into_the_latest(const window_contract_env& env) {
    scene s;
    if (!s.add_class("ContractClass", first_procedure)) return "the class was not registered";
    const os_window w = s.window();
    if (w == os_window{}) return "no window was made";
    env.wait(0.05);
    take_all();
    for (int i = 0; i < 100; i++) env.move_pointer(w, 20 + i * 2, 10 + i);
    env.wait(0.05);
    std::vector<os_message> moves;
    for (const os_message& m : take_all())
        if (m.id == os_msg_mouse_move && m.window == w) moves.push_back(m);
    if (moves.size() != 1)
        return std::to_string(moves.size()) + " moves came of 100 made before the loop looked";
    if (moves[0].lparam != os_make_position(218, 109))
        return "the move that came is not at the latest position";
    // One that comes after a click stays after it.
    env.move_pointer(w, 30, 30);
    env.press_button(w, 40, 40);
    env.move_pointer(w, 50, 50);
    env.wait(0.05);
    std::vector<os_message> input;
    for (const os_message& m : take_all())
        if (m.window == w && (m.id == os_msg_mouse_move || m.id == os_msg_left_down))
            input.push_back(m);
    if (input.empty() || input.back().id != os_msg_mouse_move ||
        input.back().lparam != os_make_position(50, 50))
        return "the latest move did not come after the click";
    bool click = false;
    for (const os_message& m : input) click |= m.id == os_msg_left_down;
    if (!click) return "the click did not come";
    return "";
}

// Typing far faster than the loop takes messages, then Escape and a click:
// however much of the typing a queue keeps, Escape and the click come, after
// what it kept of the typing.
inline std::string a_flood_of_keys_keeps_escape_and_the_click(const window_contract_env& env) {
    scene s;
    if (!s.add_class("ContractClass", first_procedure)) return "the class was not registered";
    const os_window w = s.window();
    if (w == os_window{}) return "no window was made";
    env.wait(0.05);
    take_all();
    for (int i = 0; i < 300; i++) env.press_key(w, os_key_letter_a + uint32_t(i % 26));
    env.press_key(w, os_key_escape);
    env.press_button(w, 40, 40);
    env.wait(0.05);
    size_t letters = 0;
    bool escape = false, click = false;
    for (const os_message& m : take_all()) {
        if (m.window != w) continue;
        if (m.id == os_msg_key_down && m.wparam >= os_key_letter_a &&
            m.wparam <= os_key_letter_a + 25) {
            if (escape || click) return "a letter came after Escape or the click";
            letters++;
        }
        if (m.id == os_msg_key_down && m.wparam == os_key_escape) {
            if (click) return "Escape came after the click made after it";
            escape = true;
        }
        click |= m.id == os_msg_left_down;
    }
    if (!escape) return "Escape was lost after " + std::to_string(letters) + " letters";
    if (!click) return "the click was lost after " + std::to_string(letters) + " letters";
    if (letters == 0) return "none of the typing came";
    return "";
}

inline std::string timers_arrive_as_timer_messages_until_killed(const window_contract_env& env) {
    scene s;
    if (!s.add_class("ContractClass", first_procedure)) return "the class was not registered";
    const os_window w = s.window();
    if (w == os_window{}) return "no window was made";
    if (!os_set_timer(w, 5, 10)) return "the timer was not set";
    // How soon the first tick comes is not the point.
    if (!take_until(env, 5, [w](const os_message& m) {
            return m.id == os_msg_timer && m.window == w && m.wparam == 5;
        }))
        return "no timer message came";
    if (!heard_of(first_heard, w, os_msg_timer))
        return "the timer message did not reach the procedure";
    // A loop slower than its timers finds one tick of each waiting, not a
    // queue of them.
    if (!os_set_timer(w, 8, 1)) return "the second timer was not set";
    take_all();
    env.wait(0.04);
    size_t fives = 0, eights = 0;
    for (const os_message& m : take_all()) {
        if (m.id != os_msg_timer || m.window != w) continue;
        fives += m.wparam == 5;
        eights += m.wparam == 8;
    }
    if (fives > 1 || eights > 1) return "a slow loop found more than one tick of a timer";
    if (eights != 1) return "a slow loop found no tick of a timer that ticked";
    if (!os_kill_timer(w, 8)) return "the second timer was not killed";

    // A killed timer's tick does not come, not even one that was waiting,
    // nor as a tick of a timer set after it (which may take its place).
    env.wait(0.03);
    if (!os_kill_timer(w, 5)) return "the timer was not killed";
    if (os_kill_timer(w, 5)) return "a timer was killed twice";
    if (!os_set_timer(w, 9, 10000)) return "a timer after the kill was not set";
    if (take_until(env, 0.06, [w](const os_message& m) {
            return m.id == os_msg_timer && m.window == w && (m.wparam == 5 || m.wparam == 9);
        }))
        return "a timer message came after the kill";
    if (!os_kill_timer(w, 9)) return "the timer after the kill was not killed";

    // A window's timers go with it, and a tick that was waiting with them.
    if (!os_set_timer(w, 6, 1)) return "the third timer was not set";
    env.wait(0.01);
    if (!os_destroy_window(w)) return "the window was not destroyed";
    if (os_kill_timer(w, 6)) return "a destroyed window's timer was still there to kill";
    if (take_until(env, 0.03,
                   [w](const os_message& m) { return m.id == os_msg_timer && m.window == w; }))
        return "a timer message came for a destroyed window";
    if (os_set_timer(w, 7, 1)) return "a timer was set on a destroyed window";
    return "";
}

// The counter and the tick against this program's own steady clock, across
// a tenth of a second of busy waiting (a page's thread cannot sleep).
inline std::string counters_run_forward_at_their_rate(const window_contract_env&) {
    using clock = std::chrono::steady_clock;
    int64_t frequency = 0, first = 0, second = 0;
    if (!os_counter_frequency(&frequency) || frequency <= 0) return "no counter frequency";
    const clock::time_point start = clock::now();
    if (!os_read_counter(&first)) return "the counter was not read";
    const uint32_t tick = os_tick_ms();
    while (clock::now() - start < std::chrono::milliseconds(100)) {
    }
    if (!os_read_counter(&second)) return "the counter was not read";
    const uint32_t ticks = os_tick_ms() - tick;
    const double real = std::chrono::duration<double>(clock::now() - start).count();
    if (second <= first) return "the counter did not move forward";
    const double counted = double(second - first) / double(frequency);
    if (counted < real / 2 || counted > real * 2)
        return "the counter counted " + std::to_string(counted) + " s in " + std::to_string(real) +
               " s";
    // The tick moves on in steps of several milliseconds.
    if (ticks < 50 || ticks > real * 2000 + 50)
        return "the tick moved on by " + std::to_string(ticks) + " ms in " + std::to_string(real) +
               " s";
    return "";
}

inline std::string the_cursor_count_hides_below_zero(const window_contract_env&) {
    const int32_t want[] = {-1, -2, -1, 0};
    const bool show[] = {false, false, true, true};
    for (int i = 0; i < 4; ++i)
        if (const int32_t got = os_show_cursor(show[i]); got != want[i])
            return "the count went to " + std::to_string(got) + ", not " + std::to_string(want[i]);
    return "";
}

inline std::string pixel_formats_are_chosen_for_a_window_and_set_once(const window_contract_env&) {
    scene s;
    os_window w{};
    if (std::string why = s.window_and_device(&w); !why.empty()) return why;
    if (os_choose_pixel_format(s.device, nullptr) != 0) return "a format was chosen for no request";
    if (os_choose_pixel_format(os_device{}, &standard_format) != 0)
        return "a format was chosen for no device";
    const int32_t format = os_choose_pixel_format(s.device, &standard_format);
    if (format <= 0) return "no format was chosen for the standard request";
    if (os_set_pixel_format(s.device, format, nullptr)) return "a format was set without a request";
    if (os_set_pixel_format(s.device, 100000, &standard_format))
        return "a format never offered was set";
    if (os_gl_create_context(s.device) != os_gl_context{})
        return "a context was made before the window had a format";
    if (!os_set_pixel_format(s.device, format, &standard_format)) return "the format was not set";
    if (!os_set_pixel_format(s.device, format, &standard_format))
        return "the same format was not taken again";
    if (os_set_pixel_format(s.device, format + 1, &standard_format))
        return "a second format was set on the window";
    return "";
}

inline std::string a_context_is_current_only_once_made_so(const window_contract_env&) {
    scene s;
    os_window w{};
    if (std::string why = s.window_and_device(&w); !why.empty()) return why;
    const int32_t format = os_choose_pixel_format(s.device, &standard_format);
    if (format <= 0 || !os_set_pixel_format(s.device, format, &standard_format))
        return "the standard format was not had";
    if (os_gl_extensions() != nullptr) return "extensions with no context current";
    for (const char* name : {"wglSwapIntervalEXT", "glClear", "glGetString"})
        if (os_gl_lookup(name) != nullptr)
            return std::string(name) + " was found with no context current";
    s.context = os_gl_create_context(s.device);
    if (s.context == os_gl_context{}) return "no context was made";
    if (os_gl_extensions() != nullptr || os_gl_lookup("wglSwapIntervalEXT") != nullptr)
        return "a context made is current before it is made so";
    if (os_gl_make_current(s.device, os_gl_context(99)))
        return "a context never made was made current";
    if (!os_gl_make_current(s.device, s.context)) return "the context was not made current";

    const char* extensions = os_gl_extensions();
    if (!extensions) return "no extensions with the context current";
    if (!std::strstr(extensions, "WGL_EXT_swap_control"))
        return std::string("the window system's swap control is not offered: ") + extensions;
    if (os_gl_extensions() != extensions) return "the extensions were worked out again";
    using swap_interval = int (*)(int);
    const auto set = reinterpret_cast<swap_interval>(os_gl_lookup("wglSwapIntervalEXT"));
    if (!set) return "no swap-interval entry point";
    if (!set(1) || !set(0)) return "the swap interval was not taken";
    if (os_gl_lookup("glClear") == nullptr) return "no GL 1.1 entry point";
    if (os_gl_lookup(nullptr) != nullptr) return "an entry point found for no name";
    if (!os_swap_buffers(s.device)) return "the swap failed";

    if (!os_gl_make_current(os_device{}, os_gl_context{}))
        return "no context could be made current";
    if (os_gl_extensions() != nullptr) return "extensions with none current again";
    if (!os_gl_delete_context(s.context)) return "the context was not deleted";
    if (os_gl_delete_context(s.context)) return "a context was deleted twice";
    s.context = {};
    if (!os_release_device(w, s.device)) return "the device was not let go";
    s.device = {};
    return "";
}

// Over the whole screen at the desktop's size, once however often asked, and
// back at the size it had.
inline std::string a_window_fills_the_screen_and_goes_back(const window_contract_env& env) {
    scene s;
    if (!s.add_class("ContractClass", first_procedure)) return "the class was not registered";
    const os_window w = s.window();
    if (w == os_window{}) return "no window was made";
    const std::string screen =
        std::to_string(os_screen_width()) + "x" + std::to_string(os_screen_height());
    int32_t width = 0, height = 0;
    const auto size = [&] { return std::to_string(width) + "x" + std::to_string(height); };
    for (const char* when : {"", " again"}) {
        if (!os_fill_screen(w, true, &width, &height))
            return std::string("the window did not fill the screen") + when;
        if (size() != screen)
            return "filled" + std::string(when) + " to " + size() + ", not " + screen;
        env.wait(0.2);
    }
    for (const char* when : {"", " again"}) {
        if (!os_fill_screen(w, false, &width, &height))
            return std::string("the window was not put back") + when;
        if (size() != "320x240") return "put back" + std::string(when) + " at " + size();
        env.wait(0.2);
    }
    if (os_fill_screen(os_window{}, true, &width, &height)) return "no window filled the screen";
    return "";
}

} // namespace window_contract

struct window_contract_case {
    const char* name;
    std::string (*run)(const window_contract_env&);
    // Why the double cannot keep it (it answers from its script); nullptr
    // where it can.
    const char* not_of_the_double = nullptr;
};

inline const window_contract_case window_contract_cases[] = {
    {"classes_are_named_once_and_needed_for_windows",
     window_contract::classes_are_named_once_and_needed_for_windows,
     "the double takes every class and every unregistering"},
    {"each_window_hears_its_creation_and_destruction",
     window_contract::each_window_hears_its_creation_and_destruction,
     "the double's destroy tells no procedure and its windows stay"},
    {"sent_and_dispatched_messages_reach_the_windows_procedure",
     window_contract::sent_and_dispatched_messages_reach_the_windows_procedure},
    {"the_quit_message_comes_once_the_queue_is_empty",
     window_contract::the_quit_message_comes_once_the_queue_is_empty},
    {"a_wait_for_input_ends_with_one_and_takes_none",
     window_contract::a_wait_for_input_ends_with_one_and_takes_none},
    {"a_close_request_reaches_the_procedure_and_the_default_destroys",
     window_contract::a_close_request_reaches_the_procedure_and_the_default_destroys,
     "the double's default procedure only writes to its log"},
    {"pointer_moves_waiting_merge_into_the_latest",
     window_contract::pointer_moves_waiting_merge_into_the_latest},
    {"a_flood_of_keys_keeps_escape_and_the_click",
     window_contract::a_flood_of_keys_keeps_escape_and_the_click},
    {"timers_arrive_as_timer_messages_until_killed",
     window_contract::timers_arrive_as_timer_messages_until_killed,
     "the double's timers only write to its log"},
    {"counters_run_forward_at_their_rate", window_contract::counters_run_forward_at_their_rate,
     "the double's clocks move with its peeks, not with time"},
    {"the_cursor_count_hides_below_zero", window_contract::the_cursor_count_hides_below_zero},
    {"pixel_formats_are_chosen_for_a_window_and_set_once",
     window_contract::pixel_formats_are_chosen_for_a_window_and_set_once,
     "the double's pixel formats answer from its script"},
    {"a_window_fills_the_screen_and_goes_back",
     window_contract::a_window_fills_the_screen_and_goes_back},
    {"a_context_is_current_only_once_made_so",
     window_contract::a_context_is_current_only_once_made_so,
     "the double's GL answers from its script"},
};
