// The operating-system services the intro uses, shaped the way the shell calls
// them: a window class and its procedure, a polled message queue, message
// boxes, a display-mode change that can be refused, a pixel format and a GL
// context, a swap interval and the counters. Two implementations are chosen at
// link time: os_sdl.cpp (the product) and os_double.cpp (the scripted double).
//
// The numbers of messages, keys, commands and flags are the ones the intro's
// logic was written against, so that a native port can pass them straight on.
#pragma once

#include <cstddef>
#include <cstdint>

// Handles. A value-initialised handle ({}) is "none".
enum class os_instance : uintptr_t {};
enum class os_window : uintptr_t {};
enum class os_device : uintptr_t {};
enum class os_gl_context : uintptr_t {};

// Window messages.
constexpr uint32_t os_msg_create = 0x0001;
constexpr uint32_t os_msg_destroy = 0x0002;
constexpr uint32_t os_msg_activate = 0x0006;
constexpr uint32_t os_msg_close = 0x0010;
constexpr uint32_t os_msg_quit = 0x0012;
constexpr uint32_t os_msg_key_down = 0x0100;
constexpr uint32_t os_msg_key_up = 0x0101;
constexpr uint32_t os_msg_char = 0x0102;
constexpr uint32_t os_msg_system_key_down = 0x0104;
constexpr uint32_t os_msg_system_key_up = 0x0105;
constexpr uint32_t os_msg_system_command = 0x0112;
constexpr uint32_t os_msg_timer = 0x0113;
constexpr uint32_t os_msg_mouse_move = 0x0200;
constexpr uint32_t os_msg_left_down = 0x0201;
constexpr uint32_t os_msg_left_up = 0x0202;
constexpr uint32_t os_msg_right_down = 0x0204;
constexpr uint32_t os_msg_right_up = 0x0205;

// Activation: the low word of wparam says how, the high word is non-zero while
// the window is minimised.
constexpr uintptr_t os_activate_inactive = 0;
constexpr uintptr_t os_activate_active = 1;
constexpr uintptr_t os_activate_minimised_flag = uintptr_t(1) << 16;

// Button-state bits carried in wparam of the mouse messages.
constexpr uintptr_t os_button_left = 0x0001;
constexpr uintptr_t os_button_right = 0x0002;
constexpr uintptr_t os_button_shift = 0x0004;
constexpr uintptr_t os_button_control = 0x0008;
constexpr uintptr_t os_button_middle = 0x0010;

// Mouse position in lparam: x in the low 16 bits, y in the next 16, both signed.
constexpr intptr_t os_make_position(int32_t x, int32_t y) {
    return intptr_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
}

// Virtual-key codes (0 to 255).
constexpr uint32_t os_key_backspace = 0x08;
constexpr uint32_t os_key_tab = 0x09;
constexpr uint32_t os_key_return = 0x0D;
constexpr uint32_t os_key_shift = 0x10;
constexpr uint32_t os_key_control = 0x11;
constexpr uint32_t os_key_alt = 0x12;
constexpr uint32_t os_key_pause = 0x13;
constexpr uint32_t os_key_caps_lock = 0x14;
constexpr uint32_t os_key_escape = 0x1B;
constexpr uint32_t os_key_space = 0x20;
constexpr uint32_t os_key_page_up = 0x21;
constexpr uint32_t os_key_page_down = 0x22;
constexpr uint32_t os_key_end = 0x23;
constexpr uint32_t os_key_home = 0x24;
constexpr uint32_t os_key_left = 0x25;
constexpr uint32_t os_key_up = 0x26;
constexpr uint32_t os_key_right = 0x27;
constexpr uint32_t os_key_down = 0x28;
constexpr uint32_t os_key_insert = 0x2D;
constexpr uint32_t os_key_delete = 0x2E;
constexpr uint32_t os_key_digit_0 = 0x30;  // '0' to '9' follow
constexpr uint32_t os_key_letter_a = 0x41; // 'A' to 'Z' follow
constexpr uint32_t os_key_f1 = 0x70;       // F1 to F12 follow
constexpr uint32_t os_key_f4 = 0x73;
constexpr uint32_t os_key_f10 = 0x79;
constexpr uint32_t os_key_count = 256;

// System commands (wparam of os_msg_system_command).
constexpr uintptr_t os_command_minimise = 0xF020;
constexpr uintptr_t os_command_close = 0xF060;
constexpr uintptr_t os_command_restore = 0xF120;
constexpr uintptr_t os_command_screen_save = 0xF140;
constexpr uintptr_t os_command_monitor_power = 0xF170;

// Class styles.
constexpr uint32_t os_class_vertical_redraw = 0x0001;
constexpr uint32_t os_class_horizontal_redraw = 0x0002;
constexpr uint32_t os_class_own_device = 0x0020;

// Window styles and extended styles.
constexpr uint32_t os_style_popup = 0x80000000u;
constexpr uint32_t os_style_visible = 0x10000000u;
constexpr uint32_t os_style_clip_siblings = 0x04000000u;
constexpr uint32_t os_style_clip_children = 0x02000000u;
constexpr uint32_t os_style_border = 0x00800000u;
constexpr uint32_t os_ex_style_window_edge = 0x00000100u;
constexpr uint32_t os_ex_style_app_window = 0x00040000u;

constexpr int32_t os_show_normal = 5;

