/*
 * Checks the cube's model data and the step that splits its decals by face. The source list is
 * flat: a marker entry names a face, and the edges and polygon ends after it belong to that face.
 * The fixture tests look at the per-face lists, normals and empty spans that setup leaves, feed
 * hand-made lists to the splitter, and walk the built-in list against the vertex table. The last
 * test reads the colour ramps and needs no fixture.
 */
#include <cmath>
#include <string>
#include <vector>

#include "render/cube_model.h"
#include "render/raster.h"
#include "render_fixture.h"

namespace {

using cube_model_test = render_test;

// Turns the first count entries into pairs, which GoogleTest can compare and print. The caller
// must keep count within the face's list, as it is not checked here.
std::vector<std::pair<int, int>> list_of(int face, int count) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < count; ++i) out.push_back({decal_lists[face][i].a, decal_lists[face][i].b});
    return out;
}

TEST_F(cube_model_test, setup_splits_the_decal_list_per_face) {
    // Each triangle takes three edges and a polygon end, so face 0 with 11 triangles has 44
    // entries. Faces 4 and 5 have no decals.
    const int32_t expected_counts[cube_face_count] = {44, 40, 40, 32, 0, 0};
    for (int f = 0; f < cube_face_count; ++f) EXPECT_EQ(decal_count[f], expected_counts[f]) << f;
    EXPECT_EQ(vertex_count, 51);

    const std::vector<std::pair<int, int>> face0 = {{8, 15}, {15, 16}, {16, 8}, {-1, -1},
                                                    {8, 16}, {16, 9},  {9, 8},  {-1, -1}};
    EXPECT_EQ(list_of(0, 8), face0);
    const std::vector<std::pair<int, int>> face3 = {{19, 20}, {20, 21}, {21, 19}, {-1, -1}};
    EXPECT_EQ(list_of(3, 4), face3);
    // Polygon ends are stored, face markers are not.
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(decal_lists[f][decal_count[f] - 1].a, decal_polygon_end) << f;
        for (int i = 0; i < decal_count[f]; ++i) EXPECT_NE(decal_lists[f][i].a, decal_face_marker);
    }
}

TEST_F(cube_model_test, setup_computes_the_model_normals_and_empties_the_spans) {
    // Indexed by face_id, since the order of face_table is not the order of the ids. The normals
    // are not scaled to unit length: two cube edges of length 80 give 80 * 80 = 6400. Opposite
    // faces share one direction, so the sign does not tell inside from outside.
    const object_vertex expected[cube_face_count] = {{0, 0, -6400}, {0, 0, -6400}, {-6400, 0, 0},
                                                     {-6400, 0, 0}, {0, 6400, 0},  {0, 6400, 0}};
    for (const face_record& face : face_table) {
        SCOPED_TRACE(face.face_id);
        const object_vertex n = face.model_normal;
        const object_vertex e = expected[face.face_id];
        EXPECT_EQ(n.x, e.x);
        EXPECT_EQ(n.y, e.y);
        EXPECT_EQ(n.z, e.z);
    }
    for (const span_entry& e : span_table) {
        EXPECT_EQ(e.min_x, span_empty_min);
        EXPECT_EQ(e.max_x, span_empty_max);
    }
}

TEST_F(cube_model_test, face_named_twice_keeps_only_its_last_group) {
    // Face 4 first gets three entries, then its second marker starts the list afresh and leaves
    // two. Face 5, named in between, keeps its single edge.
    const decal_entry source[] = {{-2, 4}, {1, 2},  {2, 3}, {-1, -1}, {-2, 5},
                                  {6, 7},  {-2, 4}, {9, 8}, {-1, -1}};
    cube_split_decals(source, 9);
    EXPECT_EQ(decal_count[4], 2);
    EXPECT_EQ(list_of(4, 2), (std::vector<std::pair<int, int>>{{9, 8}, {-1, -1}}));
    EXPECT_EQ(decal_count[5], 1);
    // A face out of range is skipped rather than written past the lists.
    const decal_entry stray[] = {{-2, 9}, {1, 2}, {-2, 4}, {3, 4}};
    cube_split_decals(stray, 4);
    EXPECT_EQ(decal_count[4], 1);
}

// The face's plane and, for each face, the range of its decal vertices.
struct face_plane {
    // The vertex range first to last is inclusive, and entries is four times triangles, leaving
    // out the face marker.
    int face;
    int axis; // 0 x, 1 y, 2 z
    float value;
    int first, last;
    int entries, triangles;
};
// Listed in the order of the groups in the source list, 0, 3, 1, 2, because the test below walks
// that list once from start to end. The vertex ranges follow on from 8 to 50 without gaps.
const face_plane decal_faces[] = {
    {0, 2, 40.0f, 8, 18, 44, 11},
    {3, 0, 40.0f, 19, 28, 32, 8},
    {1, 2, -40.0f, 29, 38, 40, 10},
    {2, 0, -40.0f, 39, 50, 40, 10},
};

