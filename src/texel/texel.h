// Texture alignment: the image size that a texture map's header gives, and
// the shift, rotation and scale under which the map compilers' projection
// lays a face's mapping coordinates on its plane.
//
// Pure functions over plain data: no I/O, no state. The reader finds and
// reads the image file; the brush writer fits and prints each plane.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace texel {

// An image's size in texels, both at least 1.
struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The most bytes of an image file that image_size needs to see: a JPEG's
// size marker may stand after this much of other segments only in files
// no texture is made of.
inline constexpr std::size_t kImageHead = 1 << 20;

// The size that the header `head` (the file's first bytes, up to
// kImageHead of them) gives for a PNG, GIF, BMP, PCX or JPEG file, told by
// its signature, or a TGA file, which has none and is told by `file_name`
// ending in ".tga" (any letter case). nullopt when the bytes are none of
// these, end before the size, or give a width or height of 0.
std::optional<ImageSize> image_size(std::span<const unsigned char> head,
                                    std::string_view file_name);

// The five numbers that end a plane line: "shift_s shift_t rotation
// scale_s scale_t".
struct Align {
    double shift[2] = {0, 0};
    double rotate = 0;
    double scale[2] = {1, 1};
};

enum class Match : std::uint8_t {
    exact,   // every corner within 1/8 texel of its mapping coordinates
    nearest, // the mapping shears: the nearest fit the format can hold
    none,    // the mapping has no area on the plane: left unaligned
};

struct Fit {
    Align align;
    Match match = Match::none;
    double worst = 0; // the largest miss at a corner, in texels, as printed
};

// The alignment under which the compilers' projection of the plane
// through `p` (three whole-number points, normal (p0 - p1) x (p2 - p1))
// gives the texel coordinates `st` at the face corners `corner`, which lie
// on that plane. `st` is in texels: s across the image, t down it. The
// numbers are rounded as print_align prints them, and `worst` is measured
// after that rounding. `size` brings the shifts into [0, width) and
// [0, height).
Fit fit_align(const std::int64_t (&p)[3][3], const double (&corner)[3][3], const double (&st)[3][2],
              ImageSize size);

// The most characters print_align writes.
inline constexpr std::size_t kMaxAlign = 5 * 32;

// Writes " sx sy rot scx scy" (a blank before each number): each the
// shortest decimal that holds the value fit_align rounded it to, no
// exponent, "-0" written "0".
char* print_align(char* out, const Align& a);

} // namespace texel
