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
using e2e::check_all;
using e2e::exact;
using e2e::kConverting;
using e2e::run_on;
using fx::Bytes;
using fx::chunk;
using fx::named;
using fx::scene;
using fx::Tag;

using e2e::kIntro;
using e2e::kWorld;
using e2e::omni;
using e2e::spot;
// Expected output of a run stopped by a bad colour. The error text opens with its own newline
// because kConverting, or a warning printed before it, may leave the line open. Where a percentage
// warning comes first, this constant does not fit: the warning stands between the two parts, so
// that case joins kConverting, kWarning and the error text itself.
const std::string kColourError = kConverting + "\nError parsing color\n";
// Has no newline at its end on purpose: two warnings in a row are expected as one unbroken line,
// kConverting + kWarning + kWarning. A newline added here would break the comparisons in
// MaterialEntryRun.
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

// The object's name does not show up in kCubeBrush, so "box", "box1" and "box2" share one expected
// text. That holds as long as the name has no keyword in it, since a mode or entity keyword
// changes how or where the brushes are written.
Bytes cube(const std::string& name) {
    // The group has to cover the 12 triangles, two for each of the six sides, because kCubeBrush
    // expects WALL on its six planes.
    return fx::mesh_object(name, fx::cube_points(), fx::cube_faces(),
                           fx::group("WALL", fx::all_faces(12)));
}

// Named objects holding one light each.
Bytes omni_obj(const std::string& name, float x, float y, float z) {
    // Without a spotlight sub-chunk the light comes out as an omni light, whose expected text
    // takes just the position: omni_obj("a", 1, 2, 3) is matched by omni("1 2 3"), and the name is
    // lost. The colour is needed although it is not compared, since a light whose position is not
    // followed by a colour ends the run.
    return named(name, fx::light(x, y, z, fx::colour_f(1, 1, 1)));
}
// Here the name does matter, as it becomes the class of the entity: spot_obj("torch", 2, 0, 0) is
// matched by spot("torch", "2 0 0"). Names passed here should need no cleaning, or the expected
// text must hold the cleaned form.
Bytes spot_obj(const std::string& name, float x, float y, float z) {
    // The colour is in the 24-bit encoding where omni_obj() uses floats, so scenes that mix the
    // two helpers take both accepted colour forms through the reader. The spotlight sub-chunk must
    // stay behind the colour.
    return named(name,
                 fx::light(x, y, z, fx::colour_24(255, 255, 255), fx::spotlight(0, 0, 0, 30, 45)));
}

