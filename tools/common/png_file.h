// A minimal PNG writer for our tools: 8-bit RGB or RGBA, no filtering, the
// image data compressed with zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

uint32_t png_crc32(const uint8_t* data, size_t length, uint32_t crc = 0);

// The whole file for a width x height image of 3 bytes a pixel (RGB) or 4
// (RGBA), row after row; false when zlib had no memory for it.
bool png_encode(const uint8_t* pixels, int width, int height, int channels,
                std::vector<uint8_t>* file);
inline bool png_encode_rgb(const uint8_t* rgb, int width, int height, std::vector<uint8_t>* file) {
    return png_encode(rgb, width, height, 3, file);
}
