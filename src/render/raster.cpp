// The span rasteriser as the cube uses it: the span table, and polygons whose
// edges are walked a row at a time and whose pixels wait as runs until
// paint_runs paints them row by row.
#include "render/raster.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "render/raster_internal.h"
#include "render/screen_buffer.h"

span_entry span_table[raster_area_height];
float row_top;
float row_bottom;

namespace {

// Rows that may hold something other than the empty entry: at start all of
// them (the table is zero), after a reset none.
int32_t touched_first = 0;
int32_t touched_last = raster_area_height - 1;

inline void touch_rows(int32_t first, int32_t last) {
    touched_first = first < touched_first ? first : touched_first;
    touched_last = last > touched_last ? last : touched_last;
}

// The rows the current polygon's fill covers, [first, last).
int32_t polygon_first_row = 0;
int32_t polygon_last_row = 0;

inline bool polygon_fill_covers(int32_t y) {
    return uint32_t(y - polygon_first_row) < uint32_t(polygon_last_row - polygon_first_row);
}

// Runs of the polygons' pixels, waiting in drawing order to be painted row by
// row: rows 2 KB apart share few cache sets, so painting polygon after polygon
// keeps missing the cache, while a row painted run after run stays in it.
struct pixel_run {
    int16_t from;
    int16_t count;
    uint32_t word;
};
constexpr int32_t runs_per_row = 32;
pixel_run waiting_runs[raster_area_height][runs_per_row];
int32_t runs_in_row[raster_area_height];
bool runs_waiting = false;
bool layer_clear_waiting = false;

inline void add_run(int32_t y, int32_t from, int32_t count, uint32_t word) {
    int32_t in_row = runs_in_row[y];
    if (in_row == runs_per_row) {
        paint_runs();
        in_row = 0;
    }
    // A run of the same colour that overlaps or touches the row's latest one
    // (the decal triangles of a face on their shared edges) joins it: painting
    // the two as one run leaves the same pixels.
    pixel_run* runs = waiting_runs[y];
    const pixel_run latest = runs[in_row == 0 ? 0 : in_row - 1];
    const int32_t to = from + count, latest_to = latest.from + latest.count;
    const bool joins = in_row != 0 && latest.word == word && from <= latest_to && to >= latest.from;
    const int32_t joined_from = joins ? std::min(from, int32_t(latest.from)) : from;
    const int32_t joined_to = joins ? std::max(to, latest_to) : to;
    runs[in_row - int32_t(joins)] = {int16_t(joined_from), int16_t(joined_to - joined_from), word};
    runs_in_row[y] = in_row + 1 - int32_t(joins);
    runs_waiting = true;
}

// A Bresenham walk's place on each row, without stepping through it pixel by
// pixel. Going down dy rows and dx columns (the walk of draw_line, ties taking
// the minor step), a steep line has taken floor((2 dx r + dy) / (2 dy)) minor
// steps when it reaches row r, and a shallow line enters row r at column step
// ceil(dx (2r - 1) / (2 dy)). The divisions by 2 dy are multiplications by
// floor(2^32 / (2 dy)) + 1 and a shift, exact while the numerator times 2 dy
// stays below 2^32: inside the area numerators stay below 2^18, 2 dy below 2^9.
constexpr std::array<uint32_t, raster_area_height> make_half_reciprocals() {
    std::array<uint32_t, raster_area_height> table{};
    for (int32_t dy = 1; dy < raster_area_height; ++dy)
        table[size_t(dy)] = uint32_t((uint64_t(1) << 32) / uint64_t(2 * dy) + 1);
    return table;
}
constexpr std::array<uint32_t, raster_area_height> half_reciprocals = make_half_reciprocals();

// Calls visit(y, first, last) for each row of the walk from (xs, ys) down to
// (xe, ye), both inside the area and ys < ye, with the row's leftmost and
// rightmost column: each row's pixels of a walk are one run. Sx is the walk's
// direction across.
template <int32_t Sx, class Visit>
inline void walk_rows(int32_t xs, int32_t ys, int32_t xe, int32_t ye, Visit visit) {
    const int32_t dy = ye - ys;
    const int32_t dx = Sx > 0 ? xe - xs : xs - xe;
    const uint64_t reciprocal = half_reciprocals[size_t(dy)];
    const auto over_2dy = [reciprocal](uint32_t n) { return int32_t((n * reciprocal) >> 32); };
    if (dx <= dy) {
        uint32_t n = uint32_t(dy);
        for (int32_t y = ys; y <= ye; ++y, n += uint32_t(2 * dx)) {
            const int32_t x = xs + Sx * over_2dy(n);
            visit(y, x, x);
        }
        return;
    }
    // Column steps, from the start, at which the walk enters this row and the next.
    int32_t enter = 0;
    uint32_t n = uint32_t(dx + 2 * dy - 1);
    for (int32_t y = ys; y < ye; ++y, n += uint32_t(2 * dx)) {
        const int32_t next = over_2dy(n);
        const int32_t a = xs + Sx * enter, b = xs + Sx * (next - 1);
        Sx > 0 ? visit(y, a, b) : visit(y, b, a);
        enter = next;
    }
    const int32_t a = xs + Sx * enter;
    Sx > 0 ? visit(ye, a, xe) : visit(ye, xe, a);
}

// An edge of the current polygon through the area's border: the walk of
// draw_line, recording each pixel inside the area and writing it only on rows
// the fill does not cover.
void trace_clipped_edge(int32_t x, int32_t y, int32_t xe, int32_t ye, uint32_t word) {
    const int32_t dx = xe >= x ? xe - x : x - xe;
    const int32_t dy = ye - y;
    const int32_t sx = xe >= x ? 1 : -1;
    const auto visit = [&](int32_t px, int32_t py) {
        if (!inside_area(px, py)) return;
        extend_span(px, py);
        if (!polygon_fill_covers(py)) add_run(py, px, 1, word);
    };
    visit(x, y);
    if (dx > dy) {
        int32_t e = 2 * dy - dx;
        for (int32_t i = 0; i < dx; ++i) {
            const int32_t minor = e >= 0;
            y += minor;
            e += minor ? 2 * (dy - dx) : 2 * dy;
            x += sx;
            visit(x, y);
        }
    } else {
        int32_t e = 2 * dx - dy;
        for (int32_t i = 0; i < dy; ++i) {
            const int32_t minor = e >= 0;
            x += minor ? sx : 0;
            e += minor ? 2 * (dx - dy) : 2 * dx;
            ++y;
            visit(x, y);
        }
    }
}

} // namespace

