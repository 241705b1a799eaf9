// libFuzzer target: texel::image_size on arbitrary bytes, the header of a
// texture map file as the reader hands it over.
//
// The first byte picks the file's name, so that the TGA reader, which only
// the name selects, is reached as often as the others; the rest is the
// header. Every input must give no size, or one of at least 1 by 1 that
// further bytes after the header do not change: a size is read only from
// bytes the header holds.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "texel/texel.h"

namespace {

void broken(const char* rule) {
    std::fprintf(stderr, "brennik_fuzz_image: %s\n", rule);
    __builtin_trap();
}

constexpr std::string_view kNames[] = {"wall.tga", "WALL.TGA", "wall.png", "wall", "wall.tga.bmp"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view name = kNames[data[0] % std::size(kNames)];
    // A copy of exactly the header's bytes, so that AddressSanitizer sees
    // any read past them.
    const std::vector<unsigned char> head(data + 1, data + size);
    const std::optional<texel::ImageSize> got = texel::image_size(head, name);
    if (!got) return 0;
    if (got->width == 0 || got->height == 0) broken("a size of 0");
    std::vector<unsigned char> longer = head;
    longer.resize(head.size() + 64, 0xFF);
    const std::optional<texel::ImageSize> again = texel::image_size(longer, name);
    if (!again || again->width != got->width || again->height != got->height)
        broken("bytes after the header changed the size");
    return 0;
}
