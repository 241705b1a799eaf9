// Scenes with texture mappings and the images beside them, and the check
// that the planes brennik writes lay each face's mapping on it: every
// aligned plane that a face lies in must put each corner of the face, by
// the compilers' projection (projection.h), within 1/8 texel of the
// corner's mapping coordinates times the image size, modulo that size.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "e2e.h"
#include "fixture.h"
#include "map.h"
#include "projection.h"

namespace textured {

using UV = std::array<float, 2>;
using Files = std::vector<std::pair<std::string, std::string>>;

// A TGA file's header: an uncompressed true-colour image of w x h.
inline std::string tga(std::uint16_t w, std::uint16_t h) {
    std::string b(18, '\0');
    b[2] = 2;
    b[12] = static_cast<char>(w & 0xFF);
    b[13] = static_cast<char>(w >> 8);
    b[14] = static_cast<char>(h & 0xFF);
    b[15] = static_cast<char>(h >> 8);
    b[16] = 24;
    return b;
}

// A box of 24 points, four to a side, each side mapped over the whole
// image from its first corner: the modeller's "box mapping".
struct Box {
    std::vector<fx::Vec3> v;
    std::vector<fx::Tri> f;
    std::vector<UV> uv;
};
inline Box mapped_box(fx::Vec3 lo, fx::Vec3 hi) {
    const fx::Vec3 c[8] = {{lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]},
                           {lo[0], hi[1], lo[2]}, {lo[0], lo[1], hi[2]}, {hi[0], lo[1], hi[2]},
                           {hi[0], hi[1], hi[2]}, {lo[0], hi[1], hi[2]}};
    // Each side's corners in the order whose faces (0 1 2), (2 3 0) face out.
    const int sides[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    const UV square[4] = {UV{0, 0}, UV{1, 0}, UV{1, 1}, UV{0, 1}};
    Box b;
    for (const auto& s : sides) {
        const auto k = static_cast<std::uint16_t>(b.v.size());
        for (int i = 0; i < 4; ++i) {
            b.v.push_back(c[s[i]]);
            b.uv.push_back(square[i]);
        }
        b.f.push_back({k, static_cast<std::uint16_t>(k + 1), static_cast<std::uint16_t>(k + 2)});
        b.f.push_back({static_cast<std::uint16_t>(k + 2), static_cast<std::uint16_t>(k + 3), k});
    }
    return b;
}

// The box as a named object of one material, with its mapping chunk or
// without.
inline fx::Bytes box_object(const std::string& name, const Box& b, bool with_mapping = true,
                            const std::string& material = "BRICK") {
    const fx::Bytes groups = fx::group(material, fx::all_faces(b.f.size()));
    if (!with_mapping) return fx::named(name, fx::trimesh(fx::points(b.v), fx::faces(b.f, groups)));
    return fx::named(name, fx::trimesh(fx::points(b.v), fx::mapping(b.uv), fx::faces(b.f, groups)));
}

// A conversion beside the images (e2e::convert): the run, the include file
// (map) and the map as the compilers read it (joined()).
using e2e::convert;
using e2e::Converted;

// One flat face of a scene, as the modeller mapped it: its corners (all on
// one plane, whole numbers), their mapping coordinates (v up), the texture
// name that the planes written from it carry, and its image's size.
struct MappedFace {
    std::vector<qmap::Vec> corner;
    std::vector<UV> uv;
    std::string texture;
    double w = 64, h = 64;
};

// The sides of a mapped box, each one face of its four corners.
inline std::vector<MappedFace> box_faces(const Box& b, const std::string& texture, double w,
                                         double h) {
    std::vector<MappedFace> out;
    for (std::size_t side = 0; side < b.v.size(); side += 4) {
        MappedFace f{{}, {}, texture, w, h};
        for (std::size_t k = side; k < side + 4; ++k) {
            f.corner.push_back({b.v[k][0], b.v[k][1], b.v[k][2]});
            f.uv.push_back(b.uv[k]);
        }
        out.push_back(std::move(f));
    }
    return out;
}

// Whether every point of `q` lies on the plane through the plane line's
// three points. Exact for whole numbers of the sizes the tests use.
inline bool lies_in(const qmap::Plane& pl, const std::vector<qmap::Vec>& q) {
    const qmap::Vec& a = pl.p[0];
    const qmap::Vec& o = pl.p[1];
    const qmap::Vec& c = pl.p[2];
    const double u[3] = {a.x - o.x, a.y - o.y, a.z - o.z};
    const double v[3] = {c.x - o.x, c.y - o.y, c.z - o.z};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    return std::all_of(q.begin(), q.end(), [&](const qmap::Vec& p) {
        return n[0] * (p.x - o.x) + n[1] * (p.y - o.y) + n[2] * (p.z - o.z) == 0;
    });
}

// The brushes of a map text, and for each plane whether it is written
// unaligned: with the fixed " 0 0 0 1.0 1.0" of a plane that carries no
// face's mapping. An aligned plane prints each number as its shortest
// decimal ("1", not "1.0"), so that one whose fit is the projection's own
// (no shift, no rotation, scale 1) still tells apart.
struct Planes {
    std::vector<qmap::Brush> brushes;
    std::vector<std::vector<bool>> unaligned; // [brush][plane]
};

inline Planes read_planes(const std::string& text) {
    Planes out;
    out.brushes = qmap::all_brushes(text);
    // brennik writes each plane on a line of its own, starting with "(".
    std::vector<bool> flags;
    const std::string tail = " 0 0 0 1.0 1.0";
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] != '(') continue;
        line.erase(line.find_last_not_of(" \t\r") + 1);
        flags.push_back(line.size() >= tail.size() &&
                        line.compare(line.size() - tail.size(), tail.size(), tail) == 0);
    }
    std::size_t k = 0;
    for (const qmap::Brush& b : out.brushes) {
        out.unaligned.emplace_back();
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (k >= flags.size()) throw std::runtime_error("a plane not on a line of its own");
            out.unaligned.back().push_back(flags[k++]);
        }
    }
    if (k != flags.size()) throw std::runtime_error("a plane line outside the brushes");
    return out;
}