// Scenes of a single light each, with no mesh, so the include file is expected to be empty,
// without even the opening of the world. The numbers follow %.0f applied to the stored float: ties
// go to the even neighbour (2.5 gives 2, 3.5 gives 4, -5.5 gives -6) and -0.4 gives -0. Floats
// near 123456789 lie 8 apart, so that value is already 123456792 when it is stored, and 1e20f
// prints the exact value of the nearest float.
TEST(LightEntity, TextsOfOmniLightsAndSpotlights) {
    // Infinity is a legal float in the scene's bytes. The case that uses it pins that such a light
    // is neither dropped nor reported: %.0f prints it as inf or -inf and the entity is written
    // like any other.
    const float inf = std::numeric_limits<float>::infinity();
    // The spotlight cases also pin how a name is turned into a class: quotes are dropped, a hyphen
    // becomes an underscore and a leading digit gets an N in front. So "spot-1" with its quotes
    // ends as spot_1, and 2spot as N2spot. A quote left in the name would end the quoted class too
    // early.
    check_all({
        run_on({.label = "omni light, positions rounded by %.0f",
                .bytes =
                    scene(named("lamp", fx::light(12.4f, -3.6f, 99.7f, fx::colour_f(1, 0.5f, 0)))),
                .ent = kIntro + omni("12 -4 100"),
                .map = ""}),
        run_on({.label = "omni light with a 24-bit colour",
                .bytes = scene(named("lamp", fx::light(1, 2, 3, fx::colour_24(10, 20, 30)))),
                .ent = kIntro + omni("1 2 3"),
                .map = ""}),
        run_on({.label = "halves round to even, a small negative keeps its sign",
                .bytes = scene(named("lamp", fx::light(2.5f, 3.5f, -0.4f, fx::colour_f(1, 1, 1)))),
                .ent = kIntro + omni("2 4 -0"),
                .map = ""}),
        run_on({.label = "large coordinates keep their size",
                .bytes = scene(
                    named("lamp", fx::light(1e20f, -1e9f, 123456789.0f, fx::colour_f(1, 1, 1)))),
                .ent = kIntro + omni("100000002004087734272 -1000000000 123456792"),
                .map = ""}),
        run_on({.label = "infinite coordinates",
                .bytes = scene(named("lamp", fx::light(inf, -inf, 0, fx::colour_f(1, 1, 1)))),
                .ent = kIntro + omni("inf -inf 0"),
                .map = ""}),
        run_on({.label = "spotlight: the class is the object name, quoted",
                .bytes = scene(named("light_torch", fx::light(0, 64, 8, fx::colour_f(1, 1, 1),
                                                              fx::spotlight(10, 20, 30, 40, 50)))),
                .ent = kIntro + spot("light_torch", "0 64 8"),
                .map = ""}),
        run_on({.label = "spotlight name starting with a digit gets an N",
                .bytes = scene(named("2spot", fx::light(1, 2, 3, fx::colour_f(1, 1, 1),
                                                        fx::spotlight(0, 0, 0, 1, 2)))),
                .ent = kIntro + spot("N2spot", "1 2 3"),
                .map = ""}),
        run_on({.label = "spotlight name with a hyphen and quotes is cleaned",
                .bytes = scene(named("\"spot-1\"", fx::light(-5.5f, 0, 7, fx::colour_f(1, 1, 1),
                                                             fx::spotlight(0, 0, 0, 1, 2)))),
                .ent = kIntro + spot("spot_1", "-6 0 7"),
                .map = ""}),
        run_on({.label = "two spotlight sub-chunks still make one spotlight",
                .bytes = scene(named("s", fx::light(4, 5, 6, fx::colour_f(1, 1, 1),
                                                    fx::spotlight(1, 1, 1, 1, 1),
                                                    fx::spotlight(2, 2, 2, 2, 2)))),
                .ent = kIntro + spot("s", "4 5 6"),
                .map = ""}),
        run_on({.label = "unknown light sub-chunks are skipped",
                .bytes = scene(
                    named("lamp", fx::light(7, 8, 9, fx::colour_f(1, 1, 1),
                                            chunk(Tag::dl_attenuate, fx::f32(100)),
                                            chunk(Tag::dl_inner_range, fx::f32(1) + fx::f32(2))))),
                .ent = kIntro + omni("7 8 9"),
                .map = ""}),
        run_on({.label = "a spotlight's target and cones are not written",
                .bytes = scene(named("s", fx::light(0, 0, 0, fx::colour_f(0.25f, 0.5f, 0.75f),
                                                    fx::spotlight(111, 222, 333, 44, 55)))),
                .ent = kIntro + spot("s", "0 0 0"),
                .map = ""}),
    });
}

