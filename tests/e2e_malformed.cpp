// Malformed scene files, run through the real binary. Whatever the file
// holds, a run ends either with a complete conversion and exit code 0 or
// with a message and exit code 1, and the output files keep what was
// written before the failure:
//   - a complete scene cut at every byte offset;
//   - chunk lengths below 6, ends past 2^32 - 1, sub-chunks longer than
//     their parent and headers cut by the end of the file;
//   - counts with no data behind them, face numbers out of range, strings
//     without a terminator, and files that are no scene at all.
#include <gtest/gtest.h>

#include <cstdint>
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
using e2e::kIntro;
using e2e::omni;
using e2e::run_on;
using e2e::spot;
using fx::Bytes;
using fx::chunk;
using fx::named;
using fx::raw_chunk;
using fx::scene;
using fx::Tag;

const std::string kNotScene = e2e::failed("Error: Input file is not a 3DS file--");
const std::string kEof = e2e::failed("Error: Unexpected end of input file");
const std::string kColourError = e2e::failed("Error parsing color");
const std::string kWarning = e2e::kConverting + "WARNING: Error parsing percentage";

std::string out_of_range(const std::string& object) {
    return e2e::failed("Error: Face index out of range in object " + object);
}

// The square of side 64 in the plane z = 0, as two triangles. The first
// triangle of the run gives the brush's only plane (every other triangle
// of the run does), corners in the order a, c, b.
std::vector<fx::Vec3> square_points() {
    return {{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}};
}
std::vector<fx::Tri> square_faces() {
    return {{0, 1, 2}, {0, 2, 3}};
}
std::string square_map(const std::string& texture) {
    return e2e::kWorld + "{\t\n( 0, 0, 0 ) ( 64, 64, 0 ) ( 64, 0, 0 ) " + texture +
           " 0 0 0 1.0 1.0\n}\n";
}

Bytes lamp(const std::string& name, float x, float y, float z) {
    return named(name, fx::light(x, y, z, fx::colour_f(1, 1, 1)));
}

// ---------------------------------------------------------------------------
// One scene cut at every byte offset.
//
// The scene is built from pieces of bytes, each marked with what a run does
// when the file ends inside it (or right at its start):
//   Outer    the outermost header: "not a 3DS file";
//   Header   a header that a walk reads: the walk of that level ends, and
//            every level above it ends the same way at the end of the file,
//            so the conversion completes;
//   Colour   a colour chunk's header, read where a colour must stand; a
//            header at the end of the file is no colour chunk:
//            "Error parsing color";
//   Percent  a percentage chunk's header: the warning, and the run goes on;
//   Body     data that a reader takes: "Unexpected end of input file".
enum class Cut { Outer, Header, Colour, Percent, Body };

struct Piece {
    Bytes bytes;
    Cut cut;
    std::string mark; // names the piece for the milestones below
};
using Runs = std::vector<Piece>;

std::size_t size_of(const Runs& runs) {
    std::size_t n = 0;
    for (const Piece& r : runs) n += r.bytes.size();
    return n;
}

