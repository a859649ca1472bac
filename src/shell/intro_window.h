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

// True when the window, its context (current on this thread) and the GL state
// are ready; false once the failure has been shown and what was made released.
// Clears display_settings.fullscreen when the user accepts windowed mode.
bool open_intro_window(int32_t width, int32_t height, int32_t bits_per_pixel, bool fullscreen);
void close_intro_window();
intptr_t window_procedure(os_window window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// No window, the window active, no key down, not paused: as at program start.
void intro_window_reset();
