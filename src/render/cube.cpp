#include "render/cube.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "render/trig.h"
#include "shared/intro_state.h"

#include "data/flip_table.inc"

float spin_angle[3] = {28.0f, 192.0f, 7.0f};
float spin_speed[3] = {0.0f, -1.2f, 0.0f};
float flip_counter = 0.0f;
int32_t flip_step = 0;

object_vertex rotated_vertices[cube_model_vertex_count];
projected_point projected_points[cube_model_vertex_count];
float face_depth[cube_face_count];

namespace {

constexpr object_vertex light_vector = {0.0f, -10.0f, -300.0f};

// The sines and cosines of one set of angles, worked out once a frame rather
// than once per point.
struct rotation {
    double c1, s1, c2, s2, c3, s3;
};

rotation rotation_for(const float angles[3]) {
    const double pi = 3.14159265358979323846;
    double c[3], s[3];
    for (int k = 0; k < 3; ++k) {
        const double radians = double(angles[k]) * (1.0 / 180.0) * pi;
        const trig_pair t = trig_sin_cos(radians);
        c[k] = t.cosine;
        s[k] = t.sine;
    }
    return {c[0], s[0], c[1], s[1], c[2], s[2]};
}

inline object_vertex rotate(object_vertex p, const rotation& r) {
    const double x1 = p.x * r.c1 - p.y * r.s1;
    const double y1 = p.x * r.s1 + p.y * r.c1;
    const double x2 = x1 * r.c2 + p.z * r.s2;
    const double z2 = p.z * r.c2 - x1 * r.s2;
    const double y3 = y1 * r.c3 - z2 * r.s3;
    const double z3 = y1 * r.s3 + z2 * r.c3;
    return {float(x2), float(y3), float(z3)};
}

screen_position screen_positions[cube_model_vertex_count];

} // namespace

rgb_colour cube_shade_colour(int32_t ramp, float intensity) {
    int32_t shade = int32_t(15.0f * intensity);
    // intensity is 0 to 1 from light_faces; the clamp only guards the table.
    if (shade < 0) shade = 0;
    if (shade > colour_ramp_shades - 1) shade = colour_ramp_shades - 1;
    if (ramp < 0 || ramp >= colour_ramp_count) ramp = 0;
    const ramp_shade s = colour_ramps[ramp][shade];
    return {s.red, s.green, s.blue};
}

projected_point cube_project(object_vertex p) {
    return {-(projection_scale * p.x) / (eye_distance + p.z),
            -(projection_scale * p.y) / (eye_distance + p.z)};
}

screen_position cube_screen_position(projected_point p) {
    return {int32_t(p.x) + centre_column, int32_t(p.y) + int32_t(centre_row)};
}

namespace {

void draw_edge(int32_t a, int32_t b, rgb_colour colour) {
    // Only a hand-made decal list could name a vertex the object lacks.
    if (a < 0 || b < 0 || a >= vertex_count || b >= vertex_count) return;
    polygon_edge(screen_positions[a].column, screen_positions[a].row, screen_positions[b].column,
                 screen_positions[b].row, colour);
}

// Each polygon is filled over the object's rows, which row_top and row_bottom
// hold for the whole frame.
void draw_face(const face_record& face) {
    const rgb_colour face_colour = cube_shade_colour(face.colour_index, face.intensity);
    const int32_t* c = face.vertex_index;
    polygon_begin(true);
    // The two triangles (c0, c1, c3) and (c1, c2, c3). Their shared diagonal
    // is walked once: a second walk would put down the same pixels again.
    draw_edge(c[0], c[1], face_colour);
    draw_edge(c[1], c[3], face_colour);
    draw_edge(c[3], c[0], face_colour);
    draw_edge(c[1], c[2], face_colour);
    draw_edge(c[2], c[3], face_colour);
    polygon_fill(face_colour);

    const rgb_colour decal_colour = cube_shade_colour(decal_colour_ramp, face.intensity);
    const bool has_decals = face.face_id >= 0 && face.face_id < cube_face_count;
    const decal_entry* entries = has_decals ? decal_lists[face.face_id] : nullptr;
    const int32_t count = has_decals ? decal_count[face.face_id] : 0;
    // Edges after the last polygon end are outlined but never filled.
    int32_t last_end = -1;
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].a == decal_polygon_end) last_end = i;
    polygon_begin(last_end >= 0);
    for (int32_t i = 0; i < count; ++i) {
        const decal_entry e = entries[i];
        if (e.a == decal_polygon_end) {
            polygon_fill(decal_colour);
            polygon_begin(i < last_end);
        } else if (e.b != decal_polygon_end) {
            draw_edge(e.a, e.b, decal_colour);
        }
    }
}

} // namespace

