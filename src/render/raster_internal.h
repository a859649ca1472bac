// What the span rasteriser's two files share: a pixel as one word and the
// row and run helpers, and the rasteriser's record of the rows it touched.
// Private to src/render/.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "render/raster.h"
#include "render/screen_buffer.h"

// A pixel as one 32-bit word; may_alias because it lives in a byte array.
using pixel_word = uint32_t __attribute__((may_alias));

// The four bytes red, green, blue, 255 as one word in memory order, so a pixel
// is a single store.
inline uint32_t packed_pixel(rgb_colour colour) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(colour.red), static_cast<uint8_t>(colour.green),
                              static_cast<uint8_t>(colour.blue), 255};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

inline pixel_word* row_pixels(int32_t y) {
    return reinterpret_cast<pixel_word*>(screen_buffer + size_t(y) * screen_buffer_width * 4);
}

// Paints n >= 1 pixels from p in a few fixed patterns of four-pixel stores,
// which may overlap: the branches then follow only the run's rough length,
// which changes little from one row to the next, rather than its exact one.
inline void paint_run(pixel_word* p, int32_t n, uint32_t word) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(p);
    const uint32_t four[4] = {word, word, word, word};
    const auto put4 = [&](int32_t at) { std::memcpy(bytes + size_t(at) * 4, four, 16); };
    if (n < 4) {
        p[0] = word, p[n >> 1] = word, p[n - 1] = word;
        return;
    }
    if (n <= 16) {
        put4(0), put4(std::min(4, n - 4)), put4(std::min(8, n - 4)), put4(n - 4);
        return;
    }
    for (int32_t i = 0; i + 16 < n; i += 16) put4(i), put4(i + 4), put4(i + 8), put4(i + 12);
    put4(n - 16), put4(n - 12), put4(n - 8), put4(n - 4);
}

inline void record_column(int32_t x, int32_t y) {
    span_entry& entry = span_table[y];
    entry.min_x = x < entry.min_x ? x : entry.min_x;
    entry.max_x = x > entry.max_x ? x : entry.max_x;
}

inline bool inside_area(int32_t x, int32_t y) {
    return x >= 0 && x < raster_area_width && y >= 0 && y < raster_area_height;
}

// The rows that may hold something other than the empty entry, [first, last];
// first > last when none do.
void raster_touched_rows(int32_t* first, int32_t* last);
// Widens that range to take in rows first to last.
void raster_touch_rows(int32_t first, int32_t last);
// Paints what waits to be painted (the runs, a deferred clear), if anything.
void raster_settle_waiting_runs();
