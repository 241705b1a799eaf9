// Counts that claim far more records than their chunk holds, so that the
// records run on over the chunks after it: point arrays, face arrays and
// material groups repeated in one mesh, and many objects of such counts.
// Each converts exactly as its plain equivalent does, errors come in file
// order, and a run of about 1 MB of each finishes in far less than a
// re-read per chunk would take.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "e2e.h"
#include "fixture.h"

namespace {

using fx::Bytes;
using fx::chunk;
using fx::named;
using fx::raw_chunk;
using fx::scene;
using fx::Tag;
using fx::trimesh;

// A chunk whose count claims `count` records and holds none of them.
Bytes claim(fx::Tag tag, std::uint16_t count) {
    return raw_chunk(tag, 8, fx::u16(count));
}

// A chunk of zeros that nothing reads, for records running on to the end.
Bytes zeros(std::size_t n) {
    return chunk(Tag{0x0000}, Bytes(n, '\0'));
}

// A chunk nothing reads whose body puts the cube's points where an array
// ending just before it has its points 1 to 8.
Bytes cube_after(float s) {
    Bytes b(6, 'x');
    for (const fx::Vec3& p : fx::cube_points(s)) b += fx::point(p[0], p[1], p[2]);
    return chunk(Tag{0x4199}, b);
}

std::vector<fx::Tri> cube_faces_from(std::uint16_t first) {
    std::vector<fx::Tri> f = fx::cube_faces();
    for (fx::Tri& t : f)
        for (std::uint16_t& k : t) k = static_cast<std::uint16_t>(k + first);
    return f;
}

Bytes repeat(const Bytes& b, std::size_t n) {
    Bytes r;
    r.reserve(b.size() * n);
    for (std::size_t i = 0; i < n; ++i) r += b;
    return r;
}

// n point arrays claiming 65,535 points; the last one's points 1 to 8 are
// the cube's, in the chunk after it.
Bytes point_claims(std::size_t n) {
    return scene(named("Pts", trimesh(repeat(claim(Tag::point_array, 65535), n), cube_after(64),
                                      fx::faces(cube_faces_from(1)))),
                 zeros(12 * 65535));
}

// n face arrays claiming 65,535 faces; the last one's faces 1 to 12 are
// the cube's, in the chunk after it (whose header, face 0, is (1, 104, 0)),
// and the zeros after them are degenerate faces.
Bytes face_claims(std::size_t n) {
    std::vector<fx::Vec3> v = fx::cube_points();
    v.resize(128, fx::Vec3{0, 0, 0});
    Bytes records = fx::u16(0);
    for (const fx::Tri& t : fx::cube_faces())
        records += fx::u16(t[0]) + fx::u16(t[1]) + fx::u16(t[2]) + fx::u16(7);
    // The zero chunk's header reads as the face (0, 10, 8): degenerate.
    return scene(named("Fcs", trimesh(fx::points(v), repeat(claim(Tag::face_array, 65535), n),
                                      chunk(Tag{0x0001}, records))),
                 zeros(0x80000 + 4));
}

// n cubes, each with a point array claiming 65,535 points.
Bytes object_claims(std::size_t n) {
    Bytes objects;
    for (std::size_t i = 0; i < n; ++i)
        objects +=
            named("Cube" + std::to_string(i), trimesh(claim(Tag::point_array, 65535),
                                                      cube_after(static_cast<float>(8 + i % 50)),
                                                      fx::faces(cube_faces_from(1))));
    return scene(objects, zeros(12 * 65535));
}

Bytes plain_cubes(std::size_t n) {
    Bytes objects;
    for (std::size_t i = 0; i < n; ++i)
        objects +=
            fx::mesh_object("Cube" + std::to_string(i),
                            fx::cube_points(static_cast<float>(8 + i % 50)), fx::cube_faces());
    return scene(objects);
}

// Hidden objects whose face arrays claim 65,535 faces: never handed on, so
// the faces are neither read nor checked.
Bytes hidden_face_claims(std::size_t n) {
    Bytes objects;
    for (std::size_t i = 0; i < n; ++i)
        objects += named("H" + std::to_string(i),
                         trimesh(fx::points(fx::cube_points()), claim(Tag::face_array, 65535)),
                         chunk(Tag::obj_hidden, ""));
    return scene(objects, fx::mesh_object("Cube0", fx::cube_points(8), fx::cube_faces()),
                 zeros(8 * 65535));
}

// An 11-byte group of material `name` (one letter) claiming 65,534 face
// numbers: its numbers run over the groups after it, and none of their
// words is 0xFFFF.
Bytes long_group(char name) {
    return raw_chunk(Tag::msh_mat_group, 11, Bytes(1, name) + '\0' + fx::u16(65534) + '\0');
}

Bytes group_run(std::size_t n) {
    Bytes groups;
    for (std::size_t i = 0; i < n; ++i) groups += long_group(static_cast<char>('A' + i % 6));
    return groups;
}

// A face array of 65,535 faces, the cube's 12 and then degenerate ones,
// followed by n long groups.
Bytes group_claims(std::size_t n) {
    std::vector<fx::Tri> f = fx::cube_faces();
    f.resize(65535, fx::Tri{0, 0, 0});
    return scene(named("Grp", trimesh(fx::points(fx::cube_points()), fx::faces(f, group_run(n)))),
                 zeros(2 * 65535));
}

// The cube with the materials that reading group_claims(n) number by
// number gives its faces: each group's numbers, in file order, the later
// one winning.
Bytes group_claims_plain(std::size_t n) {
    Bytes slow = group_claims(n);
    std::size_t at = slow.find(group_run(n));
    std::vector<std::string> mtl(12);
    for (std::size_t g = 0; g < n; ++g) {
        std::size_t first = at + 11 * g + 10;
        for (std::size_t i = 0; i < 65534; ++i) {
            std::size_t p = first + 2 * i;
            unsigned f = static_cast<unsigned char>(slow[p]) |
                         static_cast<unsigned>(static_cast<unsigned char>(slow[p + 1])) << 8;
            if (f < 12) mtl[f] = std::string(1, static_cast<char>('A' + g % 6));
        }
    }
    Bytes groups;
    for (char m = 'A'; m < 'A' + 6; ++m) {
        std::vector<std::uint16_t> faces;
        for (std::uint16_t f = 0; f < 12; ++f)
            if (mtl[f] == std::string(1, m)) faces.push_back(f);
        if (!faces.empty()) groups += fx::group(std::string(1, m), faces);
    }
    return scene(fx::mesh_object("Grp", fx::cube_points(), fx::cube_faces(), groups));
}

// Faces (i, i + 1, i + 2) for i below n: a strip over n + 2 points.
std::vector<fx::Tri> chain_faces(std::uint16_t n) {
    std::vector<fx::Tri> f;
    for (std::uint16_t i = 0; i < n; ++i)
        f.push_back({i, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + 2)});
    return f;
}

