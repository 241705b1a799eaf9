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
#include "textured.h"

namespace {

using fx::Bytes;
using textured::Box;
using textured::box_object;
using textured::convert;
using textured::Converted;
using textured::mapped_box;
using textured::tga;
using textured::UV;

// The largest miss, in texels, between where the written planes put the
// box's corners on a w x h image and where its mapping puts them; every
// side of the box must lie in an aligned plane, and in no unaligned one.
// -1 when a side does not.
double worst_miss(const std::string& joined, const Box& b, double w, double h) {
    const textured::Landing l =
        textured::landing(textured::read_planes(joined), textured::box_faces(b, "BRICK", w, h));
    return l.bare_faces > 0 || l.unaligned > 0 ? -1 : l.worst;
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
        const double worst = worst_miss(c.joined(), b, r.w, r.h);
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
    EXPECT_EQ(with.joined(), without.joined());
    ASSERT_FALSE(with.map.empty());

    const Converted no_map = convert(fx::scene(box_object("box_DIR_", b)), image);
    EXPECT_EQ(no_map.run.out, e2e::kConverting);
    const textured::Planes planes = textured::read_planes(no_map.joined());
    ASSERT_EQ(planes.unaligned.size(), 1u);
    EXPECT_EQ(planes.unaligned[0], std::vector<bool>(6, true));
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
#ifndef _WIN32
        // Where the folder tells letter case apart: the name spelt exactly
        // wins, and of the others the first in byte order, however the
        // folder lists them.
        {"exact case first",
         "Brick.tga",
         {{"brick.tga", tga(32, 16)}, {"Brick.tga", tga(16, 8)}, {"BRICK.TGA", tga(64, 32)}},
         "",
         16,
         8},
        {"first in byte order",
         "brick.Tga",
         {{"brick.tga", tga(32, 16)}, {"BRICK.TGA", tga(64, 32)}},
         "",
         64,
         32},
#endif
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
        EXPECT_LT(worst_miss(c.joined(), b, r.w, r.h), 0.125);
        EXPECT_GE(worst_miss(c.joined(), b, r.w, r.h), 0);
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
    // Where the box mapping is the projection's own (the top, the sides
    // facing -y and +x), the front's fit prints as "0 0 0 1 1": told from
    // a plane left unaligned by its text.
    const textured::Planes planes = textured::read_planes(c.joined());
    ASSERT_EQ(planes.brushes.size(), 12u);
    for (const std::vector<bool>& unaligned : planes.unaligned)
        EXPECT_EQ(unaligned, (std::vector<bool>{false, true, true, true}));
    EXPECT_LT(worst_miss(c.joined(), b, 64, 64), 0.125);
}

TEST(TextureAlignment, MappingsThatAPlaneCannotHold) {
    // A direct box's bottom (its first plane) mapped to one point, and its
    // top stretched beyond any scale a plane prints: both left unaligned,
    // and counted; the other sides are aligned as always.
    struct Row {
        const char* label;
        float bottom_u, top_scale;
        const char* warning;
    };
    const Row rows[] = {
        {"no area", 0.5f, 1, "1 face of object box_DIR_ has"},
        {"no area and too fine", 0.5f, 1e6f, "2 faces of object box_DIR_ have"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        Box b = mapped_box({0, 0, 0}, {64, 64, 64});
        for (std::size_t k = 0; k < 4; ++k) b.uv[k] = {r.bottom_u, r.bottom_u};
        for (std::size_t k = 4; k < 8; ++k)
            b.uv[k] = {b.uv[k][0] * r.top_scale, b.uv[k][1] * r.top_scale};
        const Converted c = convert(
            fx::scene(fx::textured_material("BRICK", "BRICK.TGA"), box_object("box_DIR_", b)),
            {{"BRICK.TGA", tga(64, 64)}});
        EXPECT_EQ(c.run.out, e2e::kConverting + "WARNING: " + r.warning +
                                 " a texture mapping that a plane cannot hold (no area, or a scale "
                                 "beyond 0.0001 to 10000): left unaligned\n");
        const textured::Planes planes = textured::read_planes(c.joined());
        ASSERT_EQ(planes.unaligned.size(), 1u);
        EXPECT_EQ(planes.unaligned[0],
                  (std::vector<bool>{true, r.top_scale != 1, false, false, false, false}));
    }
}

} // namespace
