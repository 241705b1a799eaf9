// The brush writer: one brush per object, planes from every other triangle
// of the run, after the world entity's opening; or, for an object with an
// entity keyword, in a brush entity of the main file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "modes/modes.h"
#include "texel/texel.h"
#include "torvell/abort.h"
#include "torvell/outfile.h"
#include "torvell/plane.h"
#include "torvell/state.h"

namespace torvell {

char* print_point_once(char* p, const float* v) {
    return print_point(p, v);
}

namespace {

constexpr std::string_view kWorldOpening = "{\n\"classname\" \"worldspawn\"\n"
                                           "\"wad\" \"gfx\\medieval.wad\"\n";

using torvell::put_tail;
using torvell::tail_room;

// The end of an aligned plane: " ) TEXTURE sx sy rot scx scy".
struct AlignedTail {
    const std::string& texture;
    const texel::Align& align;
};
std::size_t tail_room(const AlignedTail& tail) {
    return tail.texture.size() + 4 + texel::kMaxAlign;
}
char* put_tail(char* p, const AlignedTail& tail) {
    p = append(p, " ) ");
    p = append(p, tail.texture);
    return texel::print_align(p, tail.align);
}

// The line ends of the object's textures.
void prepare_tails(ObjectTables& t) {
    or_abort("Insufficient memory for brushes.", [&] { t.tails.resize(t.ttable.size()); });
    for (std::size_t i = 0; i < t.ttable.size(); ++i) {
        ObjectTables::PlaneTail& tail = t.tails[i];
        char* end = put_tail(tail.text, t.ttable[i]);
        tail.len = static_cast<std::uint8_t>(end - tail.text);
    }
}

CachedPoint cached(ObjectTables& t, std::uint32_t i) {
    return CachedPoint{t.vtable[i].v, t.ptext[i].text, &t.ptext_len[i]};
}

void write_pov20_triangle(OutFile& f, const Triangle& tri) {
    ObjectTables& t = opt.obj;
    const CachedPoint a = cached(t, tri.vert[0]);
    const CachedPoint b = cached(t, tri.vert[1]);
    const CachedPoint c = cached(t, tri.vert[2]);
    write_plane(f, &a, &b, &c, t.tails[tri.text_index]);
    a.keep();
    b.keep();
    c.keep();
}

void write_pov20_tree(OutFile& f, const GroupTree& gnode) {
    ObjectTables& t = opt.obj;
    prepare_tails(t);
    // Every other triangle is printed, so a point is printed about 1.5 times
    // per triangle for each of its table entries; keeping its text pays
    // only where points are in more triangles than that, as in a closed
    // grid, not in a strip or a mesh of as many faces as points.
    if (2 * gnode.index.size() < 3 * t.vtable.size()) {
        f.put("{");
        for (const Triangle& tri : gnode.index) {
            if (++opt.timr > 1) opt.timr = 0;
            if (opt.timr == 0)
                write_plane(f, t.vtable[tri.vert[0]].v, t.vtable[tri.vert[1]].v,
                            t.vtable[tri.vert[2]].v, t.tails[tri.text_index]);
        }
        f.put("\n}\n");
        return;
    }
    or_abort("Insufficient memory for brushes.", [&] {
        t.ptext_len.assign(t.vtable.size(), 0);
        if (t.ptext_size < t.vtable.size()) {
            t.ptext = std::make_unique_for_overwrite<ObjectTables::PointText[]>(t.vtable.size());
            t.ptext_size = t.vtable.size();
        }
    });
    f.put("{");
    for (const Triangle& tri : gnode.index) {
        if (++opt.timr > 1) opt.timr = 0;
        if (opt.timr == 0) write_pov20_triangle(f, tri);
    }
    f.put("\n}\n");
}

// Opens the include file at the run's first brush and writes the world
// opening before it.
void begin_brushes() {
    if (!brushes_can_begin()) abortmsg("Error opening output file.", 1);
    if (opt.timr2 == 0) {
        opt.inc.put(kWorldOpening);
        opt.timr2 = 1;
    }
}

} // namespace

bool brushes_can_begin() {
    return opt.inc.is_open() || opt.inc.open(opt.inc_file, "ab");
}

OutFile& begin_object(modes::Entity entity, OutFile& main_file) {
    // The world opens before any brush, whichever entity holds it: the map
    // needs its worldspawn and wad even where every brush is an entity's.
    begin_brushes();
    if (entity == modes::Entity::world) return opt.inc;
    opt.inc.flush();
    const std::string_view classname = modes::classname(entity);
    char* p = main_file.reserve(classname.size() + 32);
    p = append(p, "{\n\"classname\" \"");
    p = append(p, classname);
    main_file.commit(append(p, "\"\n"));
    return main_file;
}

void end_object(modes::Entity entity, OutFile& f) {
    if (entity != modes::Entity::world) f.put("}\n");
    // Each brush is complete in the file before the next object is read.
    f.flush();
}

void write_file(OutFile& f) {
    write_pov20_tree(f, opt.obj.groot);
}

namespace {

// The alignment that lays the mapping of `face` (an index into `faces`
// and t.face_map) on the plane `pl`; nullopt where there is nothing to lay:
// the plane comes from no face, the object has no mapping or the texture
// no image size.
std::optional<texel::Fit> fit_plane(const ObjectTables& t, std::span<const modes::Face> faces,
                                    const modes::Plane& pl) {
    if (pl.face == modes::kNoFace || t.face_map.size() != faces.size() || pl.face >= faces.size() ||
        pl.texture >= t.tsize.size())
        return std::nullopt;
    const texel::ImageSize size = t.tsize[pl.texture];
    if (size.width == 0 || size.height == 0) return std::nullopt;
    const modes::Face& f = faces[pl.face];
    const ObjectTables::FaceMapping& m = t.face_map[pl.face];
    // The corners as the modes round them; the image's rows run down, the
    // modeller's v up.
    double corner[3][3], st[3][2];
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j)
            corner[k][j] = std::nearbyint(static_cast<double>(f.corner[k][j]));
        st[k][0] = static_cast<double>(m.c[k].u) * size.width;
        st[k][1] = (1.0 - static_cast<double>(m.c[k].v)) * size.height;
    }
    return texel::fit_align(pl.p, corner, st, size);
}

} // namespace