// A mesh of 65,535 points that are not a number, each with a zero
// coordinate, in faces of three of them: points of one bit pattern that
// equal nothing, so each is a new vertex, and no look-up may walk the
// ones before it.
Bytes nan_points() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<fx::Vec3> v(65535, fx::Vec3{0, nan, 0});
    return scene(fx::mesh_object("NaN", v, chain_faces(65533)));
}

// A strip of n faces in one mesh, each face a material of its own, named
// by a group of its own: an object of as many textures as faces.
Bytes many_materials(std::uint16_t n) {
    std::vector<fx::Vec3> v;
    for (std::uint16_t i = 0; i < n + 2; ++i)
        v.push_back(
            {static_cast<float>(i), static_cast<float>(i % 2) * 8, static_cast<float>(i % 3) * 5});
    Bytes groups;
    for (std::uint16_t i = 0; i < n; ++i) groups += fx::group("M" + std::to_string(i), {i});
    return scene(named("Strip", trimesh(fx::points(v), fx::faces(chain_faces(n), groups))));
}

// Objects of 64 bytes, as the benchmark's "over" shape has them, whose
// point and face arrays claim 65,535 points and `faces` faces, with none of
// them in their chunks: both run over the objects after them, then over
// `zone` (a chunk nobody reads) and zeros for the last claims. Objects of
// the same name are alike, so that each one's points are the one before's.
// Read as points, the objects' own bytes round to zero or are not a number
// where a point count's 0xFFFF falls; read as faces, they name two corners
// of one point or points that round to zero: alone, every face comes out
// degenerate.
Bytes over_objects(const std::vector<std::string>& names, std::uint16_t faces, const Bytes& zone,
                   std::size_t size = 64) {
    Bytes objects;
    for (const std::string& name : names) {
        Bytes o = named(name, trimesh(chunk(Tag{0x4199}, ""), claim(Tag::point_array, 65535),
                                      claim(Tag::face_array, faces),
                                      chunk(Tag{0x4199}, Bytes(size - 45, '\0'))));
        EXPECT_EQ(o.size(), size) << "each name has four letters";
        objects += o;
    }
    return scene(objects, chunk(Tag{0x4199}, zone), zeros(12 * 65535));
}

