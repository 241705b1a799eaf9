// Writes modes.3ds: a sealed room in Quake units whose furniture shows the
// modelling modes, for brennik to turn into a map.
//
// The room's inside is 512 x 512 units and 192 high, from (-256, -256, 0) to
// (256, 256, 192). Its floor, ceiling and four walls are boxes 16 units
// thick of two consecutive triangles per side, converted the default way.
// In it stand, each one mesh object whose name holds a keyword:
//
//   pillar_DIR_   a 16-sided cylinder from floor to ceiling: one brush
//   ramp_DIR_     a wedge rising towards +x: one brush
//   floor_HFC_    an 8 x 8 grid of bumpy quads on the floor: a prism under
//                 every triangle, down to the grid's lowest point
//   arch_NEX16_   a half ring of 12 quads standing on the floor: a prism
//                 16 units thick behind every triangle
//   doorway_SOL_  a wall 192 wide, 160 high and 16 thick, standing free
//                 near the north wall, with a doorway 96 wide through it
//                 whose round top is a half circle of 16 pieces: one closed,
//                 concave mesh, filled exactly by convex brushes
//   stairs_SOL_   four steps, 32 deep and 16 high, 64 wide, near the south
//                 wall, rising towards +x: one closed mesh, four brushes
//
// An omni light hangs under the ceiling, and a spotlight named
// info_player_start stands in the middle of the room, 48 units above the
// floor, clear of everything, so that the compiler's player and monster
// hulls find it.
//
// Usage: make_modes [file]   (default: modes.3ds in the current directory)
//
// Material names stay within Quake's 15 characters: letters, digits and
// underscores only.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene3ds.h"

namespace {

using namespace scene3ds;

constexpr double kPi = 3.14159265358979323846;

struct Point {
    float x, y, z;
};

// A triangle mesh. Triangles are counter-clockwise as seen from the side
// they look towards.
struct Mesh {
    std::vector<Point> points;
    std::vector<unsigned> corners; // three per triangle

    unsigned add(Point p) {
        points.push_back(p);
        return static_cast<unsigned>(points.size() - 1);
    }
    void tri(unsigned a, unsigned b, unsigned c) { corners.insert(corners.end(), {a, b, c}); }
    // A quad p, q, r, s as the triangles (p, q, r) and (r, s, p), one after
    // the other, as the default conversion wants them.
    void quad(unsigned p, unsigned q, unsigned r, unsigned s) {
        tri(p, q, r);
        tri(r, s, p);
    }
    // For a closed convex solid: turns every triangle to look away from
    // the centre of its points.
    void face_outward() {
        double c[3] = {0, 0, 0};
        for (const Point& p : points) {
            c[0] += p.x / static_cast<double>(points.size());
            c[1] += p.y / static_cast<double>(points.size());
            c[2] += p.z / static_cast<double>(points.size());
        }
        for (std::size_t t = 0; t < corners.size(); t += 3) {
            const Point &a = points[corners[t]], &b = points[corners[t + 1]],
                        &d = points[corners[t + 2]];
            double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
            double w[3] = {d.x - a.x, d.y - a.y, d.z - a.z};
            double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                           u[0] * w[1] - u[1] * w[0]};
            double out = n[0] * (a.x - c[0]) + n[1] * (a.y - c[1]) + n[2] * (a.z - c[2]);
            if (out < 0) std::swap(corners[t + 1], corners[t + 2]);
        }
    }
};

// An axis-aligned box. Corner i takes x from bit 0, y from bit 1 and z from
// bit 2 (0 = lower, 1 = upper); each side is one quad, seen from outside.
Mesh box(Point lo, Point hi) {
    Mesh m;
    for (unsigned i = 0; i < 8; ++i)
        m.add({(i & 1u) != 0 ? hi.x : lo.x, (i & 2u) != 0 ? hi.y : lo.y,
               (i & 4u) != 0 ? hi.z : lo.z});
    m.quad(0, 2, 3, 1); // bottom, faces -z
    m.quad(4, 5, 7, 6); // top, faces +z
    m.quad(0, 1, 5, 4); // front, faces -y
    m.quad(2, 6, 7, 3); // back, faces +y
    m.quad(0, 4, 6, 2); // left, faces -x
    m.quad(1, 3, 7, 5); // right, faces +x
    return m;
}