void begin_alignment(std::size_t faces) {
    // Each face is counted once, however many brushes print its plane.
    if (!opt.obj.face_map.empty())
        or_abort("Insufficient memory for brushes.", [&] { opt.counted.assign(faces, 0); });
}

void write_brushes(OutFile& f, const modes::Built& built, std::span<const modes::Face> faces,
                   AlignCounts& counts) {
    const ObjectTables& t = opt.obj;
    const bool aligned = !t.face_map.empty();
    std::uint32_t first = 0;
    for (std::uint32_t end : built.ends) {
        f.put("{");
        for (std::uint32_t i = first; i < end; ++i) {
            const modes::Plane& pl = built.planes[i];
            const std::string& texture = t.ttable[pl.texture];
            const std::optional<texel::Fit> laid =
                aligned ? fit_plane(t, faces, pl) : std::optional<texel::Fit>{};
            const texel::Fit fit = laid.value_or(texel::Fit{});
            if (fit.match == texel::Match::none) {
                write_plane(f, pl.p[0], pl.p[1], pl.p[2], texture);
            } else {
                write_plane(f, pl.p[0], pl.p[1], pl.p[2], AlignedTail{texture, fit.align});
            }
            if (laid && opt.counted[pl.face] == 0) {
                opt.counted[pl.face] = 1;
                if (fit.match == texel::Match::nearest) ++counts.nearest;
                if (fit.match == texel::Match::exact) ++counts.exact;
                if (fit.match == texel::Match::none) ++counts.unfitted;
            }
            counts.worst = std::max(counts.worst, fit.worst);
        }
        f.put("\n}\n");
        first = end;
    }
}

} // namespace torvell
