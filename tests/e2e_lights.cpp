// Lights, spotlights, cameras, scene settings and material entries, run
// through the real binary: the entity texts of the main file, their order
// among the mesh objects, and what the value chunks may print or stop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "e2e.h"
#include "fixture.h"

namespace {

using e2e::Case;
using e2e::exact;
using e2e::kConverting;
using fx::Bytes;
using fx::chunk;
using fx::named;
using fx::scene;

using e2e::kIntro;
using e2e::kWorld;
using e2e::omni;
using e2e::spot;
const std::string kColourError = kConverting + "\nError parsing color\n";
const std::string kWarning = "WARNING: Error parsing percentage";

// The brush of the 64-unit cube whose faces all carry WALL: the first
// triangle of each side, corners in the order a, c, b.
const std::string kCubeBrush = "{"
                               "\t\n( 0, 0, 0 ) ( 64, 64, 0 ) ( 0, 64, 0 ) WALL 0 0 0 1.0 1.0"
                               "\t\n( 0, 0, 64 ) ( 64, 64, 64 ) ( 64, 0, 64 ) WALL 0 0 0 1.0 1.0"
                               "\t\n( 0, 0, 0 ) ( 64, 0, 64 ) ( 64, 0, 0 ) WALL 0 0 0 1.0 1.0"
                               "\t\n( 64, 0, 0 ) ( 64, 64, 64 ) ( 64, 64, 0 ) WALL 0 0 0 1.0 1.0"
                               "\t\n( 64, 64, 0 ) ( 0, 64, 64 ) ( 0, 64, 0 ) WALL 0 0 0 1.0 1.0"
                               "\t\n( 0, 64, 0 ) ( 0, 0, 64 ) ( 0, 0, 0 ) WALL 0 0 0 1.0 1.0"
                               "\n}\n";

Bytes cube(const std::string& name) {
    return fx::mesh_object(name, fx::cube_points(), fx::cube_faces(),
                           fx::group("WALL", fx::all_faces(12)));
}

// Named objects holding one light each.
Bytes omni_obj(const std::string& name, float x, float y, float z) {
    return named(name, fx::light(x, y, z, fx::colour_f(1, 1, 1)));
}
Bytes spot_obj(const std::string& name, float x, float y, float z) {
    return named(name,
                 fx::light(x, y, z, fx::colour_24(255, 255, 255), fx::spotlight(0, 0, 0, 30, 45)));
}

Case run_on(std::string label, const Bytes& bytes, int code, std::string out, std::string ent,
            std::string map) {
    return e2e::scene_case(std::move(label), bytes, code, std::move(out), std::move(ent),
                           std::move(map));
}

void check_all(const std::vector<Case>& cases) {
    for (const Case& c : cases) e2e::check_case(c);
}

TEST(LightEntity, TextsOfOmniLightsAndSpotlights) {
    const float inf = std::numeric_limits<float>::infinity();
    check_all({
        run_on("omni light, positions rounded by %.0f",
               scene(named("lamp", fx::light(12.4f, -3.6f, 99.7f, fx::colour_f(1, 0.5f, 0)))), 0,
               kConverting, kIntro + omni("12 -4 100"), ""),
        run_on("omni light with a 24-bit colour",
               scene(named("lamp", fx::light(1, 2, 3, fx::colour_24(10, 20, 30)))), 0, kConverting,
               kIntro + omni("1 2 3"), ""),
        run_on("halves round to even, a small negative keeps its sign",
               scene(named("lamp", fx::light(2.5f, 3.5f, -0.4f, fx::colour_f(1, 1, 1)))), 0,
               kConverting, kIntro + omni("2 4 -0"), ""),
        run_on("large coordinates keep their size",
               scene(named("lamp", fx::light(1e20f, -1e9f, 123456789.0f, fx::colour_f(1, 1, 1)))),
               0, kConverting, kIntro + omni("100000002004087734272 -1000000000 123456792"), ""),
        run_on("infinite coordinates",
               scene(named("lamp", fx::light(inf, -inf, 0, fx::colour_f(1, 1, 1)))), 0, kConverting,
               kIntro + omni("inf -inf 0"), ""),
        run_on("spotlight: the class is the object name, quoted",
               scene(named("light_torch", fx::light(0, 64, 8, fx::colour_f(1, 1, 1),
                                                    fx::spotlight(10, 20, 30, 40, 50)))),
               0, kConverting, kIntro + spot("light_torch", "0 64 8"), ""),
        run_on("spotlight name starting with a digit gets an N",
               scene(named("2spot", fx::light(1, 2, 3, fx::colour_f(1, 1, 1),
                                              fx::spotlight(0, 0, 0, 1, 2)))),
               0, kConverting, kIntro + spot("N2spot", "1 2 3"), ""),
        run_on("spotlight name with a hyphen and quotes is cleaned",
               scene(named("\"spot-1\"", fx::light(-5.5f, 0, 7, fx::colour_f(1, 1, 1),
                                                   fx::spotlight(0, 0, 0, 1, 2)))),
               0, kConverting, kIntro + spot("spot_1", "-6 0 7"), ""),
        run_on(
            "two spotlight sub-chunks still make one spotlight",
            scene(named("s", fx::light(4, 5, 6, fx::colour_f(1, 1, 1), fx::spotlight(1, 1, 1, 1, 1),
                                       fx::spotlight(2, 2, 2, 2, 2)))),
            0, kConverting, kIntro + spot("s", "4 5 6"), ""),
        run_on("unknown light sub-chunks are skipped",
               scene(named("lamp",
                           fx::light(7, 8, 9, fx::colour_f(1, 1, 1), chunk(0x4625, fx::f32(100)),
                                     chunk(0x4659, fx::f32(1) + fx::f32(2))))),
               0, kConverting, kIntro + omni("7 8 9"), ""),
        run_on("a spotlight's target and cones are not written",
               scene(named("s", fx::light(0, 0, 0, fx::colour_f(0.25f, 0.5f, 0.75f),
                                          fx::spotlight(111, 222, 333, 44, 55)))),
               0, kConverting, kIntro + spot("s", "0 0 0"), ""),
    });
}

TEST(LightEntity, SwitchedOffLightsAndCamerasWriteNothing) {
    check_all({
        run_on("omni light switched off",
               scene(named("lamp", fx::light(1, 2, 3, fx::colour_f(1, 1, 1), fx::light_off()))), 0,
               kConverting, kIntro, ""),
        run_on("spotlight then light-off",
               scene(named("s", fx::light(1, 2, 3, fx::colour_f(1, 1, 1),
                                          fx::spotlight(0, 0, 0, 1, 2), fx::light_off()))),
               0, kConverting, kIntro, ""),
        run_on("light-off then spotlight",
               scene(named("s", fx::light(1, 2, 3, fx::colour_f(1, 1, 1), fx::light_off(),
                                          fx::spotlight(0, 0, 0, 1, 2)))),
               0, kConverting, kIntro, ""),
        run_on("cameras only", scene(named("cam1", fx::camera()), named("cam2", fx::camera())), 0,
               kConverting, kIntro, ""),
        run_on("a switched-off light between two lights",
               scene(omni_obj("a", 1, 1, 1),
                     named("off", fx::light(2, 2, 2, fx::colour_f(1, 1, 1), fx::light_off())),
                     omni_obj("b", 3, 3, 3)),
               0, kConverting, kIntro + omni("1 1 1") + omni("3 3 3"), ""),
    });
}

TEST(LightEntity, EntitiesFollowTheFileOrderAmongMeshes) {
    check_all({
        run_on("two omni lights and a spotlight",
               scene(omni_obj("a", 1, 0, 0), spot_obj("torch", 2, 0, 0), omni_obj("b", 3, 0, 0)), 0,
               kConverting, kIntro + omni("1 0 0") + spot("torch", "2 0 0") + omni("3 0 0"), ""),
        run_on("a camera between two lights changes nothing",
               scene(omni_obj("a", 1, 2, 3), named("cam", fx::camera()), omni_obj("b", 4, 5, 6)), 0,
               kConverting, kIntro + omni("1 2 3") + omni("4 5 6"), ""),
        run_on("light, mesh, light",
               scene(omni_obj("a", 1, 2, 3), cube("box"), omni_obj("b", 4, 5, 6)), 0, kConverting,
               kIntro + omni("1 2 3") + omni("4 5 6"), kWorld + kCubeBrush),
        run_on("spotlight, mesh, camera, omni light, mesh",
               scene(spot_obj("torch", -1, -2, -3), cube("box1"), named("cam", fx::camera()),
                     omni_obj("a", 9, 9, 9), cube("box2")),
               0, kConverting, kIntro + spot("torch", "-1 -2 -3") + omni("9 9 9"),
               kWorld + kCubeBrush + kCubeBrush),
        run_on("mesh first, then lights",
               scene(cube("box"), omni_obj("a", 1, 1, 1), spot_obj("s", 2, 2, 2)), 0, kConverting,
               kIntro + omni("1 1 1") + spot("s", "2 2 2"), kWorld + kCubeBrush),
        run_on("a hidden mesh between two lights",
               scene(omni_obj("a", 1, 2, 3),
                     named("box",
                           fx::trimesh(fx::points(fx::cube_points()), fx::faces(fx::cube_faces())),
                           chunk(0x4010, "")),
                     omni_obj("b", 4, 5, 6)),
               0, kConverting, kIntro + omni("1 2 3") + omni("4 5 6"), ""),
        run_on("lights in two mesh-data chunks",
               chunk(0x4D4D, "", chunk(0x3D3D, "", omni_obj("a", 1, 1, 1)),
                     chunk(0x3D3D, "", cube("box"), omni_obj("b", 2, 2, 2))),
               0, kConverting, kIntro + omni("1 1 1") + omni("2 2 2"), kWorld + kCubeBrush),
    });
}

TEST(LightColour, PositionMustBeFollowedByAColourChunk) {
    const Bytes c12 = chunk(0x0012, fx::point(1, 1, 1));
    check_all({
        run_on("spotlight sub-chunk right after the position",
               scene(named("s", fx::light(1, 2, 3, fx::spotlight(0, 0, 0, 1, 2)))), 1, kColourError,
               kIntro, ""),
        run_on("light-off sub-chunk right after the position",
               scene(named("lamp", fx::light(1, 2, 3, fx::light_off()))), 1, kColourError, kIntro,
               ""),
        run_on("colour chunk 0x0012 right after the position",
               scene(named("lamp", fx::light(1, 2, 3, c12))), 1, kColourError, kIntro, ""),
        run_on("0x0012 after a float colour is skipped",
               scene(named("lamp", fx::light(1, 2, 3, fx::colour_f(1, 1, 1), c12))), 0, kConverting,
               kIntro + omni("1 2 3"), ""),
        run_on("0x0012 after a 24-bit colour is skipped, spotlight after it read",
               scene(named("s", fx::light(1, 2, 3, fx::colour_24(1, 2, 3), c12,
                                          fx::spotlight(0, 0, 0, 1, 2)))),
               0, kConverting, kIntro + spot("s", "1 2 3"), ""),
        // A header read at the end of the file is no colour chunk.
        run_on("light with a position only, at the end of the file",
               scene(named("lamp", fx::light(1, 2, 3))), 1, kColourError, kIntro, ""),
        run_on("entities and brushes written before the bad light stay",
               scene(omni_obj("a", 1, 2, 3), cube("box"),
                     named("bad", fx::light(4, 5, 6, fx::light_off())), omni_obj("c", 7, 8, 9)),
               1, kColourError, kIntro + omni("1 2 3"), kWorld + kCubeBrush),
    });
}

// Background, ambient light and fog: read, never written.
TEST(SceneValues, ReadWithoutOutputUnlessAColourIsBad) {
    const Bytes fog = chunk(0x2200, fx::f32(1) + fx::f32(100) + fx::f32(500) + fx::f32(0),
                            fx::colour_f(0.5f, 0.5f, 0.5f), chunk(0x2210, ""));
    const Bytes bad = chunk(0x0012, fx::point(1, 1, 1));
    const std::string ent = kIntro + omni("1 2 3");
    const std::string map = kWorld + kCubeBrush;
    check_all({
        run_on("background, ambient light and fog, all well formed",
               scene(chunk(0x1200, "", fx::colour_f(0, 0, 1)), chunk(0x1201, ""),
                     chunk(0x2100, "", fx::colour_24(255, 128, 0)), fog, chunk(0x2201, ""),
                     chunk(0x2210, ""), omni_obj("a", 1, 2, 3), cube("box")),
               0, kConverting, ent, map),
        run_on("settings between and after the objects",
               scene(omni_obj("a", 1, 2, 3), chunk(0x2100, "", fx::colour_f(1, 1, 1), bad),
                     cube("box"), fog, chunk(0x1200, "", fx::colour_24(0, 0, 0))),
               0, kConverting, ent, map),
        run_on("background with a bad colour",
               scene(omni_obj("a", 1, 2, 3), chunk(0x1200, "", bad), cube("box")), 1, kColourError,
               ent, ""),
        run_on("ambient light with a bad colour",
               scene(omni_obj("a", 1, 2, 3), chunk(0x2100, "", bad), cube("box")), 1, kColourError,
               ent, ""),
        run_on("fog whose floats are followed by a bad colour",
               scene(omni_obj("a", 1, 2, 3),
                     chunk(0x2200, fx::f32(1) + fx::f32(2) + fx::f32(3) + fx::f32(4), bad),
                     cube("box")),
               1, kColourError, ent, ""),
        run_on("fog with a colour chunk right after two floats only",
               scene(chunk(0x2200, fx::f32(1) + fx::f32(2), fx::colour_f(1, 1, 1)),
                     omni_obj("a", 1, 2, 3)),
               1, kColourError, kIntro, ""),
    });
}

// A material entry that uses every sub-chunk the reader knows, named like
// the cube's face material.
Bytes full_entry(const std::string& name) {
    return chunk(
        0xAFFF, "", chunk(0xA000, fx::cstr(name)), chunk(0xA010, "", fx::colour_24(10, 20, 30)),
        chunk(0xA020, "", fx::colour_f(0.1f, 0.2f, 0.3f)),
        chunk(0xA030, "", fx::colour_24(255, 255, 255)), chunk(0xA040, "", fx::pct_int(30)),
        chunk(0xA050, "", fx::pct_float(0.25f)), chunk(0xA080, ""), chunk(0xA100, fx::u16(3)),
        chunk(0xA200, "", fx::pct_int(100), chunk(0xA300, fx::cstr("brick.gif"))),
        chunk(0xA220, "", fx::pct_int(30), chunk(0xA300, fx::cstr("sky.gif"))),
        chunk(0xA230, "", fx::pct_float(0.5f), chunk(0xA300, fx::cstr("bump.gif"))),
        chunk(0xA310, ""));
}

TEST(MaterialEntryRun, WellFormedEntriesLeaveBothFilesUnchanged) {
    const std::string ent = kIntro + omni("1 2 3") + spot("s", "4 5 6");
    const std::string map = kWorld + kCubeBrush;
    check_all({
        run_on("entries before everything",
               scene(full_entry("WALL"), full_entry("STONE"), omni_obj("a", 1, 2, 3), cube("box"),
                     spot_obj("s", 4, 5, 6)),
               0, kConverting, ent, map),
        run_on("entries between and after the objects",
               scene(omni_obj("a", 1, 2, 3), full_entry("other"), cube("box"), chunk(0xAFFF, ""),
                     spot_obj("s", 4, 5, 6), full_entry("WALL")),
               0, kConverting, ent, map),
        run_on("an entry of the same name as the face material with a map of its own",
               scene(chunk(0xAFFF, "", chunk(0xA000, fx::cstr("WALL")),
                           chunk(0xA200, "", fx::pct_int(50), chunk(0xA300, fx::cstr("x.gif")))),
                     cube("box")),
               0, kConverting, kIntro, map),
    });
}

TEST(MaterialEntryRun, PercentageWarningsRunTogetherAndTheRunGoesOn) {
    const std::string ent = kIntro + omni("1 2 3");
    const std::string map = kWorld + kCubeBrush;
    const Bytes shininess_as_colour = chunk(0xA040, "", fx::colour_f(1, 1, 1));
    const Bytes transparency_0012 = chunk(0xA050, "", chunk(0x0012, fx::point(0, 0, 0)));
    const Bytes map_name_first =
        chunk(0xA200, "", chunk(0xA300, fx::cstr("tex.gif")), fx::pct_int(50));
    check_all({
        run_on("shininess holding a colour chunk",
               scene(chunk(0xAFFF, "", shininess_as_colour), omni_obj("a", 1, 2, 3), cube("box")),
               0, kConverting + kWarning, ent, map),
        run_on("two bad percentages in one entry",
               scene(omni_obj("a", 1, 2, 3),
                     chunk(0xAFFF, "", shininess_as_colour, transparency_0012), cube("box")),
               0, kConverting + kWarning + kWarning, ent, map),
        run_on("map name before the percentage, in three map chunks",
               scene(chunk(0xAFFF, "", map_name_first,
                           chunk(0xA220, "", chunk(0xA300, fx::cstr("r.gif"))),
                           chunk(0xA230, "", chunk(0xA300, fx::cstr("b.gif")), fx::pct_int(5))),
                     omni_obj("a", 1, 2, 3), cube("box")),
               0, kConverting + kWarning + kWarning + kWarning, ent, map),
        run_on("warnings from two entries",
               scene(chunk(0xAFFF, "", shininess_as_colour), cube("box"),
                     chunk(0xAFFF, "", transparency_0012), omni_obj("a", 1, 2, 3)),
               0, kConverting + kWarning + kWarning, ent, map),
        run_on("a warning, then a colour error",
               scene(omni_obj("a", 1, 2, 3),
                     chunk(0xAFFF, "", shininess_as_colour, chunk(0xA010, "", fx::pct_int(1))),
                     cube("box")),
               1, kConverting + kWarning + "\nError parsing color\n", ent, ""),
    });
}

TEST(MaterialEntryRun, BadColourChunkEndsTheRun) {
    const std::string ent = kIntro + omni("1 2 3");
    std::vector<Case> cases;
    const std::vector<std::pair<std::uint16_t, std::string>> colours = {
        {0xA010, "ambient"}, {0xA020, "diffuse"}, {0xA030, "specular"}};
    for (const auto& [tag, what] : colours) {
        cases.push_back(run_on(
            what + " colour holding a percentage",
            scene(omni_obj("a", 1, 2, 3),
                  chunk(0xAFFF, "", chunk(0xA000, fx::cstr("m")), chunk(tag, "", fx::pct_int(50))),
                  cube("box")),
            1, kColourError, ent, ""));
    }
    cases.push_back(
        run_on("diffuse colour followed by another encoding is fine",
               scene(omni_obj("a", 1, 2, 3),
                     chunk(0xAFFF, "",
                           chunk(0xA020, "", fx::colour_24(1, 2, 3), fx::colour_f(0.1f, 0.2f, 0.3f),
                                 chunk(0x0012, fx::point(0, 0, 0))))),
               0, kConverting, ent, ""));
    check_all(cases);
}

} // namespace
