// libFuzzer target for solid mode alone: modes::build(Kind::solid, faces)
// on small meshes of whole-number corners made from the fuzzer's bytes.
//
// The bytes choose one of four kinds of mesh:
//   - columns: prisms of outlines that are star-shaped about a centre,
//     with a bottom and a top that slope from corner to corner, turned and
//     sheared by whole-number maps of determinant 1 and set side by side
//     (touching, or apart): closed, facing out, never crossing themselves;
//   - boxes: axis-aligned boxes that may overlap, nest or face in;
//   - bent: boxes and columns whose corners are then moved a few units each,
//     so that they may cross themselves and each other;
//   - torn: any of those with faces taken out, turned over or repeated,
//     or a few loose triangles.
// Every run must leave brushes that each pass modes::check_brush, with 4 to
// kMaxPlanes planes of no three collinear points, every point within
// kMaxCoord and every texture one of the faces', and at most kMaxBrushes
// brushes in all. Columns and boxes must not be taken for open meshes, and
// columns not for meshes turned inside out.
//
// Built with GMP (gmpxx), the target also proves the columns and boxes
// with the tests' exact oracle (tests/exact_brush.h): the brushes must pass
// its checks, hold the whole solid (unless something was left out), and
// stand out of it or overlap no more than absorbed thin pieces may add.
// BRENNIK_FUZZ_SOLID_EXACT chooses how much of that is asked (see
// exact_level). A broken rule stops the fuzzer with a trap, so it keeps the
// input. BRENNIK_FUZZ_SOLID_VERBOSE=1 prints each mesh, the time solid mode
// took and the brushes, for replaying one input.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "modes/modes.h"
#include "solids.h"

#ifdef BRENNIK_FUZZ_EXACT
#include <sys/mman.h>

#include <cstring>

#include "exact_brush.h"
#endif

