#include "render/cube_model.h"

#include "render/raster.h"

#include "data/colour_ramps.inc"
#include "data/cube_model.inc"

// Corner orders as drawn; normals are filled in by cube_setup.
const face_record cube_model_faces[cube_face_count] = {
    {0, {0, 1, 2, 3}, 0, {}, {}, 0.0f}, {1, {4, 5, 6, 7}, 0, {}, {}, 0.0f},
    {2, {0, 4, 7, 3}, 0, {}, {}, 0.0f}, {3, {1, 5, 6, 2}, 0, {}, {}, 0.0f},
    {4, {2, 6, 7, 3}, 0, {}, {}, 0.0f}, {5, {0, 1, 5, 4}, 0, {}, {}, 0.0f},
};

object_vertex object_vertices[cube_model_vertex_count];
int32_t vertex_count;
face_record face_table[cube_face_count] = {
    cube_model_faces[0], cube_model_faces[1], cube_model_faces[2],
    cube_model_faces[3], cube_model_faces[4], cube_model_faces[5],
};
decal_entry decal_lists[cube_face_count][decal_list_capacity];
int32_t decal_count[cube_face_count];

void cube_split_decals(const decal_entry* source, int32_t entry_count) {
    if (entry_count <= 0) return;
    // A face named by a marker out of range gets nothing: its entries are
    // skipped up to the next marker rather than written outside the lists.
    int32_t face = source[0].a == decal_face_marker ? source[0].b : -1;
    int32_t position = 0;
    const auto valid = [](int32_t f) { return f >= 0 && f < cube_face_count; };
    for (int32_t i = 0; i < entry_count; ++i) {
        const decal_entry entry = source[i];
        if (entry.a == decal_face_marker) {
            if (valid(face)) decal_count[face] = position;
            face = entry.b;
            position = 0;
            continue;
        }
        if (valid(face) && position < decal_list_capacity) decal_lists[face][position++] = entry;
    }
    if (valid(face)) decal_count[face] = position;
}

void cube_setup() {
    for (int i = 0; i < cube_model_vertex_count; ++i) object_vertices[i] = cube_model_vertices[i];
    vertex_count = cube_model_vertex_count;

    cube_split_decals(cube_model_decals, cube_model_decal_entries);

    reset_spans(1);

    // Cross product of two edges from the first corner, left unscaled: the
    // lighting divides by the length anyway.
    for (face_record& face : face_table) {
        const object_vertex p0 = object_vertices[face.vertex_index[0]];
        const object_vertex p1 = object_vertices[face.vertex_index[1]];
        const object_vertex p2 = object_vertices[face.vertex_index[2]];
        const object_vertex a = {p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
        const object_vertex b = {p0.x - p2.x, p0.y - p2.y, p0.z - p2.z};
        face.model_normal = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
}

void cube_model_reset() {
    for (int i = 0; i < cube_face_count; ++i) face_table[i] = cube_model_faces[i];
    for (int32_t& count : decal_count) count = 0;
}
