// The span rasteriser: the only code that draws the cube. It puts opaque pixels
// into the back layer, walks lines downwards with an integer Bresenham walk and
// fills convex polygons row by row between the smallest and largest column the
// edge walks recorded.
#pragma once

#include <cstdint>

// Everything lands in columns 0-319 and rows 0-255 of the screen buffer.
constexpr int raster_area_width = 320;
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

void reset_spans(int32_t enabled);
// The table as at program start, all words 0 (for tests). The table is only
// ever written through these functions and extend_span: they keep track of
// the rows touched since the last reset, which is all a reset or a fill visits.
void reset_spans_to_start();
// No bounds check: only plot_pixel calls it, after its area test.
void extend_span(int32_t x, int32_t y);
void plot_pixel(int32_t x, int32_t y, rgb_colour colour, int32_t record);
void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, rgb_colour colour, int32_t record);
void measure_row_range(const projected_point* points, int32_t count, float centre_row);
void fill_spans(rgb_colour colour);

// The rows fill_spans paints for the current row range: first up to but not
// including last, none when first >= last.
void filled_rows(int32_t* first, int32_t* last);

// A polygon as the cube draws it: the same pixels as reset_spans(1), then
// draw_line with record 1 for each edge, then fill_spans, but without writing
// an edge pixel that the fill paints over anyway. The polygon's colour, and
// the row range the fill will use (already in row_top and row_bottom), are
// fixed from polygon_begin on. A polygon begun with filled 0 is an outline:
// all its edge pixels are written and polygon_fill is not called.
//
// The pixels are not written at once: they wait, in drawing order, until
// paint_runs paints them row by row (plot_pixel, draw_line and fill_spans
// paint what is waiting first, so their pixels land on top).
void polygon_begin(int32_t filled);
void polygon_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1, rgb_colour colour);
void polygon_fill(rgb_colour colour);
void paint_runs();
// Stands for clearing the whole back layer (all 512 columns of rows 0-255) to
// zero. The next paint_runs does it, a row at a time just before it paints the
// row, so that the row is still in the cache for its runs.
void defer_layer_clear();
