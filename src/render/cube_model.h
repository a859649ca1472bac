// The vector object: a cube of edge 80 centred on the origin with flat decals
// on four faces. Built-in data, and the working state that cube_setup derives
// from it for the per-frame drawing.
#pragma once

#include <cstdint>

struct object_vertex {
    float x;
    float y;
    float z;
};

// A decal entry: (-2, f) starts face f's part of the source list, (-1, -1) ends
// a polygon, anything else is an edge from vertex a to vertex b.
struct decal_entry {
    int32_t a;
    int32_t b;
};
constexpr int32_t decal_face_marker = -2;
constexpr int32_t decal_polygon_end = -1;

struct face_record {
    int32_t face_id;
    int32_t vertex_index[4];
    int8_t colour_index;
    object_vertex model_normal;
    object_vertex rotated_normal;
    float intensity;
};

struct ramp_shade {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

constexpr int cube_model_vertex_count = 51;
constexpr int cube_model_decal_entries = 160;
constexpr int cube_face_count = 6;
constexpr int decal_list_capacity = 200;
constexpr int colour_ramp_count = 6;
constexpr int colour_ramp_shades = 16;
constexpr int decal_colour_ramp = 1; // grey

// Built-in tables.
extern const object_vertex cube_model_vertices[cube_model_vertex_count];
extern const decal_entry cube_model_decals[cube_model_decal_entries];
extern const face_record cube_model_faces[cube_face_count];
extern const ramp_shade colour_ramps[colour_ramp_count][colour_ramp_shades];

// Working state.
extern object_vertex object_vertices[cube_model_vertex_count];
extern int32_t vertex_count;
extern face_record face_table[cube_face_count];
extern decal_entry decal_lists[cube_face_count][decal_list_capacity];
extern int32_t decal_count[cube_face_count];

void cube_setup();
// Splits a decal source list into the per-face lists (step 2 of cube_setup).
void cube_split_decals(const decal_entry* source, int32_t entry_count);
// The face table back in its built-in order with its per-frame fields zero,
// as at program start.
void cube_model_reset();
