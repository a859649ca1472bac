// SDL events turned into the window messages the shell's procedure expects,
// one function per kind of event: the window's own (focus, minimising,
// closing), keys, typed characters, mouse buttons, mouse motion, the quit
// request and our timers.
#include <SDL.h>

#include "platform/core/message_queue.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// Mouse buttons held, as the mouse messages carry them.
uintptr_t sdl_buttons = 0;

uintptr_t sdl_modifier_bits() {
    const SDL_Keymod m = SDL_GetModState();
    return (m & KMOD_SHIFT ? os_button_shift : 0) | (m & KMOD_CTRL ? os_button_control : 0);
}

uintptr_t sdl_button_bit(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return os_button_left;
    case SDL_BUTTON_RIGHT:
        return os_button_right;
    case SDL_BUTTON_MIDDLE:
        return os_button_middle;
    default:
        return 0;
    }
}

uintptr_t sdl_activation(int index, bool active) {
    const bool minimised = SDL_GetWindowFlags(sdl_windows[index].window) & SDL_WINDOW_MINIMIZED;
    return (active && !minimised ? os_activate_active : os_activate_inactive) |
           (minimised ? os_activate_minimised_flag : 0);
}

bool sdl_window_event(const SDL_WindowEvent& e, os_message* m) {
    const int i = sdl_window_index_of_id(e.windowID);
    if (i < 0) return false;
    m->window = sdl_window_handle(i);
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
        m->id = os_msg_activate;
        m->wparam = sdl_activation(i, true);
        core_focus = m->window;
        return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        m->id = os_msg_activate;
        m->wparam = sdl_activation(i, false);
        return true;
    case SDL_WINDOWEVENT_MINIMIZED:
        m->id = os_msg_activate;
        m->wparam = os_activate_inactive | os_activate_minimised_flag;
        return true;
    case SDL_WINDOWEVENT_CLOSE:
        m->id = os_msg_close;
        return true;
    default:
        return false;
    }
}

bool sdl_key_event(const SDL_KeyboardEvent& e, os_message* m) {
    const int i = sdl_window_index_of_id(e.windowID);
    const uint32_t key = sdl_virtual_key(e.keysym);
    if (i < 0 || key == 0) return false;
    const bool down = e.type == SDL_KEYDOWN;
    const bool alt = e.keysym.mod & KMOD_ALT;
    const bool system = alt || key == os_key_f10;
    m->window = sdl_window_handle(i);
    m->id = system ? (down ? os_msg_system_key_down : os_msg_system_key_up)
                   : (down ? os_msg_key_down : os_msg_key_up);
    m->wparam = key;
    // Repeat count 1; the previous state is "down" for a repeat and a release.
    uint32_t data = 1 | (uint32_t(e.keysym.scancode) & os_key_data_scan_code_mask)
                            << os_key_data_scan_code_shift;
    if (alt) data |= os_key_data_alt;
    if (!down || e.repeat) data |= os_key_data_was_down;
    if (!down) data |= os_key_data_released;
    m->lparam = intptr_t(int32_t(data));
    return true;
}

// Characters come from SDL's own text input; plain ASCII is all that is passed on.
bool sdl_text_event(const SDL_TextInputEvent& e, os_message* m) {
    const int i = sdl_window_index_of_id(e.windowID);
    const unsigned char c = static_cast<unsigned char>(e.text[0]);
    if (i < 0 || c == 0 || c >= 0x80) return false;
    *m = {sdl_window_handle(i), os_msg_char, c, 1};
    return true;
}

bool sdl_button_event(const SDL_MouseButtonEvent& e, os_message* m) {
    const int i = sdl_window_index_of_id(e.windowID);
    const uintptr_t bit = sdl_button_bit(e.button);
    if (i < 0 || bit == 0) return false;
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    sdl_buttons = down ? (sdl_buttons | bit) : (sdl_buttons & ~bit);
    if (bit == os_button_middle) return false;
    m->window = sdl_window_handle(i);
    if (bit == os_button_left)
        m->id = down ? os_msg_left_down : os_msg_left_up;
    else
        m->id = down ? os_msg_right_down : os_msg_right_up;
    m->wparam = sdl_buttons | sdl_modifier_bits();
    m->lparam = os_make_position(e.x, e.y);
    return true;
}

bool sdl_motion_event(const SDL_MouseMotionEvent& e, os_message* m) {
    const int i = sdl_window_index_of_id(e.windowID);
    if (i < 0) return false;
    m->window = sdl_window_handle(i);
    m->id = os_msg_mouse_move;
    m->wparam = sdl_buttons | sdl_modifier_bits();
    m->lparam = os_make_position(e.x, e.y);
    return true;
}

} // namespace

uint32_t sdl_virtual_key(const SDL_Keysym& key) {
    const SDL_Keycode k = key.sym;
    if (k >= SDLK_a && k <= SDLK_z) return os_key_letter_a + uint32_t(k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return os_key_digit_0 + uint32_t(k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return os_key_f1 + uint32_t(k - SDLK_F1);
    switch (k) {
    case SDLK_ESCAPE:
        return os_key_escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return os_key_return;
    case SDLK_SPACE:
        return os_key_space;
    case SDLK_TAB:
        return os_key_tab;
    case SDLK_BACKSPACE:
        return os_key_backspace;
    case SDLK_LEFT:
        return os_key_left;
    case SDLK_RIGHT:
        return os_key_right;
    case SDLK_UP:
        return os_key_up;
    case SDLK_DOWN:
        return os_key_down;
    case SDLK_INSERT:
        return os_key_insert;
    case SDLK_DELETE:
        return os_key_delete;
    case SDLK_HOME:
        return os_key_home;
    case SDLK_END:
        return os_key_end;
    case SDLK_PAGEUP:
        return os_key_page_up;
    case SDLK_PAGEDOWN:
        return os_key_page_down;
    case SDLK_PAUSE:
        return os_key_pause;
    case SDLK_CAPSLOCK:
        return os_key_caps_lock;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return os_key_shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return os_key_control;
    case SDLK_LALT:
    case SDLK_RALT:
        return os_key_alt;
    default:
        return 0;
    }
}

bool sdl_translate_event(const SDL_Event& e, os_message* m) {
    *m = {};
    switch (e.type) {
    case SDL_WINDOWEVENT:
        return sdl_window_event(e.window, m);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return sdl_key_event(e.key, m);
    case SDL_TEXTINPUT:
        return sdl_text_event(e.text, m);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return sdl_button_event(e.button, m);
    case SDL_MOUSEMOTION:
        return sdl_motion_event(e.motion, m);
    case SDL_QUIT:
        // A request to end from outside (the last window closing sends none).
        return sdl_close_request(m);
    default:
        if (sdl_timer_event != 0 && e.type == sdl_timer_event) return sdl_timer_message(e.user, m);
        return false;
    }
}

void sdl_events_finish() {
    sdl_buttons = 0;
    core_queue_clear();
}
