#include "intro_picture.h"

#include <cstring>
#include <initializer_list>

void intro_picture_compose(uint8_t* rgb) {
    for (int y = 0; y < intro_picture_height; ++y) {
        for (int x = 0; x < intro_picture_width; ++x) {
            uint8_t* out = rgb + (size_t(y) * intro_picture_width + x) * 3;
            out[0] = out[1] = out[2] = backdrop_grey;
            for (int layer_row : {y, front_layer_first_row + y}) {
                const uint8_t* p =
                    screen_buffer + (size_t(layer_row) * screen_buffer_width + x) * 4;
                const unsigned a = p[3];
                for (int c = 0; c < 3; ++c)
                    out[c] = uint8_t((p[c] * a + out[c] * (255 - a) + 127) / 255);
            }
        }
    }
}

size_t intro_window_frame_bytes(int scale) {
    return size_t(intro_window_width) * intro_window_height * 3 * size_t(scale) * size_t(scale);
}

void intro_window_frame(const uint8_t* picture_rgb, int scale, uint8_t* frame_rgb) {
    const size_t row_bytes = size_t(intro_window_width) * 3 * size_t(scale);
    const int zoom = intro_window_picture_zoom * scale;
    const int band_top = intro_window_picture_top * scale;
    const int band_bottom = band_top + intro_picture_height * zoom;
    const int left = intro_window_picture_left * scale;
    const int right = left + intro_picture_width * zoom;
    const int rows = intro_window_height * scale;

    std::memset(frame_rgb, 0, size_t(band_top) * row_bytes);
    std::memset(frame_rgb + size_t(band_bottom) * row_bytes, 0,
                size_t(rows - band_bottom) * row_bytes);
    // One window row for each picture row; the other rows of its block are
    // copies of it.
    for (int y = 0; y < intro_picture_height; ++y) {
        uint8_t* row = frame_rgb + size_t(band_top + y * zoom) * row_bytes;
        std::memset(row, backdrop_grey, size_t(left) * 3);
        std::memset(row + size_t(right) * 3, backdrop_grey,
                    size_t(intro_window_width * scale - right) * 3);
        const uint8_t* in = picture_rgb + size_t(y) * intro_picture_width * 3;
        uint8_t* out = row + size_t(left) * 3;
        for (int x = 0; x < intro_picture_width; ++x, in += 3)
            for (int i = 0; i < zoom; ++i, out += 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        for (int i = 1; i < zoom; ++i) std::memcpy(row + size_t(i) * row_bytes, row, row_bytes);
    }
}
