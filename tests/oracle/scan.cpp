/*
 * Reads the chunk headers of a scene file from the outermost chunk down to material groups, and
 * records what the oracle needs beside lib3ds's own reading. scan() copies the bytes first, then a
 * Walker reads the original and fills the result, patching matrix tags in the copy as it meets
 * them. One level's walk hands a chunk's body and end to the next level's. Trouble does not stop
 * the walk as a whole: the first reason is kept in `unmodelled`. clean_name stands apart and works
 * on a name alone.
 */
#include "oracle/scan.h"

#include <cstdint>

#include "kaldor/tags.h"

namespace oracle {

namespace {

using kaldor::Tag;

// What lib3ds is given instead of a mesh matrix: a tag it does not know, so it
// skips the chunk and leaves the mesh's matrix at the identity.
constexpr std::uint16_t kRenamedMatrix = 0x41F0;

// Offsets are 64 bits wide so that a start plus a 32-bit length cannot wrap. The byte, u16, u32
// and tag_at readers check nothing: call room() for the range first.
class Walker {
  public:
    Walker(const std::string& bytes, Scan& out) : b_(bytes), out_(out) {}

    void file() {
        if (!room(0, 6) || tag_at(0) != Tag::main) return;
        out_.is_3ds = true;
        // The outermost chunk starts at offset 0, so its length is also its end.
        walk(6, u32(2), [&](Tag tag, std::uint64_t, std::uint64_t body, std::uint64_t end) {
            if (tag != Tag::mdata) return;
            walk(body, end, [&](Tag t, std::uint64_t, std::uint64_t bd, std::uint64_t e) {
                if (t == Tag::named_object) named_object(bd, e);
            });
        });
    }

  private:
    const std::string& b_;
    Scan& out_;

    bool room(std::uint64_t p, std::uint64_t n) const {
        // The first test keeps the subtraction from wrapping: with 10 bytes and p = 12, 10 - 12
        // would be a huge unsigned number.
        return p <= b_.size() && n <= b_.size() - p;
    }
    std::uint16_t u16(std::uint64_t p) const {
        return static_cast<std::uint16_t>(byte(p) | byte(p + 1) << 8);
    }
    std::uint32_t u32(std::uint64_t p) const {
        // Low half first. Both halves are widened before the shift, since a u16 promoted to int
        // would overflow when its top bit moves up 16 places.
        return static_cast<std::uint32_t>(u16(p)) | static_cast<std::uint32_t>(u16(p + 2)) << 16;
    }
    Tag tag_at(std::uint64_t p) const { return static_cast<Tag>(u16(p)); }
    unsigned byte(std::uint64_t p) const { return static_cast<unsigned char>(b_[p]); }

    void unmodelled(const std::string& what) {
        if (out_.unmodelled.empty()) out_.unmodelled = what;
    }
    // Records the shortfall but does not stop the caller, which must still guard its own reads.
    void need(std::uint64_t p, std::uint64_t n, const char* what) {
        if (!room(p, n)) unmodelled(std::string(what) + " runs past the end of the file");
    }

    // f(tag, start, body, end) for every sub-chunk that lies within the
    // parent, from pos on.
    template <class F> void walk(std::uint64_t pos, std::uint64_t parent_end, F&& f) {
        while (room(pos, 6)) {
            Tag tag = tag_at(pos);
            std::uint32_t length = u32(pos + 2);
            std::uint64_t end = pos + length;
            // A length below 6 would not get past the header, and 0 would loop forever. The end is
            // not held against the file's size, so a body handed to f may be cut off.
            if (length < 6 || end > 0xFFFFFFFFu || end > parent_end) return;
            f(tag, pos, pos + 6, end);
            pos = end;
        }
    }

    // A string of at most 80 bytes with its terminator; without one in
    // them it is cut to 79. Returns the position after it, or 0 when the
    // file ends first.
    std::uint64_t string_at(std::uint64_t p, std::string& s) const {
        s.clear();
        for (std::uint64_t i = 0; i < 80; ++i) {
            if (!room(p + i, 1)) return 0;
            char c = b_[p + i];
            if (c == '\0') return p + i + 1;
            if (i < 79) s += c;
        }
        return p + 80;
    }

