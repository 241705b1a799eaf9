// Builds 3DS scene bytes in memory, so that each test shows the chunks that
// matter: chunk(tag, body, sub-chunks...) and helpers for the common kinds.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "kaldor/tags.h"

namespace fx {

using Bytes = std::string;
using kaldor::Tag;

inline Bytes u8(std::uint8_t v) {
    return Bytes(1, static_cast<char>(v));
}
inline Bytes u16(std::uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
inline Bytes u32(std::uint32_t v) {
    Bytes b;
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}
inline Bytes f32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
}
inline Bytes point(float x, float y, float z) {
    return f32(x) + f32(y) + f32(z);
}
// A zero-terminated string.
inline Bytes cstr(std::string_view s) {
    return Bytes(s) + '\0';
}

template <class... Subs> Bytes cat(const Subs&... subs) {
    Bytes b;
    ((b += subs), ...);
    return b;
}

// A chunk whose length field says `length`, whatever its contents hold.
inline Bytes raw_chunk(Tag tag, std::uint32_t length, const Bytes& contents) {
    return u16(kaldor::raw(tag)) + u32(length) + contents;
}

// A well-formed chunk: header, body, then the sub-chunks.
template <class... Subs> Bytes chunk(Tag tag, const Bytes& body, const Subs&... subs) {
    Bytes contents = body + cat(subs...);
    return raw_chunk(tag, static_cast<std::uint32_t>(contents.size() + 6), contents);
}

using Vec3 = std::array<float, 3>;
using Tri = std::array<std::uint16_t, 3>;

// The outermost chunk holding one mesh-data chunk with the given children.
template <class... Subs> Bytes scene(const Subs&... subs) {
    return chunk(Tag::main, "", chunk(Tag::mdata, "", subs...));
}

template <class... Subs> Bytes named(std::string_view name, const Subs&... subs) {
    return chunk(Tag::named_object, cstr(name), subs...);
}

inline Bytes points(const std::vector<Vec3>& v) {
    Bytes b = u16(static_cast<std::uint16_t>(v.size()));
    for (const Vec3& p : v) b += point(p[0], p[1], p[2]);
    return chunk(Tag::point_array, b);
}

inline Bytes group(std::string_view material, const std::vector<std::uint16_t>& faces) {
    Bytes b = cstr(material) + u16(static_cast<std::uint16_t>(faces.size()));
    for (std::uint16_t f : faces) b += u16(f);
    return chunk(Tag::msh_mat_group, b);
}

// A face array; sub-chunks (material groups) follow the face records.
template <class... Subs> Bytes faces(const std::vector<Tri>& f, const Subs&... subs) {
    Bytes b = u16(static_cast<std::uint16_t>(f.size()));
    for (const Tri& t : f) b += u16(t[0]) + u16(t[1]) + u16(t[2]) + u16(0);
    return chunk(Tag::face_array, b, subs...);
}

template <class... Subs> Bytes trimesh(const Subs&... subs) {
    return chunk(Tag::n_tri_object, "", subs...);
}

// A named object holding one triangle mesh.
template <class... Subs>
Bytes mesh_object(std::string_view name, const std::vector<Vec3>& v, const std::vector<Tri>& f,
                  const Subs&... groups) {
    return named(name, trimesh(points(v), faces(f, groups...)));
}

// Mapping coordinates, u and v per point.
inline Bytes mapping(const std::vector<std::array<float, 2>>& uv) {
    Bytes b = u16(static_cast<std::uint16_t>(uv.size()));
    for (const auto& c : uv) b += f32(c[0]) + f32(c[1]);
    return chunk(Tag::tex_verts, b);
}

// A material entry with a texture map of the given file name, after the
// map's strength or (as some exporters write it) before it.
inline Bytes textured_material(std::string_view name, std::string_view map,
                               bool name_first = false) {
    const Bytes strength = chunk(Tag::int_percentage, u16(100));
    const Bytes file = chunk(Tag::mat_mapname, cstr(map));
    return chunk(Tag::mat_entry, "", chunk(Tag::mat_name, cstr(name)),
                 chunk(Tag::mat_texmap, "", name_first ? file + strength : strength + file));
}

// The triangle mesh of a strip of n triangles: the k-th has the corners
// (x, 0, 0), (x, 8, 0), (x, 0, 8) with x = x0 + k, listed as face
// (3k, 3k+1, 3k+2), so that each plane of its brush shows which triangle it
// came from.
template <class... Subs> Bytes strip_mesh(int n, int x0, const Subs&... groups) {
    std::vector<Vec3> v;
    std::vector<Tri> f;
    for (int k = 0; k < n; ++k) {
        auto x = static_cast<float>(x0 + k);
        v.push_back({x, 0, 0});
        v.push_back({x, 8, 0});
        v.push_back({x, 0, 8});
        auto i = static_cast<std::uint16_t>(3 * k);
        f.push_back({i, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + 2)});
    }
    return trimesh(points(v), faces(f, groups...));
}

// The same strip as a named object.
template <class... Subs> Bytes strip(std::string_view name, int n, int x0, const Subs&... groups) {
    return named(name, strip_mesh(n, x0, groups...));
}

inline Bytes colour_f(float r, float g, float b) {
    return chunk(Tag::colour_f, point(r, g, b));
}
inline Bytes colour_24(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return chunk(Tag::colour_24, u8(r) + u8(g) + u8(b));
}
inline Bytes pct_int(std::int16_t v) {
    return chunk(Tag::int_percentage, u16(static_cast<std::uint16_t>(v)));
}
inline Bytes pct_float(float v) {
    return chunk(Tag::float_percentage, f32(v));
}

// A light chunk: position, then the colour chunk and any sub-chunks.
template <class... Subs> Bytes light(float x, float y, float z, const Subs&... subs) {
    return chunk(Tag::n_direct_light, point(x, y, z), subs...);
}
inline Bytes spotlight(float tx, float ty, float tz, float hotspot, float falloff) {
    return chunk(Tag::dl_spotlight, point(tx, ty, tz) + f32(hotspot) + f32(falloff));
}
inline Bytes light_off() {
    return chunk(Tag::dl_off, "");
}
inline Bytes camera() {
    return chunk(Tag::n_camera, point(0, 0, 0) + point(1, 1, 1) + f32(0) + f32(50));
}

// The 64-unit cube: vertices 0 to 7 and twelve faces, two per side.
inline std::vector<Vec3> cube_points(float s = 64) {
    return {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}};
}
inline std::vector<Tri> cube_faces() {
    return {{0, 3, 2}, {2, 1, 0}, {4, 5, 6}, {6, 7, 4}, {0, 1, 5}, {5, 4, 0},
            {1, 2, 6}, {6, 5, 1}, {2, 3, 7}, {7, 6, 2}, {3, 0, 4}, {4, 7, 3}};
}
inline std::vector<std::uint16_t> all_faces(std::size_t n) {
    std::vector<std::uint16_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint16_t>(i);
    return v;
}

} // namespace fx