int32_t cube_nearest(float v) {
    return v > 0.0f ? int32_t(v + 0.5f) : int32_t(v - 0.5f);
}

object_vertex rotate_point(object_vertex point, const float angles[3]) {
    return rotate(point, rotation_for(angles));
}

void light_faces() {
    const object_vertex l = light_vector;
    const float light_length = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
    for (face_record& face : face_table) {
        const object_vertex n = face.rotated_normal;
        const float d = l.x * n.x + l.y * n.y + l.z * n.z;
        const float normal_length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        float q = d / (light_length * normal_length);
        // Lit from behind counts the same as lit from the front.
        q = std::fabs(q);
        if (q >= 1.0f)
            q = 1.0f;
        else if (!(q > 0.0f))
            q = 0.0f;
        face.intensity = q;
    }
}

void sort_faces() {
    for (int k = 0; k < cube_face_count; ++k) {
        const int32_t* c = face_table[k].vertex_index;
        face_depth[k] = rotated_vertices[c[0]].z + rotated_vertices[c[1]].z +
                        rotated_vertices[c[2]].z + rotated_vertices[c[3]].z;
    }
    // One pass a frame against the depths as measured: the order settles
    // farthest-first over a few frames.
    for (int k = 1; k < cube_face_count; ++k) {
        if (face_depth[k - 1] < face_depth[k]) {
            const face_record farther = face_table[k];
            face_table[k] = face_table[k - 1];
            face_table[k - 1] = farther;
        }
    }
}

void cube_draw_frame() {
    const float s = use_frame_scale ? frame_scale : 1.0f;

    reset_spans(true);

    if (cube_flip_enabled) {
        if (cube_nearest(flip_counter) > 0) {
            flip_counter = flip_counter - 0.5f * s;
        } else {
            flip_counter = flip_period;
            flip_step = (flip_step + 1) % flip_table_rows;
        }
        if (cube_nearest(flip_counter) % 2 != 0) {
            const float* row = flip_table[flip_step];
            float t[3] = {-row[0], -row[1], row[2]};
            for (float& v : t) {
                const int32_t n = cube_nearest(v);
                if (n > 0)
                    v = v - 1.0f;
                else if (n < 0)
                    v = v + 1.0f;
            }
            for (int k = 0; k < 3; ++k) spin_speed[k] = t[k] * 0.5f * flip_speed_unit;
        }
    }

    for (int k = 0; k < 3; ++k) {
        spin_angle[k] = spin_angle[k] + spin_speed[k] * s;
        if (spin_angle[k] > 360.0f) spin_angle[k] = 0.0f;
    }

    const rotation r = rotation_for(spin_angle);
    if (vertex_count > cube_model_vertex_count) vertex_count = cube_model_vertex_count;
    for (int32_t i = 0; i < vertex_count; ++i) {
        const object_vertex p = rotate(object_vertices[i], r);
        rotated_vertices[i] = p;
        projected_points[i] = cube_project(p);
        screen_positions[i] = cube_screen_position(projected_points[i]);
    }

    // Every polygon's fill runs over the rows of all the object's vertices,
    // which do not move while a frame is drawn: measured once, for all of them.
    measure_row_range(projected_points, vertex_count, centre_row);

    for (face_record& face : face_table) face.rotated_normal = rotate(face.model_normal, r);

    light_faces();
    sort_faces();

    for (const face_record& face : face_table) draw_face(face);
    paint_runs();
}

void cube_reset() {
    std::fill(std::begin(rotated_vertices), std::end(rotated_vertices), object_vertex{});
    std::fill(std::begin(projected_points), std::end(projected_points), projected_point{});
    std::fill(std::begin(face_depth), std::end(face_depth), 0.0f);
    std::fill(std::begin(screen_positions), std::end(screen_positions), screen_position{});
    spin_angle[0] = 28.0f, spin_angle[1] = 192.0f, spin_angle[2] = 7.0f;
    spin_speed[0] = 0.0f, spin_speed[1] = -1.2f, spin_speed[2] = 0.0f;
    flip_counter = 0.0f;
    flip_step = 0;
    cube_model_reset();
    cube_setup();
}
