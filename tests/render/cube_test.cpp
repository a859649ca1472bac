/*
 * Checks the spinning cube step by step: whole frames drawn through cube_draw_frame, and the
 * rotation, projection, lighting, shading and depth sort on their own. The frame-driven parts
 * share global state (spin_angle, spin_speed, face_table, rotated_vertices, flip_step), so tests
 * that change it run on the render_test fixture, while functions that only map arguments to a
 * result are tested without it. Where a test sets globals by hand, it does so right before the
 * call it checks, because each drawn frame moves the angles on. The tables hold values that sit on
 * a boundary, such as exactly 360 degrees or a half.
 */
#include <cmath>
#include <string>
#include <vector>

#include "render/cube.h"
#include "render/screen_buffer.h"
#include "render_fixture.h"
#include "shared/intro_state.h"

namespace {

using cube_test = render_test;

TEST_F(cube_test, first_frame_turns_only_the_second_angle) {
    cube_draw_frame();
    EXPECT_FLOAT_EQ(spin_angle[0], 28.0f);
    EXPECT_FLOAT_EQ(spin_angle[1], 190.8f);
    EXPECT_FLOAT_EQ(spin_angle[2], 7.0f);

    // The blue cube with its grey decals sits in the middle of the screen and
    // uses no colour but the shades of those two ramps.
    const pixel_rgba centre = read_pixel(160, 95);
    EXPECT_EQ(centre.a, 255);
    std::set<std::tuple<int, int, int>> shades;
    for (int r : {0, 1})
        for (const ramp_shade& s : colour_ramps[r]) shades.insert({s.red, s.green, s.blue});
    int opaque = 0;
    for (const auto& [x, y] : opaque_back_pixels()) {
        ASSERT_LT(x, 320);
        const pixel_rgba p = read_pixel(x, y);
        EXPECT_TRUE(shades.count({p.r, p.g, p.b})) << x << "," << y;
        ++opaque;
    }
    // A floor on the count, since an empty picture would get through the loop above without a
    // single check.
    EXPECT_GT(opaque, 10000);
}

// The expected values fit p = -308 * v / (200 + z): at z = -40 the factor is 308 / 160 = 1.925, so
// 40 becomes -77, and at z = 108 it is exactly 1. The screen position is then (160, 95) plus p.
// Truncation comes before the centre is added: -0.5 becomes 0 and gives column 160, where
// truncating the sum 159.5 would give 159.
TEST(cube_projection, projects_and_truncates_around_the_centre) {
    const struct {
        object_vertex rotated;
        float px, py;
        int column, row;
    } cases[] = {
        {{40, 40, -40}, -77.0f, -77.0f, 83, 18},
        {{-40, -40, -40}, 77.0f, 77.0f, 237, 172},
        // Truncation toward zero on both sides of the centre.
        {{1, -1, 108}, -1.0f, 1.0f, 159, 96},
        {{0.5f, -0.5f, 108}, -0.5f, 0.5f, 160, 95},
    };
    for (const auto& c : cases) {
        const projected_point p = cube_project(c.rotated);
        EXPECT_FLOAT_EQ(p.x, c.px);
        EXPECT_FLOAT_EQ(p.y, c.py);
        const screen_position s = cube_screen_position(p);
        EXPECT_EQ(s.column, c.column);
        EXPECT_EQ(s.row, c.row);
    }
}

// The three angles turn the x-y, x-z and y-z planes, in that order, in degrees. The single-angle
// cases fix the direction of each turn; the cases with two angles give a different point if the
// order changes.
TEST(cube_rotation, applies_the_plane_rotations_in_order) {
    const struct {
        object_vertex in;
        float angles[3];
        object_vertex out;
    } cases[] = {
        {{1, 0, 0}, {90, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 90, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 90}, {0, 0, 1}},
        // x-y before x-z: the other order would give (0, 0, -1).
        {{1, 0, 0}, {90, 90, 0}, {0, 1, 0}},
        // x-z before y-z.
        {{1, 0, 0}, {0, 90, 90}, {0, 1, 0}},
        {{0, 0, 40}, {0, 180, 0}, {0, 0, -40}},
        {{3, 4, 5}, {360, -360, 720}, {3, 4, 5}},
    };
    for (const auto& c : cases) {
        const object_vertex r = rotate_point(c.in, c.angles);
        // A tolerance is needed because the sine and cosine of 90 or 180 degrees are not exact in
        // floating point.
        EXPECT_NEAR(r.x, c.out.x, 1e-5);
        EXPECT_NEAR(r.y, c.out.y, 1e-5);
        EXPECT_NEAR(r.z, c.out.z, 1e-5);
    }
}

// Passing 360 sets the angle to 0 and drops the excess: 359.5 + 1.40625 = 360.90625 ends as 0.
// There is no lower limit, so a negative speed carries the angle below zero and on.
TEST_F(cube_test, angles_wrap_only_above_360) {
    const struct {
        float angle, speed, after;
    } cases[] = {
        {359.5f, 1.40625f, 0.0f},                              // not 0.90625
        {360.0f, 0.0f, 360.0f},                                // exactly 360 stays
        {359.0f, 1.0f, 360.0f},    {0.5f, -1.2f, 0.5f - 1.2f}, // below 0 it goes on falling
        {-500.0f, -1.0f, -501.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        cube_reset();
        for (int k = 0; k < 3; ++k) spin_angle[k] = c.angle, spin_speed[k] = c.speed;
        cube_draw_frame();
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(spin_angle[k], c.after);
    }
}

// The scale multiplies the speed for that frame: -1.2 * 2.5 = -3.0. While use_frame_scale is off,
// the stored 2.5 has no effect and the step stays at -1.2.
TEST_F(cube_test, frame_scale_steps_the_spin_only_when_in_use) {
    frame_scale = 2.5f;
    use_frame_scale = false;
    cube_draw_frame();
    EXPECT_FLOAT_EQ(spin_angle[1], 190.8f);
    use_frame_scale = true;
    cube_draw_frame();
    EXPECT_FLOAT_EQ(spin_angle[1], 190.8f - 3.0f);
}

// The light lies along (0, -10, -300), whose length is about 300.167. A normal of (0, 0, -6400)
// therefore gives 300 / 300.167 = 0.99944, and (0, 6400, 0) gives 10 / 300.167 = 0.0333. Normals
// of any length are divided by their own, and a normal pointing the opposite way is lit just as
// brightly.
TEST_F(cube_test, lighting_uses_the_absolute_cosine) {
    const struct {
        object_vertex normal;
        float intensity;
    } cases[] = {
        {{0, -10, -300}, 1.0f},    {{0, 10, 300}, 1.0f},  {{0, -20, -600}, 1.0f},
        {{1, 0, 0}, 0.0f},         {{0, 300, -10}, 0.0f}, {{0, 0, -6400}, 0.99944496f},
        {{0, 6400, 0}, 0.033315f},
    };
    for (const auto& c : cases) {
        for (face_record& f : face_table) f.rotated_normal = c.normal;
        light_faces();
        EXPECT_NEAR(face_table[0].intensity, c.intensity, 1e-6)
            << c.normal.x << "," << c.normal.y << "," << c.normal.z;
    }
}

// Intensity picks a step from a fixed ramp instead of scaling a colour, so 0.99 falls one step
// short of full: 238 where 1.0 gives 255. Zero intensity still gives 34, not black.
TEST(cube_shades, face_and_decal_colours_follow_the_intensity) {
    const struct {
        float intensity;
        rgb_colour face, decal;
    } cases[] = {
        {1.0f, {0, 0, 255}, {221, 221, 221}},
        {0.5f, {0, 0, 119}, {85, 85, 85}},
        {0.0f, {0, 0, 34}, {34, 34, 34}},
        {0.99f, {0, 0, 238}, {204, 204, 204}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intensity);
        const rgb_colour f = cube_shade_colour(0, c.intensity);
        const rgb_colour d = cube_shade_colour(decal_colour_ramp, c.intensity);
        EXPECT_EQ(std::tie(f.red, f.green, f.blue),
                  std::tie(c.face.red, c.face.green, c.face.blue));
        EXPECT_EQ(std::tie(d.red, d.green, d.blue),
                  std::tie(c.decal.red, c.decal.green, c.decal.blue));
    }
}

// Each record at position k gets its own four corners, all at z = depth / 4.
void set_depths(const std::vector<float>& depths) {
    // A face's depth is the sum of its corners' z, so four quarters add up to the wanted value.
    // Depths go by position in the table, not by face_id: after a sort the caller must list them
    // in the new order.
    for (int k = 0; k < cube_face_count; ++k) {
        for (int c = 0; c < 4; ++c) {
            face_table[k].vertex_index[c] = k * 4 + c;
            rotated_vertices[k * 4 + c] = {0.0f, 0.0f, depths[size_t(k)] / 4.0f};
        }
    }
}

// The id moves with its record, so this list shows which face stands at each position after a
// sort.
std::vector<int> face_order() {
    std::vector<int> ids;
    for (const face_record& f : face_table) ids.push_back(f.face_id);
    return ids;
}

TEST_F(cube_test, sort_makes_one_pass_with_the_depths_it_measured) {
    // Records 0, 1, 2 at depths 1, 5, 3.
    set_depths({1, 5, 3, 0, -1, -2});
    sort_faces();
    // 0 and 1 swap; then 5 (measured at position 1) is compared with 3: no swap,
    // so depth 1 stays in front of depth 3 for now.
    EXPECT_EQ(face_order(), (std::vector<int>{1, 0, 2, 3, 4, 5}));
    // The swap moved the records but not the measured depths, so position 1 still holds 5 although
    // face 0, with depth 1, now stands there.
    EXPECT_EQ(face_depth[1], 5.0f);

    // The next pass measures again in the new order and moves it behind.
    set_depths({5, 1, 3, 0, -1, -2});
    sort_faces();
    EXPECT_EQ(face_order(), (std::vector<int>{1, 2, 0, 3, 4, 5}));

    // Equal depths stay where they are.
    cube_reset();
    set_depths({2, 2, 2, 2, 2, 2});
    sort_faces();
    EXPECT_EQ(face_order(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(cube_test, flips_follow_the_table_every_181_frames) {
    // Degrees per frame step once each flip's speeds are set.
    const float d = 0.703125f;
    // Indexed by flip_step, so the first entry is row 0, which comes into use last in each round
    // of fifteen.
    const float expected_speeds[flip_table_rows][3] = {
        {0, -2 * d, 0}, {-d, 0, 0},      {-d, 0, d},     {0, -d, 0}, {-d, -2 * d, 0},
        {0, 0, d},      {0, -2 * d, 0},  {0, -d, 0},     {d, 0, -d}, {-d, -d, 0},
        {0, -d, 0},     {0, -2 * d, -d}, {d, -2 * d, 0}, {d, d, 0},  {-2 * d, 0, 0},
    };
    cube_flip_enabled = true;
    std::vector<int> flip_frames, flip_rows;
    int previous_step = flip_step;
    // The seventeenth flip starts in frame 1 + 16 * 181 = 2897, and its speeds are checked two
    // frames later, in 2899, the last frame of the loop.
    for (int frame = 1; frame <= 16 * 181 + 3; ++frame) {
        cube_draw_frame();
        // Frame 1 is recorded whether or not the step changed, so a first flip that failed to
        // advance would show up as a wrong row.
        if (flip_step != previous_step || frame == 1) {
            flip_frames.push_back(frame);
            flip_rows.push_back(flip_step);
            previous_step = flip_step;
        }
        const int into_flip = (frame - 1) % 181; // 0 on the frame that starts a flip
        if (frame <= 2) {
            // The spin before the flips is kept until the first flip's third frame.
            EXPECT_FLOAT_EQ(spin_speed[0], 0.0f);
            EXPECT_FLOAT_EQ(spin_speed[1], -1.2f);
        }
        if (into_flip == 2) {
            SCOPED_TRACE(frame);
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(spin_speed[k], expected_speeds[flip_step][k]);
        }
    }
    std::vector<int> expected_frames, expected_rows;
    // The step moves on before it is used, so flip n runs row (n + 1) % 15: the first runs row 1,
    // the fifteenth row 0, the sixteenth row 1 again.
    for (int n = 0; n < 17; ++n) {
        expected_frames.push_back(1 + 181 * n);
        expected_rows.push_back((n + 1) % 15);
    }
    EXPECT_EQ(flip_frames, expected_frames);
    EXPECT_EQ(flip_rows, expected_rows);
    EXPECT_EQ(flip_rows[14], 0) << "row 0 is the fifteenth flip";
}

TEST_F(cube_test, no_flips_while_the_flag_is_off) {
    // With the flag on, flips would have started in frames 1, 182 and 363, so 400 frames cover
    // three chances to start one.
    for (int frame = 0; frame < 400; ++frame) cube_draw_frame();
    EXPECT_EQ(flip_step, 0);
    EXPECT_EQ(flip_counter, 0.0f);
    EXPECT_FLOAT_EQ(spin_speed[1], -1.2f);
}

// Adding 0.5 and truncating would turn -0.5 into 0 and -2.5 into -2; the negative cases tell that
// apart from rounding away from zero.
TEST(cube_nearest, halves_go_away_from_zero) {
    const struct {
        float v;
        int n;
    } cases[] = {{0.0f, 0},   {0.4f, 0},   {0.5f, 1},   {89.5f, 90},
                 {89.0f, 89}, {-0.5f, -1}, {-1.4f, -1}, {-2.5f, -3}};
    for (const auto& c : cases) EXPECT_EQ(cube_nearest(c.v), c.n) << c.v;
}

} // namespace