// An upright cylinder of `sides` flat sides around (cx, cy), corners on
// whole-number points.
Mesh cylinder(unsigned sides, float cx, float cy, float radius, float z0, float z1) {
    Mesh m;
    for (unsigned k = 0; k < sides; ++k) {
        double t = 2 * kPi * k / sides;
        float x = cx + static_cast<float>(std::round(radius * std::cos(t)));
        float y = cy + static_cast<float>(std::round(radius * std::sin(t)));
        m.add({x, y, z0}); // 2k
        m.add({x, y, z1}); // 2k + 1
    }
    for (unsigned k = 0; k < sides; ++k) {
        unsigned n = (k + 1) % sides;
        m.quad(2 * k, 2 * n, 2 * n + 1, 2 * k + 1);
    }
    for (unsigned k = 1; k + 1 < sides; ++k) {
        m.tri(0, 2 * k, 2 * (k + 1));
        m.tri(1, 2 * k + 1, 2 * (k + 1) + 1);
    }
    m.face_outward();
    return m;
}

// A ramp over the box lo..hi, rising from its -x end to the top of its +x
// end.
Mesh wedge(Point lo, Point hi) {
    Mesh m;
    unsigned a = m.add({lo.x, lo.y, lo.z}), b = m.add({hi.x, lo.y, lo.z}),
             c = m.add({lo.x, hi.y, lo.z}), d = m.add({hi.x, hi.y, lo.z}),
             e = m.add({hi.x, lo.y, hi.z}), g = m.add({hi.x, hi.y, hi.z});
    m.quad(a, c, d, b); // bottom
    m.quad(b, d, g, e); // high end
    m.quad(a, e, g, c); // slope
    m.tri(a, b, e);     // sides
    m.tri(c, g, d);
    m.face_outward();
    return m;
}

// Small bumps on a height field, in whole units. The grid's lowest point,
// 0, is at corner (0, 0) only, so that no triangle lies flat on the cap.
float bump(unsigned i, unsigned j) {
    if (i == 0 && j == 0) return 0;
    return static_cast<float>(4 + (i * i + 3 * j + i * j) % 7 * 2);
}

// An n x n grid of quads of `cell` units from (x0, y0), looking up.
Mesh bumpy_floor(unsigned n, float cell, float x0, float y0) {
    Mesh m;
    for (unsigned j = 0; j <= n; ++j)
        for (unsigned i = 0; i <= n; ++i)
            m.add(
                {x0 + cell * static_cast<float>(i), y0 + cell * static_cast<float>(j), bump(i, j)});
    auto at = [n](unsigned i, unsigned j) { return j * (n + 1) + i; };
    for (unsigned j = 0; j < n; ++j)
        for (unsigned i = 0; i < n; ++i)
            m.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return m;
}

// A half ring of `segments` quads over the line x = cx, z = 0, from y0 to
// y1, its feet on the floor, looking out of the ring.
Mesh arch(unsigned segments, float cx, float radius, float y0, float y1) {
    Mesh m;
    for (unsigned k = 0; k <= segments; ++k) {
        double t = kPi * k / segments;
        float x = cx + static_cast<float>(radius * std::cos(t));
        float z = static_cast<float>(radius * std::sin(t));
        m.add({x, y0, z}); // 2k
        m.add({x, y1, z}); // 2k + 1
    }
    for (unsigned k = 0; k < segments; ++k) m.quad(2 * k, 2 * k + 1, 2 * k + 3, 2 * k + 2);
    return m;
}

// A point of an outline in the x, z plane: x to the right, z up, as seen
// from -y.
struct Point2 {
    float x, z;
};

// Twice the signed area of a, b, c in x, z: > 0 when they turn
// counter-clockwise.
double turn(Point2 a, Point2 b, Point2 c) {
    return static_cast<double>(b.x - a.x) * (c.z - a.z) -
           static_cast<double>(b.z - a.z) * (c.x - a.x);
}