// A light-off sub-chunk wins wherever it stands after the colour, before or after the spotlight
// sub-chunk. So the choice to write an entity cannot be made when the spotlight is met; the
// sub-chunks behind it must be read first. The main file still gets its intro when nothing else is
// written.
TEST(LightEntity, SwitchedOffLightsAndCamerasWriteNothing) {
    // The last case guards against the off state leaking from one light to the next: the light at
    // 2 2 2 is left out, while the one after it, at 3 3 3, must be written again.
    check_all({
        run_on({.label = "omni light switched off",
                .bytes = scene(
                    named("lamp", fx::light(1, 2, 3, fx::colour_f(1, 1, 1), fx::light_off()))),
                .ent = kIntro,
                .map = ""}),
        run_on(
            {.label = "spotlight then light-off",
             .bytes = scene(named("s", fx::light(1, 2, 3, fx::colour_f(1, 1, 1),
                                                 fx::spotlight(0, 0, 0, 1, 2), fx::light_off()))),
             .ent = kIntro,
             .map = ""}),
        run_on({.label = "light-off then spotlight",
                .bytes = scene(named("s", fx::light(1, 2, 3, fx::colour_f(1, 1, 1), fx::light_off(),
                                                    fx::spotlight(0, 0, 0, 1, 2)))),
                .ent = kIntro,
                .map = ""}),
        run_on({.label = "cameras only",
                .bytes = scene(named("cam1", fx::camera()), named("cam2", fx::camera())),
                .ent = kIntro,
                .map = ""}),
        run_on({.label = "a switched-off light between two lights",
                .bytes =
                    scene(omni_obj("a", 1, 1, 1),
                          named("off", fx::light(2, 2, 2, fx::colour_f(1, 1, 1), fx::light_off())),
                          omni_obj("b", 3, 3, 3)),
                .ent = kIntro + omni("1 1 1") + omni("3 3 3"),
                .map = ""}),
    });
}

// Entities and brushes go to two different files, so the scene's order can be seen within each
// file but not across them: light, mesh, light gives two adjacent entities in the main file and
// one brush in the include file. Where lights share a scene their positions differ, so a swapped
// or repeated entity shows in the text.
TEST(LightEntity, EntitiesFollowTheFileOrderAmongMeshes) {
    // The openings are written once per run. Two cubes give kWorld + kCubeBrush + kCubeBrush, and
    // a second mesh-data chunk goes on with the same files instead of starting them again. The
    // world's opening waits for a brush to put in it, which is why the scene whose one mesh is
    // hidden leaves the include file empty.
    check_all({
        run_on({.label = "two omni lights and a spotlight",
                .bytes = scene(omni_obj("a", 1, 0, 0), spot_obj("torch", 2, 0, 0),
                               omni_obj("b", 3, 0, 0)),
                .ent = kIntro + omni("1 0 0") + spot("torch", "2 0 0") + omni("3 0 0"),
                .map = ""}),
        run_on({.label = "a camera between two lights changes nothing",
                .bytes = scene(omni_obj("a", 1, 2, 3), named("cam", fx::camera()),
                               omni_obj("b", 4, 5, 6)),
                .ent = kIntro + omni("1 2 3") + omni("4 5 6"),
                .map = ""}),
        run_on({.label = "light, mesh, light",
                .bytes = scene(omni_obj("a", 1, 2, 3), cube("box"), omni_obj("b", 4, 5, 6)),
                .ent = kIntro + omni("1 2 3") + omni("4 5 6"),
                .map = kWorld + kCubeBrush}),
        run_on({.label = "spotlight, mesh, camera, omni light, mesh",
                .bytes = scene(spot_obj("torch", -1, -2, -3), cube("box1"),
                               named("cam", fx::camera()), omni_obj("a", 9, 9, 9), cube("box2")),
                .ent = kIntro + spot("torch", "-1 -2 -3") + omni("9 9 9"),
                .map = kWorld + kCubeBrush + kCubeBrush}),
        run_on({.label = "mesh first, then lights",
                .bytes = scene(cube("box"), omni_obj("a", 1, 1, 1), spot_obj("s", 2, 2, 2)),
                .ent = kIntro + omni("1 1 1") + spot("s", "2 2 2"),
                .map = kWorld + kCubeBrush}),
        run_on({.label = "a hidden mesh between two lights",
                .bytes = scene(
                    omni_obj("a", 1, 2, 3),
                    named("box",
                          fx::trimesh(fx::points(fx::cube_points()), fx::faces(fx::cube_faces())),
                          chunk(Tag::obj_hidden, "")),
                    omni_obj("b", 4, 5, 6)),
                .ent = kIntro + omni("1 2 3") + omni("4 5 6"),
                .map = ""}),
        run_on({.label = "lights in two mesh-data chunks",
                .bytes = chunk(Tag::main, "", chunk(Tag::mdata, "", omni_obj("a", 1, 1, 1)),
                               chunk(Tag::mdata, "", cube("box"), omni_obj("b", 2, 2, 2))),
                .ent = kIntro + omni("1 1 1") + omni("2 2 2"),
                .map = kWorld + kCubeBrush}),
    });
}

