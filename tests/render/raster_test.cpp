#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "render/raster.h"
#include "render/raster_reference.h"
#include "render/screen_buffer.h"
#include "render_fixture.h"

namespace {

using raster_test = render_test;

using pixel_set = std::set<std::pair<int, int>>;
constexpr rgb_colour red = {200, 10, 20};

struct line_case {
    const char* name;
    int x0, y0, x1, y1;
    pixel_set pixels; // everything the walk writes and records
};

const std::vector<line_case> line_cases = {
    {"shallow", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
    {"steep leftwards", 2, 0, 0, 4, {{2, 0}, {1, 1}, {1, 2}, {0, 3}, {0, 4}}},
    {"diagonal takes the steep branch", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {"horizontal", 3, 7, 9, 7, {}},
    {"zero length", 4, 4, 4, 4, {}},
    // Through the area's edges: the walk goes on, only inside pixels land.
    {"leaves on the left", 1, 10, -2, 13, {{1, 10}, {0, 11}}},
    {"leaves on the right", 318, 20, 321, 23, {{318, 20}, {319, 21}}},
    {"leaves at the bottom", 100, 254, 100, 258, {{100, 254}, {100, 255}}},
    {"enters at the top", 50, -2, 50, 1, {{50, 0}, {50, 1}}},
};

pixel_set recorded_pixels_as_spans() {
    // The rows and the end columns the span table holds, as pixels.
    pixel_set spans;
    for (int y = 0; y < raster_area_height; ++y) {
        const span_entry e = span_table[y];
        if (e.min_x == span_empty_min && e.max_x == span_empty_max) continue;
        spans.insert({e.min_x, y});
        spans.insert({e.max_x, y});
    }
    return spans;
}

TEST_F(raster_test, line_walks_put_down_their_pixels_in_both_directions) {
    for (const line_case& c : line_cases) {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? " reversed" : ""));
            std::memset(screen_buffer, 0, screen_buffer_bytes);
            reset_spans(true);
            if (reversed)
                draw_line(c.x1, c.y1, c.x0, c.y0, red, true);
            else
                draw_line(c.x0, c.y0, c.x1, c.y1, red, true);
            EXPECT_EQ(opaque_back_pixels(), c.pixels);
            // Each of these walks puts at most two pixels in a row, so the
            // span ends are exactly its pixels.
            EXPECT_EQ(recorded_pixels_as_spans(), c.pixels);
            for (const auto& [x, y] : c.pixels)
                EXPECT_EQ(read_pixel(x, y), (pixel_rgba{200, 10, 20, 255}));
        }
    }
}

TEST_F(raster_test, long_walks_record_each_rows_ends_and_keep_their_length) {
    // Runs of many pixels a row, inside the area and through its edges.
    const struct {
        int x0, y0, x1, y1;
    } cases[] = {{0, 0, 40, 3},     {300, 10, 10, 14},    {5, 5, 9, 120},    {100, 100, 60, 180},
                 {-30, 50, 30, 53}, {290, 200, 350, 262}, {10, -40, 30, 40}, {0, 0, 319, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " to " +
                     std::to_string(c.x1) + "," + std::to_string(c.y1));
        std::memset(screen_buffer, 0, screen_buffer_bytes);
        reset_spans(true);
        draw_line(c.x0, c.y0, c.x1, c.y1, red, true);
        std::map<int, std::pair<int, int>> rows;
        for (const auto& [x, y] : opaque_back_pixels()) {
            auto [it, fresh] = rows.insert({y, {x, x}});
            if (!fresh)
                it->second = {std::min(it->second.first, x), std::max(it->second.second, x)};
        }
        for (int y = 0; y < raster_area_height; ++y) {
            const auto it = rows.find(y);
            const span_entry e = span_table[y];
            if (it == rows.end()) {
                EXPECT_EQ(e.min_x, span_empty_min) << y;
            } else {
                EXPECT_EQ(e.min_x, it->second.first) << y;
                EXPECT_EQ(e.max_x, it->second.second) << y;
            }
        }
        // Inside the area the walk puts down max(dx, dy) + 1 pixels.
        const bool inside = c.x0 >= 0 && c.x1 >= 0 && c.x0 < 320 && c.x1 < 320 && c.y0 >= 0 &&
                            c.y1 >= 0 && c.y0 < 256 && c.y1 < 256;
        if (inside) {
            const size_t length =
                size_t(std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0))) + 1;
            EXPECT_EQ(opaque_back_pixels().size(), length);
        }
    }
}

TEST_F(raster_test, line_without_recording_draws_but_leaves_the_spans) {
    reset_spans(true);
    draw_line(0, 0, 5, 2, red, false);
    EXPECT_EQ(opaque_back_pixels().size(), 6u);
    EXPECT_TRUE(recorded_pixels_as_spans().empty());
}

