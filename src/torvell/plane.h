// The text of one plane: its three points and the end of its line, the
// same for the corners of a triangle and for the whole-number points of a
// mode. Private to the module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "torvell/outfile.h"
#include "torvell/state.h"
#include "vect/vect.h"

namespace torvell {

// Inline where every point of a plane is printed; a point whose text is
// kept is printed once, out of line (brush.cpp), so that the planes that
// copy the texts stay small.
BRENNIK_INLINE char* print_point(char* p, const float* v) {
    return vect::vect_print(p, v, opt.dec_point, ',');
}
char* print_point_once(char* p, const float* v);
inline char* print_point(char* p, const std::int64_t* v) {
    p = vect::format_whole(p, static_cast<double>(v[0]));
    p = append(p, ", ");
    p = vect::format_whole(p, static_cast<double>(v[1]));
    p = append(p, ", ");
    return vect::format_whole(p, static_cast<double>(v[2]));
}

// A point with the place that keeps its text. A text printed now is kept
// only after the plane is composed: read back at once, the bytes just
// stored one or two at a time would stall the copy.
struct CachedPoint {
    const float* v;
    char* text;
    std::uint8_t* len;
    mutable const char* fresh = nullptr;
    mutable std::uint8_t fresh_len = 0;

    void keep() const {
        if (fresh == nullptr) return;
        std::memcpy(text, fresh, sizeof(ObjectTables::PointText)); // within the room reserved
        *len = fresh_len;
    }
};
inline char* print_point(char* p, const CachedPoint* c) {
    if (*c->len == 0) {
        char* end = print_point_once(p, c->v);
        auto n = static_cast<std::size_t>(end - p);
        if (n <= sizeof(ObjectTables::PointText)) {
            c->fresh = p;
            c->fresh_len = static_cast<std::uint8_t>(n);
        }
        return end;
    }
    std::memcpy(p, c->text, sizeof(ObjectTables::PointText));
    return p + *c->len;
}

// "\t\n( a ) ( b ) ( c ) TEXTURE 0 0 0 1.0 1.0": one plane, the same text
// for the corners of a triangle and for the whole-number points of a mode.
// The texture is a name, or the prepared end of the line that holds it.
inline std::size_t tail_room(const std::string& texture) {
    return texture.size() + 32;
}
inline char* put_tail(char* p, const std::string& texture) {
    p = append(p, " ) ");
    p = append(p, texture);
    return append(p, " 0 0 0 1.0 1.0");
}
inline std::size_t tail_room(const ObjectTables::PlaneTail&) {
    return sizeof(ObjectTables::PlaneTail::text);
}
inline char* put_tail(char* p, const ObjectTables::PlaneTail& tail) {
    // Most texture names are short: their line end is copied in 32 bytes.
    if (tail.len <= 32)
        std::memcpy(p, tail.text, 32);
    else
        std::memcpy(p, tail.text, sizeof tail.text);
    return p + tail.len;
}

template <class T, class Texture>
void write_plane(OutFile& f, const T* a, const T* b, const T* c, const Texture& texture) {
    char* p = f.reserve(3 * vect::kMaxPoint + tail_room(texture));
    p = append(p, "\t\n( ");
    p = print_point(p, a);
    p = append(p, " ) ( ");
    p = print_point(p, b);
    p = append(p, " ) ( ");
    p = print_point(p, c);
    f.commit(put_tail(p, texture));
}

} // namespace torvell
