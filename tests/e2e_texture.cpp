// Textures laid as the modeller mapped them: keyword objects' planes carry
// the shift, rotation and scale that put each face's mapping coordinates
// on it, sized by the texture map's image beside the scene. Checked by the
// compilers' projection (tests/projection.h) at every corner of every face.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e.h"
#include "fixture.h"
#include "map.h"
#include "projection.h"

namespace {

using fx::Bytes;
using UV = std::array<float, 2>;

// A TGA file's header: an uncompressed true-colour image of w x h.
std::string tga(std::uint16_t w, std::uint16_t h) {
    std::string b(18, '\0');
    b[2] = 2;
    b[12] = static_cast<char>(w & 0xFF);
    b[13] = static_cast<char>(w >> 8);
    b[14] = static_cast<char>(h & 0xFF);
    b[15] = static_cast<char>(h >> 8);
    b[16] = 24;
    return b;
}

// A box of 24 points, four to a side, each side mapped over the whole
// image from its first corner: the modeller's "box mapping".
struct Box {
    std::vector<fx::Vec3> v;
    std::vector<fx::Tri> f;
    std::vector<UV> uv;
};
Box mapped_box(fx::Vec3 lo, fx::Vec3 hi) {
    const fx::Vec3 c[8] = {{lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]},
                           {lo[0], hi[1], lo[2]}, {lo[0], lo[1], hi[2]}, {hi[0], lo[1], hi[2]},
                           {hi[0], hi[1], hi[2]}, {lo[0], hi[1], hi[2]}};
    // Each side's corners in the order whose faces (0 1 2), (2 3 0) face out.
    const int sides[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    const UV square[4] = {UV{0, 0}, UV{1, 0}, UV{1, 1}, UV{0, 1}};
    Box b;
    for (const auto& s : sides) {
        const auto k = static_cast<std::uint16_t>(b.v.size());
        for (int i = 0; i < 4; ++i) {
            b.v.push_back(c[s[i]]);
            b.uv.push_back(square[i]);
        }
        b.f.push_back({k, static_cast<std::uint16_t>(k + 1), static_cast<std::uint16_t>(k + 2)});
        b.f.push_back({static_cast<std::uint16_t>(k + 2), static_cast<std::uint16_t>(k + 3), k});
    }
    return b;
}

Bytes box_object(const std::string& name, const Box& b, bool with_mapping = true) {
    const Bytes groups = fx::group("BRICK", fx::all_faces(b.f.size()));
    if (!with_mapping) return fx::named(name, fx::trimesh(fx::points(b.v), fx::faces(b.f, groups)));
    return fx::named(name, fx::trimesh(fx::points(b.v), fx::mapping(b.uv), fx::faces(b.f, groups)));
}

// The run's include file and main file joined, as the compilers read them.
struct Converted {
    e2e::Run run;
    std::string map;
    std::string joined;
};
Converted convert(const Bytes& scene, const std::vector<std::pair<std::string, std::string>>& files,
                  const std::string& scene_name = "scene.3ds") {
    e2e::TempDir dir;
    dir.write(scene_name, scene);
    for (const auto& [name, bytes] : files) dir.write(name, bytes);
    Converted c;
    c.run = e2e::run_brennik(dir, {scene_name});
    const std::string stem = scene_name.substr(0, scene_name.rfind('.'));
    c.map = dir.read(stem + ".map").value_or("");
    c.joined = c.map + dir.read(stem + ".ent").value_or("");
    return c;
}

// The largest miss, in texels, between where the written planes put the
// box's corners on a w x h image and where its mapping puts them; every
// side of the box must be a plane of one brush. -1 when a side has no
// plane or an unaligned one.
double worst_miss(const std::string& joined, const Box& b, double w, double h) {
    double worst = 0;
    const std::vector<qmap::Brush> brushes = qmap::all_brushes(joined);
    for (std::size_t side = 0; side < b.v.size(); side += 4) {
        const qmap::Plane* found = nullptr;
        for (const qmap::Brush& brush : brushes)
            for (const qmap::Plane& pl : brush) {
                // The plane through all four corners of the side.
                const qmap::Vec& a = pl.p[0];
                const qmap::Vec& o = pl.p[1];
                const qmap::Vec& c = pl.p[2];
                const double u[3] = {a.x - o.x, a.y - o.y, a.z - o.z};
                const double v[3] = {c.x - o.x, c.y - o.y, c.z - o.z};
                const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                     u[0] * v[1] - u[1] * v[0]};
                bool on = true;
                for (std::size_t k = side; k < side + 4; ++k) {
                    const fx::Vec3& q = b.v[k];
                    on = on && n[0] * (q[0] - o.x) + n[1] * (q[1] - o.y) + n[2] * (q[2] - o.z) == 0;
                }
                if (on) found = &pl;
            }
        if (found == nullptr || found->numbers == std::array<double, 5>{0, 0, 0, 1, 1}) return -1;
        for (std::size_t k = side; k < side + 4; ++k) {
            const fx::Vec3& q = b.v[k];
            const auto st = projection::texel_at(*found, {q[0], q[1], q[2]});
            worst = std::max({worst, projection::miss(st[0], b.uv[k][0] * w, w),
                              projection::miss(st[1], (1 - b.uv[k][1]) * h, h)});
        }
    }
    return worst;
}