// The chunk right after the position is taken as the colour; the reader does not search further
// for one. It has to be a float or a 24-bit colour, and any other tag tried here ends the run with
// code 1, even one that would be fine later in the same light.
TEST(LightColour, PositionMustBeFollowedByAColourChunk) {
    // One chunk used in three places to show that its place decides the result: directly behind
    // the position it is an error, while behind a colour that was already accepted it is skipped
    // like an unknown sub-chunk.
    const Bytes c12 = chunk(Tag::lin_colour_24, fx::point(1, 1, 1));
    // A failed run takes back nothing it has written. The intro is there even if the first object
    // is bad, and in the last case light a and the cube stay in their files, while light c, which
    // stands behind the bad light, is never reached.
    check_all({
        run_on({.label = "spotlight sub-chunk right after the position",
                .bytes = scene(named("s", fx::light(1, 2, 3, fx::spotlight(0, 0, 0, 1, 2)))),
                .code = 1,
                .out = kColourError,
                .ent = kIntro,
                .map = ""}),
        run_on({.label = "light-off sub-chunk right after the position",
                .bytes = scene(named("lamp", fx::light(1, 2, 3, fx::light_off()))),
                .code = 1,
                .out = kColourError,
                .ent = kIntro,
                .map = ""}),
        run_on({.label = "colour chunk lin_colour_24 right after the position",
                .bytes = scene(named("lamp", fx::light(1, 2, 3, c12))),
                .code = 1,
                .out = kColourError,
                .ent = kIntro,
                .map = ""}),
        run_on({.label = "lin_colour_24 after a float colour is skipped",
                .bytes = scene(named("lamp", fx::light(1, 2, 3, fx::colour_f(1, 1, 1), c12))),
                .ent = kIntro + omni("1 2 3"),
                .map = ""}),
        run_on({.label = "lin_colour_24 after a 24-bit colour is skipped, spotlight after it read",
                .bytes = scene(named("s", fx::light(1, 2, 3, fx::colour_24(1, 2, 3), c12,
                                                    fx::spotlight(0, 0, 0, 1, 2)))),
                .ent = kIntro + spot("s", "1 2 3"),
                .map = ""}),
        // A header read at the end of the file is no colour chunk.
        run_on({.label = "light with a position only, at the end of the file",
                .bytes = scene(named("lamp", fx::light(1, 2, 3))),
                .code = 1,
                .out = kColourError,
                .ent = kIntro,
                .map = ""}),
        run_on({.label = "entities and brushes written before the bad light stay",
                .bytes = scene(omni_obj("a", 1, 2, 3), cube("box"),
                               named("bad", fx::light(4, 5, 6, fx::light_off())),
                               omni_obj("c", 7, 8, 9)),
                .code = 1,
                .out = kColourError,
                .ent = kIntro + omni("1 2 3"),
                .map = kWorld + kCubeBrush}),
    });
}

