// The scene's outermost chunks: the main chunk, the editor's mesh data
// (background, ambient light, fog, named objects, material entries) and
// the fog chunk.
#include "kaldor/driver.h"
#include "kaldor/reader.h"
#include "torvell/abort.h"

namespace kaldor {

namespace {

void parse_fog_bgnd() {}

void parse_fog(const Chunk* mainchunk) {
    (void)read_float();
    (void)read_float();
    drv.fog_distance = read_float();
    (void)read_float();
    parse_colour(&drv.fog_colour);
    walk(*mainchunk, [](const Chunk& sub) {
        if (sub.tag == Tag::fog_bgnd) parse_fog_bgnd();
    });
}

void parse_mdata(const Chunk* mainchunk) {
    Colour bgnd_colour = Black;
    walk(*mainchunk, [&](const Chunk& sub) {
        switch (sub.tag) {
        case Tag::solid_bgnd:
            parse_colour(&bgnd_colour);
            break;
        case Tag::ambient_light:
            parse_colour(&drv.global_amb);
            break;
        case Tag::fog:
            parse_fog(&sub);
            break;
        case Tag::fog_bgnd:
            parse_fog_bgnd();
            break;
        case Tag::named_object:
            parse_named_object(&sub);
            break;
        case Tag::mat_entry:
            parse_mat_entry(&sub);
            break;
        default:
            break; // use_solid_bgnd and use_fog among them: nothing to read
        }
    });
}

void parse_3ds(const Chunk* mainchunk) {
    walk(*mainchunk, [](const Chunk& sub) {
        if (sub.tag == Tag::mdata) parse_mdata(&sub);
    });
}

} // namespace

void parse_file() {
    Chunk chunk;
    start_chunk(&chunk);
    if (chunk.tag != Tag::main || chunk.at_eof)
        torvell::abortmsg("Error: Input file is not a 3DS file--", 1);
    parse_3ds(&chunk);
    end_chunk(&chunk);
}

} // namespace kaldor