TEST(TextureAlignment, BoxMappedSidesLandOnTheirTexels) {
    struct Row {
        const char* name;
        fx::Vec3 lo, hi;
        std::uint16_t w, h;
    };
    const Row rows[] = {
        {"cube_DIR_", {0, 0, 0}, {64, 64, 64}, 64, 64},
        {"slab_DIR_", {-96, 32, 8}, {160, 96, 24}, 128, 64},
        {"far_DIR_", {200000, -150000, 1000}, {200096, -149968, 1040}, 256, 256},
        {"cube_SOL_", {0, 0, 0}, {64, 64, 64}, 32, 128},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Box b = mapped_box(r.lo, r.hi);
        const Converted c =
            convert(fx::scene(fx::textured_material("BRICK", "BRICK.TGA"), box_object(r.name, b)),
                    {{"BRICK.TGA", tga(r.w, r.h)}});
        EXPECT_EQ(c.run.code, 0) << c.run.out;
        EXPECT_EQ(c.run.out, e2e::kConverting);
        const double worst = worst_miss(c.joined, b, r.w, r.h);
        EXPECT_GE(worst, 0) << c.map;
        EXPECT_LT(worst, 0.125) << c.map;
    }
}

TEST(TextureAlignment, ObjectsWithoutAKeywordKeepTheirBytes) {
    // The mapping coordinates and the image change nothing for an object
    // that no keyword names, nor for a keyword object's material without a
    // texture map.
    const Box b = mapped_box({0, 0, 0}, {64, 64, 64});
    const auto image = std::vector<std::pair<std::string, std::string>>{{"BRICK.TGA", tga(64, 64)}};
    const Converted with = convert(
        fx::scene(fx::textured_material("BRICK", "BRICK.TGA"), box_object("box", b)), image);
    const Converted without = convert(
        fx::scene(fx::textured_material("BRICK", "BRICK.TGA"), box_object("box", b, false)), {});
    EXPECT_EQ(with.run.out, without.run.out);
    EXPECT_EQ(with.joined, without.joined);
    ASSERT_FALSE(with.map.empty());

    const Converted no_map = convert(fx::scene(box_object("box_DIR_", b)), image);
    EXPECT_EQ(no_map.run.out, e2e::kConverting);
    for (const qmap::Brush& brush : qmap::all_brushes(no_map.joined))
        for (const qmap::Plane& pl : brush)
            EXPECT_EQ(pl.numbers, (std::array<double, 5>{0, 0, 0, 1, 1}));
    EXPECT_EQ(no_map.map.find(" 0 0 0 1.0 1.0") != std::string::npos, true);
}

