// The example room: the committed examples/room.3ds is what make_room
// writes, and brennik turns it into a complete map whose brushes are closed
// convex boxes with outward planes that seal the entities inside.
//
// The map is read as a Quake map compiler reads it (map.h). A plane's
// normal is (p0 - p1) x (p2 - p1), and the brush lies behind each of its
// planes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e.h"
#include "map.h"
#include "read_file.h"

namespace {

using fx::read_file;

// ---- geometry -------------------------------------------------------------

using qmap::Vec;

Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator*(double s, Vec a) {
    return {s * a.x, s * a.y, s * a.z};
}
double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
std::string str(Vec v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           ")";
}

struct Plane {
    std::array<Vec, 3> p;
    std::string texture;
    Vec normal; // unit length, pointing away from the brush
    double dist = 0;
    // > 0 in front (outside), < 0 behind (inside).
    double side(Vec v) const { return dot(normal, v) - dist; }
};

// The plane through three points as a map compiler takes them.
std::optional<Plane> make_plane(const std::array<Vec, 3>& p, std::string texture) {
    Vec n = cross(p[0] - p[1], p[2] - p[1]);
    double len = std::sqrt(dot(n, n));
    if (len == 0) return std::nullopt;
    Plane pl;
    pl.p = p;
    pl.texture = std::move(texture);
    pl.normal = (1 / len) * n;
    pl.dist = dot(pl.normal, p[1]);
    return pl;
}

using Brush = std::vector<Plane>;

constexpr double kEps = 1e-6;
constexpr double kWorld = 65536; // far beyond any map coordinate

// The vertices of the volume behind every plane, clipped to a huge cube:
// each point where three planes meet that lies on or behind all of them.
std::vector<Vec> vertices(const Brush& brush, bool* touches_world) {
    std::vector<Plane> all = brush;
    const Vec axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (Vec a : axes) {
        for (double s : {1.0, -1.0}) {
            Plane w;
            w.normal = s * a;
            w.dist = kWorld;
            all.push_back(w);
        }
    }
    std::vector<Vec> out;
    *touches_world = false;
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            for (std::size_t k = j + 1; k < all.size(); ++k) {
                const Plane &a = all[i], &b = all[j], &c = all[k];
                Vec bc = cross(b.normal, c.normal);
                double det = dot(a.normal, bc);
                if (std::fabs(det) < 1e-9) continue;
                Vec v = (1 / det) * (a.dist * bc + b.dist * cross(c.normal, a.normal) +
                                     c.dist * cross(a.normal, b.normal));
                bool inside = std::all_of(all.begin(), all.end(),
                                          [&](const Plane& q) { return q.side(v) <= kEps; });
                if (!inside) continue;
                bool known = std::any_of(out.begin(), out.end(), [&](Vec u) {
                    Vec d = u - v;
                    return dot(d, d) < kEps * kEps;
                });
                if (known) continue;
                out.push_back(v);
                if (i >= brush.size() || j >= brush.size() || k >= brush.size())
                    *touches_world = true;
            }
    return out;
}

// ---- the map as a compiler reads it ---------------------------------------

using qmap::Entity;

// The brush's planes as the compiler makes them of its points.
Brush planes_of(const qmap::Brush& brush) {
    Brush out;
    for (const qmap::Plane& p : brush) {
        std::optional<Plane> plane = make_plane(p.p, p.texture);
        if (!plane) throw std::runtime_error("plane with collinear points in brush");
        out.push_back(*plane);
    }
    return out;
}

std::optional<Vec> origin(const Entity& e) {
    const std::string* o = e.get("origin");
    if (o == nullptr) return std::nullopt;
    Vec v;
    if (std::sscanf(o->c_str(), "%lf %lf %lf", &v.x, &v.y, &v.z) != 3) return std::nullopt;
    return v;
}

// ---- running the generator and brennik ------------------------------------

int run_make_room(const e2e::TempDir& dir, const std::string& out) {
    return e2e::run_program(MAKE_ROOM_EXE, {out}, dir.path()).code;
}

TEST(RoomExample, NormalFromThreePointsAsTheCompilerTakesIt) {
    // The bottom of the cube from (0, 0, 0) to (64, 64, 64), as brennik
    // writes it from the faces (0, 3, 2), (2, 1, 0), faces down.
    auto bottom = make_plane({Vec{0, 0, 0}, Vec{64, 64, 0}, Vec{0, 64, 0}}, "WALL");
    ASSERT_TRUE(bottom);
    EXPECT_DOUBLE_EQ(bottom->normal.z, -1.0);
    EXPECT_DOUBLE_EQ(bottom->dist, 0.0);
    // Its top, ( 0, 0, 64 ) ( 64, 64, 64 ) ( 64, 0, 64 ), faces up.
    auto top = make_plane({Vec{0, 0, 64}, Vec{64, 64, 64}, Vec{64, 0, 64}}, "WALL");
    ASSERT_TRUE(top);
    EXPECT_DOUBLE_EQ(top->normal.z, 1.0);
    EXPECT_DOUBLE_EQ(top->dist, 64.0);
}

TEST(RoomExample, CommittedSceneIsWhatTheGeneratorWrites) {
    e2e::TempDir dir;
    ASSERT_EQ(run_make_room(dir, "room.3ds"), 0);
    std::optional<std::string> made = dir.read("room.3ds");
    ASSERT_TRUE(made);
    EXPECT_TRUE(*made == read_file(e2e::native_path(ROOM_3DS)))
        << "examples/room.3ds differs from make_room's output: build the room_update target";
}

// brennik converts the committed scene once, in a fresh directory.
class RoomMap : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new e2e::TempDir;
        dir_->write("room.3ds", read_file(e2e::native_path(ROOM_3DS)));
        run_ = e2e::run_brennik(*dir_, {"room"});
        map_ = dir_->read("room.map").value_or("");
        ent_ = dir_->read("room.ent").value_or("");
        try {
            entities_ = qmap::parse_map(map_ + ent_);
            for (const Entity& e : entities_) {
                std::vector<Brush> brushes;
                for (const qmap::Brush& b : e.brushes) brushes.push_back(planes_of(b));
                if (&e == &entities_.front()) world_ = std::move(brushes);
            }
        } catch (const std::exception& e) {
            parse_error_ = e.what();
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        ASSERT_EQ(run_.code, 0) << run_.out;
        ASSERT_EQ(parse_error_, "") << "the joined map does not parse";
        ASSERT_FALSE(entities_.empty());
    }

