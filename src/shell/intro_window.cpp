#include "shell/intro_window.h"

#include <cstdlib>
#include <cstring>

#include "music/music.h"
#include "platform/resources.h"
#include "render/present.h"
#include "timeline/display_settings.h"

intro_window_resources intro_window;
const char intro_window_class_name[] = "DorvexClass";
const char intro_window_title[] = "Amiga Cracktro Remake";

bool window_active = true;
bool keys[os_key_count] = {};
bool intro_paused = false;
bool intro_ends_on_input = false;

namespace {

// Where the mouse was first seen while the intro ends on input.
bool mouse_seen = false;
int32_t mouse_first_x = 0, mouse_first_y = 0;

int32_t position_x(intptr_t lparam) {
    return int16_t(uint16_t(uintptr_t(lparam) & 0xFFFF));
}
int32_t position_y(intptr_t lparam) {
    return int16_t(uint16_t((uintptr_t(lparam) >> 16) & 0xFFFF));
}

// True when this input ends a screensaver's run.
bool input_ends_screensaver(uint32_t message, intptr_t lparam) {
    if (!intro_ends_on_input) return false;
    switch (message) {
    case os_msg_key_down:
    case os_msg_system_key_down:
    case os_msg_left_down:
    case os_msg_right_down:
        return true;
    case os_msg_mouse_move: {
        const int32_t x = position_x(lparam), y = position_y(lparam);
        if (!mouse_seen) {
            mouse_seen = true;
            mouse_first_x = x;
            mouse_first_y = y;
            return false;
        }
        return std::abs(x - mouse_first_x) > intro_mouse_jolt ||
               std::abs(y - mouse_first_y) > intro_mouse_jolt;
    }
    default:
        return false;
    }
}

} // namespace

// Everything not named is 0: no particular channel sizes or shifts, no
// accumulation, stencil or auxiliary buffers, no masks.
const os_pixel_format_request intro_pixel_format = {
    .size = sizeof(os_pixel_format_request),
    .version = 1,
    .flags = os_format_draw_to_window | os_format_support_gl | os_format_double_buffer,
    .pixel_type = os_format_type_rgba,
    .colour_bits = 32,
    .depth_bits = 16,
    .layer_type = os_format_main_plane,
};

static void window_error(const char* text) {
    os_message_box(os_window{}, text, "ERROR", os_box_ok | os_box_icon_exclamation);
}

static void shutdown_error(const char* text) {
    os_message_box(os_window{}, text, "SHUTDOWN ERROR", os_box_ok | os_box_icon_information);
}

// Undoes a half-made window, then says which step failed.
static bool open_failed(const char* text) {
    close_intro_window();
    window_error(text);
    return false;
}

// The window's device, its pixel format and its GL context, current.
static bool attach_gl() {
    intro_window.device = os_get_device(intro_window.window);
    if (intro_window.device == os_device{}) return open_failed("Can't Create A GL Device Context.");

    const int32_t format = os_choose_pixel_format(intro_window.device, &intro_pixel_format);
    if (format == 0) return open_failed("Can't Find A Suitable PixelFormat.");
    if (!os_set_pixel_format(intro_window.device, format, &intro_pixel_format))
        return open_failed("Can't Set The PixelFormat.");

    intro_window.context = os_gl_create_context(intro_window.device);
    if (intro_window.context == os_gl_context{})
        return open_failed("Can't Create A GL Rendering Context.");
    if (!os_gl_make_current(intro_window.device, intro_window.context))
        return open_failed("Can't Activate The GL Rendering Context.");
    return true;
}

static bool register_intro_class() {
    intro_window.instance = os_module_instance();
    const os_window_class window_class = {
        os_class_horizontal_redraw | os_class_vertical_redraw | os_class_own_device,
        window_procedure,
        intro_window.instance,
        resource_icon,
        resource_cursor,
        intro_window_class_name,
    };
    if (os_register_class(&window_class)) return true;
    window_error("Failed To Register The Window Class.");
    return false;
}

