// What a backend gives the portable dialogs (os_dialog.cpp): a window of its
// own for each dialog, the dialog's pixels shown in it, and the input that
// reaches it, already in the system's terms (virtual keys, the left button).
// Each backend defines these once (sdl/sdl_dialog_driver.cpp,
// web/web_dialog_driver.cpp); the core calls them from its modal loop.
#pragma once

#include <cstdint>

// The core's own, for the backend's os_finish: every dialog and picture gone.
void core_dialog_finish();

// Dialogs open at once: a dialog may open one of its own.
constexpr int dialog_driver_slots = 2;

enum class dialog_input_kind : uint8_t {
    key_down,   // key (a virtual key), repeat, shift, alt
    key_up,     // key
    left_down,  // x, y in the dialog's pixels
    left_up,    // x, y
    motion,     // x, y
    close,      // the window's close button, a request to end from outside
    focus_lost, // the window no longer has the keyboard
    repaint,    // shown, exposed or restored: paint again
};

struct dialog_input {
    dialog_input_kind kind;
    uint32_t key;
    bool repeat;
    bool shift;
    bool alt;
    int32_t x, y;
};

// False when no dialog can be shown (nobody could answer it).
bool dialog_driver_usable();
// Makes the hidden window of dialog slot `d`, `width` x `height` pixels for
// the dialog's face, at x, y or centred on the screen. False when it cannot.
bool dialog_driver_open(int d, const char* title, int32_t x, int32_t y, int32_t width,
                        int32_t height, bool centred);
void dialog_driver_show(int d);
// The dialog's face, 0x00RRGGBB a pixel, row after row.
void dialog_driver_present(int d, const uint32_t* pixels, int32_t width, int32_t height);
// Takes one input for dialog `d`, without waiting; false when none is there.
bool dialog_driver_poll(int d, dialog_input* input);
// Nothing came: let time pass before the next poll (and the rest of the
// program with it, where the backend has to).
void dialog_driver_idle(int d);
// A request to end from outside the program (a signal), taken once.
bool dialog_driver_interrupted();
void dialog_driver_close(int d);
