// Writes the fuzzer's seed scenes into the directory given as argument:
// small complete scenes, one for each kind of chunk the reader knows.
//   brennik_fuzz_seeds fuzz/corpus
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"
#include "solids.h"

namespace {

using namespace fx;

Bytes mat_entry(std::string_view name) {
    return chunk(
        Tag::mat_entry, "", chunk(Tag::mat_name, cstr(name)),
        chunk(Tag::mat_ambient, "", colour_24(10, 20, 30)),
        chunk(Tag::mat_diffuse, "", colour_f(0.5f, 0.25f, 1.0f)),
        chunk(Tag::mat_specular, "", colour_24(255, 255, 255)),
        chunk(Tag::mat_shininess, "", pct_int(40)),
        chunk(Tag::mat_transparency, "", pct_float(0.5f)), chunk(Tag::mat_self_illum, ""),
        chunk(Tag::mat_texmap, "", pct_int(100), chunk(Tag::mat_mapname, cstr("wood.tga"))),
        chunk(Tag::mat_reflmap, "", pct_float(0.3f), chunk(Tag::mat_mapname, cstr("sky.tga"))),
        chunk(Tag::mat_bumpmap, "", pct_int(20), chunk(Tag::mat_mapname, cstr("bump.tga"))),
        chunk(Tag::mat_acubic, ""));
}

// A cube whose faces use two materials, with smoothing groups and a matrix.
Bytes cube_object(std::string_view name, std::string_view material) {
    std::vector<std::uint16_t> first = {0, 1, 2, 3, 4, 5};
    std::vector<std::uint16_t> second = {6, 7, 8, 9};
    Bytes smooth;
    for (int i = 0; i < 12; ++i) smooth += u32(1);
    return named(name, trimesh(points(cube_points()),
                               faces(cube_faces(), group(material, first), group("Other", second),
                                     chunk(Tag::smooth_group, smooth)),
                               chunk(Tag::mesh_matrix, point(1, 0, 0) + point(0, 1, 0) +
                                                           point(0, 0, 1) + point(0, 0, 0))));
}

// An n by n grid of points, two faces per cell. At 33 by 33 it has more
// vertices than the optimizer's small table takes, so that its
// large-object path is reached.
struct Grid {
    std::vector<Vec3> v;
    std::vector<Tri> f;
};
Grid grid_mesh(std::uint16_t n) {
    Grid g;
    for (std::uint16_t y = 0; y < n; ++y)
        for (std::uint16_t x = 0; x < n; ++x)
            g.v.push_back({static_cast<float>(x * 8), static_cast<float>(y * 8),
                           static_cast<float>((x * y) % 5)});
    for (std::uint16_t y = 0; y + 1 < n; ++y)
        for (std::uint16_t x = 0; x + 1 < n; ++x) {
            auto i = static_cast<std::uint16_t>(y * n + x);
            g.f.push_back(
                {i, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + n)});
            g.f.push_back({static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + n + 1),
                           static_cast<std::uint16_t>(i + n)});
        }
    return g;
}

Bytes grid_object(std::string_view name, std::uint16_t n = 33) {
    const Grid g = grid_mesh(n);
    return mesh_object(name, g.v, g.f, group("Grass", all_faces(g.f.size() / 2)));
}

std::vector<Vec3> solid_points(const solids::Mesh& m) {
    std::vector<Vec3> v;
    for (const solids::P& p : m.v)
        v.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
    return v;
}
std::vector<Tri> solid_faces(const solids::Mesh& m) {
    std::vector<Tri> f;
    for (const solids::Tri& t : m.t)
        f.push_back({static_cast<std::uint16_t>(t.v[0]), static_cast<std::uint16_t>(t.v[1]),
                     static_cast<std::uint16_t>(t.v[2])});
    return f;
}

// A mesh of whole-number corners as a named object, its triangles as the
// mesh runs them (counter-clockwise from outside), one material on all.
Bytes solid_object(std::string_view name, const solids::Mesh& m) {
    const std::vector<Tri> f = solid_faces(m);
    return mesh_object(name, solid_points(m), f, group("Stone", all_faces(f.size())));
}

