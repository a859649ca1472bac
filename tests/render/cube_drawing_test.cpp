// The cube's frames against the same frames drawn with the plain rasteriser
// calls, face by face as described for the cube: reset, six walks, fill over
// the object's rows, then each decal polygon. The cube takes shortcuts that
// must never change a byte.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "render/cube.h"
#include "render/raster_reference.h"
#include "render/screen_buffer.h"
#include "render_fixture.h"
#include "shared/intro_state.h"
#include "shell/intro_compose.h"

namespace {

using cube_drawing_test = render_test;

constexpr uint8_t backdrop = 0x5a;

void plain_edge(int32_t a, int32_t b, rgb_colour colour) {
    if (a < 0 || b < 0 || a >= vertex_count || b >= vertex_count) return;
    const screen_position p = cube_screen_position(projected_points[a]);
    const screen_position q = cube_screen_position(projected_points[b]);
    draw_line(p.column, p.row, q.column, q.row, colour, true);
}

void plain_fill(rgb_colour colour) {
    measure_row_range(projected_points, vertex_count, centre_row);
    fill_spans(colour);
}

// Draws the face table as it stands after a frame (its order, intensities and
// projected points are the ones that frame drew with).
void draw_plainly() {
    for (const face_record& face : face_table) {
        reset_spans(true);
        const rgb_colour face_colour = cube_shade_colour(face.colour_index, face.intensity);
        const int32_t* c = face.vertex_index;
        plain_edge(c[0], c[1], face_colour);
        plain_edge(c[1], c[3], face_colour);
        plain_edge(c[3], c[0], face_colour);
        plain_edge(c[1], c[2], face_colour);
        plain_edge(c[2], c[3], face_colour);
        plain_edge(c[3], c[1], face_colour);
        plain_fill(face_colour);
        reset_spans(true);
        const rgb_colour decal_colour = cube_shade_colour(decal_colour_ramp, face.intensity);
        for (int32_t i = 0; i < decal_count[face.face_id]; ++i) {
            const decal_entry e = decal_lists[face.face_id][i];
            if (e.a == decal_polygon_end) {
                plain_fill(decal_colour);
                reset_spans(true);
            } else if (e.b != decal_polygon_end) {
                plain_edge(e.a, e.b, decal_colour);
            }
        }
    }
}

// Runs frames and compares every k-th one with its plain drawing, on a
// backdrop that shows any pixel written that should not be.
void expect_frames_as_plain(int frames, int every) {
    std::vector<uint8_t> drawn(screen_buffer_bytes);
    std::vector<span_entry> spans(raster_area_height);
    for (int frame = 1; frame <= frames; ++frame) {
        std::memset(screen_buffer, backdrop, screen_buffer_bytes);
        cube_draw_frame();
        if (frame % every != 0) continue;
        SCOPED_TRACE("frame " + std::to_string(frame));
        std::memcpy(drawn.data(), screen_buffer, screen_buffer_bytes);
        std::copy(span_table, span_table + raster_area_height, spans.begin());
        std::memset(screen_buffer, backdrop, screen_buffer_bytes);
        draw_plainly();
        const auto at = std::mismatch(drawn.begin(), drawn.end(), screen_buffer).first;
        const size_t pixel = size_t(at - drawn.begin()) / 4;
        ASSERT_EQ(at, drawn.end()) << "first at (" << pixel % 512 << ", " << pixel / 512 << ")";
        for (int y = 0; y < raster_area_height; ++y) {
            ASSERT_EQ(spans[y].min_x, span_table[y].min_x) << y;
            ASSERT_EQ(spans[y].max_x, span_table[y].max_x) << y;
        }
    }
}

TEST_F(cube_drawing_test, composed_frames_are_the_cleared_layer_and_the_plain_drawing) {
    // The composition clears the back layer as it paints the cube; whatever
    // was there before, all 512 columns of every row, must be gone.
    std::vector<uint8_t> composed(back_layer_bytes);
    cube_flip_enabled = true;
    for (int frame = 1; frame <= 300; ++frame) {
        std::memset(screen_buffer, backdrop, back_layer_bytes);
        intro_compose_software();
        if (frame % 7 != 0) continue;
        SCOPED_TRACE("frame " + std::to_string(frame));
        std::memcpy(composed.data(), screen_buffer, back_layer_bytes);
        std::memset(screen_buffer, 0, back_layer_bytes);
        draw_plainly();
        const auto at = std::mismatch(composed.begin(), composed.end(), screen_buffer).first;
        const size_t pixel = size_t(at - composed.begin()) / 4;
        ASSERT_EQ(at, composed.end()) << "first at (" << pixel % 512 << ", " << pixel / 512 << ")";
    }
}

TEST_F(cube_drawing_test, cube_frames_are_the_plain_drawing) {
    // From the span table's all-zero start, as the program starts.
    reset_spans_to_start();
    cube_setup();
    expect_frames_as_plain(1, 1);
    cube_flip_enabled = true;
    expect_frames_as_plain(600, 7);
    use_frame_scale = true;
    frame_scale = 1.7f;
    expect_frames_as_plain(300, 11);
}

TEST_F(cube_drawing_test, cube_through_the_area_borders_is_the_plain_drawing) {
    // Two and a half times the size: corners far outside the area on every
    // side, rows below 0 and beyond 255.
    for (object_vertex& v : object_vertices) v = {v.x * 2.5f, v.y * 2.5f, v.z * 2.5f};
    cube_flip_enabled = true;
    expect_frames_as_plain(200, 9);
    // Smaller again and off its centre: it swings across the left and right
    // borders.
    for (object_vertex& v : object_vertices) v = {v.x * 0.5f + 60.0f, v.y * 0.5f, v.z * 0.5f};
    expect_frames_as_plain(200, 9);
}

TEST_F(cube_drawing_test, hand_made_decal_lists_are_the_plain_drawing) {
    const decal_entry source[] = {
        // Face 0: a triangle, an edge to a vertex the object lacks, an entry
        // with no second vertex, then edges never closed by a polygon end.
        {-2, 0},
        {8, 15},
        {15, 16},
        {16, 8},
        {8, 99},
        {-5, 8},
        {9, -1},
        {-1, -1},
        {9, 16},
        {16, 10},
        // Face 3: a polygon end first, a degenerate edge, a polygon over
        // corners of the cube, two polygon ends in a row.
        {-2, 3},
        {-1, -1},
        {19, 19},
        {1, 5},
        {5, 6},
        {6, 1},
        {-1, -1},
        {-1, -1},
        // Face 1: only edges.
        {-2, 1},
        {30, 35},
        {35, 34},
    };
    cube_split_decals(source, int32_t(std::size(source)));
    cube_flip_enabled = true;
    expect_frames_as_plain(400, 5);
}

} // namespace