// Background, ambient light and fog: read, never written.
TEST(SceneValues, ReadWithoutOutputUnlessAColourIsBad) {
    // The colour is looked for after four floats, so the count matters. With two floats, as in the
    // last case, the first bytes of the colour chunk are used up as the missing floats, and what
    // follows is no longer a colour chunk.
    const Bytes fog = chunk(Tag::fog, fx::f32(1) + fx::f32(100) + fx::f32(500) + fx::f32(0),
                            fx::colour_f(0.5f, 0.5f, 0.5f), chunk(Tag::fog_bgnd, ""));
    // Bad as the first chunk of a setting, harmless later: the ambient light in the second case
    // holds it behind a good colour and the run succeeds.
    const Bytes bad = chunk(Tag::lin_colour_24, fx::point(1, 1, 1));
    // Serves good and failing scenes alike. In the failing ones that use it the light stands
    // before the bad setting, so its entity is already written when the run stops. The two-float
    // fog comes before its light and therefore expects kIntro alone.
    const std::string ent = kIntro + omni("1 2 3");
    // Holds just for the scenes that reach the cube. In the failing scenes that have a cube it
    // stands behind the bad setting, so they expect an empty include file, without kWorld.
    const std::string map = kWorld + kCubeBrush;
    // The good cases put settings before, between and after the objects, as a setting must not
    // disturb the order or the text of what is written around it.
    check_all({
        run_on({.label = "background, ambient light and fog, all well formed",
                .bytes = scene(chunk(Tag::solid_bgnd, "", fx::colour_f(0, 0, 1)),
                               chunk(Tag::use_solid_bgnd, ""),
                               chunk(Tag::ambient_light, "", fx::colour_24(255, 128, 0)), fog,
                               chunk(Tag::use_fog, ""), chunk(Tag::fog_bgnd, ""),
                               omni_obj("a", 1, 2, 3), cube("box")),
                .ent = ent,
                .map = map}),
        run_on(
            {.label = "settings between and after the objects",
             .bytes = scene(omni_obj("a", 1, 2, 3),
                            chunk(Tag::ambient_light, "", fx::colour_f(1, 1, 1), bad), cube("box"),
                            fog, chunk(Tag::solid_bgnd, "", fx::colour_24(0, 0, 0))),
             .ent = ent,
             .map = map}),
        run_on(
            {.label = "background with a bad colour",
             .bytes = scene(omni_obj("a", 1, 2, 3), chunk(Tag::solid_bgnd, "", bad), cube("box")),
             .code = 1,
             .out = kColourError,
             .ent = ent,
             .map = ""}),
        run_on({.label = "ambient light with a bad colour",
                .bytes =
                    scene(omni_obj("a", 1, 2, 3), chunk(Tag::ambient_light, "", bad), cube("box")),
                .code = 1,
                .out = kColourError,
                .ent = ent,
                .map = ""}),
        run_on(
            {.label = "fog whose floats are followed by a bad colour",
             .bytes = scene(omni_obj("a", 1, 2, 3),
                            chunk(Tag::fog, fx::f32(1) + fx::f32(2) + fx::f32(3) + fx::f32(4), bad),
                            cube("box")),
             .code = 1,
             .out = kColourError,
             .ent = ent,
             .map = ""}),
        run_on({.label = "fog with a colour chunk right after two floats only",
                .bytes = scene(chunk(Tag::fog, fx::f32(1) + fx::f32(2), fx::colour_f(1, 1, 1)),
                               omni_obj("a", 1, 2, 3)),
                .code = 1,
                .out = kColourError,
                .ent = kIntro,
                .map = ""}),
    });
}

// A material entry that uses every sub-chunk the reader knows, named like
// the cube's face material.
Bytes full_entry(const std::string& name) {
    // The order inside the map chunks matters: the percentage must come before the map name, or a
    // warning is printed and the entry no longer counts as well formed. Colours and percentages
    // are given in both of their accepted encodings, integer and float, so that one entry takes
    // the reader through either form.
    return chunk(
        Tag::mat_entry, "", chunk(Tag::mat_name, fx::cstr(name)),
        chunk(Tag::mat_ambient, "", fx::colour_24(10, 20, 30)),
        chunk(Tag::mat_diffuse, "", fx::colour_f(0.1f, 0.2f, 0.3f)),
        chunk(Tag::mat_specular, "", fx::colour_24(255, 255, 255)),
        chunk(Tag::mat_shininess, "", fx::pct_int(30)),
        chunk(Tag::mat_transparency, "", fx::pct_float(0.25f)), chunk(Tag::mat_self_illum, ""),
        chunk(Tag::mat_shading, fx::u16(3)),
        chunk(Tag::mat_texmap, "", fx::pct_int(100),
              chunk(Tag::mat_mapname, fx::cstr("brick.gif"))),
        chunk(Tag::mat_reflmap, "", fx::pct_int(30), chunk(Tag::mat_mapname, fx::cstr("sky.gif"))),
        chunk(Tag::mat_bumpmap, "", fx::pct_float(0.5f),
              chunk(Tag::mat_mapname, fx::cstr("bump.gif"))),
        chunk(Tag::mat_acubic, ""));
}

