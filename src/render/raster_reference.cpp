// The plain rasteriser: a pixel, a line and a fill at a time, exactly as the
// cube's polygons were first drawn. The intro no longer calls it; it is the
// reference model the cube's fast path (polygon_begin, polygon_edge,
// polygon_fill, paint_runs in raster.cpp) must equal pixel for pixel, and the
// tests compare the two.
#include "render/raster_reference.h"

#include "render/raster_internal.h"

namespace {

inline void plot_packed(int32_t x, int32_t y, uint32_t word, bool record) {
    if (x < 0 || x >= raster_area_width || y < 0 || y >= raster_area_height) return;
    if (record) extend_span(x, y);
    row_pixels(y)[x] = word;
}

// The walk of draw_line; Inside says both end points lie in the drawing area,
// so every pixel between them does and needs no test.
template <bool Inside>
void walk_line(int32_t x, int32_t y, int32_t xe, int32_t ye, uint32_t word, bool record) {
    const int32_t dx = xe >= x ? xe - x : x - xe;
    const int32_t dy = ye - y;
    const int32_t sx = xe >= x ? 1 : -1;
    const auto plot = [&](int32_t px, int32_t py) {
        if constexpr (Inside) {
            if (record) record_column(px, py);
            row_pixels(py)[px] = word;
        } else {
            plot_packed(px, py, word, record);
        }
    };
    if (Inside && record) raster_touch_rows(y, ye);

    if (dx > dy) {
        // Shallow: a row gets a run of pixels. Inside the area the run is
        // recorded once, by its two ends, when the walk leaves the row.
        int32_t e = 2 * dy - dx;
        int32_t run_start = x;
        if constexpr (Inside) {
            row_pixels(y)[x] = word;
        } else {
            plot(x, y);
        }
        for (int32_t i = 0; i < dx; ++i) {
            // Ties (e = 0) take the minor step.
            const int32_t minor = e >= 0;
            if constexpr (Inside) {
                if (minor && record) {
                    record_column(run_start, y);
                    record_column(x, y);
                    run_start = x + sx;
                }
            }
            y += minor;
            e += minor ? 2 * (dy - dx) : 2 * dy;
            x += sx;
            if constexpr (Inside) {
                row_pixels(y)[x] = word;
            } else {
                plot(x, y);
            }
        }
        if constexpr (Inside) {
            if (record) {
                record_column(run_start, y);
                record_column(x, y);
            }
        }
    } else if constexpr (Inside) {
        // Steep: one pixel a row. The pixels go first, then the same walk again
        // records them, so the span stores do not queue behind the pixel
        // stores, which mostly miss the cache.
        const int32_t x_start = x;
        int32_t e = 2 * dx - dy;
        row_pixels(y)[x] = word;
        for (int32_t i = 0; i < dy; ++i) {
            const int32_t minor = e >= 0;
            x += minor ? sx : 0;
            e += minor ? 2 * (dx - dy) : 2 * dx;
            row_pixels(y + i + 1)[x] = word;
        }
        if (record) {
            x = x_start;
            e = 2 * dx - dy;
            record_column(x, y);
            for (int32_t i = 0; i < dy; ++i) {
                const int32_t minor = e >= 0;
                x += minor ? sx : 0;
                e += minor ? 2 * (dx - dy) : 2 * dx;
                record_column(x, y + i + 1);
            }
        }
    } else {
        plot(x, y);
        int32_t e = 2 * dx - dy;
        for (int32_t i = 0; i < dy; ++i) {
            const int32_t minor = e >= 0;
            x += minor ? sx : 0;
            e += minor ? 2 * (dx - dy) : 2 * dx;
            ++y;
            plot(x, y);
        }
    }
}

} // namespace

void plot_pixel(int32_t x, int32_t y, rgb_colour colour, bool record) {
    raster_settle_waiting_runs();
    plot_packed(x, y, packed_pixel(colour), record);
}
void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, rgb_colour colour, bool record) {
    // A horizontal line, zero length included, adds nothing: the fill covers it.
    if (y0 == y1) return;
    raster_settle_waiting_runs();
    // Always walk downwards, from the upper end point.
    if (y1 < y0) {
        const int32_t tx = x0, ty = y0;
        x0 = x1, y0 = y1, x1 = tx, y1 = ty;
    }
    const uint32_t word = packed_pixel(colour);
    if (inside_area(x0, y0) && inside_area(x1, y1))
        walk_line<true>(x0, y0, x1, y1, word, record);
    else
        walk_line<false>(x0, y0, x1, y1, word, record);
}
void fill_spans(rgb_colour colour) {
    raster_settle_waiting_runs();
    int32_t first, last;
    filled_rows(&first, &last);
    // Rows untouched since the last reset are empty and fill nothing.
    int32_t touched_first, touched_last;
    raster_touched_rows(&touched_first, &touched_last);
    if (first < touched_first) first = touched_first;
    if (last > touched_last + 1) last = touched_last + 1;
    const uint32_t word = packed_pixel(colour);
    for (int32_t y = first; y < last; ++y) {
        const span_entry entry = span_table[y];
        if (entry.min_x >= entry.max_x) continue;
        const int32_t from = entry.min_x < 0 ? 0 : entry.min_x;
        const int32_t to = entry.max_x > raster_area_width ? raster_area_width : entry.max_x;
        if (from < to) paint_run(row_pixels(y) + from, to - from, word);
    }
}