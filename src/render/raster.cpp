#include "render/raster.h"

#include <cstring>

#include "render/screen_buffer.h"

span_entry span_table[raster_area_height];
float row_top;
float row_bottom;

namespace {

// The four bytes red, green, blue, 255 as one word in memory order, so a pixel
// is a single store.
inline uint32_t packed_pixel(rgb_colour colour) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(colour.red), static_cast<uint8_t>(colour.green),
                              static_cast<uint8_t>(colour.blue), 255};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

inline void store_pixel(int32_t x, int32_t y, uint32_t word) {
    std::memcpy(screen_buffer + (size_t(y) * screen_buffer_width + size_t(x)) * 4, &word, 4);
}

inline void plot_packed(int32_t x, int32_t y, uint32_t word, int32_t record) {
    if (x < 0 || x >= raster_area_width || y < 0 || y >= raster_area_height) return;
    if (record != 0) extend_span(x, y);
    store_pixel(x, y, word);
}

} // namespace

void reset_spans(int32_t enabled) {
    if (enabled == 0) return;
    for (span_entry& entry : span_table) entry = {span_empty_min, span_empty_max};
}

void extend_span(int32_t x, int32_t y) {
    span_entry& entry = span_table[y];
    if (x < entry.min_x) entry.min_x = x;
    if (x > entry.max_x) entry.max_x = x;
}

void plot_pixel(int32_t x, int32_t y, rgb_colour colour, int32_t record) {
    plot_packed(x, y, packed_pixel(colour), record);
}

void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, rgb_colour colour, int32_t record) {
    // A horizontal line, zero length included, adds nothing: the fill covers it.
    if (y0 == y1) return;
    int32_t x = x0, y = y0, xe = x1, ye = y1;
    if (y1 < y0) {
        x = x1, y = y1, xe = x0, ye = y0;
    }
    const int32_t dx = xe >= x ? xe - x : x - xe;
    const int32_t dy = ye - y;
    const int32_t sx = xe >= x ? 1 : -1;
    const uint32_t word = packed_pixel(colour);

    plot_packed(x, y, word, record);
    if (dx > dy) {
        int32_t e = 2 * dy - dx;
        for (int32_t i = 0; i < dx; ++i) {
            if (e >= 0) {
                ++y;
                e += 2 * (dy - dx);
            } else {
                e += 2 * dy;
            }
            x += sx;
            plot_packed(x, y, word, record);
        }
    } else {
        int32_t e = 2 * dx - dy;
        for (int32_t i = 0; i < dy; ++i) {
            if (e >= 0) {
                x += sx;
                e += 2 * (dx - dy);
            } else {
                e += 2 * dx;
            }
            ++y;
            plot_packed(x, y, word, record);
        }
    }
}

void measure_row_range(const projected_point* points, int32_t count, float centre_row) {
    row_top = row_bottom = centre_row + points[0].y;
    for (int32_t i = 0; i < count; ++i) {
        const float v = centre_row + points[i].y;
        if (v > row_bottom) row_bottom = v;
        if (v < row_top) row_top = v;
    }
    if (row_top < 0.0f) row_top = 0.0f;
    if (row_bottom > 256.0f) row_bottom = 256.0f;
}

void fill_spans(rgb_colour colour) {
    // Clamping before the truncation fills exactly the rows the truncated range
    // would, without converting a float that does not fit an integer.
    float top = row_top, bottom = row_bottom;
    if (!(top < bottom)) return;
    if (top < 0.0f) top = 0.0f;
    if (bottom > float(raster_area_height)) bottom = float(raster_area_height);
    const int32_t first = static_cast<int32_t>(top);
    const int32_t last = static_cast<int32_t>(bottom);
    const uint32_t word = packed_pixel(colour);
    for (int32_t y = first; y < last; ++y) {
        const span_entry entry = span_table[y];
        if (entry.min_x >= entry.max_x) continue;
        const int32_t from = entry.min_x < 0 ? 0 : entry.min_x;
        const int32_t to = entry.max_x > raster_area_width ? raster_area_width : entry.max_x;
        uint8_t* row = screen_buffer + size_t(y) * screen_buffer_width * 4;
        for (int32_t x = from; x < to; ++x) std::memcpy(row + size_t(x) * 4, &word, 4);
    }
}