float coordinate(const object_vertex& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

TEST_F(cube_model_test, built_in_source_list_is_triangles_on_their_own_faces) {
    int at = 0;
    for (const face_plane& fp : decal_faces) {
        SCOPED_TRACE(fp.face);
        ASSERT_EQ(cube_model_decals[at].a, decal_face_marker);
        ASSERT_EQ(cube_model_decals[at].b, fp.face);
        ++at;
        std::set<int> used;
        // A triangle is four entries: edges p-q, q-r and r-p, each starting where the last one
        // ended, then a polygon end.
        for (int t = 0; t < fp.triangles; ++t, at += 4) {
            const decal_entry* e = cube_model_decals + at;
            const int p = e[0].a, q = e[1].a, r = e[2].a;
            EXPECT_EQ(e[0].b, q);
            EXPECT_EQ(e[1].b, r);
            EXPECT_EQ(e[2].b, p);
            EXPECT_EQ(e[3].a, -1);
            EXPECT_EQ(e[3].b, -1);
            for (int v : {p, q, r}) {
                EXPECT_GE(v, fp.first);
                EXPECT_LE(v, fp.last);
                used.insert(v);
            }
            // No sliver: every triangle has a real area in its plane.
            const object_vertex a = object_vertices[p], b = object_vertices[q],
                                c = object_vertices[r];
            const object_vertex u = {b.x - a.x, b.y - a.y, b.z - a.z};
            const object_vertex w = {c.x - a.x, c.y - a.y, c.z - a.z};
            // The triangle lies in a plane across one axis, so just one component is nonzero and
            // the sum is twice its area. Triangle 8, 15, 16 gives |10 * -20 - -20 * 30| = 400, an
            // area of 200; the limit of 20 means an area above 10.
            const float cross = std::fabs(u.x * w.y - u.y * w.x) +
                                std::fabs(u.y * w.z - u.z * w.y) + std::fabs(u.z * w.x - u.x * w.z);
            EXPECT_GT(cross, 20.0f) << p << " " << q << " " << r;
        }
        EXPECT_EQ(int(used.size()), fp.last - fp.first + 1) << "every vertex of the range is used";
        for (int v = fp.first; v <= fp.last; ++v) {
            const object_vertex p = object_vertices[v];
            EXPECT_EQ(coordinate(p, fp.axis), fp.value) << v;
            for (int axis = 0; axis < 3; ++axis)
                if (axis != fp.axis) {
                    // The cube's faces reach 40 from their centre, so decals stay at least 8 units
                    // inside the edges.
                    EXPECT_LE(std::fabs(coordinate(p, axis)), 32.0f) << v;
                }
        }
    }
    // The four groups have 44 + 32 + 40 + 40 entries plus a marker each, 160 in all, so nothing
    // may follow the last group.
    EXPECT_EQ(at, cube_model_decal_entries);
}

TEST_F(cube_model_test, built_in_vertices_hold_the_corners_and_examples) {
    const struct {
        int index;
        object_vertex v;
    } cases[] = {
        {0, {-40, 40, 40}},  {1, {40, 40, 40}},    {2, {40, -40, 40}},   {3, {-40, -40, 40}},
        {4, {-40, 40, -40}}, {5, {40, 40, -40}},   {6, {40, -40, -40}},  {7, {-40, -40, -40}},
        {8, {-20, 30, 40}},  {15, {-10, 10, 40}},  {16, {10, 10, 40}},   {19, {40, 30, -30}},
        {20, {40, 30, -10}}, {21, {40, -10, -10}}, {29, {-30, 30, -40}}, {34, {-3, 15, -40}},
        {35, {17, 15, -40}}, {39, {-40, 30, -30}}, {40, {-40, 30, 30}},  {41, {-40, 10, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(object_vertices[c.index].x, c.v.x);
        EXPECT_EQ(object_vertices[c.index].y, c.v.y);
        EXPECT_EQ(object_vertices[c.index].z, c.v.z);
    }
}

// In ramp 0 a lit channel is 17 times the shade but at least 34, so shade 2 gives 34 and shade 7
// gives 119. The grey ramp 1 runs two shades darker: shade 7 gives 5 * 17 = 85 and shade 15 gives
// 221.
TEST(cube_model_colour_ramps, shades_follow_the_ramps) {
    const struct {
        int ramp, shade;
        ramp_shade colour;
    } cases[] = {
        {0, 0, {0, 0, 34}},   {0, 2, {0, 0, 34}},     {0, 3, {0, 0, 51}},
        {0, 7, {0, 0, 119}},  {0, 15, {0, 0, 255}},   {1, 4, {34, 34, 34}},
        {1, 5, {51, 51, 51}}, {1, 7, {85, 85, 85}},   {1, 15, {221, 221, 221}},
        {2, 15, {255, 0, 0}}, {3, 3, {0, 51, 0}},     {4, 15, {255, 0, 255}},
        {5, 1, {34, 34, 0}},  {5, 14, {238, 238, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ramp) + "/" + std::to_string(c.shade));
        const ramp_shade s = colour_ramps[c.ramp][c.shade];
        EXPECT_EQ(s.red, c.colour.red);
        EXPECT_EQ(s.green, c.colour.green);
        EXPECT_EQ(s.blue, c.colour.blue);
    }
}

} // namespace
