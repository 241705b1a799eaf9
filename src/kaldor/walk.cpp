// The walk over the scene's outermost and mesh-data chunks, and the colour
// and percentage value chunks that several readers share.
#include <cstdio>

#include "kaldor/driver.h"
#include "kaldor/reader.h"
#include "torvell/abort.h"

namespace kaldor {

namespace {

void parse_fog_bgnd() {}

void parse_colour_f(Colour* colour) {
    colour->red = read_float();
    colour->green = read_float();
    colour->blue = read_float();
}

// The bytes are read in file order, red first, so these statements can't be swapped.
void parse_colour_24(Colour_24* colour) {
    colour->red = read_byte();
    colour->green = read_byte();
    colour->blue = read_byte();
}

// The cast keeps the sign: 0xFFFF becomes -1, which parse_percentage turns into -0.01.
int parse_int_percentage() {
    return static_cast<std::int16_t>(read_word());
}

float parse_float_percentage() {
    return read_float();
}

// The chunk holds four floats, then a colour chunk, then sub-chunks. Only the third float is kept,
// but the others must still be read, or parse_colour would start in the middle of them.
void parse_fog(const Chunk* mainchunk) {
    (void)read_float();
    (void)read_float();
    drv.fog_distance = read_float();
    (void)read_float();
    parse_colour(&drv.fog_colour);
    walk(*mainchunk, [](const Chunk& sub) {
        if (sub.tag == 0x2210) parse_fog_bgnd();
    });
}

void parse_mdata(const Chunk* mainchunk) {
    Colour bgnd_colour = Black;
    walk(*mainchunk, [&](const Chunk& sub) {
        // The tag numbers are those listed in tags.h: 0x1200 solid_bgnd, 0x2100 ambient_light,
        // 0x2200 fog, 0x2210 fog_bgnd, 0x4000 named_object, 0xAFFF mat_entry.
        switch (sub.tag) {
        case 0x1200:
            parse_colour(&bgnd_colour);
            break;
        case 0x2100:
            parse_colour(&drv.global_amb);
            break;
        case 0x2200:
            parse_fog(&sub);
            break;
        case 0x2210:
            parse_fog_bgnd();
            break;
        case 0x4000:
            parse_named_object(&sub);
            break;
        case 0xAFFF:
            parse_mat_entry(&sub);
            break;
        default:
            break; // 0x1201 and 0x2201 among them: nothing to read
        }
    });
}

// Only the editor's data (0x3D3D) is descended into; other chunks at this level, such as the
// keyframer's 0xB000, are passed over.
void parse_3ds(const Chunk* mainchunk) {
    walk(*mainchunk, [](const Chunk& sub) {
        if (sub.tag == 0x3D3D) parse_mdata(&sub);
    });
}

} // namespace

void parse_colour(Colour* colour) {
    Chunk chunk;
    start_chunk(&chunk);
    // 0x0010 holds three floats, stored as they are; 0x0011 holds three bytes, divided by 255, so
    // 51 gives 0.2. The gamma-corrected 0x0012 is not accepted and ends in abortmsg.
    if (chunk.tag == 0x0010) {
        parse_colour_f(colour);
    } else if (chunk.tag == 0x0011) {
        Colour_24 c24;
        parse_colour_24(&c24);
        colour->red = static_cast<float>(c24.red / 255.0);
        colour->green = static_cast<float>(c24.green / 255.0);
        colour->blue = static_cast<float>(c24.blue / 255.0);
    } else {
        torvell::abortmsg("Error parsing color", 1);
    }
    end_chunk(&chunk);
}

float parse_percentage() {
    float result = 0.0f;
    Chunk chunk;
    start_chunk(&chunk);
    // 0x0030 is a whole number of hundredths, so 25 gives 0.25; 0x0031 is a float returned
    // unscaled. With another tag the result stays 0 after the warning.
    if (chunk.tag == 0x0030) {
        result = static_cast<float>(parse_int_percentage() / 100.0);
    } else if (chunk.tag == 0x0031) {
        result = parse_float_percentage();
    } else {
        std::fputs("WARNING: Error parsing percentage", stdout);
    }
    end_chunk(&chunk);
    return result;
}

void parse_file() {
    Chunk chunk;
    start_chunk(&chunk);
    // A matching tag is not enough: a chunk flagged at_eof is refused too, before parse_3ds walks
    // it.
    if (chunk.tag != 0x4D4D || chunk.at_eof)
        torvell::abortmsg("Error: Input file is not a 3DS file--", 1);
    parse_3ds(&chunk);
    end_chunk(&chunk);
}

} // namespace kaldor
