// The intro itself, as the main loop runs it: set-up once the window is open,
// one frame per active pass, shut-down before the window closes. Here the
// renderer and the music player meet.
#pragma once

// Starts the main tune (paused), creates the screen texture, sets up the cube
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