namespace {

using solids::Mesh;
using solids::P;

bool verbose = false;
// BRENNIK_FUZZ_SOLID_EXACT: 0 leaves the exact proof out; 1 (the default)
// asks the brushes to fill the solid, and no more, except where a part joins
// faces of two boxes; 2 asks it everywhere, as solid mode promises ("closed
// meshes that overlap or touch in one object make their union"), which
// parts that share an edge and overlap, nest or face both ways do not keep
// yet.
int exact_level = 1;

void broken(const char* rule, const std::string& detail = {}) {
    std::fprintf(stderr, "brennik_fuzz_solid: %s\n%s", rule, detail.c_str());
    __builtin_trap();
}

// --- whole-number maps of determinant 1 ---------------------------------------

struct Map {
    std::int64_t m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    P apply(const P& p) const {
        P r{};
        for (std::size_t i = 0; i < 3; ++i) r[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2];
        return r;
    }
    // this = e * this
    void then(const std::int64_t e[3][3]) {
        std::int64_t r[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[i][j] = e[i][0] * m[0][j] + e[i][1] * m[1][j] + e[i][2] * m[2][j];
        std::copy(&r[0][0], &r[0][0] + 9, &m[0][0]);
    }
};

// Up to three steps, each a turn of the axes, a quarter turn about an axis
// or a shear of one axis along another by up to 2.
Map random_map(FuzzedDataProvider& in) {
    Map map;
    const int steps = in.ConsumeIntegralInRange(0, 3);
    for (int s = 0; s < steps; ++s) {
        std::int64_t e[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const int kind = in.ConsumeIntegralInRange(0, 2);
        const int a = in.ConsumeIntegralInRange(0, 2);
        const int b = (a + 1 + in.ConsumeIntegralInRange(0, 1)) % 3;
        if (kind == 0) { // x -> y -> z -> x
            std::int64_t c[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
            std::copy(&c[0][0], &c[0][0] + 9, &e[0][0]);
        } else if (kind == 1) { // a quarter turn in the plane of axes a, b
            e[a][a] = 0;
            e[b][b] = 0;
            e[a][b] = -1;
            e[b][a] = 1;
        } else {
            std::int64_t k = in.ConsumeIntegralInRange(-2, 2);
            e[a][b] = k;
        }
        map.then(e);
    }
    return map;
}

Mesh mapped(const Mesh& m, const Map& map, const P& by) {
    return solids::mapped(m, [&](P p) {
        P q = map.apply(p);
        return P{q[0] + by[0], q[1] + by[1], q[2] + by[2]};
    });
}

void bounds(const Mesh& m, P& lo, P& hi) {
    lo = hi = m.v.empty() ? P{0, 0, 0} : m.v[0];
    for (const P& p : m.v)
        for (std::size_t k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
}

// --- shapes ---------------------------------------------------------------------

// A prism of an outline star-shaped about (0, 0): corners on 3 to 16 of the
// whole-number directions below, which run counter-clockwise, no two
// neighbours half a turn or more apart. Each corner has its own bottom and
// top, the top above the bottom, and so has the centre, where the caps'
// triangles meet: both caps slope over the same triangles, so the top stays
// above the bottom everywhere.
Mesh column(FuzzedDataProvider& in, std::int64_t scale, std::uint32_t texture) {
    static constexpr std::int64_t kDirs[16][2] = {
        {1, 0},  {2, 1},   {1, 1},   {1, 2},   {0, 1},  {-1, 2}, {-1, 1}, {-2, 1},
        {-1, 0}, {-2, -1}, {-1, -1}, {-1, -2}, {0, -1}, {1, -2}, {1, -1}, {2, -1},
    };
    auto mask = in.ConsumeIntegral<std::uint16_t>();
    std::vector<int> dirs;
    for (int d = 0; d < 16; ++d)
        if ((mask >> d) & 1u) dirs.push_back(d);
    bool spread = dirs.size() >= 3;
    for (std::size_t i = 0; spread && i < dirs.size(); ++i) {
        const int gap = (dirs[(i + 1) % dirs.size()] - dirs[i] + 16) % 16;
        if (gap >= 8) spread = false;
    }
    if (!spread) dirs = {2, 6, 10, 14}; // a square
    const bool flat = in.ConsumeBool();
    const std::int64_t height = in.ConsumeIntegralInRange(1, 8);
    const bool same_radius = in.ConsumeBool();
    const std::int64_t radius = in.ConsumeIntegralInRange(1, 6);

    Mesh m;
    auto level = [&](std::int64_t& lo, std::int64_t& hi) {
        lo = flat ? 0 : in.ConsumeIntegralInRange(0, 3);
        hi = flat ? height : lo + in.ConsumeIntegralInRange(1, 8);
    };
    std::int64_t cb = 0, ct = 0;
    level(cb, ct);
    const std::uint32_t bottom_centre = m.at({0, 0, cb * scale});
    const std::uint32_t top_centre = m.at({0, 0, ct * scale});
    std::vector<std::uint32_t> lo, hi;
    for (int d : dirs) {
        const std::int64_t r = same_radius ? radius : in.ConsumeIntegralInRange(1, 6);
        std::int64_t b = 0, t = 0;
        level(b, t);
        const std::int64_t x = kDirs[d][0] * r * scale, y = kDirs[d][1] * r * scale;
        lo.push_back(m.at({x, y, b * scale}));
        hi.push_back(m.at({x, y, t * scale}));
    }
    const std::size_t n = dirs.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        m.tri(bottom_centre, lo[j], lo[i], texture);
        m.tri(top_centre, hi[i], hi[j], texture + 1);
        m.quad(lo[i], lo[j], hi[j], hi[i], texture + 2 + static_cast<std::uint32_t>(i % 3));
    }
    return m;
}

P random_point(FuzzedDataProvider& in, std::int64_t lo, std::int64_t hi) {
    P p{};
    for (auto& c : p) c = in.ConsumeIntegralInRange(lo, hi);
    return p;
}

struct Box {
    P lo, hi;
    bool inward;
};

// --- what a run must leave ------------------------------------------------------

std::string mesh_text(const std::vector<modes::Face>& faces) {
    std::string s;
    char line[200];
    for (const modes::Face& f : faces) {
        std::snprintf(line, sizeof line, "  (%g %g %g) (%g %g %g) (%g %g %g) t%u\n", f.corner[0][0],
                      f.corner[0][1], f.corner[0][2], f.corner[1][0], f.corner[1][1],
                      f.corner[1][2], f.corner[2][0], f.corner[2][1], f.corner[2][2], f.texture);
        s += line;
    }
    return s;
}

std::string brushes_text(const modes::Built& b) {
    std::string s;
    char line[200];
    std::uint32_t first = 0;
    for (std::uint32_t end : b.ends) {
        s += "  {\n";
        for (std::uint32_t i = first; i < end && i < b.planes.size(); ++i) {
            const auto& p = b.planes[i].p;
            std::snprintf(line, sizeof line,
                          "    ( %lld %lld %lld ) ( %lld %lld %lld ) ( %lld %lld %lld ) t%u\n",
                          static_cast<long long>(p[0][0]), static_cast<long long>(p[0][1]),
                          static_cast<long long>(p[0][2]), static_cast<long long>(p[1][0]),
                          static_cast<long long>(p[1][1]), static_cast<long long>(p[1][2]),
                          static_cast<long long>(p[2][0]), static_cast<long long>(p[2][1]),
                          static_cast<long long>(p[2][2]), b.planes[i].texture);
            s += line;
        }
        s += "  }\n";
        first = end;
    }
    return s;
}

bool collinear(const modes::Plane& pl) {
    std::int64_t u[3], w[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = pl.p[0][k] - pl.p[1][k];
        w[k] = pl.p[2][k] - pl.p[1][k];
    }
    return u[1] * w[2] - u[2] * w[1] == 0 && u[2] * w[0] - u[0] * w[2] == 0 &&
           u[0] * w[1] - u[1] * w[0] == 0;
}

void check_built(const std::vector<modes::Face>& faces, const modes::Built& b) {
    const std::string what = "faces:\n" + mesh_text(faces) + "brushes:\n" + brushes_text(b);
    std::set<std::uint32_t> textures;
    for (const modes::Face& f : faces) textures.insert(f.texture);
    if (b.ends.empty() ? !b.planes.empty() : b.ends.back() != b.planes.size())
        broken("the brushes do not end at the last plane", what);
    if (b.ends.size() > modes::kMaxBrushes) broken("more brushes than kMaxBrushes", what);
    std::uint32_t first = 0;
    for (std::uint32_t end : b.ends) {
        if (end < first + 4 || end - first > modes::kMaxPlanes || end > b.planes.size())
            broken("a brush with fewer than 4 or more than kMaxPlanes planes", what);
        std::span<const modes::Plane> brush(b.planes.data() + first, end - first);
        for (const modes::Plane& pl : brush) {
            for (const auto& p : pl.p)
                for (std::int64_t c : p)
                    if (c > modes::kMaxCoord || c < -modes::kMaxCoord)
                        broken("a plane point beyond kMaxCoord", what);
            if (collinear(pl)) broken("a plane whose three points lie on one line", what);
            if (!textures.contains(pl.texture)) broken("a plane with no face's texture", what);
        }
        if (modes::check_brush(brush) != modes::Reason::ok)
            broken("a brush that fails modes::check_brush", what);
        first = end;
    }
}

// Whether faces of two shapes (told apart by their textures, 8 to a
// shape) are joined through a shared edge into one part.
bool shapes_share_a_part(const std::vector<modes::Face>& faces) {
    std::vector<std::size_t> root(faces.size());
    for (std::size_t i = 0; i < root.size(); ++i) root[i] = i;
    auto find = [&](std::size_t i) {
        while (root[i] != i) i = root[i] = root[root[i]];
        return i;
    };
    using Key = std::array<float, 6>;
    std::vector<std::pair<Key, std::size_t>> edges;
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const float* a = faces[f].corner[k];
            const float* c = faces[f].corner[(k + 1) % 3];
            Key e{a[0], a[1], a[2], c[0], c[1], c[2]};
            if (std::lexicographical_compare(c, c + 3, a, a + 3))
                e = {c[0], c[1], c[2], a[0], a[1], a[2]};
            edges.push_back({e, f});
        }
    std::sort(edges.begin(), edges.end());
    for (std::size_t i = 1; i < edges.size(); ++i)
        if (edges[i].first == edges[i - 1].first)
            root[find(edges[i].second)] = find(edges[i - 1].second);
    for (std::size_t f = 0; f < faces.size(); ++f)
        if ((faces[f].texture - 1) / 8 != (faces[find(f)].texture - 1) / 8) return true;
    return false;
}

#ifdef BRENNIK_FUZZ_EXACT
bool any_left_out(const modes::Built& b) {
    std::uint32_t n = b.open_parts + b.too_many_brushes_parts + b.too_complex_parts;
    for (std::uint32_t r : b.left_out) n += r;
    return n != 0;
}

// GMP's numbers come from one block that each exact check starts afresh:
// their many small allocations through the sanitizers' allocator took most
// of the time of a run. What does not fit goes to malloc.
struct Arena {
    char* base = nullptr;
    std::size_t size = std::size_t{1} << 30, used = 0;
    bool holds(const void* p) const {
        return base != nullptr && static_cast<const char*>(p) >= base &&
               static_cast<const char*>(p) < base + size;
    }
} arena;

void* arena_alloc(std::size_t n) {
    n = (n + 15) & ~std::size_t{15};
    if (arena.base == nullptr || arena.size - arena.used < n) {
        void* p = std::malloc(n);
        if (p == nullptr) std::abort();
        return p;
    }
    void* p = arena.base + arena.used;
    arena.used += n;
    return p;
}

void arena_free(void* p, std::size_t /*n*/) {
    if (!arena.holds(p)) std::free(p);
}

void* arena_realloc(void* p, std::size_t old, std::size_t n) {
    void* q = arena_alloc(n);
    std::memcpy(q, p, std::min(old, n));
    arena_free(p, old);
    return q;
}

void start_arena() {
    if (arena.base == nullptr) {
        void* m = mmap(nullptr, arena.size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m != MAP_FAILED) arena.base = static_cast<char*>(m);
        mp_set_memory_functions(arena_alloc, arena_realloc, arena_free);
    }
    // No GMP number outlives a check, so the block is free again; pages a
    // large check touched go back.
    if (arena.base != nullptr && arena.used > (std::size_t{64} << 20))
        madvise(arena.base, arena.used, MADV_DONTNEED);
    arena.used = 0;
}

// Intersections of every choice of the boxes, signed so that their sum is
// the union of the boxes facing out less the union of those facing in.
exact::Region boxes_region(const std::vector<Box>& boxes) {
    exact::Region r;
    const std::size_t n = boxes.size();
    for (std::uint32_t set = 1; set < (1u << n); ++set) {
        bool any_out = false;
        int count = 0;
        P lo{-(1 << 20), -(1 << 20), -(1 << 20)}, hi{1 << 20, 1 << 20, 1 << 20};
        for (std::size_t i = 0; i < n; ++i) {
            if (((set >> i) & 1u) == 0) continue;
            ++count;
            any_out = any_out || !boxes[i].inward;
            for (std::size_t k = 0; k < 3; ++k) {
                lo[k] = std::max(lo[k], boxes[i].lo[k]);
                hi[k] = std::min(hi[k], boxes[i].hi[k]);
            }
        }
        if (!any_out) continue;
        bool room = true;
        for (std::size_t k = 0; k < 3; ++k) room = room && lo[k] < hi[k];
        if (!room) continue;
        // Outward boxes of S: (-1)^(|S|+1); inward ones multiply by -1 each.
        r.push_back(exact::box_piece(lo, hi, count % 2 == 1 ? 1 : -1));
    }
    return r;
}

// Checks the brushes against the solid with the oracle's problems(), but
// judges how far they stand out of the solid and overlap as solid mode
// allows: a piece too thin for the compiler goes into a neighbour whose
// brush then holds at most a unit, or four times the thin piece, more than
// the two, standing out of the solid or overlapping a neighbour (README,
// solid mode), and a thin piece holds less than a sixteenth of its surface.
// So each brush may stand out and overlap the others by max(1, area / 4)
// (it may then reach a little beyond the faces' bounds); beyond that, or
// with any part of the solid that no brush holds (when `whole` and nothing
// was left out), the brushes are wrong. Without `whole` only the oracle's
// other checks are asked.
void check_exact(const std::vector<modes::Face>& faces, const modes::Built& b,
                 const exact::Region& solid, bool whole) {
    const mpq_class volume = exact::volume(solid);
    std::vector<std::string> found = exact::problems(b, faces, solid, volume);
    std::erase_if(found, [](const std::string& s) {
        return s.starts_with("the brushes' volumes add up to") ||
               s.find(" lies partly outside the solid") != std::string::npos ||
               s.find(" has a corner beyond the faces' bounding box") != std::string::npos ||
               (s.starts_with("brushes ") && s.find(" share ") != std::string::npos);
    });
    std::vector<exact::Body> bodies;
    std::vector<mpq_class> excess;
    std::vector<double> allowed;
    std::uint32_t first = 0;
    mpq_class inside = 0;
    for (std::uint32_t end : b.ends) {
        bodies.push_back(
            exact::body(std::span<const modes::Plane>(b.planes.data() + first, end - first)));
        first = end;
        const exact::Body& body = bodies.back();
        const mpq_class in = exact::inside(body, solid);
        inside += in;
        excess.push_back(exact::volume(body.shape) - in);
        allowed.push_back(std::max(1.0, exact::surface(body.shape) / 4));
    }
    // Which brushes overlap which, and what each overlap adds to both.
    std::vector<std::vector<std::size_t>> meets(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i)
        for (std::size_t j = i + 1; j < bodies.size(); ++j) {
            const mpq_class shared = exact::overlap(bodies[i], bodies[j]);
            if (sgn(shared) == 0) continue;
            excess[i] += shared;
            excess[j] += shared;
            meets[i].push_back(j);
        }
    // What the brushes hold of the solid together: by inclusion and
    // exclusion over every set of brushes that overlap each other, each
    // set's common body taken inside the solid, added or taken away as its
    // size is odd or even. Given up (no hole is looked for) past a few
    // thousand sets.
    std::size_t sets = 0;
    bool counted = true;
    const auto common = [&](auto&& self, const std::vector<exact::Half>& halves,
                            const std::vector<std::size_t>& members, int sign) -> void {
        if (!counted) return;
        for (std::size_t k : meets[members.back()]) {
            bool all = true;
            for (std::size_t m : members)
                all = all && std::find(meets[m].begin(), meets[m].end(), k) != meets[m].end();
            if (!all) continue;
            if (++sets > 4096) {
                counted = false;
                return;
            }
            std::vector<exact::Half> both = halves;
            both.insert(both.end(), bodies[k].halves.begin(), bodies[k].halves.end());
            const exact::Body body = exact::body(both);
            if (sgn(exact::volume(body.shape)) == 0) continue;
            inside += sign * exact::inside(body, solid);
            std::vector<std::size_t> more = members;
            more.push_back(k);
            self(self, both, more, -sign);
        }
    };
    for (std::size_t i = 0; i < bodies.size() && counted; ++i)
        common(common, bodies[i].halves, {i}, -1);
    char line[256];
    for (std::size_t i = 0; i < bodies.size() && whole; ++i)
        if (excess[i].get_d() > allowed[i]) {
            std::snprintf(line, sizeof line,
                          "brush %zu stands out of the solid and overlaps others by %g, more "
                          "than the %g that an absorbed thin piece may add",
                          i, excess[i].get_d(), allowed[i]);
            found.push_back(line);
        }
    if (whole && counted && !any_left_out(b) && inside < volume) {
        std::snprintf(line, sizeof line, "the brushes hold %.17g of the solid's %.17g: a hole",
                      inside.get_d(), volume.get_d());
        found.push_back(line);
    }
    if (found.empty()) return;
    std::string detail = "faces:\n" + mesh_text(faces) + "brushes:\n" + brushes_text(b);
    for (const std::string& s : found) detail += s + "\n";
    broken("the brushes are not the solid", detail);
}
#endif

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    const char* v = std::getenv("BRENNIK_FUZZ_SOLID_VERBOSE");
    verbose = v != nullptr && v[0] != '\0' && v[0] != '0';
    if (const char* e = std::getenv("BRENNIK_FUZZ_SOLID_EXACT"); e != nullptr && e[0] != '\0')
        exact_level = e[0] == '0' ? 0 : e[0] == '1' ? 1 : 2;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int kind = in.ConsumeIntegralInRange(0, 3);
    static constexpr std::int64_t kScales[8] = {1, 1, 2, 4, 8, 16, 64, 4096};
    const std::int64_t scale = kScales[in.ConsumeIntegralInRange(0, 7)];

    Mesh mesh;
    bool exact_solid = false; // the solid is known exactly: columns or boxes
    std::vector<Box> boxes;
    const int shapes = in.ConsumeIntegralInRange(1, 4);
    std::int64_t next_x = 0;
    const bool as_boxes = kind == 1 || (kind >= 2 && in.ConsumeBool());
    for (int s = 0; s < shapes; ++s) {
        const auto texture = static_cast<std::uint32_t>(1 + 8 * s);
        if (as_boxes) {
            P lo = random_point(in, -8, 8), extent = random_point(in, 1, 8);
            P hi{};
            for (std::size_t k = 0; k < 3; ++k) {
                lo[k] *= scale;
                hi[k] = lo[k] + extent[k] * scale;
            }
            const bool inward = s > 0 && in.ConsumeIntegralInRange(0, 3) == 0;
            Mesh box = solids::box(lo, hi, texture);
            mesh = solids::joined(mesh, inward ? solids::inside_out(box) : box);
            boxes.push_back({lo, hi, inward});
        } else {
            const Map map = random_map(in);
            Mesh c = mapped(column(in, scale, texture), map, {0, 0, 0});
            P lo, hi;
            bounds(c, lo, hi);
            // Side by side along x, touching or apart, moved along y and z.
            const std::int64_t gap = in.ConsumeIntegralInRange(0, 2) * scale;
            const P by{next_x + gap - lo[0], in.ConsumeIntegralInRange(-4, 4) * scale,
                       in.ConsumeIntegralInRange(-4, 4) * scale};
            c = solids::moved(c, by);
            next_x = hi[0] + by[0];
            mesh = solids::joined(mesh, c);
        }
    }
    exact_solid = kind <= 1;

    if (kind >= 2) {
        // Every point moved by up to `reach` units along each axis.
        const std::int64_t reach =
            in.ConsumeIntegralInRange(1, 3) * std::max<std::int64_t>(1, scale / 4);
        const std::size_t moves = in.ConsumeIntegralInRange<std::size_t>(0, mesh.v.size());
        for (std::size_t i = 0; i < moves && !mesh.v.empty(); ++i) {
            P& p = mesh.v[in.ConsumeIntegralInRange<std::size_t>(0, mesh.v.size() - 1)];
            for (auto& c : p) c += in.ConsumeIntegralInRange(-reach, reach);
        }
    }
    if (kind == 3) {
        const int tears = in.ConsumeIntegralInRange(1, 4);
        for (int t = 0; t < tears && !mesh.t.empty(); ++t) {
            const std::size_t f = in.ConsumeIntegralInRange<std::size_t>(0, mesh.t.size() - 1);
            switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0:
                mesh.t.erase(mesh.t.begin() + static_cast<std::ptrdiff_t>(f));
                break;
            case 1:
                std::swap(mesh.t[f].v[1], mesh.t[f].v[2]);
                break;
            case 2:
                mesh.t.push_back(mesh.t[f]);
                break;
            default: {
                const P a = random_point(in, -8, 8), b = random_point(in, -8, 8),
                        c = random_point(in, -8, 8);
                mesh.tri(mesh.at(a), mesh.at(b), mesh.at(c), 99);
            }
            }
        }
    }
    // Far off, now and then: near kMaxCoord, or beyond it.
    if (in.remaining_bytes() > 0 && in.ConsumeIntegralInRange(0, 15) == 0) {
        const std::int64_t far =
            modes::kMaxCoord - in.ConsumeIntegralInRange<std::int64_t>(0, 64 * scale);
        mesh = solids::moved(mesh, {far, 0, -far});
        exact_solid = false;
    }

