// The intro window: its class, the optional full-screen mode, the captionless
// window with its double-buffered OpenGL context (whose viewport and starting
// GL state the presentation sets), and the window procedure that keeps the
// shell's input flags.
#pragma once

#include <cstdint>

#include "platform/os.h"

struct intro_window_resources {
    os_instance instance;
    os_window window;
    os_device device; // kept for the window's life; frames are presented through it
    os_gl_context context;
    // Each window unit drawn as zoom x zoom pixels: display_settings.scale
    // for a window, 1 in the full-screen mode.
    int32_t zoom;
    bool fills_screen; // laid over the desktop by F11 or Alt+Enter
    // The size of another program's window drawn in (a screensaver's), 0
    // for a window of our own.
    int32_t host_width, host_height;
};

extern intro_window_resources intro_window;
extern const char intro_window_class_name[];
extern const char intro_window_title[];
extern const os_pixel_format_request intro_pixel_format;

// Kept by the window procedure for the main loop.
extern bool window_active;      // off while the intro window is minimised
extern bool keys[os_key_count]; // on between a key's press and its release
extern bool intro_paused;       // on from one press of the pause key to the next

// The key that mutes and unmutes the music.
constexpr uint32_t intro_key_mute = os_key_letter_a + ('M' - 'A');
// The key that holds the picture and the music, and lets them go on.
constexpr uint32_t intro_key_pause = os_key_letter_a + ('P' - 'A');
// As a screensaver: any key, any button or a real move of the mouse (more
// than a jolt of the desk) ends the intro.
extern bool intro_ends_on_input;
// The mouse moves this far from where it was first seen before it counts.
constexpr int32_t intro_mouse_jolt = 4;

// F11, and Return with Alt, lay the window over the whole desktop at its own
// resolution and put it back.
constexpr uint32_t intro_key_fill_screen = os_key_f11;

// True when the window, its context (current on this thread) and the GL state
// are ready; false once the failure has been shown and what was made released.
// Clears display_settings.fullscreen when the user accepts windowed mode.
bool open_intro_window(int32_t width, int32_t height, int32_t bits_per_pixel, bool fullscreen);
void close_intro_window();
// The intro drawn in another program's window instead (a screensaver's: the
// system's id of it, 0 for the screen's root window), with the same GL set-up;
// the viewport and projection over its whole size (host_width, host_height).
// False once the failure has been shown and what was made released.
bool open_intro_in_window(uint64_t native);
// Lays the intro window over the desktop, the picture at the largest whole
// multiple that fits, or puts it back where it was with its own layout. Not
// in the full-screen mode, which fills the screen already; nothing changes
// where the system cannot.
void intro_window_toggle_fill();
intptr_t window_procedure(os_window window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// No window, the window active, no key down, not paused: as at program start.
void intro_window_reset();