    static std::vector<Brush> world_brushes() { return world_; }

    static inline e2e::TempDir* dir_ = nullptr;
    static inline e2e::Run run_;
    static inline std::string map_, ent_, parse_error_;
    static inline std::vector<Entity> entities_;
    static inline std::vector<Brush> world_; // the first entity's brushes
};

TEST_F(RoomMap, ConvertsWithoutComplaint) {
    EXPECT_EQ(run_.out, e2e::kConverting);
    EXPECT_EQ(ent_.substr(0, 2), "}\n") << "the main file closes the world entity";
    const std::string world = "{\n\"classname\" \"worldspawn\"\n";
    EXPECT_EQ(map_.substr(0, world.size()), world) << "the include file opens the world entity";
}

TEST_F(RoomMap, JoinedFilesAreOneMapOfWorldLightAndPlayerStart) {
    const Entity& world = entities_.front();
    ASSERT_NE(world.get("classname"), nullptr);
    EXPECT_EQ(*world.get("classname"), "worldspawn");
    EXPECT_NE(world.get("wad"), nullptr);
    EXPECT_EQ(world.brushes.size(), 6u) << "floor, ceiling and four walls";

    int lights = 0, starts = 0;
    for (std::size_t i = 1; i < entities_.size(); ++i) {
        const Entity& e = entities_[i];
        SCOPED_TRACE("entity " + std::to_string(i));
        ASSERT_NE(e.get("classname"), nullptr);
        EXPECT_TRUE(e.brushes.empty()) << "only the world holds brushes";
        EXPECT_TRUE(origin(e).has_value()) << "point entities need an origin";
        if (*e.get("classname") == "light") ++lights;
        if (*e.get("classname") == "info_player_start") ++starts;
    }
    EXPECT_EQ(starts, 1);
    EXPECT_GE(lights, 1);
}

TEST_F(RoomMap, EveryBrushIsAClosedConvexBoxWithOutwardPlanes) {
    const Vec axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<Brush> brushes = world_brushes();
    for (std::size_t b = 0; b < brushes.size(); ++b) {
        const Brush& brush = brushes[b];
        SCOPED_TRACE("brush " + std::to_string(b + 1));
        ASSERT_EQ(brush.size(), 6u) << "one plane per side of the box";

        // Box-shaped: one plane facing each way along each axis.
        for (Vec a : axes)
            for (double s : {1.0, -1.0}) {
                Vec want = s * a;
                int n = static_cast<int>(std::count_if(brush.begin(), brush.end(), [&](auto& p) {
                    return dot(p.normal, want) > 1 - kEps;
                }));
                EXPECT_EQ(n, 1) << "planes facing " << str(want);
            }

        // The mesh's corners lie on or behind every plane: no plane faces
        // into the box.
        for (const Plane& pl : brush)
            for (const Plane& other : brush)
                for (Vec v : other.p)
                    EXPECT_LE(pl.side(v), kEps)
                        << "corner " << str(v) << " lies in front of the plane through "
                        << str(pl.p[0]) << str(pl.p[1]) << str(pl.p[2]) << " facing "
                        << str(pl.normal);

        // The volume behind all planes is closed, has room inside, and each
        // plane is one of its faces.
        bool touches_world = false;
        std::vector<Vec> vs = vertices(brush, &touches_world);
        ASSERT_FALSE(vs.empty()) << "the planes enclose nothing";
        EXPECT_FALSE(touches_world) << "the planes leave the volume open";
        EXPECT_EQ(vs.size(), 8u);
        Vec centre;
        for (Vec v : vs) centre = centre + v;
        centre = (1.0 / static_cast<double>(vs.size())) * centre;
        for (const Plane& pl : brush) {
            EXPECT_LT(pl.side(centre), -1.0) << "flat brush at plane facing " << str(pl.normal);
            std::ptrdiff_t on = std::count_if(vs.begin(), vs.end(),
                                              [&](Vec v) { return std::fabs(pl.side(v)) <= kEps; });
            EXPECT_GE(on, 3) << "plane facing " << str(pl.normal) << " is no face of the brush";
        }
    }
}