// Guards the rule that a well-formed entry has no effect on these scenes, wherever it stands, even
// when it has no sub-chunk at all. The expected texts are those the same scenes would give without
// their entries.
TEST(MaterialEntryRun, WellFormedEntriesLeaveBothFilesUnchanged) {
    // The third case has no lights and so expects kIntro alone.
    const std::string ent = kIntro + omni("1 2 3") + spot("s", "4 5 6");
    // The name WALL on the planes comes from the face group of the mesh, not from an entry. An
    // entry called WALL that names brick.gif or x.gif must therefore change neither that name nor
    // the 0 0 0 1.0 1.0 behind it.
    const std::string map = kWorld + kCubeBrush;
    check_all({
        run_on({.label = "entries before everything",
                .bytes = scene(full_entry("WALL"), full_entry("STONE"), omni_obj("a", 1, 2, 3),
                               cube("box"), spot_obj("s", 4, 5, 6)),
                .ent = ent,
                .map = map}),
        run_on(
            {.label = "entries between and after the objects",
             .bytes = scene(omni_obj("a", 1, 2, 3), full_entry("other"), cube("box"),
                            chunk(Tag::mat_entry, ""), spot_obj("s", 4, 5, 6), full_entry("WALL")),
             .ent = ent,
             .map = map}),
        run_on({.label = "an entry of the same name as the face material with a map of its own",
                .bytes = scene(chunk(Tag::mat_entry, "", chunk(Tag::mat_name, fx::cstr("WALL")),
                                     chunk(Tag::mat_texmap, "", fx::pct_int(50),
                                           chunk(Tag::mat_mapname, fx::cstr("x.gif")))),
                               cube("box")),
                .ent = kIntro,
                .map = map}),
    });
}

// A bad percentage is reported and reading goes on, unlike a bad colour, which ends the run. There
// is one warning for each chunk whose percentage cannot be read, so the number of kWarning copies
// in the expected output is the number of such chunks.
TEST(MaterialEntryRun, PercentageWarningsRunTogetherAndTheRunGoesOn) {
    // Stays the same even in the case that ends with a colour error, because there the light comes
    // before the bad entry.
    const std::string ent = kIntro + omni("1 2 3");
    const std::string map = kWorld + kCubeBrush;
    // The colour chunk itself is well formed; it is wrong just because a percentage is expected in
    // its place. So the tag is what gets refused, not the data.
    const Bytes shininess_as_colour = chunk(Tag::mat_shininess, "", fx::colour_f(1, 1, 1));
    // A second kind of wrong tag, in a second kind of percentage chunk, so that the warning is not
    // tied to one sub-chunk or to one colour encoding.
    const Bytes transparency_0012 =
        chunk(Tag::mat_transparency, "", chunk(Tag::lin_colour_24, fx::point(0, 0, 0)));
    // The percentage is taken from the first sub-chunk, so the good pct_int(50) behind the name
    // comes too late to prevent the warning. Put the two the other way round, as full_entry()
    // does, and nothing is printed.
    const Bytes map_name_first =
        chunk(Tag::mat_texmap, "", chunk(Tag::mat_mapname, fx::cstr("tex.gif")), fx::pct_int(50));
    // In the last case both rules meet in one entry: the shininess warns and is passed over, then
    // the ambient colour that holds a percentage stops the run. The cube comes after the entry, so
    // the include file stays empty while the warning is kept in the output.
    check_all({
        run_on({.label = "shininess holding a colour chunk",
                .bytes = scene(chunk(Tag::mat_entry, "", shininess_as_colour),
                               omni_obj("a", 1, 2, 3), cube("box")),
                .out = kConverting + kWarning,
                .ent = ent,
                .map = map}),
        run_on({.label = "two bad percentages in one entry",
                .bytes = scene(omni_obj("a", 1, 2, 3),
                               chunk(Tag::mat_entry, "", shininess_as_colour, transparency_0012),
                               cube("box")),
                .out = kConverting + kWarning + kWarning,
                .ent = ent,
                .map = map}),
        run_on({.label = "map name before the percentage, in three map chunks",
                .bytes = scene(
                    chunk(Tag::mat_entry, "", map_name_first,
                          chunk(Tag::mat_reflmap, "", chunk(Tag::mat_mapname, fx::cstr("r.gif"))),
                          chunk(Tag::mat_bumpmap, "", chunk(Tag::mat_mapname, fx::cstr("b.gif")),
                                fx::pct_int(5))),
                    omni_obj("a", 1, 2, 3), cube("box")),
                .out = kConverting + kWarning + kWarning + kWarning,
                .ent = ent,
                .map = map}),
        run_on(
            {.label = "warnings from two entries",
             .bytes = scene(chunk(Tag::mat_entry, "", shininess_as_colour), cube("box"),
                            chunk(Tag::mat_entry, "", transparency_0012), omni_obj("a", 1, 2, 3)),
             .out = kConverting + kWarning + kWarning,
             .ent = ent,
             .map = map}),
        run_on({.label = "a warning, then a colour error",
                .bytes = scene(omni_obj("a", 1, 2, 3),
                               chunk(Tag::mat_entry, "", shininess_as_colour,
                                     chunk(Tag::mat_ambient, "", fx::pct_int(1))),
                               cube("box")),
                .code = 1,
                .out = kConverting + kWarning + "\nError parsing color\n",
                .ent = ent,
                .map = ""}),
    });
}

