// Presentation through OpenGL: the GL state and pixel-exact projection the
// window starts from, and each frame the screen_buffer uploaded into one
// 512 x 512 texture and shown at twice its size, back layer then front layer,
// over a grey band across the window.
#pragma once

#include <cstdint>

// Layout, in window pixels. screen_width is the imitated screen's width as the
// window shows it; the desktop's is os_screen_width(), the buffer's rows are
// screen_buffer_width and its shown columns screen_shown_columns.
extern int32_t screen_width;  // 640: the shown 320 columns at twice their size
extern int32_t screen_height; // 512: the display area the picture is centred in
extern int32_t picture_top;   // 8: from the display area's top to the picture's
extern int32_t band_bottom;   // 408: from the display area's top to the band's bottom

// Window position of the picture's left edge and of the display area's top
// edge (may be negative), fixed by present_centre_picture.
extern int32_t screen_left;
extern int32_t screen_top;

extern uint32_t screen_texture;

// The size last given to apply_viewport, which the projection uses.
extern int32_t projection_width;
extern int32_t projection_height;

// The window's GL set-up, once its context is current: the viewport over the
// window (a height of 0 taken as 1), the starting GL state and the projection.
void apply_viewport(int32_t width, int32_t height);
bool init_gl_state(); // cannot fail
// One unit per window pixel, origin at the top left, y down.
void set_screen_projection();

void create_screen_texture();
void delete_screen_texture();
// Centres the picture in a window of this size, across which the band runs.
// A zoom of N draws every unit of that layout as an N x N block of pixels: the
// window is N times as large each way and its projection counts its pixels.
void present_centre_picture(int32_t window_width, int32_t window_height, int32_t zoom = 1);
// The imitated screen at the largest whole multiple of its 320 x 200 pixels
// that fits a window of this many pixels (at least 1), centred, on the band
// across the window's width; black above and below. The projection counts the
// window's pixels.
void present_fit_picture(int32_t window_width, int32_t window_height);
int32_t present_fit_multiple(int32_t window_width, int32_t window_height);
void draw_backdrop_band();

// The frame's two GL halves around the software drawing: clear and band,
// then upload and the two blended quads.
void present_begin_frame();
void present_layers();

// No texture, no viewport, nothing centred, as at program start.
void present_reset();
