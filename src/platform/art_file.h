// Icon (.ico) and cursor (.cur) files: the first picture of the file decoded
// into RGBA, so that the window layer can hand it to whatever shows it; and
// bitmap (.bmp) files decoded into pixels for the dialog's picture control.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t art_max_side = 64;

struct art_picture {
    bool is_cursor;
    int32_t width;
    int32_t height;
    int32_t bits_per_pixel;
    int32_t hot_x; // cursors only
    int32_t hot_y;
    // Row 0 at the top; alpha 255 where the mask is clear, 0 where it is set.
    uint8_t rgba[art_max_side * art_max_side * 4];
};

// False for anything that is not a well-formed uncompressed 1, 4 or 8 bits per
// pixel picture of at most art_max_side pixels a side lying within the bytes.
bool art_decode(const uint8_t* bytes, size_t size, art_picture* out);

// A 24-bit uncompressed .bmp file (bottom-up or top-down rows) decoded into
// `pixels`, 0x00RRGGBB each, the top row first. False, with *width and
// *height 0, for anything else, for a picture of more than `capacity` pixels
// or one whose bytes do not lie within the file.
bool art_decode_bitmap(const uint8_t* bytes, size_t size, uint32_t* pixels, size_t capacity,
                       int32_t* width, int32_t* height);