// The same objects with the claimed records in their own chunks: each
// object's faces as it reads them, its points those the faces name,
// numbered in the order the faces name them (which changes no text).
Bytes over_plain(const Bytes& slow, const std::vector<std::string>& names, std::uint16_t faces,
                 std::size_t size = 64) {
    const std::size_t first = slow.find(fx::u16(kaldor::raw(Tag::named_object)) +
                                        fx::u32(static_cast<std::uint32_t>(size)));
    Bytes objects;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::size_t at = first + size * k;
        const std::size_t point_at = slow.find(claim(Tag::point_array, 65535), at) + 8;
        const std::size_t face_at = slow.find(claim(Tag::face_array, faces), at) + 8;
        std::vector<int> number(65536, -1);
        Bytes points, records;
        std::uint16_t count = 0;
        for (std::size_t j = 0; j < faces; ++j) {
            for (std::size_t c = 0; c < 3; ++c) {
                const std::size_t q = face_at + 8 * j + 2 * c;
                const unsigned i = static_cast<unsigned char>(slow[q]) |
                                   static_cast<unsigned>(static_cast<unsigned char>(slow[q + 1]))
                                       << 8;
                // Point 65,535 is missing: here too.
                if (i == 65535) {
                    records += fx::u16(0xFFFF);
                    continue;
                }
                if (number[i] < 0) {
                    number[i] = count++;
                    points += slow.substr(point_at + 12 * std::size_t{i}, 12);
                }
                records += fx::u16(static_cast<std::uint16_t>(number[i]));
            }
            records += fx::u16(7);
        }
        objects += named(names[k], trimesh(chunk(Tag::point_array, fx::u16(count) + points),
                                           chunk(Tag::face_array, fx::u16(faces) + records)));
    }
    return scene(objects);
}

// 400,000 zeros, but for a point that is not a number where object k of
// `names` (alike objects of 600 faces) has the first point that its faces
// over the objects name: the objects before it have zeros there.
Bytes bumped_zone(const std::vector<std::string>& names, std::size_t k) {
    Bytes zone(400000, '\0');
    const Bytes slow = over_objects(names, 600, zone);
    const std::size_t body = slow.find(zone);
    const std::size_t at =
        slow.find(fx::u16(kaldor::raw(Tag::named_object)) + fx::u32(64)) + 64 * k;
    const std::size_t point_at = slow.find(claim(Tag::point_array, 65535), at) + 8;
    const std::size_t face_at = slow.find(claim(Tag::face_array, 600), at) + 8;
    for (std::size_t q = face_at; q + 8 <= body; q += 8) {
        for (std::size_t c = 0; c < 3; ++c) {
            const unsigned i =
                static_cast<unsigned char>(slow[q + 2 * c]) |
                static_cast<unsigned>(static_cast<unsigned char>(slow[q + 2 * c + 1])) << 8;
            const std::size_t p = point_at + 12 * std::size_t{i};
            if (p >= body && p + 12 <= body + zone.size()) {
                zone.replace(p - body, 4, fx::u32(0x7FC00000u));
                return zone;
            }
        }
    }
    ADD_FAILURE() << "no point of the zone named";
    return zone;
}

// A zone of n bytes repeating `pattern`.
Bytes pattern(const Bytes& pattern, std::size_t n) {
    Bytes b;
    while (b.size() < n) b += pattern;
    b.resize(n);
    return b;
}

struct Result {
    int code;
    std::string out;
    std::string ent;
    std::string map;
};

Result convert(const Bytes& bytes) {
    e2e::TempDir dir;
    dir.write("scene.3ds", bytes);
    e2e::Run r = e2e::run_brennik(dir, {"scene.3ds"});
    return {r.code, r.out, dir.read("scene.ent").value_or("(none)"),
            dir.read("scene.map").value_or("(none)")};
}

