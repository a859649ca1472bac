// Presentation: the screen_buffer goes into one 512 x 512 texture each frame
// and is shown at twice its size, back layer then front layer, over a grey
// band across the window.
#pragma once

#include <cstdint>

// Layout, in window pixels.
extern int32_t screen_width;  // 640: the shown 320 columns at twice their size
extern int32_t screen_height; // 512: the display area the picture is centred in
extern int32_t picture_top;   // 8: from the display area's top to the picture's
extern int32_t band_bottom;   // 408: from the display area's top to the band's bottom

// Window position of the picture's left edge and of the display area's top
// edge (may be negative), fixed by intro_setup.
extern int32_t screen_left;
extern int32_t screen_top;

extern uint32_t screen_texture;

void intro_setup();
void intro_draw_frame();
void intro_shutdown();

void create_screen_texture();
void delete_screen_texture();
void draw_backdrop_band();

// The frame's two GL halves around the software drawing: clear and band,
// then upload and the two blended quads.
void present_begin_frame();
void present_layers();
