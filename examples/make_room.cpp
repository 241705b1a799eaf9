// Writes room.3ds: a small sealed room in Quake units, for brennik to turn
// into a map.
//
// The room's inside is 256 x 256 units and 128 high, from (-128, -128, 0) to
// (128, 128, 128). A floor and a ceiling 16 units thick cover it, and four
// walls 16 units thick stand between them, so the six boxes seal the room
// without overlapping. Every box is one mesh object of 12 triangles: two
// consecutive triangles per side, counter-clockwise as seen from outside, so
// that each side becomes one plane facing out of the box. An omni light
// hangs under the ceiling, and a spotlight named info_player_start stands 32
// units above the floor, where the player begins.
//
// Usage: make_room [file]   (default: room.3ds in the current directory)
//
// To change the room, edit the tables below and rebuild. Keep every box an
// axis-aligned box built by box_object(), and material names within
// Quake's 15 characters, using letters, digits and underscores only.
#include <cstdint>
#include <string>

#include "scene3ds.h"

namespace {

using namespace scene3ds;

struct Box {
    const char* name;     // object name
    const char* material; // becomes the texture name of every plane
    float lo[3];          // lower corner x, y, z
    float hi[3];          // upper corner x, y, z
};

// Corner i of a box takes x from bit 0, y from bit 1 and z from bit 2
// (0 = lower, 1 = upper):
//   0 (lo,lo,lo)  1 (hi,lo,lo)  2 (lo,hi,lo)  3 (hi,hi,lo)
//   4 (lo,lo,hi)  5 (hi,lo,hi)  6 (lo,hi,hi)  7 (hi,hi,hi)
// Each side is a quad p, q, r, s, counter-clockwise as seen from outside,
// split into the triangles (p, q, r) and (r, s, p). brennik makes a plane
// of every other triangle, here the first of each pair, so the two
// triangles of a side must stay next to each other.
struct Side {
    unsigned p, q, r, s;
};
constexpr Side kSides[6] = {
    {0, 2, 3, 1}, // bottom, faces -z
    {4, 5, 7, 6}, // top, faces +z
    {0, 1, 5, 4}, // front, faces -y
    {2, 6, 7, 3}, // back, faces +y
    {0, 4, 6, 2}, // left, faces -x
    {1, 3, 7, 5}, // right, faces +x
};

// Face flags: edges a-b and b-c visible, c-a (the quad's diagonal) hidden.
constexpr unsigned kQuadHalf = 0x3;

void put_face(Bytes& b, unsigned a, unsigned bb, unsigned c) {
    put16(b, a);
    put16(b, bb);
    put16(b, c);
    put16(b, kQuadHalf);
}

Bytes box_object(const Box& box) {
    Bytes points;
    put16(points, 8);
    for (unsigned i = 0; i < 8; ++i)
        put_point(points, (i & 1u) != 0 ? box.hi[0] : box.lo[0],
                  (i & 2u) != 0 ? box.hi[1] : box.lo[1], (i & 4u) != 0 ? box.hi[2] : box.lo[2]);

    // The local frame is the identity: the corners are world coordinates.
    Bytes matrix;
    put_point(matrix, 1, 0, 0);
    put_point(matrix, 0, 1, 0);
    put_point(matrix, 0, 0, 1);
    put_point(matrix, 0, 0, 0);

    Bytes faces;
    put16(faces, 12);
    for (const Side& side : kSides) {
        put_face(faces, side.p, side.q, side.r);
        put_face(faces, side.r, side.s, side.p);
    }
    Bytes group;
    put_string(group, box.material);
    put16(group, 12);
    for (unsigned f = 0; f < 12; ++f) put16(group, f);
    faces += chunk(Tag::msh_mat_group, group);

    Bytes name;
    put_string(name, box.name);
    return chunk(Tag::named_object,
                 name + chunk(Tag::n_tri_object, chunk(Tag::point_array, points) +
                                                     chunk(Tag::mesh_matrix, matrix) +
                                                     chunk(Tag::face_array, faces)));
}

// The room. Inside: x and y from -128 to 128, z from 0 to 128.
constexpr Box kBoxes[] = {
    {"floor", "ground1_6", {-144, -144, -16}, {144, 144, 0}},
    {"ceiling", "wood1_1", {-144, -144, 128}, {144, 144, 144}},
    {"wall_south", "wbrick1_5", {-144, -144, 0}, {144, -128, 128}},
    {"wall_north", "wbrick1_5", {-144, 128, 0}, {144, 144, 128}},
    {"wall_west", "bricka2_2", {-144, -128, 0}, {-128, 128, 128}},
    {"wall_east", "bricka2_2", {128, -128, 0}, {144, 128, 128}},
};

struct Material {
    const char* name;
    unsigned r, g, b; // diffuse colour, for the modeller's view only
};
constexpr Material kMaterials[] = {
    {"ground1_6", 96, 80, 64},
    {"wood1_1", 120, 84, 48},
    {"wbrick1_5", 140, 60, 40},
    {"bricka2_2", 110, 100, 90},
};

constexpr float kLight[3] = {0, 0, 96};
// The player starts 32 units above the floor, looking along +x, the
// direction of angle 0. A map compiler floods each hull (the point, the
// player's box from 24 below to 32 above its origin, the large monsters'
// box from 24 below to 64 above) from the entities, so the start must lie
// in empty space for all three: the floor grown by 24 ends at z = 24 and
// the ceiling grown by 64 begins at z = 64. Quake's own 24 above the floor
// would stand on the boundary, where the large hull finds no empty space.
constexpr float kStart[3] = {-64, 0, 32};
constexpr float kStartTarget[3] = {64, 0, 32};

Bytes room() {
    Bytes mdata = dword_chunk(Tag::mesh_version, 3);
    Bytes scale;
    put_float(scale, 1.0f); // one unit per Quake unit
    mdata += chunk(Tag::master_scale, scale);
    for (const Material& m : kMaterials) mdata += material_entry(m.name, m.r, m.g, m.b);
    for (const Box& box : kBoxes) mdata += box_object(box);
    mdata += light_object("light1", kLight, false, nullptr);
    mdata += light_object("info_player_start", kStart, true, kStartTarget);
    return chunk(Tag::main, dword_chunk(Tag::m3d_version, 3) + chunk(Tag::mdata, mdata));
}

} // namespace

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "room.3ds";
    return write_file("make_room", name, room()) ? 0 : 1;
}