// What the planes of a map make of a set of faces.
struct Landing {
    double worst = 0;           // the largest miss at a corner of an aligned plane, in texels
    std::size_t aligned = 0;    // aligned planes that hold a face
    std::size_t unaligned = 0;  // unaligned planes that hold a face
    std::size_t bare_faces = 0; // faces that no aligned plane holds
};

// Whether a plane's texture is that of a face.
using SameTexture = std::function<bool(const std::string& plane, const std::string& face)>;
inline bool equal_names(const std::string& plane, const std::string& face) {
    return plane == face;
}

// Every plane of the map whose texture is the face's and that the face
// lies in, measured at each corner of the face.
inline Landing landing(const Planes& map, const std::vector<MappedFace>& faces,
                       const SameTexture& same = equal_names) {
    Landing out;
    for (const MappedFace& f : faces) {
        std::size_t held = 0;
        for (std::size_t b = 0; b < map.brushes.size(); ++b)
            for (std::size_t i = 0; i < map.brushes[b].size(); ++i) {
                const qmap::Plane& pl = map.brushes[b][i];
                if (!same(pl.texture, f.texture) || !lies_in(pl, f.corner)) continue;
                if (map.unaligned[b][i]) {
                    ++out.unaligned;
                    continue;
                }
                ++out.aligned;
                ++held;
                for (std::size_t k = 0; k < f.corner.size(); ++k) {
                    const auto st = projection::texel_at(pl, f.corner[k]);
                    out.worst = std::max({out.worst, projection::miss(st[0], f.uv[k][0] * f.w, f.w),
                                          projection::miss(st[1], (1 - f.uv[k][1]) * f.h, f.h)});
                }
            }
        if (held == 0) ++out.bare_faces;
    }
    return out;
}

} // namespace textured
