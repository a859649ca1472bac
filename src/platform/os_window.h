// Window classes and windows, the thread's message queue and the window
// procedure that messages are dispatched to, the cursor and window timers.
//
// The numbers of messages, keys, commands and flags are the ones the intro's
// logic was written against, so that a native port can pass them straight on.
#pragma once

#include <cstdint>

#include "platform/os_types.h"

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
constexpr bool os_activate_is_minimised(uintptr_t wparam) {
    return ((wparam >> 16) & 0xFFFF) != 0;
}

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
constexpr uint32_t os_key_f11 = 0x7A;
constexpr uint32_t os_key_count = 256;

// lparam of the key messages: the repeat count in the low 16 bits, the scan
// code in the next 8, then whether Alt was held, whether the key was already
// down and whether it is being released.
constexpr uint32_t os_key_data_repeat_mask = 0xFFFF;
constexpr uint32_t os_key_data_scan_code_shift = 16;
constexpr uint32_t os_key_data_scan_code_mask = 0xFF;
constexpr uint32_t os_key_data_alt = 1u << 29;
constexpr uint32_t os_key_data_was_down = 1u << 30;
constexpr uint32_t os_key_data_released = 1u << 31;

// System commands (wparam of os_msg_system_command); the low four bits are
// the system's own.
constexpr uintptr_t os_command_mask = 0xFFF0;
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

// Window classes and windows.
bool os_register_class(const os_window_class* window_class);
bool os_unregister_class(const char* name, os_instance instance);
os_window os_create_window(uint32_t ex_style, const char* class_name, const char* title,
                           uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                           os_window parent, os_instance instance);
// A window of another program to draw in (a screensaver's): the system's own
// id of it (an X window, a Win32 window), or 0 for the screen's root window
// where the system has one. The window made for it, of class `class_name`,
// covers it (on X it is that window itself, on Win32 a child filling its
// client area) and hears os_msg_create as a window made does. Its size goes
// to *width and *height. {} when it cannot be had. Destroying it leaves the
// other program's window there.
os_window os_adopt_window(uint64_t native, const char* class_name, int32_t* width, int32_t* height);
bool os_destroy_window(os_window window);
bool os_show_window(os_window window, int32_t how);
bool os_set_foreground(os_window window);
os_window os_set_focus(os_window window); // the window that had the focus
int32_t os_show_cursor(bool show);        // the display count after the change
bool os_set_timer(os_window window, uintptr_t id, uint32_t milliseconds);
// Lays the window over the whole screen it is on, at the desktop's own mode
// (no mode change, a popup without its border), or (fill false) puts it back
// where it was and as large. The size it takes goes to *width and *height.
// False, the window as it was, when the system cannot; filling a window that
// fills the screen, or putting back one that does not, answers its size.
bool os_fill_screen(os_window window, bool fill, int32_t* width, int32_t* height);
bool os_kill_timer(os_window window, uintptr_t id);

// The message queue.
bool os_peek_message(os_message* message); // takes at most one, never waits
// Waits until a message is waiting or `milliseconds` have passed, whichever
// comes first, and takes none; at once when one is waiting already. True when
// one is. A loop with nothing to do gives the time back to the system so.
bool os_wait_message(uint32_t milliseconds);
bool os_translate_message(const os_message* message);
intptr_t os_dispatch_message(const os_message* message);
intptr_t os_send_message(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam);
void os_post_quit(int32_t exit_code);
intptr_t os_default_procedure(os_window window, uint32_t id, uintptr_t wparam, intptr_t lparam);
