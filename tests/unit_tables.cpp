// The optimizer's rules of their own: the degenerate-face test, the
// 1000-bucket vertex hash, the merging of equal corners and the texture
// table of one object.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "read_file.h"
#include "temp_file.h"
#include "torvell/inspect.h"
#include "torvell/outfile.h"
#include "torvell/torvell.h"

namespace {

using torvell::opt_add_tri;
using torvell::opt_set_texture;
using torvell::opt_tables;

struct P {
    float x, y, z;
};

// Every test starts from the optimizer's state at program start, with the
// decimal setting of every run.
class Tables : public ::testing::Test {
  protected:
    void SetUp() override {
        torvell::opt_reset();
        torvell::opt_set_dec(4);
    }
    void TearDown() override { torvell::opt_reset(); }

    static int add(P a, P b, P c) {
        return opt_add_tri(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
    }
};

struct DegenRow {
    const char* why;
    int dec;
    P a, b, c;
    int want;
};

// Each row's comment says what it pins.
const DegenRow kDegenRows[] = {
    // A plain triangle: twice its area is 1.
    {"unit right triangle", 4, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0},
    // Corners on one line have a zero cross product.
    {"collinear", 4, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1},
    // Two equal corners make ab or ac zero.
    {"two equal corners", 4, {3, 3, 3}, {3, 3, 3}, {0, 1, 0}, 1},
    // Every corner rounds to the origin at 4 places.
    {"legs of 0.00004", 4, {0, 0, 0}, {0.00004f, 0, 0}, {0, 0.00004f, 0}, 1},
    // Ten times the size survives the rounding.
    {"legs of 0.0004", 4, {0, 0, 0}, {0.0004f, 0, 0}, {0, 0.0004f, 0}, 0},
    // In single precision the cross product's length is just below 1.0e-8.
    {"legs of 0.0001", 4, {0, 0, 0}, {0.0001f, 0, 0}, {0, 0.0001f, 0}, 1},
    {"legs of 0.0002", 4, {0, 0, 0}, {0.0002f, 0, 0}, {0, 0.0002f, 0}, 0},
    // The test runs on rounded corners: 0.00014 becomes 0.0001, although
    // the unrounded legs would give 1.96e-8.
    {"legs of 0.00014", 4, {0, 0, 0}, {0.00014f, 0, 0}, {0, 0.00014f, 0}, 1},
    // floor(-1.6 + 0.5) is -2, so -0.00016 rounds to -0.0002, not -0.0001.
    {"legs of -0.00016", 4, {0, 0, 0}, {-0.00016f, 0, 0}, {0, -0.00016f, 0}, 0},
    // A sliver whose apex rounds onto the line through the other two.
    {"apex 0.00004 off the line", 4, {0, 0, 0}, {1, 0, 0}, {2, 0.00004f, 0}, 1},
    {"apex 0.0001 off the line", 4, {0, 0, 0}, {1, 0, 0}, {2, 0.0001f, 0}, 0},
    // The rounding follows dec_point: at 0 places 0.4 goes to 0 ...
    {"dec 0, legs of 0.4", 0, {0, 0, 0}, {0.4f, 0, 0}, {0, 0.4f, 0}, 1},
    // ... and halves go up: 0.5 to 1 ...
    {"dec 0, legs of 0.5", 0, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, 0},
    // ... and -0.5 to 0.
    {"dec 0, legs of -0.5", 0, {0, 0, 0}, {-0.5f, 0, 0}, {0, -0.5f, 0}, 1},
    // The float nearest 1e-8 lies below the limit 1.0e-8.
    {"dec 9, length the float 1e-8", 9, {0, 0, 0}, {1, 0, 0}, {0, 1e-8f, 0}, 1},
    {"dec 9, length 2e-8", 9, {0, 0, 0}, {1, 0, 0}, {0, 2e-8f, 0}, 0},
    // Far from the origin the same shape gives the same answer.
    {"large coordinates", 4, {1000, 1000, 1000}, {1001, 1000, 1000}, {1000, 1001, 1000}, 0},
};

TEST_F(Tables, DegenTri) {
    for (const DegenRow& r : kDegenRows) {
        SCOPED_TRACE(r.why);
        torvell::opt_set_dec(r.dec);
        EXPECT_EQ(torvell::degen_tri(r.a.x, r.a.y, r.a.z, r.b.x, r.b.y, r.b.z, r.c.x, r.c.y, r.c.z),
                  r.want);
        // The corners' order does not matter.
        EXPECT_EQ(torvell::degen_tri(r.c.x, r.c.y, r.c.z, r.a.x, r.a.y, r.a.z, r.b.x, r.b.y, r.b.z),
                  r.want);
    }
}

// A mesh's faces go through opt_add_faces (points rounded all at once, two
// at a time where the processor allows) or opt_add_face (each point rounded
// at its first face); both must drop exactly the faces degen_tri calls
// degenerate, for the table's rows and for random points of every kind.
TEST_F(Tables, MeshPathsAgreeWithDegenTri) {
    std::vector<std::pair<int, std::vector<P>>> meshes;
    for (const DegenRow& r : kDegenRows) meshes.push_back({r.dec, {r.a, r.c, r.b}});
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(seed >> 32);
    };
    for (int m = 0; m < 40; ++m) {
        std::vector<P> v(97);
        for (P& p : v) {
            float* c[3] = {&p.x, &p.y, &p.z};
            for (float* f : c) {
                std::uint32_t b = next();
                switch (next() % 6) {
                case 0: // any bit pattern: huge, tiny, infinite, not a number
                    *f = std::bit_cast<float>(b);
                    break;
                case 1: // near a multiple of 0.0001, where rounding decides
                    *f = static_cast<float>(static_cast<int>(b % 2001) - 1000) * 0.00005f;
                    break;
                case 2: // scene-sized values
                    *f = static_cast<float>(static_cast<int>(b % 200001) - 100000) / 7.0f;
                    break;
                case 3: // past 2^31 once scaled by 10^4
                    *f = static_cast<float>(b) * 1.0e-3f;
                    break;
                case 4:
                    *f = (b & 1) != 0 ? -0.0f : 0.0f;
                    break;
                default: // a few values shared, so faces come out degenerate
                    *f = static_cast<float>(b % 3);
                    break;
                }
            }
        }
        meshes.push_back({m % 5 == 0 ? 0 : 4, v});
    }
    for (std::size_t mi = 0; mi < meshes.size(); ++mi) {
        SCOPED_TRACE(mi);
        const auto& [dec, pts] = meshes[mi];
        std::vector<torvell::Vertex> v;
        for (const P& p : pts) v.push_back({{p.x, p.y, p.z}});
        std::vector<torvell::Corners> faces;
        auto n = static_cast<std::uint16_t>(v.size());
        for (int k = 0; k < 300 || faces.size() < 1; ++k)
            faces.push_back({static_cast<std::uint16_t>(next() % n),
                             static_cast<std::uint16_t>(next() % n),
                             static_cast<std::uint16_t>(next() % n)});
        if (v.size() == 3) faces = {{0, 1, 2}};
        for (int path = 0; path < 2; ++path) {
            torvell::opt_reset();
            torvell::opt_set_dec(dec);
            torvell::opt_set_vert(static_cast<unsigned>(v.size()));
            opt_set_texture("T");
            if (path == 0) torvell::opt_round_vertices(v.data(), static_cast<unsigned>(v.size()));
            for (const torvell::Corners& f : faces) {
                std::size_t before = opt_tables().tri_count;
                if (path == 0) {
                    torvell::opt_add_faces(v.data(), &f, 1);
                } else {
                    torvell::opt_add_face(v[f.a].v, v[f.c].v, v[f.b].v, f.a, f.c, f.b);
                }
                const float* a = v[f.a].v;
                const float* b = v[f.c].v;
                const float* c = v[f.b].v;
                bool kept =
                    torvell::degen_tri(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]) == 0;
                ASSERT_EQ(opt_tables().tri_count - before, kept ? 1u : 0u)
                    << "path " << path << ", face " << f.a << " " << f.c << " " << f.b;
            }
        }
    }
}

