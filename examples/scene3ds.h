// Writes 3DS scene bytes for the example generators: little-endian values,
// chunks, colours, material entries and lights, and the file itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "kaldor/tags.h"

namespace scene3ds {

using kaldor::Tag;

using Bytes = std::string;

// Little-endian values, as the 3DS format stores them.
inline void put16(Bytes& b, unsigned v) {
    b += static_cast<char>(v & 0xFFu);
    b += static_cast<char>((v >> 8) & 0xFFu);
}
inline void put32(Bytes& b, std::uint32_t v) {
    for (unsigned i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFFu);
}
inline void put_float(Bytes& b, float f) {
    std::uint32_t v = 0;
    std::memcpy(&v, &f, sizeof v);
    put32(b, v);
}
inline void put_point(Bytes& b, float x, float y, float z) {
    put_float(b, x);
    put_float(b, y);
    put_float(b, z);
}
inline void put_string(Bytes& b, std::string_view s) {
    b += s;
    b += '\0';
}

// One chunk: tag, length (the 6 header bytes included), then the contents:
// the chunk's own data followed by its sub-chunks.
inline Bytes chunk(Tag tag, const Bytes& contents) {
    Bytes b;
    put16(b, kaldor::raw(tag));
    put32(b, static_cast<std::uint32_t>(contents.size() + 6));
    return b + contents;
}

inline Bytes colour_24(unsigned r, unsigned g, unsigned b) {
    Bytes rgb;
    rgb += static_cast<char>(r);
    rgb += static_cast<char>(g);
    rgb += static_cast<char>(b);
    return chunk(Tag::colour_24, rgb);
}

inline Bytes colour_f(float r, float g, float b) {
    Bytes rgb;
    put_point(rgb, r, g, b);
    return chunk(Tag::colour_f, rgb);
}

inline Bytes dword_chunk(Tag tag, std::uint32_t v) {
    Bytes b;
    put32(b, v);
    return chunk(tag, b);
}

inline Bytes material_entry(const char* name, unsigned r, unsigned g, unsigned b) {
    Bytes n;
    put_string(n, name);
    return chunk(Tag::mat_entry,
                 chunk(Tag::mat_name, n) + chunk(Tag::mat_diffuse, colour_24(r, g, b)));
}

// A light; with `spot`, a spotlight aimed at `target`.
inline Bytes light_object(const char* name, const float* pos, bool spot, const float* target) {
    Bytes body;
    put_point(body, pos[0], pos[1], pos[2]);
    body += colour_f(1, 1, 1);
    if (spot) {
        Bytes s;
        put_point(s, target[0], target[1], target[2]);
        put_float(s, 30); // hotspot, degrees
        put_float(s, 45); // falloff, degrees
        body += chunk(Tag::dl_spotlight, s);
    }
    Bytes n;
    put_string(n, name);
    return chunk(Tag::named_object, n + chunk(Tag::n_direct_light, body));
}

// Writes bytes to the file `name`; says why on standard error and returns
// false when it cannot.
inline bool write_file(const char* program, const char* name, const Bytes& bytes) {
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "%s: cannot create %s\n", program, name);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "%s: cannot write %s\n", program, name);
    return ok;
}

} // namespace scene3ds