TEST_F(raster_test, plot_pixel_stays_inside_the_drawing_area) {
    struct {
        int x, y;
        bool written;
    } cases[] = {{320, 10, false}, {-1, 0, false},   {0, 256, false},
                 {0, -1, false},   {319, 255, true}, {0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        std::memset(screen_buffer, 0, screen_buffer_bytes);
        reset_spans(true);
        plot_pixel(c.x, c.y, red, true);
        EXPECT_EQ(opaque_back_pixels().size(), c.written ? 1u : 0u);
        // Nothing else in the whole buffer, front layer included.
        size_t nonzero = 0;
        for (size_t i = 0; i < screen_buffer_bytes; ++i) nonzero += screen_buffer[i] != 0;
        EXPECT_EQ(nonzero, c.written ? 4u : 0u);
        EXPECT_EQ(recorded_pixels_as_spans().size(), c.written ? 1u : 0u);
    }
}

TEST_F(raster_test, reset_empties_the_table_only_when_enabled) {
    reset_spans(true);
    extend_span(5, 40);
    extend_span(9, 40);
    reset_spans(false);
    EXPECT_EQ(span_table[40].min_x, 5);
    EXPECT_EQ(span_table[40].max_x, 9);
    reset_spans(true);
    EXPECT_EQ(span_table[40].min_x, span_empty_min);
    EXPECT_EQ(span_table[40].max_x, span_empty_max);
    // An empty table fills nothing over any range.
    row_top = 0.0f;
    row_bottom = 256.0f;
    fill_spans(red);
    EXPECT_TRUE(opaque_back_pixels().empty());
}

TEST_F(raster_test, the_all_zero_start_state_fills_nothing) {
    reset_spans_to_start();
    row_top = 0.0f;
    row_bottom = 256.0f;
    fill_spans(red);
    EXPECT_TRUE(opaque_back_pixels().empty());
}

TEST_F(raster_test, fill_paints_up_to_but_not_including_the_last_column_and_row) {
    reset_spans(true);
    extend_span(5, 60);
    extend_span(9, 60);
    extend_span(7, 61); // a single column: not filled
    for (int y = 44; y <= 145; ++y)
        if (y != 60 && y != 61) extend_span(100, y), extend_span(102, y);
    row_top = 44.3f;
    row_bottom = 145.7f;
    fill_spans(red);

    pixel_set expected = {{5, 60}, {6, 60}, {7, 60}, {8, 60}};
    for (int y = 44; y <= 144; ++y)
        if (y != 60 && y != 61) expected.insert({100, y}), expected.insert({101, y});
    EXPECT_EQ(opaque_back_pixels(), expected);
}

TEST_F(raster_test, row_range_is_clamped_to_the_area) {
    const projected_point points[] = {{0.0f, -100.0f}, {3.0f, 200.0f}, {1.0f, 10.0f}};
    measure_row_range(points, 3, 95.0f);
    EXPECT_EQ(row_top, 0.0f);
    EXPECT_EQ(row_bottom, 256.0f);

    const projected_point inside[] = {{0.0f, -10.5f}, {0.0f, 20.25f}};
    measure_row_range(inside, 2, 95.0f);
    EXPECT_EQ(row_top, 84.5f);
    EXPECT_EQ(row_bottom, 115.25f);
    // With no points, point 0 still sets the range.
    measure_row_range(inside + 1, 0, 95.0f);
    EXPECT_EQ(row_top, 115.25f);
    EXPECT_EQ(row_bottom, 115.25f);
}

TEST_F(raster_test, clamped_range_fills_rows_zero_to_255) {
    reset_spans(true);
    for (int y = 0; y < 256; ++y) extend_span(10, y), extend_span(12, y);
    const projected_point points[] = {{0.0f, -100.0f}, {0.0f, 200.0f}};
    measure_row_range(points, 2, 95.0f);
    fill_spans(red);
    EXPECT_EQ(opaque_back_pixels().size(), 2u * 256u);
}

// A triangle with its point at (tip_x, 10) and its far side 20 columns away,
// drawn as the cube draws a polygon.
void draw_triangle(int tip_x, int side_x) {
    reset_spans(true);
    draw_line(side_x, 0, tip_x, 10, red, true);
    draw_line(tip_x, 10, side_x, 20, red, true);
    draw_line(side_x, 20, side_x, 0, red, true);
    const projected_point points[] = {{0.0f, 0.0f}, {0.0f, 10.0f}, {0.0f, 20.0f}};
    measure_row_range(points, 3, 0.0f);
    fill_spans(red);
}

TEST_F(raster_test, polygon_across_the_edge_is_filled_only_between_recorded_pixels) {
    // On screen, the triangle's inside is filled.
    draw_triangle(30, 10);
    EXPECT_EQ(read_pixel(20, 10).a, 255);
    EXPECT_EQ(read_pixel(12, 5).a, 255);

    // Its side off the left edge records nothing, so each row is filled only
    // between the pixels of the edges that are on screen: the inside next to
    // column 0 stays empty.
    std::memset(screen_buffer, 0, screen_buffer_bytes);
    draw_triangle(10, -10);
    const pixel_set pixels = opaque_back_pixels();
    EXPECT_EQ(read_pixel(0, 10).a, 0);
    EXPECT_EQ(read_pixel(5, 10).a, 0);
    EXPECT_EQ(read_pixel(10, 10).a, 255);
    for (const auto& [x, y] : pixels) EXPECT_GE(x, 0);
    // Exactly the on-screen pixels of the two slanted walks.
    std::memset(screen_buffer, 0, screen_buffer_bytes);
    draw_line(-10, 0, 10, 10, red, false);
    draw_line(10, 10, -10, 20, red, false);
    EXPECT_EQ(pixels, opaque_back_pixels());

    // The same on the right edge.
    std::memset(screen_buffer, 0, screen_buffer_bytes);
    draw_triangle(309, 329);
    EXPECT_EQ(read_pixel(319, 10).a, 0);
    EXPECT_EQ(read_pixel(309, 10).a, 255);
    for (const auto& [x, y] : opaque_back_pixels()) EXPECT_LT(x, 320);
}

} // namespace
