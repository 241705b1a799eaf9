// Material entries and the scene's ambient light and fog, read in-process
// so that the records the reader fills can be looked at: kaldor's
// mprop_list, global_amb, fog_colour and fog_distance.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "abort_of.h"
#include "fixture.h"
#include "kaldor/chunk.h"
#include "kaldor/driver.h"
#include "kaldor/kaldor.h"
#include "kaldor/reader.h"
#include "temp_file.h"
#include "torvell/abort.h"

namespace {

using fx::Bytes;
using fx::chunk;
using fx::cstr;
using fx::scene;
using fx::Tag;
using kaldor::Colour;
using kaldor::MatProp;

using fx::TempFile;

// What the walk of one scene left behind.
struct Parsed {
    int code = 0;     // 0, or the exit code of a failure
    std::string text; // a failure's message
    std::string out;  // what the walk printed
    std::vector<MatProp> mprops;
    Colour global_amb;
    Colour fog_colour;
    float fog_distance = 0.0f;
};

// Kaldor keeps its reader and driver state in globals, so each call resets them, walks one scene,
// copies out what the tests look at and resets again. Nothing returned depends on the globals or
// on the temporary files.
Parsed parse(const Bytes& bytes) {
    TempFile input(bytes);
    TempFile main_file("");
    Parsed r;
    // Clears whatever an earlier walk left, so that a test's result does not depend on which tests
    // ran before it.
    kaldor::reset_all();
    // Throws because gtest's ASSERT macros need a function that returns void. Both files are
    // opened before the capture starts, so a failure here does not leave stdout captured.
    if (!kaldor::open_input(input.path())) throw std::runtime_error("cannot open input");
    if (!kaldor::drv.out.open(main_file.path(), "w")) throw std::runtime_error("cannot open out");
    testing::internal::CaptureStdout();
    // A failure is recorded, not passed on, and the copying below still runs. That lets a test
    // look at what the walk had stored when it stopped.
    if (std::optional<torvell::Abort> abort = fx::abort_of([] { kaldor::parse_file(); })) {
        r.code = abort->code;
        r.text = abort->text;
    }
    // Also gives stdout back, so it has to run after a failed walk too.
    r.out = testing::internal::GetCapturedStdout();
    // Copies from the front of the list, which makes mprops[0] the entry read last. This must come
    // before the second reset_all.
    for (const MatProp& m : kaldor::drv.mprop_list) r.mprops.push_back(m);
    r.global_amb = kaldor::drv.global_amb;
    r.fog_colour = kaldor::drv.fog_colour;
    r.fog_distance = kaldor::drv.fog_distance;
    kaldor::reset_all();
    return r;
}

template <class... Subs> Bytes entry(const Subs&... subs) {
    return chunk(Tag::mat_entry, "", subs...);
}
Bytes mat_name(const std::string& name) {
    return chunk(Tag::mat_name, cstr(name));
}
Bytes map_name(const std::string& name) {
    return chunk(Tag::mat_mapname, cstr(name));
}
// Puts the percentage ahead of the other sub-chunks, the order the reader needs. The row that
// tests a name before the percentage has to build its chunk by hand.
template <class... Subs> Bytes map(fx::Tag tag, const Bytes& pct, const Subs&... subs) {
    return chunk(tag, "", pct, subs...);
}

// The tests compare floats for exact equality, so the order of rounding matters: the division is
// done in double and rounded to float once. 51 gives 0.2f.
float div255(int byte) {
    return static_cast<float>(byte / 255.0);
}
// The same single rounding as div255, for the fields that turn whole percents into fractions: 25
// gives 0.25f and -20 gives -0.2f.
float pct(int word) {
    return static_cast<float>(word / 100.0);
}

// Checks each channel exactly and goes on after a mismatch, so one run shows every wrong channel.
// A failure is reported at a line in here, and the caller's SCOPED_TRACE, where there is one,
// tells which row it was.
void expect_colour(const Colour& got, float r, float g, float b) {
    EXPECT_EQ(got.red, r);
    EXPECT_EQ(got.green, g);
    EXPECT_EQ(got.blue, b);
}

TEST(MaterialRecords, EveryFieldFromItsSubChunk) {
    // Some chunks are there to be passed over: the second specular colour, and the tiling chunk
    // between the bump map's percentage and its name.
    Parsed p = parse(
        scene(entry(mat_name("Wall-1"), chunk(Tag::mat_ambient, "", fx::colour_f(0.1f, 0.2f, 0.3f)),
                    chunk(Tag::mat_diffuse, "", fx::colour_24(255, 128, 0)),
                    chunk(Tag::mat_specular, "", fx::colour_24(0, 51, 255), fx::colour_f(9, 9, 9)),
                    chunk(Tag::mat_shininess, "", fx::pct_int(50)),
                    chunk(Tag::mat_transparency, "", fx::pct_int(25)),
                    chunk(Tag::mat_self_illum, ""), chunk(Tag::mat_shading, fx::u16(3)),
                    map(Tag::mat_texmap, fx::pct_int(75), map_name("brick-1.gif")),
                    map(Tag::mat_bumpmap, fx::pct_float(0.4f),
                        chunk(Tag::mat_map_tiling, fx::u16(0)), map_name("bump.gif")))));
    ASSERT_EQ(p.code, 0) << p.text;
    // Has to be an ASSERT, because indexing an empty vector on the next line would be undefined.
    ASSERT_EQ(p.mprops.size(), 1u);
    const MatProp& m = p.mprops[0];
    // The dash of Wall-1 becomes an underscore in a material name.
    EXPECT_STREQ(m.name, "Wall_1");
    expect_colour(m.ambient, 0.1f, 0.2f, 0.3f);
    expect_colour(m.diffuse, 1.0f, div255(128), 0.0f);
    expect_colour(m.specular, 0.0f, div255(51), 1.0f); // only the first colour chunk
    // Shininess stays on the scale of 0 to 100, while transparency and the map strengths are
    // fractions: 50 stays 50, but 25 becomes 0.25.
    EXPECT_EQ(m.shininess, 50.0f);
    EXPECT_EQ(m.transparency, pct(25));
    // The chunk carries no data, so its presence alone sets the flag.
    EXPECT_EQ(m.self_illum, 1);
    EXPECT_EQ(m.tex_strength, pct(75));
    EXPECT_STREQ(m.tex_map, "brick-1.gif"); // map names are not cleaned
    EXPECT_EQ(m.bump_strength, 0.4f);
    EXPECT_STREQ(m.bump_map, "bump.gif");
    EXPECT_EQ(m.reflection, 0.0f);
}

TEST(MaterialRecords, AbsentSubChunksKeepTheInitialValues) {
    // An entry with nothing in it still makes a record, with every number 0 and every name empty.
    Parsed p = parse(scene(entry()));
    ASSERT_EQ(p.code, 0) << p.text;
    ASSERT_EQ(p.mprops.size(), 1u);
    const MatProp& m = p.mprops[0];
    EXPECT_STREQ(m.name, "");
    expect_colour(m.ambient, 0, 0, 0);
    expect_colour(m.diffuse, 0, 0, 0);
    expect_colour(m.specular, 0, 0, 0);
    EXPECT_EQ(m.shininess, 0.0f);
    EXPECT_EQ(m.transparency, 0.0f);
    EXPECT_EQ(m.reflection, 0.0f);
    EXPECT_EQ(m.self_illum, 0);
    EXPECT_STREQ(m.tex_map, "");
    EXPECT_EQ(m.tex_strength, 0.0f);
    EXPECT_STREQ(m.bump_map, "");
    EXPECT_EQ(m.bump_strength, 0.0f);
}

// One entry's sub-chunks and the numbers they leave.
struct ValueRow {
    const char* label;
    Bytes subs;
    float shininess;
    float transparency;
    float reflection;
    // Rows that leave this out expect the walk to print nothing, so a stray warning fails them.
    const char* out = "";
};

// Compared with the whole captured output, so it must be printed exactly once, with no newline
// after it.
const char* const kWarning = "WARNING: Error parsing percentage";

TEST(MaterialRecords, PercentagesAndReflection) {
    const Bytes refl30 = map(Tag::mat_reflmap, fx::pct_int(30), map_name("sky.gif"));
    const Bytes on = chunk(Tag::mat_acubic, "");
    // The two percentage chunks scale differently by field. For shininess, integer 50 and float
    // 0.5 both give 50. For transparency, integer 50 gives 0.5 but float 50.0 stays 50.0. The
    // reflection chunk sets 1.0 only while the strength is still 0, so 30 percent survives it and
    // 0 percent counts as unset, and a map read later overwrites the 1.0.
    const std::vector<ValueRow> rows = {
        {"shininess int_percentage of 50", chunk(Tag::mat_shininess, "", fx::pct_int(50)), 50.0f, 0,
         0},
        {"shininess float_percentage of 0.5", chunk(Tag::mat_shininess, "", fx::pct_float(0.5f)),
         50.0f, 0, 0},
        {"transparency int_percentage of 50", chunk(Tag::mat_transparency, "", fx::pct_int(50)), 0,
         0.5f, 0},
        {"transparency float_percentage of 50.0, unscaled",
         chunk(Tag::mat_transparency, "", fx::pct_float(50.0f)), 0, 50.0f, 0},
        {"int_percentage is a signed word", chunk(Tag::mat_transparency, "", fx::pct_int(-20)), 0,
         pct(-20), 0},
        {"shininess holding a colour gives 0, and reading goes on",
         chunk(Tag::mat_shininess, "", fx::colour_f(1, 1, 1)) +
             chunk(Tag::mat_transparency, "", fx::pct_int(10)),
         0, pct(10), 0, kWarning},
        {"reflection map of 30 percent, then reflection on", refl30 + on, 0, 0, pct(30)},
        {"reflection on alone", on, 0, 0, 1.0f},
        {"reflection on, then a reflection map of 30 percent", on + refl30, 0, 0, pct(30)},
        {"a reflection map of 0 percent, then reflection on",
         map(Tag::mat_reflmap, fx::pct_int(0)) + on, 0, 0, 1.0f},
    };
    for (const ValueRow& row : rows) {
        SCOPED_TRACE(row.label);
        // The row's sub-chunks are already joined into one string of bytes, since their number
        // differs from row to row.
        Parsed p = parse(scene(chunk(Tag::mat_entry, "", row.subs)));
        ASSERT_EQ(p.code, 0) << p.text;
        ASSERT_EQ(p.mprops.size(), 1u);
        EXPECT_EQ(p.mprops[0].shininess, row.shininess);
        EXPECT_EQ(p.mprops[0].transparency, row.transparency);
        EXPECT_EQ(p.mprops[0].reflection, row.reflection);
        EXPECT_EQ(p.out, row.out);
    }
}

TEST(MaterialRecords, NewestEntryFirstSameNamesIncluded) {
    // The lamp between the entries checks that other objects do not disturb the list, and the two
    // entries named A that a repeated name adds a record and replaces nothing.
    Parsed p = parse(scene(entry(mat_name("A"), chunk(Tag::mat_shininess, "", fx::pct_int(1))),
                           fx::named("lamp", fx::light(0, 0, 0, fx::colour_f(1, 1, 1))),
                           entry(mat_name("B")),
                           entry(mat_name("A"), chunk(Tag::mat_shininess, "", fx::pct_int(2))),
                           entry(chunk(Tag::mat_shininess, "", fx::pct_int(3)))));
    ASSERT_EQ(p.code, 0) << p.text;
    ASSERT_EQ(p.mprops.size(), 4u);
    // The last entry has no name chunk and stays empty. Unlike a map name, a material name does
    // not carry over from the entry before.
    EXPECT_STREQ(p.mprops[0].name, "");
    EXPECT_EQ(p.mprops[0].shininess, 3.0f);
    EXPECT_STREQ(p.mprops[1].name, "A");
    EXPECT_EQ(p.mprops[1].shininess, 2.0f);
    EXPECT_STREQ(p.mprops[2].name, "B");
    EXPECT_STREQ(p.mprops[3].name, "A");
    EXPECT_EQ(p.mprops[3].shininess, 1.0f);
}

// The map-name buffer carries over from one map chunk to the next, inside
// an entry and across entries.
TEST(MaterialRecords, MapNameCarriesOverBetweenMapChunks) {
    const std::string long50(50, 'x');
    struct Row {
        const char* label;
        Bytes scene;
        const char* tex_map;  // of the newest entry
        float tex_strength;   // of the newest entry
        const char* bump_map; // of the newest entry
        float bump_strength;  // of the newest entry
        const char* out = "";
    };
    // The first row expects an empty name, so the buffer must be clear when a walk starts. Where
    // the name comes before the percentage, the reader warns, sets strength 0 and does not take
    // the name in that chunk, so the bump map gets first.gif, still in the buffer, and not
    // second.gif. The texture map is empty there because that entry has none.
    const std::vector<Row> rows = {
        {"the first map chunk without a name is empty",
         scene(entry(map(Tag::mat_texmap, fx::pct_int(10)))), "", pct(10), "", 0},
        {"a bump map without a name takes the texture map's",
         scene(entry(map(Tag::mat_texmap, fx::pct_int(10), map_name("a.gif")),
                     map(Tag::mat_bumpmap, fx::pct_int(20)))),
         "a.gif", pct(10), "a.gif", pct(20)},
        {"a reflection map's name carries into the next entry",
         scene(entry(map(Tag::mat_reflmap, fx::pct_int(10), map_name("sky.gif"))),
               entry(map(Tag::mat_texmap, fx::pct_int(40)))),
         "sky.gif", pct(40), "", 0},
        {"of several map names the last wins",
         scene(entry(
             map(Tag::mat_texmap, fx::pct_int(10), map_name("one.gif"), map_name("two.gif")))),
         "two.gif", pct(10), "", 0},
        {"a name before the percentage: strength 0, the previous map's name",
         scene(entry(map(Tag::mat_texmap, fx::pct_int(10), map_name("first.gif"))),
               entry(chunk(Tag::mat_bumpmap, "", map_name("second.gif"), fx::pct_int(50)))),
         "", 0, "first.gif", 0, kWarning},
        {"names longer than 39 characters are cut to 39",
         scene(entry(map(Tag::mat_texmap, fx::pct_int(1), map_name(long50)),
                     map(Tag::mat_bumpmap, fx::pct_int(2)))),
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", pct(1),
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", pct(2)},
        {"a name of 39 characters stays whole",
         scene(entry(map(Tag::mat_texmap, fx::pct_int(1),
                         map_name("abcdefghijklmnopqrstuvwxyz0123456789.gi")))),
         "abcdefghijklmnopqrstuvwxyz0123456789.gi", pct(1), "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Parsed p = parse(row.scene);
        ASSERT_EQ(p.code, 0) << p.text;
        ASSERT_FALSE(p.mprops.empty());
        // The newest entry is the last one in the row's scene, so in rows with two entries the
        // first only fills the buffer.
        const MatProp& m = p.mprops[0];
        EXPECT_STREQ(m.tex_map, row.tex_map);
        EXPECT_EQ(m.tex_strength, row.tex_strength);
        EXPECT_STREQ(m.bump_map, row.bump_map);
        EXPECT_EQ(m.bump_strength, row.bump_strength);
        EXPECT_EQ(p.out, row.out);
    }
}

TEST(MaterialRecords, BadColourStopsTheWalk) {
    // A percentage where a colour belongs ends the run with code 1, while a colour where a
    // percentage belongs only prints a warning and gives 0.
    Parsed p = parse(scene(entry(mat_name("m"), chunk(Tag::mat_diffuse, "", fx::pct_int(50)))));
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(p.text, "\nError parsing color\n");
    EXPECT_TRUE(p.mprops.empty()); // the entry enters the list only after its walk
}

TEST(SceneColours, AmbientLightAndFog) {
    struct Row {
        const char* label;
        Bytes scene;
        Colour amb;
    };
    // Within one ambient chunk the first colour counts, while among several chunks the last one
    // does. The lin_colour_24 chunk in the fourth row follows a good colour and is skipped, though
    // by itself it would stop the walk, as the end of this test shows.
    const std::vector<Row> rows = {
        {"no ambient chunk keeps the starting value", scene(), {0.1f, 0.1f, 0.1f}},
        {"24-bit ambient colour",
         scene(chunk(Tag::ambient_light, "", fx::colour_24(255, 128, 0))),
         {1.0f, div255(128), 0.0f}},
        {"float ambient colour, a 24-bit one after it is skipped",
         scene(
             chunk(Tag::ambient_light, "", fx::colour_f(0.2f, 0.4f, 0.6f), fx::colour_24(1, 1, 1))),
         {0.2f, 0.4f, 0.6f}},
        {"the last ambient chunk wins",
         scene(chunk(Tag::ambient_light, "", fx::colour_24(0, 0, 0)),
               chunk(Tag::ambient_light, "", fx::colour_24(51, 102, 153),
                     chunk(Tag::lin_colour_24, fx::point(0, 0, 0)))),
         {div255(51), div255(102), div255(153)}},
        {"an ambient chunk outside the mesh-data chunk is not read",
         chunk(Tag::main, "", chunk(Tag::ambient_light, "", fx::colour_24(255, 255, 255))),
         {0.1f, 0.1f, 0.1f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Parsed p = parse(row.scene);
        ASSERT_EQ(p.code, 0) << p.text;
        expect_colour(p.global_amb, row.amb.red, row.amb.green, row.amb.blue);
    }

    // Four different numbers show which one is taken: the third, 350, is the distance. The colour
    // follows them as a sub-chunk, and the empty chunk after it must change nothing.
    Parsed fog = parse(scene(chunk(Tag::fog, fx::f32(1) + fx::f32(2) + fx::f32(350) + fx::f32(4),
                                   fx::colour_24(0, 255, 51), chunk(Tag::fog_bgnd, ""))));
    ASSERT_EQ(fog.code, 0) << fog.text;
    EXPECT_EQ(fog.fog_distance, 350.0f);
    expect_colour(fog.fog_colour, 0.0f, 1.0f, div255(51));

    // With no other colour before it, lin_colour_24 is what the reader meets first. It is not
    // accepted as a colour, so the walk stops with the same message as for a bad material colour.
    Parsed bad =
        parse(scene(chunk(Tag::ambient_light, "", chunk(Tag::lin_colour_24, fx::point(1, 1, 1)))));
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.text, "\nError parsing color\n");
}

} // namespace
