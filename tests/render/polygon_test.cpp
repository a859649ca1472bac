// The cube's polygon path (polygon_begin, polygon_edge, polygon_fill) against
// the plain calls it stands for: reset_spans, draw_line with recording, and
// fill_spans over the same row range. Both must leave the same bytes and the
// same span table.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "render/raster.h"
#include "render/raster_reference.h"
#include "render/screen_buffer.h"
#include "render_fixture.h"

namespace {

using polygon_test = render_test;

// Differs from the backdrop in all three channels, so a pixel written by mistake shows up in any
// of them.
constexpr rgb_colour colour = {10, 200, 30};
// Pixels neither path writes must keep this.
constexpr uint8_t backdrop = 0x5a;

struct polygon_case {
    // Shown in the failure trace, to tell which shape went wrong.
    const char* name;
    // Each edge is x0, y0, x1, y1, drawn in the order given. The edges need not form a closed
    // shape.
    std::vector<std::array<int, 4>> edges;
    bool filled;
    // Go into row_top and row_bottom. The lower bound is exclusive: with a bottom of 60.0, a
    // corner on row 60 gets its edge pixels but that row is not filled.
    float top, bottom;
};

const std::vector<polygon_case> polygon_cases = {
    {"triangle, bottom row outside the fill",
     {{50, 10, 90, 40}, {90, 40, 20, 60}, {20, 60, 50, 10}},
     true,
     10.0f,
     60.0f},
    {"shallow edges meeting on the bottom row",
     {{10, 30, 140, 50}, {140, 50, 60, 51}, {60, 51, 10, 30}},
     true,
     30.0f,
     51.0f},
    {"range cuts rows at both ends",
     {{100, 5, 160, 80}, {160, 80, 70, 120}, {70, 120, 100, 5}},
     true,
     20.5f,
     90.9f},
    {"range below the polygon",
     {{5, 5, 40, 20}, {40, 20, 5, 30}, {5, 30, 5, 5}},
     true,
     100.0f,
     200.0f},
    {"empty range", {{5, 5, 40, 20}, {40, 20, 5, 30}, {5, 30, 5, 5}}, true, 25.0f, 25.0f},
    {"range clamped to the area",
     {{0, 0, 319, 128}, {319, 128, 0, 255}, {0, 255, 0, 0}},
     true,
     -40.0f,
     400.0f},
    {"one column per row", {{30, 10, 30, 50}, {30, 50, 30, 10}}, true, 0.0f, 256.0f},
    {"sliver of single and double columns",
     {{30, 10, 31, 50}, {31, 50, 30, 90}},
     true,
     0.0f,
     256.0f},
    {"horizontal and zero-length edges add nothing",
     {{10, 40, 80, 40}, {80, 40, 45, 90}, {45, 90, 10, 40}, {45, 90, 45, 90}},
     true,
     0.0f,
     256.0f},
    {"across the left border",
     {{-30, 20, 40, 50}, {40, 50, -10, 90}, {-10, 90, -30, 20}},
     true,
     20.0f,
     90.0f},
    {"across the right border",
     {{300, 20, 350, 60}, {350, 60, 290, 100}, {290, 100, 300, 20}},
     true,
     20.0f,
     100.0f},
    {"across the top and the bottom",
     {{50, -20, 120, 140}, {120, 140, 60, 300}, {60, 300, 50, -20}},
     true,
     0.0f,
     256.0f},
    {"outline only", {{50, 10, 90, 40}, {90, 40, 20, 60}, {20, 60, 50, 10}}, false, 10.0f, 60.0f},
    {"outline only, across the border",
     {{-20, 10, 30, 40}, {30, 40, 20, 270}},
     false,
     0.0f,
     256.0f},
};

struct drawn {
    std::vector<uint8_t> pixels;
    std::vector<span_entry> spans;
};

// The whole buffer, or only the back layer.
drawn capture(size_t bytes) {
    // Both parts are copies, because the next path drawn overwrites the buffer and the span table.
    // For the smaller sizes, bytes must cover the rows that matter counted from the top of the
    // buffer.
    return {std::vector<uint8_t>(screen_buffer, screen_buffer + bytes),
            std::vector<span_entry>(span_table, span_table + raster_area_height)};
}

// The reference side. The lines record the leftmost and rightmost column of each row in
// span_table, and fill_spans reads them back, so the table must be reset before the first edge.
drawn draw_plainly(const polygon_case& c, size_t bytes = screen_buffer_bytes) {
    std::memset(screen_buffer, backdrop, bytes);
    reset_spans(true);
    for (const auto& e : c.edges) draw_line(e[0], e[1], e[2], e[3], colour, true);
    row_top = c.top;
    row_bottom = c.bottom;
    if (c.filled) fill_spans(colour);
    return capture(bytes);
}

drawn draw_as_polygon(const polygon_case& c, size_t bytes = screen_buffer_bytes) {
    std::memset(screen_buffer, backdrop, bytes);
    // The row range is in place before polygon_begin, so it is the same for the edges and the
    // fill. The plain path sets it only ahead of fill_spans.
    row_top = c.top;
    row_bottom = c.bottom;
    polygon_begin(c.filled);
    for (const auto& e : c.edges) polygon_edge(e[0], e[1], e[2], e[3], colour);
    if (c.filled) polygon_fill(colour);
    // The polygon calls may leave runs waiting, so they must be painted before the buffer is
    // copied.
    paint_runs();
    return capture(bytes);
}

// Returns the length of a when the two are equal, which is what callers compare with. The second
// vector must be at least as long as the first, which holds when both were captured with the same
// byte count.
size_t first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    return size_t(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
}

TEST_F(polygon_test, polygon_path_leaves_what_the_plain_calls_leave) {
    for (const polygon_case& c : polygon_cases) {
        SCOPED_TRACE(c.name);
        // Leftovers in the table from an earlier polygon must not matter.
        reset_spans_to_start();
        const drawn plain = draw_plainly(c);
        // Repeated so that the second path starts from the same table as the first and not from
        // the spans the first one left.
        reset_spans_to_start();
        const drawn polygon = draw_as_polygon(c);
        const size_t at = first_difference(plain.pixels, polygon.pixels);
        // The offset becomes a position through 4 bytes a pixel and 512 pixels a row: offset 2068
        // is pixel 517, which is (5, 1).
        EXPECT_EQ(at, plain.pixels.size())
            << "first at pixel (" << at / 4 % 512 << ", " << at / 4 / 512 << ")";
        // Goes over the whole table, so rows that no edge touched must match as well.
        for (int y = 0; y < raster_area_height; ++y) {
            EXPECT_EQ(plain.spans[y].min_x, polygon.spans[y].min_x) << y;
            EXPECT_EQ(plain.spans[y].max_x, polygon.spans[y].max_x) << y;
        }
    }
}

TEST_F(polygon_test, polygon_path_keeps_the_walks_of_every_slope) {
    // Every slope from one point, both ways round, filled over a range that
    // leaves out the lower end's row: the edge pixels there must be exact.
    for (int dx = -30; dx <= 30; ++dx) {
        for (int dy = 1; dy <= 30; ++dy) {
            SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
            // The first edge runs down from (100, 50), the second back up to (160, 50). With dy =
            // 30 the lower end is on row 80 and the range stops at 79.5, so row 80 shows edge
            // pixels alone.
            const polygon_case c = {"",
                                    {{100, 50, 100 + dx, 50 + dy}, {100 + dx, 50 + dy, 160, 50}},
                                    true,
                                    50.0f,
                                    49.5f + float(dy)};
            // The rows the walks can reach are enough to compare.
            const size_t rows_bytes = size_t(96) * screen_buffer_width * 4;
            // Both paths set the backdrop in these 96 rows only, and the lowest row reached is 80.
            // Anything below may hold old pixels and is not compared.
            const drawn plain = draw_plainly(c, rows_bytes);
            const drawn polygon = draw_as_polygon(c, rows_bytes);
            ASSERT_EQ(first_difference(plain.pixels, polygon.pixels), plain.pixels.size());
        }
    }
}

// Thin triangles side by side and overlapping, far more to a row than wait
// for painting at once; each two in a row share a colour, so their runs join.
struct layered_polygons {
    // The last triangle starts at column 267 and ends by column 279, so the whole set stays clear
    // of the right border at 320.
    static constexpr int count = 90;
    // i / 2 is an integer division, so 0 and 1 share a colour, then 2 and 3, and so on. The green
    // part falls by one per pair, which keeps all 45 pairs distinct; triangles 4 and 5 get (80,
    // 253, 14).
    static rgb_colour colour_of(int i) { return {40 * (i / 2 % 3), 255 - i / 2, 7 * (i / 2 % 5)}; }
    // Three corners as x, y pairs. Starts lie 3 columns apart while the middle corner reaches 9 to
    // 12 columns to the right, so neighbours overlap. Triangle 10 has (30, 23), (41, 60) and (31,
    // 100).
    static std::array<int, 6> corners(int i) {
        const int x = 3 * i;
        return {x, 20 + i % 7, x + 9 + i % 4, 60, x + i % 3, 100 - i % 5};
    }
};

void draw_layers_plainly() {
    for (int i = 0; i < layered_polygons::count; ++i) {
        const auto c = layered_polygons::corners(i);
        // The table holds the spans of one polygon at a time. Without a reset here, each fill
        // would stretch back to the triangles before it.
        reset_spans(true);
        draw_line(c[0], c[1], c[2], c[3], layered_polygons::colour_of(i), true);
        draw_line(c[2], c[3], c[4], c[5], layered_polygons::colour_of(i), true);
        draw_line(c[4], c[5], c[0], c[1], layered_polygons::colour_of(i), true);
        fill_spans(layered_polygons::colour_of(i));
    }
}

// Leaves its runs waiting on purpose: the caller paints them, so that many polygons pile up on the
// same rows first. The edges come in the same order as in draw_layers_plainly, and both use the
// row range set by the caller.
void draw_layers_as_polygons() {
    for (int i = 0; i < layered_polygons::count; ++i) {
        const auto c = layered_polygons::corners(i);
        polygon_begin(true);
        polygon_edge(c[0], c[1], c[2], c[3], layered_polygons::colour_of(i));
        polygon_edge(c[2], c[3], c[4], c[5], layered_polygons::colour_of(i));
        polygon_edge(c[4], c[5], c[0], c[1], layered_polygons::colour_of(i));
        polygon_fill(layered_polygons::colour_of(i));
    }
}

// Where triangles overlap the later one must win, even though painting is put off and runs of
// equal colour may be joined.
TEST_F(polygon_test, many_polygons_on_the_same_rows_paint_in_their_order) {
    // The top corners lie on rows 20 to 26 and the bottom ones on rows 96 to 100, so this range
    // cuts through some triangles at each end and leaves others whole.
    row_top = 22.5f;
    row_bottom = 98.0f;
    std::memset(screen_buffer, backdrop, screen_buffer_bytes);
    draw_layers_plainly();
    const drawn plain = capture(screen_buffer_bytes);

    std::memset(screen_buffer, backdrop, screen_buffer_bytes);
    draw_layers_as_polygons();
    paint_runs();
    const drawn polygons = capture(screen_buffer_bytes);
    const size_t at = first_difference(plain.pixels, polygons.pixels);
    EXPECT_EQ(at, plain.pixels.size())
        << "first at pixel (" << at / 4 % 512 << ", " << at / 4 / 512 << ")";
}

TEST_F(polygon_test, deferred_clear_is_the_whole_back_layer_cleared_first) {
    row_top = 22.5f;
    row_bottom = 98.0f;
    // What is in the buffer before, on both layers, over the whole width.
    std::memset(screen_buffer, backdrop, screen_buffer_bytes);
    // The clear as it would be done at once: zero bytes, alpha included, in the back layer, while
    // the front layer keeps the backdrop.
    std::memset(screen_buffer, 0, back_layer_bytes);
    draw_layers_plainly();
    const drawn plain = capture(screen_buffer_bytes);

    // The second round has no polygons at all, so the clear must be carried out by paint_runs
    // alone and not as a side effect of drawing.
    for (bool with_polygons : {true, false}) {
        SCOPED_TRACE(with_polygons ? "with polygons" : "nothing drawn");
        std::memset(screen_buffer, backdrop, screen_buffer_bytes);
        defer_layer_clear();
        if (with_polygons) draw_layers_as_polygons();
        paint_runs();
        if (with_polygons) {
            EXPECT_EQ(first_difference(plain.pixels, capture(screen_buffer_bytes).pixels),
                      plain.pixels.size());
        } else {
            const std::vector<uint8_t> zero(back_layer_bytes, 0);
            EXPECT_TRUE(std::equal(zero.begin(), zero.end(), screen_buffer));
            // The first and last bytes of the front layer, to show that the clear stops exactly
            // where the back layer ends.
            EXPECT_EQ(screen_buffer[back_layer_bytes], backdrop);
            EXPECT_EQ(screen_buffer[screen_buffer_bytes - 1], backdrop);
        }
    }
}

// draw_line and plot_pixel write at once, while the clear and the triangle are still waiting. If
// the waiting work did not come first, the later paint_runs would cover the blue pixels or wipe
// them out.
TEST_F(polygon_test, drawing_at_once_lands_on_what_is_waiting) {
    constexpr rgb_colour blue = {0, 0, 250};
    std::memset(screen_buffer, backdrop, screen_buffer_bytes);
    row_top = 0.0f;
    row_bottom = 256.0f;
    defer_layer_clear();
    polygon_begin(true);
    polygon_edge(10, 10, 40, 40, colour);
    polygon_edge(40, 40, 10, 70, colour);
    polygon_edge(10, 70, 10, 10, colour);
    polygon_fill(colour);
    // Over the waiting polygon, and after the waiting clear.
    draw_line(15, 30, 15, 32, blue, false);
    // Lies outside the triangle, so here only the waiting clear could erase the pixel.
    plot_pixel(300, 200, blue, false);
    paint_runs();
    EXPECT_EQ(read_pixel(15, 31), (pixel_rgba{0, 0, 250, 255}));
    // One column right of the blue line and still inside the triangle, which reaches from column
    // 10 to 31 on this row: the line covered its own column and nothing more.
    EXPECT_EQ(read_pixel(16, 31), (pixel_rgba{10, 200, 30, 255}));
    EXPECT_EQ(read_pixel(300, 200), (pixel_rgba{0, 0, 250, 255}));
    // Beyond the visible 320 columns, yet cleared, since the clear covers the full width of the
    // buffer.
    EXPECT_EQ(read_pixel(400, 10), (pixel_rgba{0, 0, 0, 0}));
}

TEST_F(polygon_test, polygon_edges_record_what_the_walks_record_over_the_whole_area) {
    // Every slope an edge inside the area can have, from a corner: the ends
    // recorded on each row must be the walk's.
    std::vector<span_entry> walked(raster_area_height);
    row_top = 0.0f;
    row_bottom = 256.0f;
    for (int dy = 1; dy < raster_area_height; ++dy) {
        for (int dx = -(raster_area_width - 1); dx < raster_area_width; ++dx) {
            // A slope to the left starts at the right-hand corner and the others at the left, so
            // that no edge leaves the area.
            const int x0 = dx < 0 ? raster_area_width - 1 : 0;
            reset_spans(true);
            draw_line(x0, 0, x0 + dx, dy, colour, true);
            // Copied before the second path starts, because both record into the same span_table.
            // Only rows 0 to dy can be touched by the edge.
            std::copy(span_table, span_table + dy + 1, walked.begin());
            polygon_begin(true);
            // The same edge from its lower end to its upper one: the recorded spans must not
            // depend on the direction. No paint_runs is needed, as only the table is compared and
            // not the pixels.
            polygon_edge(x0 + dx, dy, x0, 0, colour);
            for (int y = 0; y <= dy; ++y) {
                // FAIL ends the test at the first row that differs, so one broken slope doesn't
                // report thousands of others.
                if (span_table[y].min_x != walked[y].min_x ||
                    span_table[y].max_x != walked[y].max_x)
                    FAIL() << "dx " << dx << " dy " << dy << " row " << y << ": "
                           << span_table[y].min_x << "-" << span_table[y].max_x << ", walk "
                           << walked[y].min_x << "-" << walked[y].max_x;
            }
        }
    }
}

} // namespace