// Triangles, as indices into `o`, that fill a simple counter-clockwise
// outline with no three points on a line: ear clipping. The corners are
// whole numbers, so every turn is exact.
std::vector<unsigned> triangulated(const std::vector<Point2>& o) {
    std::vector<unsigned> left, out;
    for (unsigned i = 0; i < o.size(); ++i) left.push_back(i);
    while (left.size() > 3) {
        const std::size_t n = left.size();
        std::size_t ear = n;
        for (std::size_t i = 0; i < n && ear == n; ++i) {
            unsigned a = left[(i + n - 1) % n], b = left[i], c = left[(i + 1) % n];
            if (turn(o[a], o[b], o[c]) <= 0) continue; // a reflex corner
            bool empty = true;
            for (unsigned k : left)
                if (k != a && k != b && k != c && turn(o[a], o[b], o[k]) >= 0 &&
                    turn(o[b], o[c], o[k]) >= 0 && turn(o[c], o[a], o[k]) >= 0)
                    empty = false;
            if (empty) ear = i;
        }
        if (ear == n) {
            std::fputs("make_modes: an outline that is not simple\n", stderr);
            std::exit(1);
        }
        out.insert(out.end(), {left[(ear + n - 1) % n], left[ear], left[(ear + 1) % n]});
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(ear));
    }
    out.insert(out.end(), left.begin(), left.end());
    return out;
}

// The solid that a counter-clockwise outline in x, z sweeps from y0 to y1:
// one closed mesh, every triangle looking out of it. The outline may be
// concave; its sides are one quad per edge.
Mesh swept_outline(const std::vector<Point2>& outline, float y0, float y1) {
    Mesh m;
    const unsigned n = static_cast<unsigned>(outline.size());
    for (const Point2& p : outline) {
        m.add({p.x, y0, p.z}); // 2i: the front, looking towards -y
        m.add({p.x, y1, p.z}); // 2i + 1: the back, looking towards +y
    }
    const std::vector<unsigned> tris = triangulated(outline);
    for (std::size_t t = 0; t < tris.size(); t += 3) {
        // Counter-clockwise in x, z is counter-clockwise seen from -y.
        m.tri(2 * tris[t], 2 * tris[t + 1], 2 * tris[t + 2]);
        m.tri(2 * tris[t] + 1, 2 * tris[t + 2] + 1, 2 * tris[t + 1] + 1);
    }
    // The outside lies to the right of each edge of the outline.
    for (unsigned i = 0; i < n; ++i) {
        unsigned j = (i + 1) % n;
        m.quad(2 * i, 2 * i + 1, 2 * j + 1, 2 * j);
    }
    return m;
}

// A wall from x0 to x1 and `height` high, standing on the floor, with a
// doorway through it: `width` wide round x = cx, its sides straight up to
// `spring`, then a half circle of `segments` straight pieces, its corners on
// whole numbers. Swept from y0 to y1, it is one closed, concave solid.
Mesh doorway_wall(float x0, float x1, float height, float cx, float width, float spring,
                  unsigned segments, float y0, float y1) {
    const float r = width / 2;
    std::vector<Point2> o = {{x0, 0}, {cx - r, 0}};
    // Up the left side of the doorway and over the top, from left to right:
    // clockwise round the doorway, which keeps the wall's outline
    // counter-clockwise.
    for (unsigned k = segments + 1; k-- > 0;) {
        double t = kPi * k / segments;
        o.push_back({cx + static_cast<float>(std::round(r * std::cos(t))),
                     spring + static_cast<float>(std::round(r * std::sin(t)))});
    }
    o.insert(o.end(), {{cx + r, 0}, {x1, 0}, {x1, height}, {x0, height}});
    return swept_outline(o, y0, y1);
}

// A flight of `steps` steps, each `run` deep and `rise` high, starting at
// x0 and rising towards +x, running from y0 to y1 across: one closed,
// concave solid.
Mesh stairs(unsigned steps, float run, float rise, float x0, float y0, float y1) {
    const float length = run * static_cast<float>(steps);
    std::vector<Point2> o = {{x0, 0}, {x0 + length, 0}};
    for (unsigned s = steps; s > 0; --s) {
        float x = x0 + run * static_cast<float>(s), top = rise * static_cast<float>(s);
        o.push_back({x, top});
        o.push_back({x - run, top});
    }
    return swept_outline(o, y0, y1);
}

// Face flags: edges a-b and b-c visible, c-a (the quad's diagonal) hidden.
constexpr unsigned kQuadHalf = 0x3;

