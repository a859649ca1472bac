// The tumbling cube: set-up of the object once (cube_model.h), then one
// animated frame drawn into the back layer per call.
#pragma once

#include <cstdint>

#include "render/cube_model.h"
#include "render/raster.h"

void cube_draw_frame();

// Animation state.
extern float spin_angle[3];
extern float spin_speed[3];
extern float flip_counter;
extern int32_t flip_step;

// Per-frame working arrays.
extern object_vertex rotated_vertices[cube_model_vertex_count];
extern projected_point projected_points[cube_model_vertex_count];
extern float face_depth[cube_face_count];

constexpr int flip_table_rows = 15;
extern const float flip_table[flip_table_rows][3];

constexpr float eye_distance = 200.0f;
constexpr float projection_scale = 308.0f;
constexpr int32_t centre_column = 160;
constexpr float centre_row = 95.0f;
constexpr float flip_speed_unit = 1.40625f;
constexpr float flip_period = 90.0f;

// Rotates by the three angles in degrees: x-y plane, then x-z, then y-z.
object_vertex rotate_point(object_vertex point, const float angles[3]);
void light_faces();
void sort_faces();
// Halves away from zero.
int32_t cube_nearest(float v);

struct screen_position {
    int32_t column;
    int32_t row;
};
// Perspective projection of a rotated point, relative to the screen centre.
projected_point cube_project(object_vertex rotated);
// Where a projected point is drawn: each coordinate truncated, then centred.
screen_position cube_screen_position(projected_point p);
// Shade trunc(15 x intensity) of a colour ramp.
rgb_colour cube_shade_colour(int32_t ramp, float intensity);

// Animation state and face table as at program start, then cube_setup again.
void cube_reset();