Runs join(std::initializer_list<Runs> parts) {
    Runs all;
    for (const Runs& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Runs data(Bytes bytes, std::string mark = {}) {
    return {{std::move(bytes), Cut::Body, std::move(mark)}};
}

// A chunk whose header is read the way `header` says.
Runs node(fx::Tag tag, Cut header, const Runs& contents, std::string mark = {}) {
    auto length = static_cast<std::uint32_t>(size_of(contents) + 6);
    Runs all{{fx::u16(kaldor::raw(tag)) + fx::u32(length), header, std::move(mark)}};
    all.insert(all.end(), contents.begin(), contents.end());
    return all;
}

// Material WALL, a two-face mesh whose faces carry WALL, then a spotlight.
Runs cut_scene() {
    Runs material = node(
        Tag::mat_entry, Cut::Header,
        join({node(Tag::mat_name, Cut::Header, data(fx::cstr("WALL"))),
              node(Tag::mat_diffuse, Cut::Header,
                   node(Tag::colour_24, Cut::Colour, data(fx::u8(200) + fx::u8(100) + fx::u8(50)))),
              node(Tag::mat_shininess, Cut::Header,
                   node(Tag::int_percentage, Cut::Percent, data(fx::u16(50))))}));
    Bytes points = fx::u16(4);
    for (const fx::Vec3& p : square_points()) points += fx::point(p[0], p[1], p[2]);
    Bytes faces = fx::u16(2);
    for (const fx::Tri& t : square_faces())
        faces += fx::u16(t[0]) + fx::u16(t[1]) + fx::u16(t[2]) + fx::u16(0);
    Runs mesh = node(
        Tag::named_object, Cut::Header,
        join({data(fx::cstr("Box")), node(Tag::n_tri_object, Cut::Header,
                                          join({node(Tag::point_array, Cut::Header, data(points)),
                                                node(Tag::face_array, Cut::Header,
                                                     join({data(faces, "face records"),
                                                           node(Tag::msh_mat_group, Cut::Header,
                                                                data(fx::cstr("WALL") + fx::u16(2) +
                                                                         fx::u16(0) + fx::u16(1),
                                                                     "group"))}))}))}));
    Runs light = node(
        Tag::named_object, Cut::Header,
        join({data(fx::cstr("Lamp")),
              node(Tag::n_direct_light, Cut::Header,
                   join({data(fx::point(1, 2, 3)),
                         node(Tag::colour_f, Cut::Colour, data(fx::point(1, 1, 1), "lamp colour")),
                         node(Tag::dl_spotlight, Cut::Header,
                              data(fx::point(0, 0, 0) + fx::f32(30) + fx::f32(45)), "spot")}))}));
    return node(Tag::main, Cut::Outer,
                node(Tag::mdata, Cut::Header, join({material, mesh, light})));
}

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};
Span span_of(const Runs& runs, const std::string& mark) {
    std::size_t at = 0;
    for (const Piece& r : runs) {
        if (r.mark == mark) return {at, at + r.bytes.size()};
        at += r.bytes.size();
    }
    ADD_FAILURE() << "no piece marked " << mark;
    return {};
}

TEST(MalformedInput, SceneCutAtEveryOffset) {
    const Runs runs = cut_scene();
    Bytes whole;
    for (const Piece& r : runs) whole += r.bytes;
    const std::size_t total = whole.size();

    // Milestones: the brush is written once the face records are in (with
    // the fallback material Default while the group's header is missing,
    // with WALL once the group is complete); the lamp's entity is written
    // once its colour is in (an omni light while the spotlight's header is
    // missing, the spotlight with the whole file).
    const std::size_t records_end = span_of(runs, "face records").end;
    const Span group = span_of(runs, "group");
    const std::size_t colour_end = span_of(runs, "lamp colour").end;
    const Span spot_header = span_of(runs, "spot");

    std::size_t at = 0;
    for (const Piece& r : runs) {
        for (std::size_t k = at; k < at + r.bytes.size(); ++k) {
            int code = 0;
            std::string out;
            switch (r.cut) {
            case Cut::Outer:
                code = 1;
                out = kNotScene;
                break;
            case Cut::Header:
                out = kConverting;
                break;
            case Cut::Colour:
                code = 1;
                out = kColourError;
                break;
            case Cut::Percent:
                out = kWarning;
                break;
            case Cut::Body:
                code = 1;
                out = kEof;
                break;
            }
            std::string map;
            if (k >= group.end)
                map = square_map("WALL");
            else if (k >= records_end && r.cut == Cut::Header)
                map = square_map("Default");
            std::string ent = kIntro;
            if (k >= colour_end && k < spot_header.end) ent += omni("1 2 3");
            e2e::check_case(
                run_on({.label = "cut at " + std::to_string(k) + " of " + std::to_string(total),
                        .bytes = whole.substr(0, k),
                        .code = code,
                        .out = out,
                        .ent = ent,
                        .map = map}));
        }
        at += r.bytes.size();
    }
    e2e::check_case(run_on({.label = "whole scene",
                            .bytes = whole,
                            .ent = kIntro + spot("Lamp", "1 2 3"),
                            .map = square_map("WALL")}));
}

// ---------------------------------------------------------------------------
// Chunk lengths and ends that a walk must not follow.

// Two mesh-data chunks: the first holds `bad` and then lamp A, the second
// lamp B. A bad chunk ends the first walk (A is never read); the outermost
// walk goes on at the first chunk's end and reads B.
Bytes two_sections(const Bytes& bad) {
    return chunk(Tag::main, "", chunk(Tag::mdata, "", bad, lamp("A", 1, 1, 1)),
                 chunk(Tag::mdata, "", lamp("B", 4, 5, 6)));
}

TEST(MalformedInput, ChunkLengthsBelowSix) {
    std::vector<Case> cases;
    for (std::uint32_t length = 0; length < 6; ++length) {
        std::string n = std::to_string(length);
        // A named object of length 0 to 5 among the mesh data: not read.
        cases.push_back(
            run_on({.label = "named object of length " + n,
                    .bytes = two_sections(raw_chunk(Tag::named_object, length, fx::cstr("X"))),
                    .ent = kIntro + omni("4 5 6"),
                    .map = ""}));
        // A spotlight chunk of length 0 to 5: the light stays an omni light.
        cases.push_back(
            run_on({.label = "spotlight chunk of length " + n,
                    .bytes = scene(named(
                        "S", chunk(Tag::n_direct_light, fx::point(7, 8, 9), fx::colour_f(1, 1, 1),
                                   raw_chunk(Tag::dl_spotlight, length, fx::point(0, 0, 0))))),
                    .ent = kIntro + omni("7 8 9"),
                    .map = ""}));
        // An outermost chunk of length 0 to 5 holds nothing.
        cases.push_back(run_on(
            {.label = "outermost chunk of length " + n,
             .bytes = raw_chunk(Tag::main, length, chunk(Tag::mdata, "", lamp("A", 1, 1, 1))),
             .ent = kIntro,
             .map = ""}));
    }
    for (const Case& c : cases) e2e::check_case(c);
}

TEST(MalformedInput, ChunkEndsPastTheFormatLimit) {
    // The bad chunk starts at offset 12 (after the outermost and the first
    // mesh-data headers).
    const std::vector<std::pair<std::string, std::uint32_t>> lengths = {
        {"end 2^32 + 11", 0xFFFFFFFF},
        {"end exactly 2^32", 0xFFFFFFF4},
        {"end 2^32 + 6 (the first section's own start)", 0xFFFFFFFA},
        {"end 2^32 - 1, beyond its parent", 0xFFFFFFF3},
    };
    std::vector<Case> cases;
    for (const auto& [label, length] : lengths)
        cases.push_back(
            run_on({.label = "named object, " + label,
                    .bytes = two_sections(raw_chunk(Tag::named_object, length, fx::cstr("X"))),
                    .ent = kIntro + omni("4 5 6"),
                    .map = ""}));
    // An outermost chunk may end at 2^32 - 1: its walk reads to the end of
    // the file.
    cases.push_back(run_on(
        {.label = "outermost chunk ending at 2^32 - 1",
         .bytes = raw_chunk(Tag::main, 0xFFFFFFFF, chunk(Tag::mdata, "", lamp("A", 1, 2, 3))),
         .ent = kIntro + omni("1 2 3"),
         .map = ""}));
    // A mesh-data chunk at offset 6 whose end is 2^32 is not walked.
    cases.push_back(
        run_on({.label = "mesh-data chunk ending at 2^32",
                .bytes = raw_chunk(Tag::main, 0xFFFFFFFF,
                                   raw_chunk(Tag::mdata, 0xFFFFFFFA, lamp("A", 1, 2, 3))),
                .ent = kIntro,
                .map = ""}));
    for (const Case& c : cases) e2e::check_case(c);
}

TEST(MalformedInput, SubChunksLongerThanTheirParent) {
    Bytes object = named("A", fx::light(1, 1, 1, fx::colour_f(1, 1, 1)));
    // The same named object, its length one byte more than it holds: it
    // then ends one byte past its mesh-data chunk.
    Bytes longer = raw_chunk(Tag::named_object, static_cast<std::uint32_t>(object.size() + 1),
                             object.substr(6));
    Bytes light = fx::light(2, 2, 2, fx::colour_f(1, 1, 1));
    std::vector<Case> cases = {
        run_on({.label = "named object one byte past its mesh-data chunk",
                .bytes = chunk(Tag::main, "", chunk(Tag::mdata, "", longer),
                               chunk(Tag::mdata, "", lamp("B", 4, 5, 6))),
                .ent = kIntro + omni("4 5 6"),
                .map = ""}),
        run_on({.label = "light one byte past its named object",
                .bytes = scene(
                    chunk(Tag::named_object, fx::cstr("L"),
                          raw_chunk(Tag::n_direct_light,
                                    static_cast<std::uint32_t>(light.size() + 1), light.substr(6))),
                    lamp("B", 4, 5, 6)),
                .ent = kIntro + omni("4 5 6"),
                .map = ""}),
        // The walk ends at the long chunk: nothing after it in the same
        // level is read.
        run_on({.label = "lamp after a mesh-data sub-chunk that runs past its parent",
                .bytes = scene(raw_chunk(Tag{0x1234}, 0x10000, ""), lamp("B", 4, 5, 6)),
                .ent = kIntro,
                .map = ""}),
    };
    for (const Case& c : cases) e2e::check_case(c);
}

TEST(MalformedInput, HeadersAtTheEndOfTheFile) {
    Bytes body = chunk(Tag::mdata, "", lamp("A", 1, 2, 3));
    std::vector<Case> cases = {
        // The outermost chunk claims more than the file holds: the header
        // read at the end of the file ends its walk.
        run_on({.label = "outermost chunk longer than the file",
                .bytes = raw_chunk(Tag::main, 5000, body),
                .ent = kIntro + omni("1 2 3"),
                .map = ""}),
    };
    // One to five bytes of a header inside the outermost chunk, then the
    // end of the file.
    for (std::size_t n = 1; n < 6; ++n) {
        Bytes tail = Bytes("\x00\x40\x10\x00\x00", n);
        cases.push_back(
            run_on({.label = "header bytes at the end of the file: " + std::to_string(n),
                    .bytes = raw_chunk(Tag::main, static_cast<std::uint32_t>(6 + body.size() + n),
                                       body + tail),
                    .ent = kIntro + omni("1 2 3"),
                    .map = ""}));
    }
    for (const Case& c : cases) e2e::check_case(c);
}

// ---------------------------------------------------------------------------
// Counts, face numbers and strings.

TEST(MalformedInput, CountsWithNoDataBehindThem) {
    Bytes four_points = fx::points(square_points());
    std::vector<Case> cases = {
        run_on({.label = "65535 vertices, none there",
                .bytes = scene(named("Box", fx::trimesh(chunk(Tag::point_array, fx::u16(0xFFFF))))),
                .code = 1,
                .out = kEof,
                .ent = kIntro,
                .map = ""}),
        run_on({.label = "65535 faces, none there",
                .bytes = scene(named(
                    "Box", fx::trimesh(four_points, chunk(Tag::face_array, fx::u16(0xFFFF))))),
                .code = 1,
                .out = kEof,
                .ent = kIntro,
                .map = ""}),
        run_on({.label = "65535 group faces, none there",
                .bytes = scene(named(
                    "Box", fx::trimesh(four_points,
                                       fx::faces(square_faces(),
                                                 chunk(Tag::msh_mat_group,
                                                       fx::cstr("WALL") + fx::u16(0xFFFF)))))),
                .code = 1,
                .out = kEof,
                .ent = kIntro,
                .map = ""}),
        // The count runs past the chunk's end and into the next chunk's
        // bytes, then past the end of the file.
        run_on({.label = "65535 vertices in a chunk followed by a lamp",
                .bytes = scene(named("Box", fx::trimesh(chunk(Tag::point_array, fx::u16(0xFFFF)))),
                               lamp("B", 4, 5, 6)),
                .code = 1,
                .out = kEof,
                .ent = kIntro,
                .map = ""}),
        run_on(
            {.label = "light position cut by the end of the file",
             .bytes = raw_chunk(Tag::main, 100,
                                raw_chunk(Tag::mdata, 94,
                                          raw_chunk(Tag::named_object, 88,
                                                    fx::cstr("L") + raw_chunk(Tag::n_direct_light,
                                                                              80, fx::f32(1))))),
             .code = 1,
             .out = kEof,
             .ent = kIntro,
             .map = ""}),
        run_on(
            {.label = "object name cut by the end of the file",
             .bytes = raw_chunk(Tag::main, 100,
                                raw_chunk(Tag::mdata, 94, raw_chunk(Tag::named_object, 88, "Bo"))),
             .code = 1,
             .out = kEof,
             .ent = kIntro,
             .map = ""}),
    };
    for (const Case& c : cases) e2e::check_case(c);
}

TEST(MalformedInput, FaceNumbersOutOfRange) {
    auto mesh = [](const std::string& name, const Bytes& contents) {
        return scene(named(name, contents));
    };
    Bytes four_points = fx::points(square_points());
    std::vector<Case> cases = {
        run_on({.label = "corner equal to the vertex count",
                .bytes = mesh("Box", fx::trimesh(four_points, fx::faces({{0, 1, 4}}))),
                .code = 1,
                .out = out_of_range("Box"),
                .ent = kIntro,
                .map = ""}),
        run_on(
            {.label = "corner 65535",
             .bytes = mesh("Box", fx::trimesh(four_points, fx::faces({{0, 1, 2}, {65535, 1, 2}}))),
             .code = 1,
             .out = out_of_range("Box"),
             .ent = kIntro,
             .map = ""}),
        run_on({.label = "faces and no vertices",
                .bytes = mesh("Box", fx::trimesh(fx::faces(square_faces()))),
                .code = 1,
                .out = out_of_range("Box"),
                .ent = kIntro,
                .map = ""}),
        // The name in the message is the cleaned-up object name.
        run_on({.label = "name cleaned up in the message",
                .bytes = mesh("my box", fx::trimesh(four_points, fx::faces({{3, 4, 5}}))),
                .code = 1,
                .out = out_of_range("my_box"),
                .ent = kIntro,
                .map = ""}),
        // Corners are checked when the object is handed off: vertices read
        // after the faces count, and the last vertex array is the one that
        // counts.
        run_on(
            {.label = "vertices after the faces",
             .bytes = mesh("Box", fx::trimesh(fx::faces(square_faces(), fx::group("WALL", {0, 1})),
                                              four_points)),
             .ent = kIntro,
             .map = square_map("WALL")}),
        run_on({.label = "a second, smaller vertex array after the faces",
                .bytes = mesh("Box", fx::trimesh(four_points, fx::faces(square_faces()),
                                                 fx::points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}))),
                .code = 1,
                .out = out_of_range("Box"),
                .ent = kIntro,
                .map = ""}),
        // A hidden mesh is never handed off, so its corners are not checked.
        run_on({.label = "hidden mesh with corners out of range",
                .bytes = mesh("Box", fx::trimesh(four_points, fx::faces({{0, 1, 9}, {7, 8, 9}})) +
                                         chunk(Tag::obj_hidden, "")),
                .ent = kIntro,
                .map = ""}),
        // Group face numbers are checked as they are read.
        run_on({.label = "group face equal to the face count",
                .bytes =
                    mesh("Box", fx::trimesh(four_points,
                                            fx::faces(square_faces(), fx::group("WALL", {0, 2})))),
                .code = 1,
                .out = out_of_range("Box"),
                .ent = kIntro,
                .map = ""}),
        run_on({.label = "group face 65535",
                .bytes =
                    mesh("Box", fx::trimesh(four_points,
                                            fx::faces(square_faces(), fx::group("WALL", {65535})))),
                .code = 1,
                .out = out_of_range("Box"),
                .ent = kIntro,
                .map = ""}),
        run_on({.label = "group face out of range in a mesh marked hidden later",
                .bytes = mesh("Box", fx::trimesh(four_points, fx::faces(square_faces(),
                                                                        fx::group("WALL", {5}))) +
                                         chunk(Tag::obj_hidden, "")),
                .code = 1,
                .out = out_of_range("Box"),
                .ent = kIntro,
                .map = ""}),
        run_on(
            {.label = "group in a face array of no faces",
             .bytes = mesh("Box", fx::trimesh(four_points, fx::faces({}, fx::group("WALL", {0})))),
             .code = 1,
             .out = out_of_range("Box"),
             .ent = kIntro,
             .map = ""}),
    };
    for (const Case& c : cases) e2e::check_case(c);
}

