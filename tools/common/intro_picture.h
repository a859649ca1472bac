// What the intro shows of the screen buffer, composed in software: the
// imitated screen's 320 x 200 picture (the back layer over the grey band,
// the front layer over both, blended by alpha as the presentation blends
// them), and the intro window's whole picture around it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/screen_buffer.h"

constexpr int intro_picture_width = screen_shown_columns;
constexpr int intro_picture_height = screen_shown_rows;

// The 320 x 200 picture, 3 bytes a pixel, row after row; or one row of it.
void intro_picture_compose(uint8_t* rgb);
void intro_picture_compose_row(uint8_t* rgb, int y);

// A fade to black: a value or every byte of the picture times `part` /
// `whole` (at most 1), rounded to the nearest.
uint8_t intro_fade_value(uint8_t value, int64_t part, int64_t whole);
void intro_picture_fade(uint8_t* rgb, int64_t part, int64_t whole);

// The intro window of the default size: 720 x 576, the picture at twice its
// size with its top left at (40, 40), on a grey band across the window from
// row 40 to row 439, black above and below.
constexpr int intro_window_width = 720;
constexpr int intro_window_height = 576;
constexpr int intro_window_picture_left = 40;
constexpr int intro_window_picture_top = 40;
constexpr int intro_window_picture_zoom = 2;

// That window's picture with every pixel an N x N block, 3 bytes a pixel, row
// after row, from a picture composed by intro_picture_compose, with the band
// in `band_grey` (backdrop_grey, or less in a fade).
size_t intro_window_frame_bytes(int scale);
// With `picture_rows`, as intro_window_frame_yuv's below.
void intro_window_frame(const uint8_t* picture_rgb, uint8_t band_grey, int scale,
                        uint8_t* frame_rgb, const bool* picture_rows = nullptr);

// The same picture as 8-bit YUV 4:2:0 (planes Y, then Cb, then Cr), with
// BT.709's matrix in limited range, what lossy video codecs take. Every pixel
// of the imitated screen is a block of 2N x 2N window pixels, so each takes
// exactly N x N chroma samples of its own: nothing is averaged, and the
// conversion runs once for each of the 320 x 200 pixels instead of each of
// the window's.
size_t intro_window_frame_yuv_bytes(int scale);
// With `picture_rows` (200 flags) only the picture's rows flagged are
// written, and the rest (the other rows, the band beside them, the black
// above and below) is taken to be there already, as calls with the same
// band_grey left it in the same frame: a frame used again needs only what
// changed.
void intro_window_frame_yuv(const uint8_t* picture_rgb, uint8_t band_grey, int scale,
                            uint8_t* frame_yuv, const bool* picture_rows = nullptr);