// Message boxes: buttons, icons, answers.
constexpr uint32_t os_box_ok = 0x00;
constexpr uint32_t os_box_yes_no = 0x04;
constexpr uint32_t os_box_icon_stop = 0x10;
constexpr uint32_t os_box_icon_exclamation = 0x30;
constexpr uint32_t os_box_icon_information = 0x40;
constexpr uint32_t os_box_buttons_mask = 0x0F;
constexpr uint32_t os_box_icon_mask = 0xF0;
constexpr int32_t os_answer_none = 0; // the box could not be shown
constexpr int32_t os_answer_ok = 1;
constexpr int32_t os_answer_yes = 6;
constexpr int32_t os_answer_no = 7;

// The pixel format request: a 40-byte record, all zero unless set.
struct os_pixel_format_request {
    uint16_t size = 0;
    uint16_t version = 0;
    uint32_t flags = 0;
    uint8_t pixel_type = 0;
    uint8_t colour_bits = 0;
    uint8_t red_bits = 0, red_shift = 0;
    uint8_t green_bits = 0, green_shift = 0;
    uint8_t blue_bits = 0, blue_shift = 0;
    uint8_t alpha_bits = 0, alpha_shift = 0;
    uint8_t accum_bits = 0;
    uint8_t accum_red_bits = 0, accum_green_bits = 0, accum_blue_bits = 0, accum_alpha_bits = 0;
    uint8_t depth_bits = 0;
    uint8_t stencil_bits = 0;
    uint8_t aux_buffers = 0;
    uint8_t layer_type = 0;
    uint8_t reserved = 0;
    uint32_t layer_mask = 0;
    uint32_t visible_mask = 0;
    uint32_t damage_mask = 0;
};
static_assert(sizeof(os_pixel_format_request) == 40);

constexpr uint32_t os_format_double_buffer = 0x01;
constexpr uint32_t os_format_draw_to_window = 0x04;
constexpr uint32_t os_format_support_gl = 0x20;
constexpr uint8_t os_format_type_rgba = 0;
constexpr uint8_t os_format_main_plane = 0;

// A display mode. `fields` names the members that a change request sets.
struct os_display_mode {
    uint32_t size;
    uint32_t fields;
    uint32_t bits_per_pixel;
    uint32_t width;
    uint32_t height;
    uint32_t refresh_hz;
};

constexpr uint32_t os_mode_bits_per_pixel = 0x00040000;
constexpr uint32_t os_mode_width = 0x00080000;
constexpr uint32_t os_mode_height = 0x00100000;
constexpr uint32_t os_mode_refresh = 0x00400000;

constexpr uint32_t os_mode_change_fullscreen = 0x04; // temporary, undone by a change to no mode
constexpr int32_t os_mode_change_done = 0;
constexpr int32_t os_mode_change_failed = -1;
constexpr int32_t os_mode_change_bad_mode = -2;

// Window procedure: window, message, wparam, lparam; returns the message result.
using os_window_procedure = intptr_t (*)(os_window, uint32_t, uintptr_t, intptr_t);

struct os_window_class {
    uint32_t style;
    os_window_procedure procedure;
    os_instance instance;
    int32_t icon_id;   // resource id of the icon, 0 for none
    int32_t cursor_id; // resource id of the cursor, 0 for the system arrow
    const char* name;
};

struct os_message {
    os_window window;
    uint32_t id;
    uintptr_t wparam;
    intptr_t lparam;
};

// A GL entry point as looked up by name; cast to its real type before calling.
using os_gl_entry = void (*)();

// Process.
// Before any other call. False, after saying why on stderr, when there is no
// display to show anything on; then nothing else may be called.
bool os_start();
void os_finish(); // after the last
os_instance os_module_instance();

// Screen and display modes.
int32_t os_screen_width();  // 0 when unknown
int32_t os_screen_height(); // 0 when unknown
// mode == nullptr returns to the mode stored in the system.
int32_t os_change_display_mode(const os_display_mode* mode, uint32_t flags);
// The current mode; `mode->size` must be set. False when it cannot be read.
bool os_read_display_mode(os_display_mode* mode);

// Window classes and windows.
bool os_register_class(const os_window_class* window_class);
bool os_unregister_class(const char* name, os_instance instance);
os_window os_create_window(uint32_t ex_style, const char* class_name, const char* title,
                           uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                           os_window parent, os_instance instance);
bool os_destroy_window(os_window window);
bool os_show_window(os_window window, int32_t how);
bool os_set_foreground(os_window window);
os_window os_set_focus(os_window window); // the window that had the focus
int32_t os_show_cursor(bool show);        // the display count after the change
bool os_set_timer(os_window window, uintptr_t id, uint32_t milliseconds);
bool os_kill_timer(os_window window, uintptr_t id);

// Messages.
bool os_peek_message(os_message* message); // takes at most one, never waits
bool os_translate_message(const os_message* message);
intptr_t os_dispatch_message(const os_message* message);
intptr_t os_send_message(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam);
void os_post_quit(int32_t exit_code);
intptr_t os_default_procedure(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam);

// Message boxes; returns one of the answers.
int32_t os_message_box(os_window owner, const char* text, const char* caption, uint32_t flags);

// Device context, pixel format and GL context.
os_device os_get_device(os_window window);
bool os_release_device(os_window window, os_device device);
int32_t os_choose_pixel_format(os_device device, const os_pixel_format_request* request);
bool os_set_pixel_format(os_device device, int32_t format, const os_pixel_format_request* request);
os_gl_context os_gl_create_context(os_device device);
bool os_gl_make_current(os_device device, os_gl_context context); // {} {} makes none current
bool os_gl_delete_context(os_gl_context context);
// The current context's extensions, those of the window system included.
const char* os_gl_extensions();
os_gl_entry os_gl_lookup(const char* name);
bool os_swap_buffers(os_device device);

// Time.
bool os_counter_frequency(int64_t* counts_per_second);
bool os_read_counter(int64_t* count);
uint32_t os_tick_ms();
