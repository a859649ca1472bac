// The size and mode of the intro window and how the display refreshes. The
// launcher chooses full screen and vsync, the window may fall back from full
// screen, the pacing reads the refresh rate once; settled before the loop
// starts and fixed afterwards.
#pragma once

#include <cstdint>

struct display_settings_record {
    int32_t width = 720; // of the intro window, in pixels
    int32_t height = 576;
    int32_t fullscreen_width = 640;
    int32_t fullscreen_height = 480;
    bool fullscreen = false;
    bool vsync = false;
    // A window (not the full-screen mode) this many times larger each way,
    // every pixel of its layout an N x N block.
    int32_t scale = 1;
    int32_t nominal_refresh = 60;
    int32_t display_refresh = 0;
    float refresh_ratio = 0.0f;
};

extern display_settings_record display_settings;

// How many pixels each way a unit of the window's layout takes: the scale
// for a window, 1 in the full-screen mode.
inline int32_t display_zoom(bool fullscreen, int32_t scale) {
    return fullscreen || scale < 1 ? 1 : scale;
}

// As at program start.
void display_settings_reset();