TEST(SlowShapes, ConvertLikeTheirPlainEquivalents) {
    struct Row {
        const char* label;
        Bytes slow;
        Bytes plain;
    };
    const Row rows[] = {
        {"point arrays in one mesh", point_claims(300),
         scene(fx::mesh_object("Pts", fx::cube_points(), fx::cube_faces()))},
        {"face arrays in one mesh", face_claims(300),
         scene(fx::mesh_object("Fcs", fx::cube_points(), fx::cube_faces()))},
        {"objects of point claims", object_claims(200), plain_cubes(200)},
        {"hidden objects of face claims", hidden_face_claims(200), plain_cubes(1)},
        {"material groups in one face array", group_claims(40), group_claims_plain(40)},
        {"one material group", group_claims(1), group_claims_plain(1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Result slow = convert(row.slow);
        Result plain = convert(row.plain);
        EXPECT_EQ(slow.code, 0);
        EXPECT_EQ(slow.out, e2e::kConverting);
        EXPECT_EQ(slow.ent, plain.ent);
        EXPECT_EQ(slow.map, plain.map);
        EXPECT_NE(plain.map.find("( 0, 0, 0 )"), std::string::npos) << "the brush is written";
    }
}

// Every other face makes a plane, and each plane names its own face's
// material, however many materials the object has.
TEST(SlowShapes, EveryFaceKeepsItsMaterialAmongMany) {
    Result r = convert(many_materials(40));
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<std::string> names;
    for (std::size_t at = r.map.find(" ) M"); at != std::string::npos;
         at = r.map.find(" ) M", at + 1)) {
        std::size_t from = at + 3;
        names.push_back(r.map.substr(from, r.map.find(' ', from) - from));
    }
    std::vector<std::string> want;
    for (int i = 0; i < 40; i += 2) want.push_back("M" + std::to_string(i));
    EXPECT_EQ(names, want);
}

TEST(SlowShapes, ErrorsComeInFileOrder) {
    const std::string eof = "Error: Unexpected end of input file";
    const std::string range = "Error: Face index out of range in object X";
    auto cube_with = [](const Bytes& groups) {
        return named("X",
                     trimesh(fx::points(fx::cube_points()), fx::faces(fx::cube_faces(), groups)));
    };
    // 12 faces: the words 0 to 11 name faces, the tag smooth_group does not.
    Bytes in_range = fx::u16(3) + fx::u16(0);
    struct Row {
        const char* label;
        Bytes bytes;
        std::string message;
    };
    const Row rows[] = {
        {"group numbers run into a chunk header",
         scene(cube_with(raw_chunk(Tag::msh_mat_group, 13, fx::cstr("A") + fx::u16(9) + in_range) +
                         chunk(Tag::smooth_group, Bytes(48, '\0')))),
         range},
        {"group numbers run to the end of the file",
         scene(cube_with(raw_chunk(Tag::msh_mat_group, 13, fx::cstr("A") + fx::u16(9) + in_range))),
         eof},
        {"a bad number before the end of the file wins",
         scene(cube_with(raw_chunk(Tag::msh_mat_group, 15,
                                   fx::cstr("A") + fx::u16(9) + in_range + fx::u16(12)))),
         range},
        {"a later group covering the same numbers does not hide the error",
         scene(
             cube_with(raw_chunk(Tag::msh_mat_group, 11, fx::cstr("A") + fx::u16(9) + fx::u16(1)) +
                       raw_chunk(Tag::msh_mat_group, 13,
                                 fx::cstr("B") + fx::u16(1) + fx::u16(0) + fx::u16(40)))),
         range},
        {"a point claim past the end, though a later array replaces it",
         scene(named("X", trimesh(claim(Tag::point_array, 65535), fx::points(fx::cube_points()),
                                  fx::faces(fx::cube_faces())))),
         eof},
        {"a face claim past the end in a hidden object",
         scene(named("X", trimesh(fx::points(fx::cube_points()), claim(Tag::face_array, 65535)),
                     chunk(Tag::obj_hidden, ""))),
         eof},
        {"a face claim whose faces name a missing point",
         scene(named("X", trimesh(fx::points(fx::cube_points()), claim(Tag::face_array, 65535))),
               zeros(8 * 65535)),
         range},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Result r = convert(row.bytes);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, e2e::failed(row.message));
    }
}

// Face arrays that run over the objects after them: an object whose
// points are the one before's tests only the faces that one did not, and
// each converts exactly as it does with its records in its own chunks.
TEST(SlowShapes, FaceClaimsOverTheObjectsAfterThem) {
    const std::vector<std::string> alike(40, "over");
    std::vector<std::string> unlike;
    for (int i = 0; i < 40; ++i) unlike.push_back(i % 5 == 3 ? "ovEr" : "over");
    std::vector<std::string> numbered;
    for (int i = 100; i < 140; ++i) numbered.push_back("o" + std::to_string(i));
    // Zeros, then bytes 7F 00 00 C0 repeated. Each object's faces reach the
    // zeros, which name point 0, a point that rounds to zero; the later
    // objects' faces reach the repeated bytes too, which, as these objects
    // lie against the zone, read as faces (0, 0x7FC0, 0) whose point 0x7FC0
    // is 0x7FC00000, not a number: a face that does not come out
    // degenerate.
    const Bytes nan_zone = Bytes(3000, '\0') + pattern(fx::u32(0xC000007Fu), 400000);
    struct Row {
        const char* label;
        std::vector<std::string> names;
        std::uint16_t faces;
        Bytes zone;
        bool brushes; // whether some object writes a brush
        std::size_t size = 64;
    };
    const Row rows[] = {
        {"alike objects, all faces degenerate", alike, 600, "", false},
        {"faces that reach a zone of points that are not a number", alike, 600, nan_zone, true},
        {"every fifth object unlike the others", unlike, 600, nan_zone, true},
        {"a point that one object's faces name, not the one before's", alike, 600,
         bumped_zone(alike, 20), true},
        {"objects of 60 bytes, whose faces name the point count of the object after", alike, 600,
         nan_zone, false, 60},
        {"objects of names of their own", numbered, 600, nan_zone, true},
        {"faces that run over the next object only, the last one's over the zone's header", alike,
         9, nan_zone, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const Bytes slow = over_objects(row.names, row.faces, row.zone, row.size);
        Result r = convert(slow);
        Result plain = convert(over_plain(slow, row.names, row.faces, row.size));
        EXPECT_EQ(r.code, plain.code);
        EXPECT_EQ(r.out, plain.out);
        EXPECT_EQ(r.ent, plain.ent);
        EXPECT_TRUE(r.map == plain.map)
            << r.map.size() << " bytes, " << plain.map.size() << " bytes as in their own chunks";
        EXPECT_EQ(r.map.find("{\t") != std::string::npos, row.brushes);
    }
}

// A face of the zone that names a missing point ends the run at the first
// object whose faces reach it, however many alike objects before it tested
// the bytes up to it.
TEST(SlowShapes, FaceClaimsOverObjectsReachAMissingPoint) {
    std::vector<std::string> names(40, "over");
    const Bytes zone = Bytes(3000, '\0') + pattern(fx::u16(0xFFFF), 16);
    const Bytes slow = over_objects(names, 600, zone);
    // The first object whose faces name point 65,535.
    const std::size_t first = slow.find(fx::u16(kaldor::raw(Tag::named_object)) + fx::u32(64));
    std::size_t failing = names.size();
    for (std::size_t k = 0; k < names.size() && failing == names.size(); ++k) {
        const std::size_t face_at = slow.find(claim(Tag::face_array, 600), first + 64 * k) + 8;
        for (std::size_t j = 0; j < 600 * 4; ++j)
            if (j % 4 != 3 && slow.compare(face_at + 2 * j, 2, "\xFF\xFF") == 0) failing = k;
    }
    ASSERT_GT(failing, 5u);
    ASSERT_LT(failing, names.size());
    names[failing] = "FAIL";
    Result r = convert(over_objects(names, 600, zone));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, e2e::failed("Error: Face index out of range in object FAIL"));
}

// About 1 MB of each shape. Re-reading each claim would take minutes (a
// claim reads up to 786 KB); one pass takes well under a second, so the
// limit only tells linear from quadratic.
TEST(SlowShapes, AboutOneMegabyteEachInLinearTime) {
    struct Row {
        const char* label;
        Bytes bytes;
    };
    const Row rows[] = {
        {"point arrays in one mesh", point_claims(100000)},
        {"face arrays in one mesh", face_claims(100000)},
        {"objects of point claims", object_claims(5000)},
        {"hidden objects of face claims", hidden_face_claims(8000)},
        {"material groups in one face array", group_claims(50000)},
        {"points that are not a number", nan_points()},
        {"a material for every face", many_materials(65000)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_GT(row.bytes.size(), 700000u);
        auto t0 = std::chrono::steady_clock::now();
        Result r = convert(row.bytes);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_LT(s, 10.0) << row.bytes.size() << " bytes";
    }
}

} // namespace
