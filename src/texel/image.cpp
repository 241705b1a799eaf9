// Image sizes from the headers of the file formats that textures come in.
#include "texel/texel.h"

namespace texel {

std::optional<ImageSize> image_size(std::span<const unsigned char> /*head*/,
                                    std::string_view /*file_name*/) {
    return std::nullopt;
}

} // namespace texel