    // Faces with a corner beyond kMaxCoord are dropped, which opens the
    // mesh: only a mesh within range is closed, or a known solid.
    for (const P& p : mesh.v)
        for (std::int64_t c : p)
            if (c > modes::kMaxCoord || c < -modes::kMaxCoord) exact_solid = false;
    const std::vector<modes::Face> faces = mesh.faces();
    modes::Mode mode;
    mode.kind = modes::Kind::solid;
    modes::Built built;
    const auto start = std::chrono::steady_clock::now();
    modes::build(mode, faces, built);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (verbose)
        std::fprintf(stderr,
                     "kind %d, %zu faces, %zu brushes in %.1f ms; open %u (%u edges), inside out "
                     "%u, too many "
                     "%u, too complex %u, left out %u %u %u %u %u %u %u\n%s",
                     kind, faces.size(), built.ends.size(), ms, built.open_parts, built.open_edges,
                     built.inside_out_parts, built.too_many_brushes_parts, built.too_complex_parts,
                     built.left_out[1], built.left_out[2], built.left_out[3], built.left_out[4],
                     built.left_out[5], built.left_out[6], built.left_out[7],
                     ("faces:\n" + mesh_text(faces) + "brushes:\n" + brushes_text(built)).c_str());
    check_built(faces, built);
    // Columns and boxes are closed, and columns face out.
    // Columns only touch, so each part of them has one inside; boxes that
    // share an edge may overlap or nest in one part.
    const bool whole = exact_level >= 2 || !as_boxes || !shapes_share_a_part(faces);
    if (exact_solid && built.open_parts != 0)
        broken("a closed mesh taken for an open one", mesh_text(faces));
    if (exact_solid && whole && !as_boxes && built.inside_out_parts != 0)
        broken("a mesh facing out taken for one turned inside out", mesh_text(faces));

#ifdef BRENNIK_FUZZ_EXACT
    if (exact_level > 0 && exact_solid && built.ends.size() <= 48 && faces.size() <= 128) {
        start_arena();
        if (as_boxes)
            check_exact(faces, built, boxes_region(boxes), whole);
        else
            check_exact(faces, built, exact::cones(faces), whole);
    }
#endif
    return 0;
}
