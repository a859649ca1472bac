// The imitated Amiga screen: 512 x 512 RGBA pixels, row after row. Rows 0-255
// are the back layer (cleared every frame, drawn by the cube), rows 256-511 the
// front layer (never cleared, written by the typer). Of each layer, columns
// 0-319 and rows 0-199 are shown.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int screen_buffer_width = 512;
constexpr int screen_buffer_height = 512;
constexpr size_t screen_buffer_bytes = size_t(screen_buffer_width) * screen_buffer_height * 4;
constexpr size_t back_layer_bytes = screen_buffer_bytes / 2;
constexpr int front_layer_first_row = 256;
constexpr int uploaded_rows = 456; // the front layer's last shown row is 455

// The imitated screen itself: the columns and rows of each layer that are
// shown, in buffer pixels (the window shows them at twice their size).
constexpr int screen_shown_columns = 320;
constexpr int screen_shown_rows = 200;

// The grey of the band behind the picture, also the colour the typer leaves
// under its transparent pixels.
constexpr uint8_t backdrop_grey = 34;

alignas(64) extern uint8_t screen_buffer[screen_buffer_bytes];

// Every byte 0 (transparent black), as at program start.
void screen_buffer_reset();