bool open_intro_window(int32_t width, int32_t height, int32_t bits_per_pixel, bool fullscreen) {
    // The desktop's size, to centre the window on.
    int32_t desktop_width = os_screen_width();
    int32_t desktop_height = os_screen_height();
    if (desktop_width == 0) desktop_width = display_settings.width;
    if (desktop_height == 0) desktop_height = display_settings.height;

    if (!register_intro_class()) return false;

    if (fullscreen) {
        os_display_mode mode{};
        mode.size = sizeof mode;
        mode.width = uint32_t(width);
        mode.height = uint32_t(height);
        mode.bits_per_pixel = uint32_t(bits_per_pixel);
        mode.fields = os_mode_width | os_mode_height | os_mode_bits_per_pixel;
        if (display_settings.vsync) {
            mode.refresh_hz = 60;
            mode.fields |= os_mode_refresh;
        }
        if (os_change_display_mode(&mode, os_mode_change_fullscreen) != os_mode_change_done) {
            const int32_t answer = os_message_box(
                os_window{},
                "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use "
                "Windowed Mode Instead?",
                "Amiga Retro Remake", os_box_yes_no | os_box_icon_exclamation);
            if (answer != os_answer_yes) {
                os_message_box(os_window{}, "Program Will Now Close.", "ERROR",
                               os_box_ok | os_box_icon_stop);
                return false;
            }
            fullscreen = false;
            display_settings.fullscreen = false;
        }
    }

    os_show_cursor(false);

    // The full-screen mode keeps its own size: --scale is the window's.
    intro_window.zoom = display_zoom(fullscreen, display_settings.scale);
    intro_window.fills_screen = false;
    uint32_t style, ex_style;
    int32_t x, y;
    if (fullscreen) {
        style = os_style_popup;
        ex_style = os_ex_style_app_window;
        x = 0;
        y = 0;
    } else {
        style = os_style_popup | os_style_border;
        ex_style = os_ex_style_app_window | os_ex_style_window_edge;
        x = (desktop_width - width * intro_window.zoom) / 2;
        y = (desktop_height - height * intro_window.zoom) / 2;
    }
    style |= os_style_visible | os_style_clip_siblings | os_style_clip_children;

    intro_window.window = os_create_window(
        ex_style, intro_window_class_name, intro_window_title, style, x, y,
        width * intro_window.zoom, height * intro_window.zoom, os_window{}, intro_window.instance);
    if (intro_window.window == os_window{}) return open_failed("Window Creation Error.");

    if (!attach_gl()) return false;

    os_show_window(intro_window.window, os_show_normal);
    os_set_foreground(intro_window.window);
    os_set_focus(intro_window.window);
    apply_viewport(width * intro_window.zoom, height * intro_window.zoom);
    if (!init_gl_state()) return open_failed("Initialization Failed.");
    return true;
}

bool open_intro_in_window(uint64_t native) {
    if (!register_intro_class()) return false;
    intro_window.zoom = 1;
    intro_window.fills_screen = false;
    int32_t width = 0, height = 0;
    intro_window.window = os_adopt_window(native, intro_window_class_name, &width, &height);
    if (intro_window.window == os_window{}) return open_failed("Window Creation Error.");
    if (!attach_gl()) return false;
    intro_window.host_width = width;
    intro_window.host_height = height;
    apply_viewport(width, height);
    if (!init_gl_state()) return open_failed("Initialization Failed.");
    return true;
}

