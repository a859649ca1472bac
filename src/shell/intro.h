// The intro itself, as the main loop runs it: set-up once the window is open,
// one frame per active pass, shut-down before the window closes. Here the
// renderer and the music player meet.
#pragma once

#include <cstddef>
#include <cstdint>

// The tune the intro plays: the main tune unless a user's own image is given
// (before intro_setup; the image stays the caller's for the whole run).
void intro_use_tune(const uint8_t* image, size_t length);
// Starts the intro's tune (paused), creates the screen texture, sets up the cube
// and centres the picture in the window that display_settings describes.
void intro_setup();
// Clears the window, draws the band, composes the software screen and shows
// its two layers.
void intro_draw_frame();
// While paused: the window cleared and the last frame's picture shown again,
// with nothing moved on.
void intro_draw_paused_frame();
// Deletes the screen texture.
void intro_shutdown();