// The mirror image of the percentage test: pct_int(50) is a valid chunk, but where a colour is
// expected it ends the run with code 1 instead of a warning.
TEST(MaterialEntryRun, BadColourChunkEndsTheRun) {
    const std::string ent = kIntro + omni("1 2 3");
    // Collected in a vector because three of the cases differ just in the tag and the label, and
    // are made in a loop before the fourth is added.
    std::vector<Case> cases;
    // The second member has to be a std::string, not a char pointer: the label is built with what
    // + " colour holding a percentage", and two char pointers cannot be added.
    const std::vector<std::pair<Tag, std::string>> colours = {{Tag::mat_ambient, "ambient"},
                                                              {Tag::mat_diffuse, "diffuse"},
                                                              {Tag::mat_specular, "specular"}};
    for (const auto& [tag, what] : colours) {
        // The entry's name comes first and is read without trouble, so the failure is the colour's
        // alone. The light before the entry is already in the main file; the cube after it is
        // never reached, hence the empty include file.
        cases.push_back(
            run_on({.label = what + " colour holding a percentage",
                    .bytes = scene(omni_obj("a", 1, 2, 3),
                                   chunk(Tag::mat_entry, "", chunk(Tag::mat_name, fx::cstr("m")),
                                         chunk(tag, "", fx::pct_int(50))),
                                   cube("box")),
                    .code = 1,
                    .out = kColourError,
                    .ent = ent,
                    .map = ""}));
    }
    // Just the first chunk inside the diffuse colour is judged. The lin_colour_24 at the end would
    // stop the run if it stood first, but behind an accepted colour it is skipped. The include
    // file is empty here because the scene has no mesh, not because the run stopped.
    cases.push_back(
        run_on({.label = "diffuse colour followed by another encoding is fine",
                .bytes = scene(omni_obj("a", 1, 2, 3),
                               chunk(Tag::mat_entry, "",
                                     chunk(Tag::mat_diffuse, "", fx::colour_24(1, 2, 3),
                                           fx::colour_f(0.1f, 0.2f, 0.3f),
                                           chunk(Tag::lin_colour_24, fx::point(0, 0, 0))))),
                .ent = ent,
                .map = ""}));
    check_all(cases);
}

} // namespace