void close_intro_window() {
    if (display_settings.fullscreen) {
        os_change_display_mode(nullptr, 0);
        os_show_cursor(true);
    }
    if (intro_window.context != os_gl_context{}) {
        if (!os_gl_make_current(os_device{}, os_gl_context{}))
            shutdown_error("Release Of DC And RC Failed.");
        if (!os_gl_delete_context(intro_window.context))
            shutdown_error("Release Rendering Context Failed.");
        intro_window.context = {};
    }
    if (intro_window.device != os_device{}) {
        if (!os_release_device(intro_window.window, intro_window.device))
            shutdown_error("Release Device Context Failed.");
        intro_window.device = {};
    }
    if (intro_window.window != os_window{}) {
        if (!os_destroy_window(intro_window.window)) shutdown_error("Could Not Release hWnd.");
        intro_window.window = {};
    }
    if (!os_unregister_class(intro_window_class_name, intro_window.instance))
        shutdown_error("Could Not Unregister Class.");
    intro_window.instance = {};
    intro_window.host_width = intro_window.host_height = 0;
}

void intro_window_toggle_fill() {
    if (display_settings.fullscreen || intro_window.window == os_window{} ||
        intro_window.host_width != 0)
        return;
    const bool fill = !intro_window.fills_screen;
    int32_t width = 0, height = 0;
    if (!os_fill_screen(intro_window.window, fill, &width, &height)) return;
    intro_window.fills_screen = fill;
    apply_viewport(width, height);
    set_screen_projection();
    if (fill)
        present_fit_picture(width, height);
    else
        present_centre_picture(display_settings.width, display_settings.height, intro_window.zoom);
}

intptr_t window_procedure(os_window window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (input_ends_screensaver(message, lparam)) {
        os_post_quit(0);
        return 0;
    }
    switch (message) {
    case os_msg_activate:
        window_active = !os_activate_is_minimised(wparam);
        return 0;
    case os_msg_create:
        return 0;
    case os_msg_destroy:
        // Another program's window that goes (the settings' preview closed)
        // takes ours with it: the intro ends.
        if (intro_window.host_width != 0) os_post_quit(0);
        return os_default_procedure(window, message, wparam, lparam);
    case os_msg_close:
        os_post_quit(0);
        return 0;
    case os_msg_key_down:
    case os_msg_key_up:
        // A code outside the table is no key of ours: never index past it.
        if (wparam < os_key_count) keys[wparam] = message == os_msg_key_down;
        // M mutes and unmutes, P pauses and goes on, once a press: a held
        // key's repeats do not toggle them again. The loop carries the pause
        // out on its next pass, picture and music together.
        if (message == os_msg_key_down && (uint32_t(lparam) & os_key_data_was_down) == 0) {
            if (wparam == intro_key_mute) music_set_muted(!music_muted());
            if (wparam == intro_key_pause) intro_paused = !intro_paused;
        }
        if (message == os_msg_key_down && wparam == intro_key_fill_screen &&
            (uint32_t(lparam) & os_key_data_was_down) == 0)
            intro_window_toggle_fill();
        return 0;
    case os_msg_system_key_down:
        // Alt+Enter as F11; every other system key (Alt+F4 among them) is the
        // default procedure's.
        if (wparam == os_key_return && (uint32_t(lparam) & os_key_data_alt)) {
            if ((uint32_t(lparam) & os_key_data_was_down) == 0) intro_window_toggle_fill();
            return 0;
        }
        return os_default_procedure(window, message, wparam, lparam);
    case os_msg_system_command:
        if (wparam == os_command_screen_save || wparam == os_command_monitor_power) return 0;
        return os_default_procedure(window, message, wparam, lparam);
    case os_msg_timer:
    case os_msg_mouse_move:
    case os_msg_left_down:
    case os_msg_left_up:
    case os_msg_right_down:
    case os_msg_right_up:
        return 0;
    default:
        return os_default_procedure(window, message, wparam, lparam);
    }
}

void intro_window_reset() {
    intro_window = intro_window_resources{};
    window_active = true;
    std::memset(keys, 0, sizeof keys);
    intro_paused = false;
    intro_ends_on_input = false;
    mouse_seen = false;
}
