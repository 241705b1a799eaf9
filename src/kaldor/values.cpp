// The colour and percentage chunks that several readers share.
#include <cstdint>
#include <cstdio>

#include "kaldor/reader.h"
#include "torvell/abort.h"

namespace kaldor {

namespace {

void parse_colour_f(Colour* colour) {
    colour->red = read_float();
    colour->green = read_float();
    colour->blue = read_float();
}

void parse_colour_24(Colour_24* colour) {
    colour->red = read_byte();
    colour->green = read_byte();
    colour->blue = read_byte();
}

// The word is taken as signed, so 0xFFFF gives -1, not 65535.
int parse_int_percentage() {
    return static_cast<std::int16_t>(read_word());
}

float parse_float_percentage() {
    return read_float();
}

} // namespace

// Expects a colour chunk next in the file and fills `colour` from it, through parse_colour_f or
// parse_colour_24 by its tag; other tags go to abortmsg.
void parse_colour(Colour* colour) {
    Chunk chunk;
    start_chunk(&chunk);
    if (chunk.tag == Tag::colour_f) {
        parse_colour_f(colour);
    } else if (chunk.tag == Tag::colour_24) {
        Colour_24 c24;
        parse_colour_24(&c24);
        // Scales a byte from 0..255 to 0..1: 51 gives 0.2 and 255 gives 1. The float form above is
        // stored unscaled.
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
    // An integer of 50 gives 0.5; the float form is returned as read, with no division.
    if (chunk.tag == Tag::int_percentage) {
        result = static_cast<float>(parse_int_percentage() / 100.0);
    } else if (chunk.tag == Tag::float_percentage) {
        result = parse_float_percentage();
    } else {
        // Unlike a bad colour, this only warns: the result stays 0.
        std::fputs("WARNING: Error parsing percentage", stdout);
    }
    end_chunk(&chunk);
    return result;
}

} // namespace kaldor
