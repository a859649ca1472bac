// The page's events turned into the messages the window procedure expects:
// keys (the browser's key codes are the virtual keys already), typed
// characters, the mouse buttons and motion over the intro's canvas, the tab
// hidden and shown, and the page going away. They wait in a queue of their
// own until the program polls, since the browser delivers them while the
// program waits for a frame (the core's queue, with the system's rules:
// pointer moves merged, and nothing that ends the intro dropped when it is
// full). While a dialog is open its driver takes them instead
// (web_dialog_driver.cpp).
#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/core/message_queue.h"
#include "platform/web/web_dialog.h"
#include "platform/web/web_internal.h"

namespace {

uintptr_t web_buttons = 0;

uintptr_t web_button_bit(unsigned short button) {
    return button == 0   ? os_button_left
           : button == 2 ? os_button_right
           : button == 1 ? os_button_middle
                         : 0;
}

uintptr_t web_modifier_bits(bool shift, bool control) {
    return (shift ? os_button_shift : 0) | (control ? os_button_control : 0);
}

bool web_browser_key(const EmscriptenKeyboardEvent* e) {
    return e->ctrlKey || e->metaKey || e->keyCode == 0x74 || e->keyCode == 0x7A ||
           e->keyCode == 0x7B; // F5, F11, F12
}

EM_BOOL web_key(int type, const EmscriptenKeyboardEvent* e, void*) {
    const uint32_t key = e->keyCode;
    if (key == 0 || key >= os_key_count) return EM_FALSE;
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (web_dialog_take_key(down, key, e->repeat, e->shiftKey, e->altKey))
        return !web_browser_key(e);
    const os_window w = web_shown_window();
    if (w == os_window{}) return EM_FALSE;
    const bool system = e->altKey || key == os_key_f10;
    os_message m{w,
                 system ? (down ? os_msg_system_key_down : os_msg_system_key_up)
                        : (down ? os_msg_key_down : os_msg_key_up),
                 key, 0};
    uint32_t data = 1;
    if (e->altKey) data |= os_key_data_alt;
    if (!down || e->repeat) data |= os_key_data_was_down;
    if (!down) data |= os_key_data_released;
    m.lparam = intptr_t(int32_t(data));
    web_post(m);
    // Printable ASCII also comes as a character, as the system's translation
    // of a key message would make it, with the key's data (a repeat's
    // character is a repeat too).
    if (down && e->key[0] && !e->key[1] && static_cast<unsigned char>(e->key[0]) >= 0x20 &&
        static_cast<unsigned char>(e->key[0]) < 0x80 && !e->ctrlKey && !e->altKey)
        web_post({w, os_msg_char, uintptr_t(static_cast<unsigned char>(e->key[0])),
                  intptr_t(int32_t(data))});
    // The page's own keys (scrolling, the browser's find) stay out of the
    // intro; the browser's reload and tools stay the browser's. F11 is the
    // intro's there, as on the desktop: the canvas over the whole screen,
    // the picture at the largest whole multiple, rather than the browser's
    // page at the screen's size.
    return key == os_key_f11 || !web_browser_key(e);
}

EM_BOOL web_mouse(int type, const EmscriptenMouseEvent* e, void*) {
    const os_window w = web_shown_window();
    if (w == os_window{}) return EM_FALSE;
    const uintptr_t bit = web_button_bit(e->button);
    os_message m{w, 0, 0, os_make_position(int32_t(e->targetX), int32_t(e->targetY))};
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        m.id = os_msg_mouse_move;
    } else {
        const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
        if (bit == 0) return EM_FALSE;
        web_buttons = down ? (web_buttons | bit) : (web_buttons & ~bit);
        if (bit == os_button_middle) return EM_TRUE;
        m.id = bit == os_button_left ? (down ? os_msg_left_down : os_msg_left_up)
                                     : (down ? os_msg_right_down : os_msg_right_up);
    }
    m.wparam = web_buttons | web_modifier_bits(e->shiftKey, e->ctrlKey);
    web_post(m);
    return EM_TRUE;
}

// A hidden tab is a minimised window: no frames come, and the loop stops
// drawing until the tab is shown again.
EM_BOOL web_visibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    const os_window w = web_shown_window();
    if (w == os_window{}) return EM_FALSE;
    web_post({w, os_msg_activate,
              e->hidden ? (os_activate_inactive | os_activate_minimised_flag) : os_activate_active,
              0});
    return EM_FALSE;
}

// The page closed or left: a close request, as the system's would be; the
// sound stops with the page whatever the program still gets to do.
const char* web_unload(int, const void*, void*) {
    web_dialog_take_close();
    const os_window w = web_shown_window();
    if (w != os_window{}) web_post({w, os_msg_close, 0, 0});
    return nullptr;
}

} // namespace

void web_post(const os_message& message) {
    core_queue_post(message);
}

bool web_take_event(os_message* message) {
    return core_queue_take(message);
}

void web_events_start() {
    const char* document = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_keydown_callback(document, nullptr, EM_TRUE, web_key);
    emscripten_set_keyup_callback(document, nullptr, EM_TRUE, web_key);
    emscripten_set_mousedown_callback("#canvas", nullptr, EM_TRUE, web_mouse);
    emscripten_set_mouseup_callback("#canvas", nullptr, EM_TRUE, web_mouse);
    emscripten_set_mousemove_callback("#canvas", nullptr, EM_TRUE, web_mouse);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, web_visibility);
    emscripten_set_beforeunload_callback(nullptr, web_unload);
}

void web_events_finish() {
    core_queue_clear();
    web_buttons = 0;
}