// A box without its top: four edges run only one way.
solids::Mesh open_box() {
    solids::Mesh m = solids::cube();
    m.t.erase(m.t.begin() + 2, m.t.begin() + 4);
    return m;
}

// ---- texture alignment ------------------------------------------------------

using UVs = std::vector<std::array<float, 2>>;

// Mapping coordinates for the first `n` of the points: a planar mapping
// of x and y + z, 64 units to the image.
UVs planar(const std::vector<Vec3>& v, std::size_t n) {
    UVs uv;
    for (std::size_t i = 0; i < n && i < v.size(); ++i)
        uv.push_back({v[i][0] / 64, (v[i][1] + v[i][2]) / 64});
    return uv;
}

// A named object of the points, faces and mapping chunk given, every face
// of `material`.
Bytes mapped_object(std::string_view name, const std::vector<Vec3>& v, const std::vector<Tri>& f,
                    const Bytes& uv_chunk, std::string_view material) {
    return named(name,
                 trimesh(points(v), uv_chunk, faces(f, group(material, all_faces(f.size())))));
}
Bytes mapped_object(std::string_view name, const std::vector<Vec3>& v, const std::vector<Tri>& f,
                    std::string_view material) {
    return mapped_object(name, v, f, mapping(planar(v, v.size())), material);
}

// Keyword objects of every mode with mapping coordinates, of materials
// whose texture maps (one named before its strength, as assimp writes it)
// are not beside the scene: aligned as 64 x 64, after a warning each. An
// object without a keyword keeps its mapping unread.
Bytes textured_modes() {
    const Grid g = grid_mesh(5);
    const solids::Mesh l = solids::l_prism();
    return scene(textured_material("Brick", "brick.tga"),
                 textured_material("Stone", "maps\\STONE.PCX", true),
                 mapped_object("Box_DIR_", cube_points(), cube_faces(), "Brick"),
                 mapped_object("L_SOL_", solid_points(l), solid_faces(l), "Stone"),
                 mapped_object("Shell_FAC8_", cube_points(), cube_faces(), "Stone"),
                 mapped_object("Arch_NEX_", g.v, g.f, "Brick"),
                 mapped_object("Ground_HFC-16_", g.v, g.f, "Stone"),
                 mapped_object("Wall_HEW_", g.v, g.f, "Brick"),
                 mapped_object("Plain", cube_points(), cube_faces(), "Brick"));
}

// Fewer coordinates than points: the point without one is in no face.
Bytes textured_short() {
    std::vector<Vec3> v = cube_points();
    const UVs uv = planar(v, v.size());
    v.push_back({256, 256, 256});
    return scene(textured_material("Brick", "brick.tga"),
                 mapped_object("Box_DIR_", v, cube_faces(), mapping(uv), "Brick"));
}

// A count that claims more coordinates than the chunk holds: they are
// read from the bytes that follow it, the face array's.
Bytes textured_beyond() {
    const std::vector<Vec3> v = cube_points();
    return scene(textured_material("Brick", "brick.tga"),
                 mapped_object("Box_DIR_", v, cube_faces(),
                               chunk(Tag::tex_verts, u16(static_cast<std::uint16_t>(v.size()))),
                               "Brick"));
}

// Cut short inside the mapping coordinates, the chunk last in the file.
Bytes textured_cut() {
    const std::vector<Vec3> v = cube_points();
    Bytes uv = u16(200);
    for (const auto& c : planar(v, v.size())) uv += f32(c[0]) + f32(c[1]);
    return scene(
        textured_material("Brick", "brick.tga"),
        named("Box_DIR_", trimesh(points(v), faces(cube_faces(), group("Brick", all_faces(12))),
                                  chunk(Tag::tex_verts, uv))));
}

struct Seed {
    const char* name;
    Bytes bytes;
};

