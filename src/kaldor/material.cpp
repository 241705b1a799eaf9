// Material entries: one property record per entry, newest first.
#include <algorithm>
#include <cstring>

#include "kaldor/driver.h"
#include "kaldor/reader.h"
#include "torvell/abort.h"
#include "torvell/names.h"

namespace kaldor {

namespace {

// The name of the last map-name chunk of a map chunk; without one, the name
// of the previous map chunk stays.
const char* parse_mapname(const Chunk* mainchunk) {
    walk(*mainchunk, [](const Chunk& sub) {
        if (sub.tag == Tag::mat_mapname) torvell::copy_name(rd.name, read_string());
    });
    return rd.name;
}

// The name in the last map-name chunk of `map`, read without moving the
// stream and only where the file holds it, or "" without one.
void map_file_name(const Chunk& map, char (&name)[80]) {
    const std::uint64_t back = tell();
    name[0] = '\0';
    walk(map, [&](const Chunk& sub) {
        if (sub.tag != Tag::mat_mapname) return;
        const std::uint64_t at = tell();
        const std::uint64_t end = std::min<std::uint64_t>(sub.end, at + sizeof name - 1);
        if (end <= at || available(at, end) < end) return;
        const unsigned char* q = view(at, static_cast<std::size_t>(end - at));
        std::size_t n = 0;
        while (n < end - at && q[n] != 0) ++n;
        std::memcpy(name, q, n);
        name[n] = '\0';
    });
    seek(back);
}

} // namespace

void parse_mat_entry(const Chunk* mainchunk) {
    MatProp m = create_mprop();
    walk(*mainchunk, [&](const Chunk& sub) {
        switch (sub.tag) {
        case Tag::mat_name:
            torvell::copy_name(m.name, read_string());
            torvell::cleanup_name(m.name);
            break;
        case Tag::mat_ambient:
            parse_colour(&m.ambient);
            break;
        case Tag::mat_diffuse:
            parse_colour(&m.diffuse);
            break;
        case Tag::mat_specular:
            parse_colour(&m.specular);
            break;
        case Tag::mat_shininess:
            m.shininess = static_cast<float>(parse_percentage() * 100.0);
            break;
        case Tag::mat_transparency:
            m.transparency = parse_percentage();
            break;
        case Tag::mat_self_illum:
            m.self_illum = 1;
            break;
        case Tag::mat_texmap:
            map_file_name(sub, m.tex_file);
            m.tex_strength = parse_percentage();
            torvell::copy_name(m.tex_map, parse_mapname(&sub));
            break;
        case Tag::mat_reflmap:
            m.reflection = parse_percentage();
            (void)parse_mapname(&sub);
            break;
        case Tag::mat_bumpmap:
            m.bump_strength = parse_percentage();
            torvell::copy_name(m.bump_map, parse_mapname(&sub));
            break;
        case Tag::mat_acubic:
            if (m.reflection == 0.0f) m.reflection = 1.0f;
            break;
        default:
            break;
        }
    });
    try {
        list_insert(drv.mprop_list, std::move(m));
    } catch (const std::bad_alloc&) {
        torvell::abortmsg("Out of memory adding material", 1);
    }
}

} // namespace kaldor
