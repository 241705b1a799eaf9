// Lights, spotlights and cameras of named objects.
#include "kaldor/driver.h"
#include "kaldor/reader.h"

namespace kaldor {

namespace {

void parse_dl_spotlight() {
    read_point(rd.target);
    rd.hotspot = read_float();
    rd.falloff = read_float();
}

} // namespace

void parse_n_direct_light(const Chunk* mainchunk) {
    int spot_flag = 0;
    int light_off = 0;
    read_point(rd.pos);
    parse_colour(&rd.col);
    walk(*mainchunk, [&](const Chunk& sub) {
        if (sub.tag == Tag::dl_spotlight) {
            parse_dl_spotlight();
            spot_flag = 1;
        } else if (sub.tag == Tag::dl_off) {
            light_off = 1;
        }
    });
    if (light_off != 0) return;
    if (spot_flag == 0)
        write_light(drv.out, rd.obj_name, rd.pos, rd.col);
    else
        write_spot(drv.out, rd.obj_name, rd.pos, rd.target, rd.col, rd.hotspot, rd.falloff);
}

// A camera's position, target, bank angle and lens are read and write
// nothing.
void parse_n_camera() {
    Vector position;
    Vector target;
    read_point(position);
    read_point(target);
    (void)read_float(); // bank angle
    (void)read_float(); // lens
}

} // namespace kaldor
