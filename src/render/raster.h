// The span rasteriser: the only code that draws the cube. Each of the cube's
// convex polygons is begun, given its edges and filled: an edge is walked
// downwards as an integer Bresenham walk would go, but a row at a time, and
// recorded in the span table as the smallest and largest column it reaches on
// each row; the fill joins the two on every row of the object. Nothing is
// written at once: each row's pixels wait as runs of one colour, and
// paint_runs paints them row by row at the end of the frame, clearing the
// back layer in the same pass. The plain rasteriser it must equal, pixel for
// pixel, is in raster_reference.h.
#pragma once

#include <cstdint>

#include "render/screen_buffer.h"

// Everything lands in columns 0-319 and rows 0-255 of the screen buffer.
constexpr int raster_area_width = screen_shown_columns;
constexpr int raster_area_height = 256;
constexpr int32_t span_empty_min = 32000;
constexpr int32_t span_empty_max = -32000;

struct span_entry {
    int32_t min_x;
    int32_t max_x;
};

struct rgb_colour {
    int32_t red;
    int32_t green;
    int32_t blue;
};

// A point relative to the projection centre; y grows downwards.
struct projected_point {
    float x;
    float y;
};

extern span_entry span_table[raster_area_height];
// Rows to fill, set by measure_row_range and read by the next fill_spans.
extern float row_top;
extern float row_bottom;

// Every entry back to empty (none when enabled is off).
void reset_spans(bool enabled);
// The table as at program start, all words 0 (for tests). The table is only
// ever written through these functions and extend_span: they keep track of
// the rows touched since the last reset, which is all a reset or a fill visits.
void reset_spans_to_start();
// No bounds check: callers test the area first.
void extend_span(int32_t x, int32_t y);
// The rows the fills cover: those of all the points, clamped to the area.
void measure_row_range(const projected_point* points, int32_t count, float centre_row);

// The rows a fill paints for the current row range: first up to but not
// including last, none when first >= last.
void filled_rows(int32_t* first, int32_t* last);

// A polygon as the cube draws it: the same pixels as reset_spans(true), then
// the reference's draw_line with record on for each edge, then its fill_spans, but
// without writing an edge pixel that the fill paints over anyway. The
// polygon's colour, and the row range the fill will use (already in row_top
// and row_bottom), are fixed from polygon_begin on. A polygon begun with
// filled off is an outline: all its edge pixels are written and polygon_fill is
// not called.
//
// The pixels are not written at once: they wait, in drawing order, until
// paint_runs paints them row by row (the reference's calls paint what is
// waiting first, so their pixels land on top).
void polygon_begin(bool filled);
void polygon_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1, rgb_colour colour);
void polygon_fill(rgb_colour colour);
void paint_runs();
// Stands for clearing the whole back layer (all 512 columns of rows 0-255) to
// zero. The next paint_runs does it, a row at a time just before it paints the
// row, so that the row is still in the cache for its runs.
void defer_layer_clear();

// The table, the row range and the waiting runs as at program start.
void raster_reset();