TEST_F(RoomMap, TextureNamesFitQuakeTextureRecords) {
    for (const Brush& brush : world_brushes())
        for (const Plane& pl : brush) {
            EXPECT_FALSE(pl.texture.empty());
            EXPECT_LE(pl.texture.size(), 15u) << pl.texture;
            EXPECT_EQ(pl.texture.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                   "abcdefghijklmnopqrstuvwxyz0123456789_"),
                      std::string::npos)
                << pl.texture;
        }
}

// The brushes are axis-aligned boxes, so a grid whose lines run through
// every box corner divides space exactly: each cell lies wholly inside one
// brush or outside all of them. Flood the empty cells from outside the
// boxes: no entity may be reached, and none may stand inside a brush.
TEST_F(RoomMap, BrushesSealEveryEntityInside) {
    std::vector<Brush> brushes = world_brushes();
    std::array<std::vector<double>, 3> lines;
    for (const Brush& brush : brushes)
        for (const Plane& pl : brush)
            for (Vec v : pl.p) {
                lines[0].push_back(v.x);
                lines[1].push_back(v.y);
                lines[2].push_back(v.z);
            }
    for (auto& l : lines) {
        ASSERT_FALSE(l.empty());
        std::sort(l.begin(), l.end());
        l.erase(std::unique(l.begin(), l.end()), l.end());
        double lo = l.front() - 64, hi = l.back() + 64;
        l.insert(l.begin(), lo);
        l.push_back(hi);
    }
    const std::size_t nx = lines[0].size() - 1, ny = lines[1].size() - 1, nz = lines[2].size() - 1;
    auto index = [&](std::size_t i, std::size_t j, std::size_t k) { return (k * ny + j) * nx + i; };
    auto solid_at = [&](Vec c) {
        return std::any_of(brushes.begin(), brushes.end(), [&](const Brush& b) {
            return std::all_of(b.begin(), b.end(), [&](const Plane& p) { return p.side(c) < 0; });
        });
    };
    std::vector<char> solid(nx * ny * nz), reached(nx * ny * nz);
    for (std::size_t k = 0; k < nz; ++k)
        for (std::size_t j = 0; j < ny; ++j)
            for (std::size_t i = 0; i < nx; ++i) {
                Vec c{(lines[0][i] + lines[0][i + 1]) / 2, (lines[1][j] + lines[1][j + 1]) / 2,
                      (lines[2][k] + lines[2][k + 1]) / 2};
                solid[index(i, j, k)] = solid_at(c) ? 1 : 0;
            }

    std::vector<std::array<std::size_t, 3>> todo = {{0, 0, 0}};
    reached[0] = 1;
    while (!todo.empty()) {
        auto [i, j, k] = todo.back();
        todo.pop_back();
        const std::array<std::array<long, 3>, 6> steps = {
            {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
        for (auto [di, dj, dk] : steps) {
            long a = static_cast<long>(i) + di, b = static_cast<long>(j) + dj,
                 c = static_cast<long>(k) + dk;
            if (a < 0 || b < 0 || c < 0 || a >= static_cast<long>(nx) ||
                b >= static_cast<long>(ny) || c >= static_cast<long>(nz))
                continue;
            std::size_t n = index(static_cast<std::size_t>(a), static_cast<std::size_t>(b),
                                  static_cast<std::size_t>(c));
            if (solid[n] || reached[n]) continue;
            reached[n] = 1;
            todo.push_back({static_cast<std::size_t>(a), static_cast<std::size_t>(b),
                            static_cast<std::size_t>(c)});
        }
    }

    auto cell = [](const std::vector<double>& l, double v) {
        auto it = std::upper_bound(l.begin(), l.end(), v);
        return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(
            it - l.begin() - 1, 0, static_cast<std::ptrdiff_t>(l.size()) - 2));
    };
    for (std::size_t e = 1; e < entities_.size(); ++e) {
        std::optional<Vec> o = origin(entities_[e]);
        ASSERT_TRUE(o);
        SCOPED_TRACE(*entities_[e].get("classname") + " at " + str(*o));
        EXPECT_FALSE(solid_at(*o)) << "the entity stands inside a brush";
        std::size_t n = index(cell(lines[0], o->x), cell(lines[1], o->y), cell(lines[2], o->z));
        EXPECT_FALSE(reached[n]) << "the outside reaches the entity: the room leaks";
    }
}

} // namespace
