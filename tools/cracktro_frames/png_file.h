// A minimal PNG writer for the frame exporter: 8-bit RGB, no filtering, the
// image data in stored (uncompressed) deflate blocks, so no compression
// library is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

uint32_t png_crc32(const uint8_t* data, size_t length, uint32_t crc = 0);
uint32_t png_adler32(const uint8_t* data, size_t length);

// The whole file for a width x height image of 3 bytes a pixel, row after row.
void png_encode_rgb(const uint8_t* rgb, int width, int height, std::vector<uint8_t>* file);