void raster_touched_rows(int32_t* first, int32_t* last) {
    *first = touched_first;
    *last = touched_last;
}

void raster_touch_rows(int32_t first, int32_t last) {
    touch_rows(first, last);
}

// What is drawn at once must land after what is waiting.
void raster_settle_waiting_runs() {
    if (runs_waiting || layer_clear_waiting) paint_runs();
}

void raster_reset() {
    reset_spans_to_start();
    row_top = row_bottom = 0.0f;
    polygon_first_row = polygon_last_row = 0;
    std::memset(waiting_runs, 0, sizeof waiting_runs);
    std::memset(runs_in_row, 0, sizeof runs_in_row);
    runs_waiting = false;
    layer_clear_waiting = false;
}

void reset_spans(bool enabled) {
    if (!enabled) return;
    for (int32_t y = touched_first; y <= touched_last; ++y)
        span_table[y] = {span_empty_min, span_empty_max};
    touched_first = raster_area_height;
    touched_last = -1;
}

void reset_spans_to_start() {
    std::memset(span_table, 0, sizeof span_table);
    touched_first = 0;
    touched_last = raster_area_height - 1;
}

void extend_span(int32_t x, int32_t y) {
    touch_rows(y, y);
    record_column(x, y);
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

void filled_rows(int32_t* first, int32_t* last) {
    // Clamping before the truncation gives exactly the rows the truncated range
    // would, without converting a float that does not fit an integer.
    float top = row_top, bottom = row_bottom;
    *first = *last = 0;
    if (!(top < bottom)) return;
    if (top < 0.0f) top = 0.0f;
    if (bottom > float(raster_area_height)) bottom = float(raster_area_height);
    *first = static_cast<int32_t>(top);
    *last = static_cast<int32_t>(bottom);
}

void polygon_begin(bool filled) {
    reset_spans(true);
    polygon_first_row = polygon_last_row = 0;
    if (filled) filled_rows(&polygon_first_row, &polygon_last_row);
}

void polygon_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1, rgb_colour colour) {
    if (y0 == y1) return;
    if (y1 < y0) {
        const int32_t tx = x0, ty = y0;
        x0 = x1, y0 = y1, x1 = tx, y1 = ty;
    }
    const uint32_t word = packed_pixel(colour);
    if (!inside_area(x0, y0) || !inside_area(x1, y1)) {
        trace_clipped_edge(x0, y0, x1, y1, word);
        return;
    }
    touch_rows(y0, y1);
    // Record each row's run by its ends; rows the fill will not paint (usually
    // none or one) get the run itself.
    const auto visit = [word](int32_t y, int32_t first, int32_t last) {
        span_entry& entry = span_table[y];
        entry.min_x = std::min(entry.min_x, first);
        entry.max_x = std::max(entry.max_x, last);
        if (!polygon_fill_covers(y)) add_run(y, first, last - first + 1, word);
    };
    if (x1 >= x0)
        walk_rows<1>(x0, y0, x1, y1, visit);
    else
        walk_rows<-1>(x0, y0, x1, y1, visit);
}

