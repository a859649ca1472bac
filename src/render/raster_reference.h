// The plain rasteriser: one pixel, one line walk, one fill at a time. The
// intro does not call it; it is the model the cube's path (raster.h) must
// equal, and the tests draw with both and compare.
#pragma once

#include <cstdint>

#include "render/raster.h"

// An opaque pixel at (x, y) inside the area, its column recorded in the span
// table when record is on.
void plot_pixel(int32_t x, int32_t y, rgb_colour colour, bool record);
// An integer Bresenham walk downwards from the upper end point, ties taking
// the minor step; a horizontal line adds nothing (the fill covers it).
void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, rgb_colour colour, bool record);
// Each row of the current row range (filled_rows) painted from its smallest
// recorded column up to, not including, its largest.
void fill_spans(rgb_colour colour);
