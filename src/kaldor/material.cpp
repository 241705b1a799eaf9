// Material entries: one property record per entry, newest first.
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
        if (sub.tag == 0xA300) torvell::copy_name(rd.name, read_string());
    });
    return rd.name;
}

} // namespace

void parse_mat_entry(const Chunk* mainchunk) {
    MatProp m = create_mprop();
    walk(*mainchunk, [&](const Chunk& sub) {
        switch (sub.tag) {
        case 0xA000:
            torvell::copy_name(m.name, read_string());
            torvell::cleanup_name(m.name);
            break;
        case 0xA010:
            parse_colour(&m.ambient);
            break;
        case 0xA020:
            parse_colour(&m.diffuse);
            break;
        case 0xA030:
            parse_colour(&m.specular);
            break;
        case 0xA040:
            m.shininess = static_cast<float>(parse_percentage() * 100.0);
            break;
        case 0xA050:
            m.transparency = parse_percentage();
            break;
        case 0xA080:
            m.self_illum = 1;
            break;
        case 0xA200:
            m.tex_strength = parse_percentage();
            torvell::copy_name(m.tex_map, parse_mapname(&sub));
            break;
        case 0xA220:
            m.reflection = parse_percentage();
            (void)parse_mapname(&sub);
            break;
        case 0xA230:
            m.bump_strength = parse_percentage();
            torvell::copy_name(m.bump_map, parse_mapname(&sub));
            break;
        case 0xA310:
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