TEST(MalformedInput, StringsWithoutTerminator) {
    const std::string a80(80, 'A');
    const std::string a79(79, 'A');
    Bytes spot_light = fx::light(1, 2, 3, fx::colour_f(1, 1, 1), fx::spotlight(0, 0, 0, 30, 45));
    std::vector<Case> cases = {
        // 80 bytes with no zero byte: the name keeps 79 of them, and the
        // walk goes on with the byte after the 80th.
        run_on({.label = "object name of 80 bytes without terminator",
                .bytes = scene(chunk(Tag::named_object, a80, spot_light)),
                .ent = kIntro + spot(a79, "1 2 3"),
                .map = ""}),
        // Past the 80th byte the rest of the name is read as a header
        // ("AA", length 0x41414141), which runs past its parent.
        run_on({.label = "object name of 90 bytes without terminator",
                .bytes = scene(chunk(Tag::named_object, std::string(90, 'A'), spot_light)),
                .ent = kIntro,
                .map = ""}),
        run_on({.label = "the cut name in the out-of-range message",
                .bytes =
                    scene(chunk(Tag::named_object, a80,
                                fx::trimesh(fx::points(square_points()), fx::faces({{0, 1, 7}})))),
                .code = 1,
                .out = out_of_range(a79),
                .ent = kIntro,
                .map = ""}),
        // The string runs to the end of the file first.
        run_on({.label = "object name without terminator at the end of the file",
                .bytes = raw_chunk(
                    Tag::main, 200,
                    raw_chunk(Tag::mdata, 194, raw_chunk(Tag::named_object, 188, "ABCDEF"))),
                .code = 1,
                .out = kEof,
                .ent = kIntro,
                .map = ""}),
    };
    for (const Case& c : cases) e2e::check_case(c);
}

TEST(MalformedInput, FilesThatAreNoScene) {
    std::vector<Case> cases = {
        run_on({.label = "empty file",
                .bytes = "",
                .code = 1,
                .out = kNotScene,
                .ent = kIntro,
                .map = ""}),
        run_on({.label = "256 bytes of 0xFF",
                .bytes = Bytes(256, '\xFF'),
                .code = 1,
                .out = kNotScene,
                .ent = kIntro,
                .map = ""}),
        run_on({.label = "mesh-data chunk first",
                .bytes = chunk(Tag::mdata, "", lamp("A", 1, 2, 3)),
                .code = 1,
                .out = kNotScene,
                .ent = kIntro,
                .map = ""}),
        run_on({.label = "outermost tag 0x4D4E",
                .bytes = raw_chunk(Tag{0x4D4E}, 6, ""),
                .code = 1,
                .out = kNotScene,
                .ent = kIntro,
                .map = ""}),
    };
    for (const Case& c : cases) e2e::check_case(c);
}

} // namespace
