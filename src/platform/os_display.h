// The screen and its display modes: the desktop's size, the current mode, and
// a temporary full-screen mode change that the display may refuse.
#pragma once

#include <cstdint>

// The desktop's size in pixels, whatever window is open; 0 when unknown.
int32_t os_screen_width();
int32_t os_screen_height();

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

// mode == nullptr returns to the mode stored in the system.
int32_t os_change_display_mode(const os_display_mode* mode, uint32_t flags);
// The current mode; `mode->size` must be set. False when it cannot be read.
bool os_read_display_mode(os_display_mode* mode);