void polygon_fill(rgb_colour colour) {
    // On a covered row the edge pixels all lie from min_x to max_x and have
    // the fill's colour, so together with the fill they are exactly that run,
    // both ends included. A row with a single recorded column is its one pixel.
    int32_t first = polygon_first_row < touched_first ? touched_first : polygon_first_row;
    int32_t last = polygon_last_row > touched_last + 1 ? touched_last + 1 : polygon_last_row;
    const uint32_t word = packed_pixel(colour);
    for (int32_t y = first; y < last; ++y) {
        const span_entry entry = span_table[y];
        if (entry.min_x > entry.max_x) continue;
        add_run(y, entry.min_x, entry.max_x - entry.min_x + 1, word);
    }
}

void defer_layer_clear() {
    layer_clear_waiting = true;
}

void paint_runs() {
    const bool clear = layer_clear_waiting;
    for (int32_t y = 0; y < raster_area_height; ++y) {
        pixel_word* row = row_pixels(y);
        const int32_t count = runs_in_row[y];
        if (count == 0) {
            if (!clear) continue;
            // Rows without runs are cleared together.
            int32_t last = y;
            while (last + 1 < raster_area_height && runs_in_row[last + 1] == 0) ++last;
            std::memset(row, 0, size_t(last - y + 1) * screen_buffer_width * 4);
            y = last;
            continue;
        }
        const pixel_run* runs = waiting_runs[y];
        // From the last run back: cover is one stretch of columns that later
        // runs paint in full, so a run inside it can be left out. The runs to
        // paint are gathered at the end of visible, in their order. While every
        // run joins the cover, it is all the runs paint, and only the rest of
        // the row needs clearing.
        pixel_run visible[runs_per_row];
        int32_t first_visible = runs_per_row - 1;
        visible[first_visible] = runs[count - 1];
        int32_t cover_from = runs[count - 1].from;
        int32_t cover_to = cover_from + runs[count - 1].count - 1;
        bool one_stretch = true;
        for (int32_t k = count - 2; k >= 0; --k) {
            const int32_t from = runs[k].from, to = from + runs[k].count - 1;
            const bool hidden = from >= cover_from && to <= cover_to;
            visible[first_visible - 1] = runs[k];
            first_visible -= int32_t(!hidden);
            const bool joins = from <= cover_to + 1 && to >= cover_from - 1;
            const bool longer = to - from > cover_to - cover_from;
            cover_from = joins ? std::min(from, cover_from) : longer ? from : cover_from;
            cover_to = joins ? std::max(to, cover_to) : longer ? to : cover_to;
            one_stretch = one_stretch && joins;
        }
        if (clear) {
            // What the runs leave, or the whole row when they leave gaps. (Two
            // calls of variable size also keep the compiler from putting a
            // slower string instruction in place of a row-sized memset.)
            const int32_t keep_from = one_stretch ? cover_from : screen_buffer_width;
            const int32_t keep_to = one_stretch ? cover_to + 1 : screen_buffer_width;
            std::memset(row, 0, size_t(keep_from) * 4);
            std::memset(row + keep_to, 0, size_t(screen_buffer_width - keep_to) * 4);
        }
        for (int32_t k = first_visible; k < runs_per_row; ++k)
            paint_run(row + visible[k].from, visible[k].count, visible[k].word);
        runs_in_row[y] = 0;
    }
    runs_waiting = false;
    layer_clear_waiting = false;
}
