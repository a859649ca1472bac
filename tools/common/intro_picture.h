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

// A fade to black: a value times `part` / `whole` (at most 1), rounded to
// the nearest.
uint8_t intro_fade_value(uint8_t value, int64_t part, int64_t whole);

// The intro window of the default size: 720 x 576, the picture at twice its
// size with its top left at (40, 40), on a grey band across the window from
// row 40 to row 439, black above and below.
constexpr int intro_window_width = 720;
constexpr int intro_window_height = 576;
constexpr int intro_window_picture_left = 40;
constexpr int intro_window_picture_top = 40;
constexpr int intro_window_picture_zoom = 2;

// How a video takes that window's frames: 3 bytes a pixel (R, G, B), or
// 8-bit YUV 4:2:0 (planes Y, then Cb, then Cr) with BT.709's matrix in
// limited range, what lossy video codecs take.
enum intro_frame_kind { intro_frame_rgb, intro_frame_yuv };
size_t intro_window_frame_bytes(intro_frame_kind kind, int scale);

// The window's frame with every pixel an N x N block (N 1 to 4), straight
// from the screen buffer's two layers: the picture intro_picture_compose
// gives, each byte of it then through `fade` (256 values, or nullptr for
// none), the band in fade[backdrop_grey]. A colour is composed and converted
// once, not for each pixel: every pixel of the imitated screen is a block of
// 2N x 2N window pixels (and of N x N chroma samples of its own, so that
// nothing is averaged), and the screen's colours are few. With
// `picture_only`, the black above and below and the band beside the picture
// are taken to be there already, as an earlier call with the same band value
// left them in the same frame.
void intro_window_frame(intro_frame_kind kind, const uint8_t* fade, int scale, uint8_t* frame,
                        bool picture_only = false);

// One colour as intro_frame_yuv gives it: Y, Cb, Cr.
void intro_rgb_to_yuv(const uint8_t rgb[3], uint8_t yuv[3]);
