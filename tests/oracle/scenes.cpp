/*
 * Builds test scenes in memory with lib3ds and saves them as 3DS files. scenes() pairs a name with
 * a builder function, and write_scene() runs the builder on a new Lib3dsFile, saves it, frees it
 * and returns the saved bytes. The builders make their objects with the make_ helpers and hand
 * them to the file in one of two ways: lib3ds's inserts, which sort by name, or append(), which
 * keeps the order of the calls. Once handed over, an object belongs to the file and is freed with
 * it.
 */
#include "oracle/scenes.h"

#include <array>
#include <cmath>
#include <cstring>

#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include "read_file.h"

namespace oracle {

namespace {

using Point = std::array<float, 3>;

// The corners are indices into the point list given to make_mesh along with the face.
struct Tri {
    unsigned a, b, c;
    std::string material; // empty: the face is in no material group
};

// Taking the array by reference keeps its size in the type, so sizeof gives 64 and a field of
// another size does not compile. strncpy writes no terminator when the name fills the space, hence
// the explicit one: at most 63 characters survive.
void set_name(char (&dst)[64], const std::string& name) {
    std::strncpy(dst, name.c_str(), sizeof dst - 1);
    dst[sizeof dst - 1] = '\0';
}

// Returns a mesh that the caller must hand to a file. The corner indices are narrowed to 16 bits
// and not checked against the point count, so a scene has to keep them in range itself. Empty
// lists are allowed: the copying loops then do not run.
Lib3dsMesh* make_mesh(const std::string& name, const std::vector<Point>& points,
                      const std::vector<Tri>& faces) {
    Lib3dsMesh* m = lib3ds_mesh_new("");
    set_name(m->name, name);
    lib3ds_mesh_new_point_list(m, static_cast<Lib3dsDword>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        for (int k = 0; k < 3; ++k) m->pointL[i].pos[k] = points[i][static_cast<std::size_t>(k)];
    lib3ds_mesh_new_face_list(m, static_cast<Lib3dsDword>(faces.size()));
    for (std::size_t i = 0; i < faces.size(); ++i) {
        Lib3dsFace& f = m->faceL[i];
        f.points[0] = static_cast<Lib3dsWord>(faces[i].a);
        f.points[1] = static_cast<Lib3dsWord>(faces[i].b);
        f.points[2] = static_cast<Lib3dsWord>(faces[i].c);
        f.flags = 7;
        f.smoothing = 1;
        // An empty name is how a face is left out of the material groups.
        set_name(f.material, faces[i].material);
    }
    return m;
}

// The three colour channels differ from one another. `off` makes a light that the converter is
// expected to leave out of its output.
Lib3dsLight* make_light(const std::string& name, Point pos, bool off = false) {
    Lib3dsLight* l = lib3ds_light_new("");
    set_name(l->name, name);
    for (int k = 0; k < 3; ++k) l->position[k] = pos[static_cast<std::size_t>(k)];
    l->color[0] = 1.0f;
    l->color[1] = 0.5f;
    l->color[2] = 0.25f;
    l->off = off ? LIB3DS_TRUE : LIB3DS_FALSE;
    return l;
}

// A plain light turned into a spotlight by the flag, a target and two cone angles. The kind
// matters to the output: a spotlight's name becomes the entity's class.
Lib3dsLight* make_spot(const std::string& name, Point pos, Point target, bool off = false) {
    Lib3dsLight* l = make_light(name, pos, off);
    l->spot_light = LIB3DS_TRUE;
    for (int k = 0; k < 3; ++k) l->spot[k] = target[static_cast<std::size_t>(k)];
    l->hot_spot = 30.0f;
    l->fall_off = 45.0f;
    return l;
}

// The name goes straight to lib3ds without set_name's cut, so pass a short one.
Lib3dsCamera* make_camera(const char* name) {
    Lib3dsCamera* c = lib3ds_camera_new(name);
    c->position[0] = 100.0f;
    c->position[1] = -200.0f;
    c->position[2] = 50.0f;
    c->fov = 45.0f;
    return c;
}

// Percentages are held by lib3ds as fractions, so 0.25 stands for 25 percent.
Lib3dsMaterial* make_material(const std::string& name) {
    Lib3dsMaterial* m = lib3ds_material_new();
    set_name(m->name, name);
    m->diffuse[0] = 0.7f;
    m->diffuse[1] = 0.2f;
    m->diffuse[2] = 0.1f;
    m->shininess = 0.5f;
    m->transparency = 0.25f;
    return m;
}

// Appends to a lib3ds list in the order given, where lib3ds's own insert
// would sort by name: lib3ds then writes the objects in this order.
template <class T> void append(T*& head, T* item) {
    // p points at the link to be filled, not at an item, so an empty list needs no case of its
    // own. The item's own `next` is not touched: pass a newly made object, not one already in a
    // list.
    T** p = &head;
    while (*p != nullptr) p = &(*p)->next;
    *p = item;
}

// Points 0 to 3 go round the bottom and 4 to 7 round the top, with point i + 4 straight above
// point i.
const std::vector<Point> kCubePoints = {{0, 0, 0},  {64, 0, 0},  {64, 64, 0},  {0, 64, 0},
                                        {0, 0, 64}, {64, 0, 64}, {64, 64, 64}, {0, 64, 64}};

// The six names go, in order, to the bottom, the top, and the sides at y = 0, x = 64, y = 64 and x
// = 0.
std::vector<Tri> cube_faces(const std::array<std::string, 6>& side_materials) {
    const unsigned f[12][3] = {{0, 3, 2}, {2, 1, 0}, {4, 5, 6}, {6, 7, 4}, {0, 1, 5}, {5, 4, 0},
                               {1, 2, 6}, {6, 5, 1}, {2, 3, 7}, {7, 6, 2}, {3, 0, 4}, {4, 7, 3}};
    std::vector<Tri> out;
    // Two triangles in a row share a side, so i / 2 picks the name: triangles 0 and 1 take the
    // first, 10 and 11 the sixth.
    for (std::size_t i = 0; i < 12; ++i)
        out.push_back({f[i][0], f[i][1], f[i][2], side_materials[i / 2]});
    return out;
}

// The points are taken by value, so moving kCubePoints leaves the shared cube as it is.
std::vector<Point> moved(std::vector<Point> points, Point by) {
    for (Point& p : points)
        for (std::size_t k = 0; k < 3; ++k) p[k] += by[k];
    return points;
}

// Materials with colours, percentages and maps, every kind of light, a
// camera, ambient light, a solid background and fog; lib3ds's own inserts
// sort each list by name.
void build_mixed(Lib3dsFile* f) {
    f->ambient[0] = f->ambient[1] = f->ambient[2] = 0.2f;
    f->background.solid.use = LIB3DS_TRUE;
    f->background.solid.col[2] = 0.5f;
    f->atmosphere.fog.use = LIB3DS_TRUE;
    f->atmosphere.fog.col[0] = 0.3f;
    f->atmosphere.fog.fog_background = LIB3DS_TRUE;
    f->atmosphere.fog.near_plane = 10.0f;
    f->atmosphere.fog.far_plane = 1000.0f;
    f->atmosphere.fog.far_density = 1.0f;

    // The three material names each break a different naming rule: by clean_name they become
    // Red_Brick, N1_stone and Glass_Pane.
    Lib3dsMaterial* brick = make_material("Red Brick");
    set_name(brick->texture1_map.name, "brick.tga");
    brick->texture1_map.percent = 0.8f;
    set_name(brick->bump_map.name, "bump.tga");
    brick->bump_map.percent = 0.3f;
    lib3ds_file_insert_material(f, brick);
    lib3ds_file_insert_material(f, make_material("1 stone"));
    Lib3dsMaterial* glass = make_material("Glass-Pane");
    set_name(glass->reflection_map.name, "env.tga");
    glass->reflection_map.percent = 0.6f;
    glass->self_illum = LIB3DS_TRUE;
    lib3ds_file_insert_material(f, glass);

    // The empty entry leaves the side at y = 64 without a material between sides that have one.
    lib3ds_file_insert_mesh(f, make_mesh("Box", kCubePoints,
                                         cube_faces({"Red Brick", "Red Brick", "1 stone", "1 stone",
                                                     "", "Glass-Pane"})));
    // Five faces: the next object starts on a skipped triangle.
    lib3ds_file_insert_mesh(
        f, make_mesh(
               "Wedge",
               {{100, 0, 0}, {164, 0, 0}, {100, 64, 0}, {100, 0, 64}, {164, 0, 64}, {100, 64, 64}},
               {{0, 2, 1, "Glass-Pane"},
                {3, 4, 5, "Glass-Pane"},
                {0, 1, 4, ""},
                {0, 3, 5, "Red Brick"},
                {1, 2, 5, "Red Brick"}}));
    // Faces on the edge of degeneracy, after rounding to four places.
    lib3ds_file_insert_mesh(f, make_mesh("Flat",
                                         {{0, 0, 0},
                                          {1, 0, 0},
                                          {2, 0, 0},
                                          {0.00004f, 0, 0},
                                          {0, 0.00004f, 0},
                                          {0.0004f, 0, 0},
                                          {0, 0.0004f, 0},
                                          {0.0001f, 0, 0},
                                          {0, 0.0001f, 0},
                                          {0.0002f, 0, 0},
                                          {0, 0.0002f, 0},
                                          {-300.6f, 12.5f, 7.49f}},
                                         {{0, 1, 2, "1 stone"},
                                          {0, 3, 4, "1 stone"},
                                          {0, 5, 6, "1 stone"},
                                          {0, 7, 8, ""},
                                          {0, 9, 10, ""},
                                          {0, 1, 11, "Red Brick"},
                                          {11, 11, 1, "Red Brick"}}));

    // No coordinate is whole, and both directions of rounding occur: 12.4 goes to 12, -3.6 to -4
    // and 99.7 to 100. Since the inserts sort, the file holds the lights as 2spot, Dark, DarkSpot,
    // Lamp.
    lib3ds_file_insert_light(f, make_light("Lamp", {12.4f, -3.6f, 99.7f}));
    lib3ds_file_insert_light(f, make_spot("2spot", {0, 64, 8}, {0, 0, 0}));
    // One switched-off light of each kind, because plain lights and spotlights are written out
    // differently.
    lib3ds_file_insert_light(f, make_light("Dark", {1, 1, 1}, true));
    lib3ds_file_insert_light(f, make_spot("DarkSpot", {2, 2, 2}, {0, 0, 0}, true));
    lib3ds_file_insert_camera(f, make_camera("Cam01"));
}

// Objects written out of name order, with repeated names: lib3ds's reader
// sorts them again, the converter must keep the file's order.
void build_file_order(Lib3dsFile* f) {
    // append() rather than lib3ds's insert, which would put Bravo before Yankee and so lose the
    // order under test.
    append(f->lights, make_spot("Yankee", {1, 2, 3}, {0, 0, 0}));
    append(f->lights, make_light("Bravo", {-5.5f, 0.4f, 7}));
    // The second Bravo differs from the first in position alone, so a swap of the two shows in the
    // origins. The halves test rounding to even, and -0.5 the sign of zero.
    append(f->lights, make_light("Bravo", {100.5f, 101.5f, -0.5f}));
    const std::vector<Tri> three = {{0, 1, 2, "Zulu"}, {0, 2, 3, "Zulu"}, {0, 3, 1, "Zulu"}};
    const std::vector<Point> quad = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 10}};
    // Each mesh is moved along x by its own multiple of 1000, so the printed coordinates tell
    // which object a plane came from, even for the two called Alpha.
    append(f->meshes, make_mesh("Zulu", moved(quad, {1000, 0, 0}), three));
    append(f->meshes,
           make_mesh("Alpha", moved(quad, {2000, 0, 0}), {{0, 1, 2, "First"}, {0, 2, 3, "First"}}));
    append(f->meshes, make_mesh("Mike", moved(quad, {3000, 0, 0}), {{0, 1, 2, "Mike"}}));
    append(f->meshes, make_mesh("Alpha", moved(quad, {4000, 0, 0}),
                                {{0, 1, 2, "Second"}, {0, 2, 3, ""}, {1, 2, 3, "Second"}}));
}

// A hidden mesh and a hidden light, meshes whose local matrix mirrors or
// turns them, and a mesh without points or faces.
void build_hidden_mirrored(Lib3dsFile* f) {
    // An ordinary visible cube to compare with, one material per side.
    append(f->meshes, make_mesh("Front", kCubePoints, cube_faces({"A", "B", "C", "D", "E", "F"})));
    Lib3dsMesh* ghost = make_mesh("Ghost", moved(kCubePoints, {500, 0, 0}),
                                  cube_faces({"G", "G", "G", "G", "G", "G"}));
    // Has lib3ds write the hidden flag for this object. The offset of 500 and the material G are
    // found in no other mesh here, so a leak into the output is easy to spot.
    ghost->object_flags = LIB3DS_OBJECT_HIDDEN;
    append(f->meshes, ghost);
    Lib3dsMesh* mirror = make_mesh("Mirror", moved(kCubePoints, {-300.25f, 17.5f, 3}),
                                   cube_faces({"M", "M", "N", "N", "O", "O"}));
    // The other cells keep the identity that a new mesh starts with. A single -1 on the diagonal
    // makes the determinant negative, which is what lib3ds takes for a mirrored mesh when it reads
    // the points; row 3 holds the shift.
    mirror->matrix[0][0] = -1.0f;
    mirror->matrix[3][0] = 40.0f;
    mirror->matrix[3][1] = -8.0f;
    append(f->meshes, mirror);
    Lib3dsMesh* turned = make_mesh("Turned", moved(kCubePoints, {0, 900, 0}),
                                   cube_faces({"T", "T", "T", "U", "U", "U"}));
    // A turn about z. Its determinant is c * c + s * s = 1, so nothing is mirrored, and this
    // matrix tests a local transform without lib3ds's rewriting of points.
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    turned->matrix[0][0] = c;
    turned->matrix[0][1] = s;
    turned->matrix[1][0] = -s;
    turned->matrix[1][1] = c;
    turned->matrix[3][2] = 12.0f;
    append(f->meshes, turned);
    // Zero points and zero faces: the object exists but has nothing to make a brush from.
    append(f->meshes, make_mesh("Empty", {}, {}));
    Lib3dsLight* shy = make_light("Shy", {7, 8, 9});
    // By the scan's rule a hidden flag counts only after a mesh chunk, and this object has none,
    // so NamedObject::hidden stays false for it.
    shy->object_flags = LIB3DS_OBJECT_HIDDEN;
    append(f->lights, shy);
}

// Nothing that produces output: a camera, a material, switched-off lights.
void build_no_geometry(Lib3dsFile* f) {
    lib3ds_file_insert_camera(f, make_camera("Cam"));
    lib3ds_file_insert_material(f, make_material("Unused"));
    // Both kinds of light again, each switched off, so that neither kind's output path may add an
    // entity.
    lib3ds_file_insert_light(f, make_light("Off", {1, 2, 3}, true));
    lib3ds_file_insert_light(f, make_spot("OffSpot", {4, 5, 6}, {0, 0, 0}, true));
}

// A large grid with repeated points, signed zeros and degenerate faces.
void build_dense_grid(Lib3dsFile* f) {
    // 70 by 70 gives 4900 points, and the copied rows below bring them to 5040. The faces come to
    // 9522 for the cells, 483 degenerate ones and 138 for the copied strip, 10143 in all. Counts
    // and indices must stay within 16 bits, so mind this when raising n.
    const unsigned n = 70;
    std::vector<Point> points;
    // Row by row, so point (i, j) has index j * n + i. Row 0 lies at plus zero and row 1 at minus
    // zero; the heights of the other rows run from -3 to 2.92. For i = 0, j = 2 the remainder is
    // 26 % 17 = 9, and 9 * 0.37 - 3 = 0.33.
    for (unsigned j = 0; j < n; ++j)
        for (unsigned i = 0; i < n; ++i)
            points.push_back({static_cast<float>(i) * 1.5f - 50.25f,
                              static_cast<float>(j) * 0.75f - 0.5f,
                              j == 0   ? 0.0f
                              : j == 1 ? -0.0f
                                       : static_cast<float>((i * 7 + j * 13) % 17) * 0.37f - 3.0f});
    std::vector<Tri> faces;
    for (unsigned j = 0; j + 1 < n; ++j) {
        // The rows take turns: Grass, Rock, then no material.
        const char* mat = j % 3 == 0 ? "Grass" : j % 3 == 1 ? "Rock" : "";
        for (unsigned i = 0; i + 1 < n; ++i) {
            // k is the cell's first corner, k + 1 its neighbour in the row and k + n the point in
            // the next row. Both loops stop one short of n, so the largest index used is 68 * 70 +
            // 68 + 71 = 4899, the last grid point.
            unsigned k = j * n + i;
            faces.push_back({k, k + 1, k + n, mat});
            faces.push_back({k + 1, k + n + 1, k + n, mat});
            // Seven of these in each row of cells, at i = 0, 10, up to 60. The repeated corner
            // leaves no area, and the odd number changes which of the later triangles stand at
            // even places.
            if (i % 10 == 0) faces.push_back({k, k, k + 1, mat}); // degenerate
        }
    }
    // The first two rows once more, each zero height of the other sign, and
    // the strip between them again: its corners join the vertices above
    // and print with their signs.
    const auto copy = static_cast<unsigned>(points.size());
    for (unsigned k = 0; k < 2 * n; ++k) {
        // Taken as a copy, since push_back may move the vector's storage while it grows.
        Point p = points[k];
        // Signs the other way round from the grid: row 0 now has minus zero and row 1 plus zero.
        // The values still compare equal, so text alone can show which vertex was used.
        p[2] = k < n ? -0.0f : 0.0f;
        points.push_back(p);
    }
    for (unsigned i = 0; i + 1 < n; ++i) {
        // `copy` is 4900, the index of the first copied point, and the copied rows keep the
        // spacing of n, so the corners follow the same pattern as in the grid.
        unsigned k = copy + i;
        faces.push_back({k, k + 1, k + n, "Copy"});
        faces.push_back({k + 1, k + n + 1, k + n, "Copy"});
    }
    lib3ds_file_insert_mesh(f, make_mesh("Grid", points, faces));

    // Equal points of different sign of zero join the vertex met first.
    lib3ds_file_insert_mesh(f, make_mesh("Zeros",
                                         {{0, 0, 0},
                                          {64, 0, 0},
                                          {0, 64, 0},
                                          {-0.0f, 0, -0.0f},
                                          {64, 64, 0},
                                          {-0.0f, -0.0f, 5},
                                          {0, 0, 5},
                                          {-0.4f, 64.5f, -0.5f}},
                                         {{0, 1, 2, "Z"},
                                          {1, 4, 2, "Z"},
                                          {3, 4, 1, "Z"},
                                          {5, 1, 4, "Z"},
                                          {6, 4, 1, "Z"},
                                          {7, 1, 2, "Z"},
                                          {6, 2, 1, "Z"}}));
}

// Names that the cleaning rules change, up to lib3ds's 63 characters, and
// one mesh with more than ten texture names.
void build_odd_names(Lib3dsFile* f) {
    // 63 characters, the most that set_name keeps. The leading digit then earns an N, so the
    // cleaned name has 64 and is longer than the field it came from.
    const std::string long_digit = "7" + std::string(62, 'a');
    // By clean_name the first four become Quoted, Tab_Name, N9lives and junk_end; a-b-c becomes
    // a_b_c and the blank before lead goes.
    const std::vector<std::string> mats = {"\"Quoted\" ", "Tab\tName", "9lives", "junk end\x7f\xe9",
                                           long_digit,    "a-b-c",     " lead",  "Z1",
                                           "Z2",          "Z3",        "Z4",     "Z5"};
    std::vector<Tri> faces = cube_faces({"", "", "", "", "", ""});
    // One name per triangle replaces the empty ones. mats[i] is not range-checked, so the list
    // must keep at least as many names as the cube has triangles, 12.
    for (std::size_t i = 0; i < faces.size(); ++i) faces[i].material = mats[i];
    lib3ds_file_insert_mesh(f, make_mesh("3ds box", kCubePoints, faces));
    for (const std::string& m : mats) lib3ds_file_insert_material(f, make_material(m));
    // Spotlights, because their names reach the output as classes: light_torch, the 63-character
    // name with an N in front, and spaced.
    lib3ds_file_insert_light(f, make_spot("light-torch", {0, 64, 8}, {0, 0, 0}));
    lib3ds_file_insert_light(f, make_spot("5" + std::string(62, 'x'), {1, 1, 1}, {0, 0, 0}));
    lib3ds_file_insert_light(f, make_spot("  \"spaced\"", {-1, -1, -1}, {0, 0, 0}));
    // A plain light, whose class is the fixed word light whatever its name.
    lib3ds_file_insert_light(f, make_light("omni \xe9", {3, 3, 3}));
}

// Every optional chunk that lib3ds writes and the converter skips: point
// flags, texture coordinates, mapping data, box maps and mesh colour in the
// mesh; cone, shadow and projector settings in a spotlight; camera ranges;
// every map and mask of a material; gradient, bitmap and layered
// backgrounds; and keyframe nodes after the mesh data.
void build_extras(Lib3dsFile* f) {
    f->background.bitmap.use = LIB3DS_TRUE;
    set_name(f->background.bitmap.name, "sky.tga");
    f->background.gradient.use = LIB3DS_TRUE;
    f->background.gradient.percent = 0.5f;
    f->atmosphere.layer_fog.use = LIB3DS_TRUE;
    f->atmosphere.layer_fog.density = 0.5f;
    f->atmosphere.dist_cue.use = LIB3DS_TRUE;
    f->atmosphere.dist_cue.far_plane = 900.0f;

    Lib3dsMaterial* m = make_material("Every Map");
    // Pointers into the material itself, a map and its mask by turns, so the loop below fills all
    // sixteen in place.
    Lib3dsTextureMap* maps[] = {
        &m->texture1_map,   &m->texture1_mask,   &m->texture2_map,   &m->texture2_mask,
        &m->opacity_map,    &m->opacity_mask,    &m->bump_map,       &m->bump_mask,
        &m->specular_map,   &m->specular_mask,   &m->shininess_map,  &m->shininess_mask,
        &m->self_illum_map, &m->self_illum_mask, &m->reflection_map, &m->reflection_mask};
    int n = 0;
    for (Lib3dsTextureMap* t : maps) {
        // The running number gives each slot its own file name, map0.tga to map15.tga.
        set_name(t->name, "map" + std::to_string(n++) + ".tga");
        t->percent = 0.5f;
        t->scale[0] = t->scale[1] = 2.0f;
    }
    m->two_sided = LIB3DS_TRUE;
    m->use_wire = LIB3DS_TRUE;
    m->wire_size = 2.0f;
    m->shading = LIB3DS_PHONG;
    lib3ds_file_insert_material(f, m);

    // Sides with and without a material alternate, so the material group lists faces with gaps
    // between them: 0, 1, 4, 5, 8 and 9.
    Lib3dsMesh* box = make_mesh("Box", kCubePoints,
                                cube_faces({"Every Map", "", "Every Map", "", "Every Map", ""}));
    // Both lists must be made before the loop writes to them, and with the cube's 8 points as
    // their length.
    lib3ds_mesh_new_texel_list(box, 8);
    lib3ds_mesh_new_flag_list(box, 8);
    for (int i = 0; i < 8; ++i) {
        // The first coordinate rises from 0 to 0.875 while the second falls from 1 to 0.125, so no
        // two points share a pair.
        box->texelL[i][0] = static_cast<float>(i) / 8.0f;
        box->texelL[i][1] = 1.0f - static_cast<float>(i) / 8.0f;
        box->flagL[i] = static_cast<Lib3dsWord>(i);
    }
    box->color = 3;
    box->map_data.maptype = LIB3DS_MAP_PLANAR;
    box->map_data.scale = 1.5f;
    set_name(box->box_map.front, "front.tga");
    set_name(box->box_map.top, "top.tga");
    lib3ds_file_insert_mesh(f, box);

    // All three coordinates are halves, which round to even: the origin should read 10 -20 30.
    Lib3dsLight* spot = make_spot("Torch", {10.5f, -20.5f, 30.5f}, {0, 0, 0});
    spot->see_cone = LIB3DS_TRUE;
    spot->shadowed = LIB3DS_TRUE;
    spot->rectangular_spot = LIB3DS_TRUE;
    spot->spot_aspect = 1.5f;
    spot->use_projector = LIB3DS_TRUE;
    set_name(spot->projector, "slide.tga");
    spot->spot_overshoot = LIB3DS_TRUE;
    spot->ray_shadows = LIB3DS_TRUE;
    spot->roll = 15.0f;
    spot->attenuation = 1.0f;
    spot->outer_range = 500.0f;
    spot->inner_range = 100.0f;
    spot->multiplier = 2.0f;
    lib3ds_file_insert_light(f, spot);

    Lib3dsCamera* cam = make_camera("Cam");
    cam->see_cone = LIB3DS_TRUE;
    cam->near_range = 1.0f;
    cam->far_range = 1000.0f;
    lib3ds_file_insert_camera(f, cam);

    Lib3dsNode* node = lib3ds_node_new_object();
    // The node refers to the mesh above by its name. The scan never looks at it: its walk enters
    // the mesh data section and passes over the other sections.
    set_name(node->name, "Box");
    node->node_id = 0;
    node->parent_id = 0xFFFF;
    lib3ds_file_insert_node(f, node);
}

} // namespace

// Built on the first call and shared afterwards. The names serve as test names, and
// OracleSelfCheck looks up file_order by its name, so renaming an entry changes more than a label.
// A new builder is run only once it is entered here.
const std::vector<SceneDef>& scenes() {
    static const std::vector<SceneDef> all = {
        {"mixed", build_mixed},
        {"file_order", build_file_order},
        {"hidden_mirrored", build_hidden_mirrored},
        {"no_geometry", build_no_geometry},
        {"dense_grid", build_dense_grid},
        {"odd_names", build_odd_names},
        {"extras", build_extras},
    };
    return all;
}

// Returns an empty string both when the save fails and when the file cannot be read back;
// convert() reports either as a scene that could not be written.
std::string write_scene(const SceneDef& scene, const std::string& path) {
    Lib3dsFile* f = lib3ds_file_new();
    scene.build(f);
    Lib3dsBool ok = lib3ds_file_save(f, path.c_str());
    // Freed before the result is looked at, so a failed save does not leak the scene. This also
    // frees the meshes, lights, cameras, materials and nodes the builder handed over.
    lib3ds_file_free(f);
    if (!ok) return {};
    return fx::read_file_if(path).value_or("");
}

} // namespace oracle