    void named_object(std::uint64_t body, std::uint64_t end) {
        NamedObject o;
        std::uint64_t p = string_at(body, o.name);
        if (p == 0) {
            unmodelled("an object name runs past the end of the file");
            return;
        }
        bool have_mesh = false;
        walk(p, end, [&](Tag tag, std::uint64_t, std::uint64_t bd, std::uint64_t e) {
            switch (tag) {
            case Tag::obj_hidden:
                // Order decides: flag, mesh leaves the object visible; mesh, flag hides it; mesh,
                // flag, mesh shows it again.
                if (have_mesh) o.hidden = true;
                break;
            case Tag::n_tri_object:
                // A second mesh chunk replaces the first, flags and all.
                o.items.push_back({Item::Mesh, true, {}});
                have_mesh = true;
                o.hidden = false;
                // The reference into `items` stays valid because tri_object adds no items.
                tri_object(bd, e, o.items.back());
                break;
            case Tag::n_direct_light:
                o.items.push_back({Item::Light, light_colour_follows(bd), {}});
                break;
            case Tag::n_camera:
                need(bd, 32, "a camera");
                break;
            default:
                break;
            }
        });
        out_.objects.push_back(std::move(o));
    }

    bool light_colour_follows(std::uint64_t body) {
        need(body, 12, "a light's position");
        // The look-ahead is bounded by the file, not by the light chunk's own end. A header cut
        // off there counts as no colour.
        if (!room(body + 12, 6)) return false;
        Tag tag = tag_at(body + 12);
        return tag == Tag::colour_f || tag == Tag::colour_24;
    }

    void tri_object(std::uint64_t body, std::uint64_t end, Item& mesh) {
        walk(body, end, [&](Tag tag, std::uint64_t start, std::uint64_t bd, std::uint64_t e) {
            if (tag == Tag::point_array) {
                need(bd, 2, "a point array");
                // A 2-byte count, then 12 bytes a point: 8 points take 98 bytes.
                if (room(bd, 2)) need(bd + 2, 12ull * u16(bd), "a point array");
            } else if (tag == Tag::face_array) {
                face_array(bd, e, mesh);
            } else if (tag == Tag::mesh_matrix) {
                // Low byte first, as in the file. Just the tag changes, so lengths and offsets in
                // the copy stay as they were.
                out_.for_lib3ds[start] = static_cast<char>(kRenamedMatrix & 0xFF);
                out_.for_lib3ds[start + 1] = static_cast<char>(kRenamedMatrix >> 8);
            }
        });
    }

    void face_array(std::uint64_t body, std::uint64_t end, Item& mesh) {
        if (!room(body, 2)) return need(body, 2, "a face array");
        unsigned faces = u16(body);
        mesh.empty_group.assign(faces, false);
        need(body + 2, 8ull * faces, "a face array");
        // The sub-chunks stand behind the count and 8 bytes a face: for 12 faces, 98 bytes into
        // the body.
        walk(body + 2 + 8ull * faces, end,
             [&](Tag tag, std::uint64_t, std::uint64_t bd, std::uint64_t) {
                 if (tag == Tag::msh_mat_group) material_group(bd, mesh.empty_group);
             });
    }

    // lib3ds writes a group's faces without a bounds check, so a group that
    // names a face beyond the face count must never reach it.
    void material_group(std::uint64_t body, std::vector<bool>& empty_group) {
        std::size_t faces = empty_group.size();
        std::string name;
        std::uint64_t p = string_at(body, name);
        if (p == 0 || !room(p, 2))
            return unmodelled("a material group runs past the end of the file");
        unsigned count = u16(p);
        p += 2;
        if (!room(p, 2ull * count))
            return unmodelled("a material group runs past the end of the file");
        // Later groups overwrite earlier ones: a face named by an empty group and then by Stone
        // ends up false.
        for (unsigned i = 0; i < count; ++i) {
            unsigned f = u16(p + 2ull * i);
            if (f >= faces)
                unmodelled("material group " + name + " names face " + std::to_string(f) + " of " +
                           std::to_string(faces));
            else
                empty_group[f] = name.empty();
        }
    }
};

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

Scan scan(const std::string& bytes) {
    Scan out;
    out.for_lib3ds = bytes;
    Walker(bytes, out).file();
    return out;
}

std::string clean_name(const std::string& name) {
    // Worked example: a name of two blanks and "3ds box" in double quotes loses the blanks and
    // quotes at both ends, gets an N for the digit, and gives N3ds_box. A name of nothing but
    // blanks and quotes gives an empty string.
    std::size_t first = 0;
    while (first < name.size() && (name[first] == ' ' || name[first] == '"')) ++first;
    std::size_t last = name.size();
    while (last > first) {
        auto c = static_cast<unsigned char>(name[last - 1]);
        if (c > ' ' && c < 127 && c != '"') break;
        --last;
    }
    std::string out;
    if (last > first && is_digit(static_cast<unsigned char>(name[first]))) out += 'N';
    for (std::size_t i = first; i < last; ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        out += is_digit(c) || is_letter(c) ? static_cast<char>(c) : '_';
    }
    return out;
}

} // namespace oracle