std::vector<Seed> seeds() {
    return {
        {"cube.3ds",
         scene(mesh_object("Cube", cube_points(), cube_faces(), group("Stone", all_faces(12))))},
        {"cube_materials.3ds", scene(mat_entry("Stone"), cube_object("Box", "Stone"))},
        {"lights.3ds",
         scene(named("Lamp", light(1, 2, 3, colour_f(1, 1, 1))),
               named("Spot", light(10, 20, 30, colour_24(255, 128, 0), spotlight(0, 0, 0, 20, 40))),
               named("Dark", light(0, 0, 0, colour_f(1, 1, 1), light_off())))},
        {"material.3ds", scene(mat_entry("Brick"))},
        {"fog.3ds",
         scene(chunk(Tag::solid_bgnd, "", colour_f(0, 0, 1)), chunk(Tag::use_solid_bgnd, ""),
               chunk(Tag::ambient_light, "", colour_24(40, 40, 40)),
               chunk(Tag::fog, point(1, 2, 3) + f32(4), colour_f(0.5f, 0.5f, 0.5f),
                     chunk(Tag::fog_bgnd, "")),
               chunk(Tag::use_fog, ""))},
        {"camera.3ds", scene(named("Eye", camera()))},
        {"hidden.3ds", scene(named("Ghost", trimesh(points(cube_points()), faces(cube_faces())),
                                   chunk(Tag::obj_hidden, ""), chunk(Tag::obj_doesnt_cast, "")))},
        {"grid.3ds", scene(grid_object("Field"))},
        // The modelling keywords, each on a shape its mode is meant for.
        {"modes.3ds", scene(mesh_object("Box_DIR_", cube_points(), cube_faces()),
                            cube_object("Shell_FAC8_", "A"), grid_object("Arch_NEX_", 9),
                            grid_object("Ground_HFC-16_", 9), grid_object("Wall_HEW_", 9),
                            grid_object("Relief_HNS4_", 9))},
        // Entity keywords, alone and beside mode keywords in either order,
        // among lights.
        {"entities.3ds",
         scene(named("Lamp", light(1, 2, 3, colour_f(1, 1, 1))), cube_object("Crate_WAL_", "A"),
               grid_object("Ground_HFC8_DET_", 9), grid_object("Grass_ILL_NEX4_", 9),
               named("Spot", light(10, 20, 30, colour_f(1, 1, 1), spotlight(0, 0, 0, 20, 40))))},
        // Solid mode: closed meshes it fills, and the ones it leaves out.
        {"solid_box.3ds", scene(solid_object("Box_SOL_", solids::cube()))},
        {"solid_l.3ds", scene(solid_object("L_SOL_", solids::l_prism()))},
        {"solid_overlapping.3ds", scene(solid_object("Pair_SOL_", solids::overlapping_cubes()))},
        {"solid_open.3ds", scene(solid_object("Open_SOL_", open_box()))},
        {"solid_inside_out.3ds",
         scene(solid_object("Turned_SOL_", solids::inside_out(solids::cube())))},
        {"solid_nested.3ds",
         scene(solid_object("Nested_SOL_", solids::nested_cubes()),
               solid_object("Hollow_SOL_", solids::moved(solids::hollow_box(), {256, 0, 0})))},
        // Texture alignment: mapping coordinates and textured materials.
        {"textured_modes.3ds", textured_modes()},
        {"textured_short.3ds", textured_short()},
        {"textured_beyond.3ds", textured_beyond()},
        // Ends inside its data: the one seed that stops with exit code 1.
        {"textured_cut.3ds", textured_cut()},
        {"full.3ds",
         scene(mat_entry("Stone"), chunk(Tag::ambient_light, "", colour_f(0.2f, 0.2f, 0.2f)),
               cube_object("Box", "Stone"), named("Lamp", light(32, 32, 100, colour_f(1, 1, 1))),
               named("Spot", light(0, 0, 200, colour_f(1, 0, 0), spotlight(32, 32, 0, 30, 45))),
               named("Eye", camera()))},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: brennik_fuzz_seeds DIR\n", stderr);
        return 2;
    }
    for (const Seed& s : seeds()) {
        std::string path = std::string(argv[1]) + "/" + s.name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(s.bytes.data(), 1, s.bytes.size(), f) != s.bytes.size() ||
            std::fclose(f) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