TEST(TextureAlignment, TheImageFileAndItsWarnings) {
    const Box b = mapped_box({0, 0, 0}, {64, 64, 64});
    struct Row {
        const char* label;
        const char* map_name; // the material's texture map
        std::vector<std::pair<std::string, std::string>> files;
        std::string warning;     // after "WARNING: ", before the newline; empty for none
        double w, h;             // the size the planes must fit
        bool name_first = false; // the map's name before its strength
    };
    const Row rows[] = {
        {"letter case ignored", "BRICK.TGA", {{"brick.tga", tga(32, 16)}}, "", 32, 16},
        {"a folder in the name", "maps\\BRICK.TGA", {{"BRICK.TGA", tga(128, 128)}}, "", 128, 128},
        // The strength's warning comes as for any such material; the map's
        // own name still finds the image.
        {"name before strength", "BRICK.TGA", {{"BRICK.TGA", tga(16, 32)}}, "", 16, 32, true},
        {"missing",
         "BRICK.TGA",
         {},
         "Texture map BRICK.TGA of material BRICK not found (looked for BRICK.TGA): aligned as "
         "64 x 64",
         64,
         64},
        {"not an image",
         "BRICK.TGA",
         {{"BRICK.TGA", "not an image at all"}},
         "Texture map BRICK.TGA of material BRICK: cannot read the image size of BRICK.TGA: "
         "aligned as 64 x 64",
         64,
         64},
        {"cut short",
         "BRICK.TGA",
         {{"BRICK.TGA", tga(32, 32).substr(0, 13)}},
         "Texture map BRICK.TGA of material BRICK: cannot read the image size of BRICK.TGA: "
         "aligned as 64 x 64",
         64,
         64},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        // Two keyword objects of the material: the warning comes once.
        const Converted c =
            convert(fx::scene(fx::textured_material("BRICK", r.map_name, r.name_first),
                              box_object("one_DIR_", b), box_object("two_DIR_", b)),
                    r.files);
        EXPECT_EQ(c.run.code, 0);
        const std::string strength = r.name_first ? "WARNING: Error parsing percentage" : "";
        EXPECT_EQ(c.run.out, e2e::kConverting + strength +
                                 (r.warning.empty() ? "" : "WARNING: " + r.warning + "\n"));
        EXPECT_LT(worst_miss(c.joined, b, r.w, r.h), 0.125);
        EXPECT_GE(worst_miss(c.joined, b, r.w, r.h), 0);
    }
}

TEST(TextureAlignment, MappingChunksCheckedAsPointArrays) {
    const Box b = mapped_box({0, 0, 0}, {64, 64, 64});
    std::vector<UV> short_uv(b.uv.begin(), b.uv.end() - 1);
    const Bytes groups = fx::group("BRICK", fx::all_faces(b.f.size()));
    const Bytes material = fx::textured_material("BRICK", "BRICK.TGA");
    const auto image = std::vector<std::pair<std::string, std::string>>{{"BRICK.TGA", tga(64, 64)}};
    // Fewer coordinates than points: a face names a point without one.
    const Converted few =
        convert(fx::scene(material,
                          fx::named("box_DIR_", fx::trimesh(fx::points(b.v), fx::mapping(short_uv),
                                                            fx::faces(b.f, groups)))),
                image);
    EXPECT_EQ(few.run.code, 1);
    EXPECT_EQ(few.run.out, e2e::failed("Error: Face index out of range in object box_DIR_"));
    // The same without a keyword converts: its mapping is not read.
    const Converted plain = convert(
        fx::scene(material, fx::named("box", fx::trimesh(fx::points(b.v), fx::mapping(short_uv),
                                                         fx::faces(b.f, groups)))),
        image);
    EXPECT_EQ(plain.run.code, 0) << plain.run.out;

    // A count that claims more coordinates than the file holds, the chunk
    // last in the file.
    Bytes cut = fx::u16(200);
    for (const UV& c : b.uv) cut += fx::f32(c[0]) + fx::f32(c[1]);
    const auto truncated = [&](const char* name) {
        return fx::scene(material,
                         fx::named(name, fx::trimesh(fx::points(b.v), fx::faces(b.f, groups),
                                                     fx::chunk(fx::Tag::tex_verts, cut))));
    };
    const Converted eof = convert(truncated("box_DIR_"), image);
    EXPECT_EQ(eof.run.code, 1);
    EXPECT_EQ(eof.run.out, e2e::failed("Error: Unexpected end of input file"));
    EXPECT_EQ(convert(truncated("box"), image).run.code, 0);
}

TEST(TextureAlignment, OnlyPlanesThatAFaceLiesInAreAligned) {
    // Face mode: a pyramid behind every face, its front aligned, its three
    // sides left as they were.
    const Box b = mapped_box({0, 0, 0}, {64, 64, 64});
    const Converted c =
        convert(fx::scene(fx::textured_material("BRICK", "BRICK.TGA"), box_object("box_FAC8_", b)),
                {{"BRICK.TGA", tga(64, 64)}});
    EXPECT_EQ(c.run.out, e2e::kConverting);
    const std::vector<qmap::Brush> brushes = qmap::all_brushes(c.joined);
    ASSERT_EQ(brushes.size(), 12u);
    for (const qmap::Brush& brush : brushes) {
        ASSERT_EQ(brush.size(), 4u);
        EXPECT_NE(brush[0].numbers, (std::array<double, 5>{0, 0, 0, 1, 1}));
        for (std::size_t i = 1; i < 4; ++i)
            EXPECT_EQ(brush[i].numbers, (std::array<double, 5>{0, 0, 0, 1, 1}));
    }
    EXPECT_LT(worst_miss(c.joined, b, 64, 64), 0.125);
}

} // namespace