Bytes mesh_object(const char* name, const char* material, const Mesh& m) {
    Bytes points;
    put16(points, static_cast<unsigned>(m.points.size()));
    for (const Point& p : m.points) put_point(points, p.x, p.y, p.z);

    // The local frame is the identity: the points are world coordinates.
    Bytes matrix;
    put_point(matrix, 1, 0, 0);
    put_point(matrix, 0, 1, 0);
    put_point(matrix, 0, 0, 1);
    put_point(matrix, 0, 0, 0);

    const unsigned count = static_cast<unsigned>(m.corners.size() / 3);
    Bytes faces;
    put16(faces, count);
    for (std::size_t t = 0; t < m.corners.size(); t += 3) {
        put16(faces, m.corners[t]);
        put16(faces, m.corners[t + 1]);
        put16(faces, m.corners[t + 2]);
        put16(faces, kQuadHalf);
    }
    Bytes group;
    put_string(group, material);
    put16(group, count);
    for (unsigned f = 0; f < count; ++f) put16(group, f);
    faces += chunk(Tag::msh_mat_group, group);

    Bytes n;
    put_string(n, name);
    return chunk(Tag::named_object,
                 n + chunk(Tag::n_tri_object, chunk(Tag::point_array, points) +
                                                  chunk(Tag::mesh_matrix, matrix) +
                                                  chunk(Tag::face_array, faces)));
}

struct Material {
    const char* name;
    unsigned r, g, b; // diffuse colour, for the modeller's view only
};
constexpr Material kMaterials[] = {
    {"ground1_6", 96, 80, 64},   {"wood1_1", 120, 84, 48}, {"wbrick1_5", 140, 60, 40},
    {"bricka2_2", 110, 100, 90}, {"city4_6", 90, 90, 100},
};

constexpr float kLight[3] = {0, 0, 160};
// The player starts in the middle, 48 units above the floor, looking
// along +x, the direction of angle 0.
constexpr float kStart[3] = {0, 0, 48};
constexpr float kStartTarget[3] = {64, 0, 48};

Bytes modes_scene() {
    Bytes mdata = dword_chunk(Tag::mesh_version, 3);
    Bytes scale;
    put_float(scale, 1.0f); // one unit per Quake unit
    mdata += chunk(Tag::master_scale, scale);
    for (const Material& m : kMaterials) mdata += material_entry(m.name, m.r, m.g, m.b);

    // The room first: default boxes of 12 triangles each.
    mdata += mesh_object("floor", "ground1_6", box({-272, -272, -16}, {272, 272, 0}));
    mdata += mesh_object("ceiling", "wood1_1", box({-272, -272, 192}, {272, 272, 208}));
    mdata += mesh_object("wall_south", "wbrick1_5", box({-272, -272, 0}, {272, -256, 192}));
    mdata += mesh_object("wall_north", "wbrick1_5", box({-272, 256, 0}, {272, 272, 192}));
    mdata += mesh_object("wall_west", "bricka2_2", box({-272, -256, 0}, {-256, 256, 192}));
    mdata += mesh_object("wall_east", "bricka2_2", box({256, -256, 0}, {272, 256, 192}));

    // The furniture, one mode each.
    mdata += mesh_object("pillar_DIR_", "bricka2_2", cylinder(16, 160, 160, 32, 0, 192));
    mdata += mesh_object("ramp_DIR_", "wood1_1", wedge({96, -208, 0}, {224, -144, 48}));
    mdata += mesh_object("floor_HFC_", "ground1_6", bumpy_floor(8, 16, -224, -224));
    mdata += mesh_object("arch_NEX16_", "city4_6", arch(12, -160, 64, 112, 144));
    mdata += mesh_object("doorway_SOL_", "wbrick1_5",
                         doorway_wall(-96, 96, 160, 0, 96, 64, 16, 176, 192));
    mdata += mesh_object("stairs_SOL_", "wood1_1", stairs(4, 32, 16, -64, -240, -176));

    mdata += light_object("light1", kLight, false, nullptr);
    mdata += light_object("info_player_start", kStart, true, kStartTarget);
    return chunk(Tag::main, dword_chunk(Tag::m3d_version, 3) + chunk(Tag::mdata, mdata));
}

} // namespace

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "modes.3ds";
    return write_file("make_modes", name, modes_scene()) ? 0 : 1;
}