TEST(VertBucket, Examples) {
    struct Row {
        const char* why;
        P p;
        unsigned want;
    };
    const Row rows[] = {
        {"the origin", {0, 0, 0}, 0},
        // 326 ^ 1389 ^ 4270 = 5253.
        {"(1, 2, 3)", {1, 2, 3}, 253},
        // -326 keeps its low 16 bits: 65210.
        {"(-1, 0, 0)", {-1, 0, 0}, 210},
        // -163.2 truncates toward zero to -163: 65373.
        {"(-0.5, 0, 0)", {-0.5f, 0, 0}, 373},
        // 0xFEBA ^ 0xFD4A ^ 0xFA71 = 63873.
        {"(-1, -1, -1)", {-1, -1, -1}, 873},
        // 326400 keeps its low 16 bits: 64256.
        {"(1000, 0, 0)", {1000, 0, 0}, 256},
        {"negative zeros", {-0.0f, -0.0f, -0.0f}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(torvell::vert_bucket(r.p.x, r.p.y, r.p.z), r.want);
    }
}

TEST_F(Tables, EqualCornersShareAVertex) {
    const float one_up = std::nextafter(1.0f, 2.0f);
    const float one_down = std::nextafter(1.0f, 0.0f);
    struct Row {
        const char* why;
        P a, b, c; // the second triangle; the first is (0,0,0), (1,0,0), (0,1,0)
        std::size_t vsize;
    };
    const Row rows[] = {
        {"two corners exactly equal", {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 4},
        {"all three corners again, in another order", {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, 3},
        {"x one ulp above", {0, 0, 0}, {one_up, 0, 0}, {0, 1, 0}, 4},
        {"y one ulp below", {0, 0, 0}, {1, 0, 0}, {0, one_down, 0}, 4},
        {"z the smallest subnormal", {0, 0, 1e-45f}, {1, 0, 0}, {0, 1, 0}, 4},
        {"negative zeros merge with positive ones",
         {-0.0f, -0.0f, -0.0f},
         {1, -0.0f, 0},
         {-0.0f, 1, -0.0f},
         3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        torvell::opt_reset();
        torvell::opt_set_dec(4);
        opt_set_texture("T");
        ASSERT_EQ(add({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 0);
        ASSERT_EQ(add(r.a, r.b, r.c), 0);
        EXPECT_EQ(opt_tables().vsize, r.vsize);
        EXPECT_EQ(opt_tables().tri_count, 2u);
    }
}

TEST_F(Tables, DroppedFaceEntersNothing) {
    EXPECT_EQ(add({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), -1);
    torvell::TablesView t = opt_tables();
    EXPECT_EQ(t.initialized, 0) << "a dropped face sets up no tables";
    EXPECT_EQ(t.vsize, 0u);
    EXPECT_EQ(t.tri_count, 0u);
    opt_set_texture("T");
    EXPECT_EQ(add({5, 5, 5}, {6, 5, 5}, {7, 5, 5}), -1);
    EXPECT_EQ(opt_tables().vsize, 0u);
    EXPECT_EQ(opt_tables().tri_count, 0u);
}

TEST_F(Tables, VertexTableStartsAtVertInit) {
    torvell::opt_set_vert(0);
    opt_set_texture("T");
    EXPECT_EQ(opt_tables().vmax, 1000u) << "0 stands for 1000";
    torvell::opt_reset();
    torvell::opt_set_dec(4);
    torvell::opt_set_vert(7);
    opt_set_texture("T");
    EXPECT_EQ(opt_tables().vmax, 7u);
}

// Many distinct points, entered once and then looked up again in another
// order (and with negative zeros), must keep one entry each, however far
// the table grows past what was announced.
TEST_F(Tables, MergeHoldsAsTheTableGrows) {
    constexpr int n = 3000; // triangles; 3n distinct points
    for (unsigned announced : {0u, 10u, 9000u, 65535u}) {
        SCOPED_TRACE(announced);
        torvell::opt_reset();
        torvell::opt_set_dec(4);
        torvell::opt_set_vert(announced);
        opt_set_texture("T");
        for (int k = 0; k < n; ++k) {
            float x = static_cast<float>(k) * 0.37f;
            ASSERT_EQ(add({x, 0, 0}, {x, 1, 0}, {x, 0, 1}), 0);
        }
        ASSERT_EQ(opt_tables().vsize, static_cast<std::size_t>(3 * n));
        for (int k = n; k-- > 0;) {
            float x = k == 0 ? -0.0f : static_cast<float>(k) * 0.37f;
            ASSERT_EQ(add({x, 1, -0.0f}, {x, -0.0f, 1}, {x, -0.0f, -0.0f}), 0);
        }
        EXPECT_EQ(opt_tables().vsize, static_cast<std::size_t>(3 * n));
        EXPECT_EQ(opt_tables().tri_count, static_cast<std::size_t>(2 * n));
    }
}

// Points that the 1000-bucket function puts into one bucket, and points
// that are not a number (equal to nothing, all of one bit pattern), must
// neither merge wrongly nor stop merging what is equal, after the table
// has moved to its larger form because of them.
TEST_F(Tables, MergeHoldsForPointsOfOneBucketAndNaNs) {
    std::vector<float> xs;
    const unsigned bucket = torvell::vert_bucket(0.5f, 0, 0);
    for (int k = 1; xs.size() < 300; ++k) {
        float x = static_cast<float>(k) * 0.5f;
        if (torvell::vert_bucket(x, 0, 0) == bucket) xs.push_back(x);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    opt_set_texture("T");
    for (float x : xs) ASSERT_EQ(add({x, 0, 0}, {x, 1, 0}, {x, 0, 1}), 0);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(add({0, nan, 0}, {1, 0, 0}, {0, 1, 0}), 0);
    const std::size_t entries = 3 * xs.size() + 100 + 2;
    ASSERT_EQ(opt_tables().vsize, entries);
    for (float x : xs) ASSERT_EQ(add({x, -0.0f, 1}, {x, 1, -0.0f}, {x, -0.0f, -0.0f}), 0);
    EXPECT_EQ(opt_tables().vsize, entries);
    ASSERT_EQ(add({0, nan, 0}, {1, 0, 0}, {0, 1, 0}), 0);
    EXPECT_EQ(opt_tables().vsize, entries + 1) << "a point that is not a number is a new entry";
}

TEST_F(Tables, TextureTable) {
    const std::string x63(63, 'x');
    struct Row {
        const char* why;
        std::vector<std::string> names; // one face each
        std::size_t tsize;
    };
    // More names than are searched one by one, then all of them again.
    std::vector<std::string> many;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 40; ++i) many.push_back("tex" + std::to_string(i));
    many.push_back("\"tex7\"");
    const Row rows[] = {
        {"40 names twice, and one equal to one of them once cleaned", many, 40},
        {"11 distinct names",
         {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10"},
         11},
        {"A, B, A", {"A", "B", "A"}, 2},
        {"a run of one name", {"A", "A", "A", "A"}, 1},
        {"names equal once cleaned", {"Red Brick", "Red_Brick", "\"Red Brick\""}, 1},
        {"letter case counts", {"wall", "WALL", "Wall"}, 3},
        {"names alike in their first 63 characters", {x63 + "1", x63 + "2", x63}, 1},
        {"the empty name is a name", {"", "   ", "A"}, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        torvell::opt_reset();
        torvell::opt_set_dec(4);
        float x = 0;
        for (const std::string& name : r.names) {
            opt_set_texture(name.c_str());
            ASSERT_EQ(add({x, 0, 0}, {x, 1, 0}, {x, 0, 1}), 0);
            x += 1;
        }
        EXPECT_EQ(opt_tables().tsize, r.tsize);
        EXPECT_EQ(opt_tables().tri_count, r.names.size());
    }
}

TEST_F(Tables, AnObjectWithoutTrianglesLeavesItsTables) {
    opt_set_texture("A");
    EXPECT_EQ(opt_tables().initialized, 1) << "the first texture sets the tables up";
    EXPECT_EQ(opt_tables().tsize, 1u);
    EXPECT_EQ(add({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), -1);
    // Nothing to write: no file name has been set, and none is needed.
    torvell::OutFile main_file;
    torvell::opt_write_file("Empty", {}, main_file);
    EXPECT_EQ(opt_tables().initialized, 1);
    opt_set_texture("B");
    ASSERT_EQ(add({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 0);
    EXPECT_EQ(opt_tables().tsize, 2u) << "A stays in the table for the next object";
}

TEST_F(Tables, AWrittenObjectReleasesItsTables) {
    const std::filesystem::path dir = fx::make_temp_dir("brennik-tables-");
    torvell::opt_set_format(1);
    torvell::opt_set_fname((dir / "o.ent").string(), "");
    torvell::opt_create_files();
    opt_set_texture("A");
    ASSERT_EQ(add({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 0);
    torvell::OutFile main_file; // takes no brush of an object without an entity keyword
    torvell::opt_write_file("One", {}, main_file);
    torvell::TablesView t = opt_tables();
    EXPECT_EQ(t.initialized, 0);
    EXPECT_EQ(t.vsize, 0u);
    EXPECT_EQ(t.tsize, 0u);
    EXPECT_EQ(t.tri_count, 0u);
    opt_set_texture("B");
    EXPECT_EQ(opt_tables().tsize, 1u);
    torvell::opt_close();
    std::string map = fx::read_file((dir / "o.map").string());
    EXPECT_EQ(map, "{\n\"classname\" \"worldspawn\"\n\"wad\" \"gfx\\medieval.wad\"\n"
                   "{\t\n( 0, 0, 0 ) ( 1, 0, 0 ) ( 0, 1, 0 ) A 0 0 0 1.0 1.0\n}\n");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The default brush written straight from a mesh's faces (opt_begin_brush,
// opt_brush_faces, opt_end_brush) is the brush the tables write
// (opt_add_faces or opt_add_face, then opt_write_file), byte for byte, and
// leaves the toggle where they leave it. Random meshes: points with zero
// coordinates of either sign, which the vertex hash merges with equal ones
// met before (also in faces that print no plane), points that are not a
// number, corners that round together, runs of several materials, meshes
// of more points than their faces can name, and points in many planes,
// whose text is kept.
TEST_F(Tables, PlainBrushWritesWhatTheTablesWrite) {
    std::uint64_t seed = 777;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(seed >> 33);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float pool[] = {0.0f, 1.0f, -1.0f, 2.5f, 0.00004f, 8.0f, nan, -nan, 16.0f, 0.0f};
    struct Mesh {
        std::vector<torvell::Vertex> v;
        std::vector<torvell::Corners> f;
        std::vector<std::pair<std::size_t, const char*>> runs; // first face, texture
    };
    std::vector<Mesh> meshes;
    for (int m = 0; m < 60; ++m) {
        Mesh mesh;
        // Points drawn from a few, so that many are equal, each zero of its
        // own sign.
        std::vector<torvell::Vertex> base(2 + next() % 12);
        for (torvell::Vertex& p : base)
            for (float& c : p.v)
                c = next() % 2 == 0 ? pool[next() % 10]
                                    : static_cast<float>(static_cast<int>(next() % 41) - 20) * 0.5f;
        const std::size_t n = 3 + next() % (m % 3 == 0 ? 8 : 120);
        for (std::size_t i = 0; i < n; ++i) {
            torvell::Vertex p = base[next() % base.size()];
            for (float& c : p.v)
                if (c == 0.0f && next() % 2 == 0) c = -c;
            mesh.v.push_back(p);
        }
        // A few meshes name only some of their points (more points than
        // three per face); the others have many faces per point.
        const std::size_t faces =
            m % 7 == 3 ? 1 + next() % std::max<std::size_t>(1, (n - 1) / 3) : 1 + next() % (3 * n);
        for (std::size_t k = 0; k < faces; ++k)
            mesh.f.push_back({static_cast<std::uint16_t>(next() % n),
                              static_cast<std::uint16_t>(next() % n),
                              static_cast<std::uint16_t>(next() % n)});
        const char* names[] = {"A", "B", "Red Brick"};
        for (std::size_t k = 0; k < faces; k += 1 + next() % 9)
            mesh.runs.push_back({k, names[next() % 3]});
        meshes.push_back(mesh);
    }
    {
        // A strip that names a third of its points, many of them distinct
        // with a zero coordinate, the second half of its faces over points
        // equal to the first half's, their zeros of the other sign.
        Mesh mesh;
        mesh.v.resize(301);
        for (std::size_t i = 0; i < 150; ++i) {
            const float zero = i % 2 == 0 ? 0.0f : -0.0f;
            mesh.v[i] = {{static_cast<float>(i), static_cast<float>(i % 3) * 8, zero}};
            mesh.v[150 + i] = {{static_cast<float>(i), static_cast<float>(i % 3) * 8, -zero}};
        }
        for (std::uint16_t i = 0; i < 49; ++i)
            for (std::uint16_t first : {std::uint16_t{0}, std::uint16_t{150}})
                mesh.f.push_back({static_cast<std::uint16_t>(first + i),
                                  static_cast<std::uint16_t>(first + i + 1),
                                  static_cast<std::uint16_t>(first + i + 2)});
        mesh.runs.push_back({0, "STRIP"});
        meshes.push_back(mesh);
    }
    std::string maps[2];
    for (int path = 0; path < 2; ++path) {
        const std::filesystem::path dir = fx::make_temp_dir("brennik-plain-");
        torvell::opt_reset();
        torvell::opt_set_dec(4);
        torvell::opt_set_fname((dir / "o.ent").string(), "");
        torvell::opt_create_files();
        torvell::OutFile main_file;
        for (const Mesh& mesh : meshes) {
            const auto n = static_cast<unsigned>(mesh.v.size());
            const auto faces = static_cast<unsigned>(mesh.f.size());
            torvell::opt_set_vert(std::min(n, 3 * faces));
            if (path == 1) torvell::opt_begin_brush(mesh.v.data(), n, faces, main_file);
            if (path == 0) torvell::opt_round_vertices(mesh.v.data(), n);
            for (std::size_t r = 0; r < mesh.runs.size(); ++r) {
                const std::size_t first = mesh.runs[r].first;
                const std::size_t end = r + 1 < mesh.runs.size() ? mesh.runs[r + 1].first : faces;
                opt_set_texture(mesh.runs[r].second);
                if (path == 1) {
                    torvell::opt_brush_faces(mesh.f.data() + first, end - first);
                } else if (n <= 3 * faces) {
                    torvell::opt_add_faces(mesh.v.data(), mesh.f.data() + first, end - first);
                } else {
                    for (std::size_t k = first; k < end; ++k) {
                        const torvell::Corners& f = mesh.f[k];
                        torvell::opt_add_face(mesh.v[f.a].v, mesh.v[f.c].v, mesh.v[f.b].v, f.a, f.c,
                                              f.b);
                    }
                }
            }
            if (path == 1)
                torvell::opt_end_brush();
            else
                torvell::opt_write_file("O", {}, main_file);
        }
        // The toggle after the last object shows in the plane of one more.
        const torvell::Vertex tri[3] = {{{0, 0, 0}}, {{8, 0, 0}}, {{0, 8, 0}}};
        const torvell::Corners probe[2] = {{0, 1, 2}, {0, 2, 1}};
        torvell::opt_set_vert(3);
        torvell::opt_begin_brush(tri, 3, 2, main_file);
        opt_set_texture("PROBE");
        torvell::opt_brush_faces(probe, 2);
        torvell::opt_end_brush();
        torvell::opt_close();
        maps[path] = fx::read_file((dir / "o.map").string());
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    EXPECT_EQ(maps[1], maps[0]);
    EXPECT_GT(maps[0].size(), 10000u);
    EXPECT_NE(maps[0].find("-0, "), std::string::npos) << "a negative zero is printed";
    EXPECT_NE(maps[0].find("nan"), std::string::npos) << "a point that is not a number is printed";
}

} // namespace
