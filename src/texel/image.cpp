// Image sizes from the headers of the file formats that textures come in.
//
// Each reader checks that the bytes hold every field it reads before it
// reads one, so that any bytes at all are safe to give it.
#include "texel/texel.h"

namespace texel {
namespace {

using Bytes = std::span<const unsigned char>;

std::uint32_t le16(Bytes b, std::size_t i) {
    return static_cast<std::uint32_t>(b[i] | b[i + 1] << 8);
}

std::uint32_t le32(Bytes b, std::size_t i) {
    return le16(b, i) | le16(b, i + 2) << 16;
}

std::uint32_t be16(Bytes b, std::size_t i) {
    return static_cast<std::uint32_t>(b[i] << 8 | b[i + 1]);
}

std::uint32_t be32(Bytes b, std::size_t i) {
    return be16(b, i) << 16 | be16(b, i + 2);
}

bool starts_with(Bytes b, std::string_view sig) {
    if (b.size() < sig.size()) return false;
    for (std::size_t i = 0; i < sig.size(); ++i)
        if (b[i] != static_cast<unsigned char>(sig[i])) return false;
    return true;
}

std::optional<ImageSize> sized(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    return ImageSize{width, height};
}

std::optional<ImageSize> png(Bytes b) {
    if (b.size() < 24 || !starts_with(b.subspan(12), "IHDR")) return std::nullopt;
    return sized(be32(b, 16), be32(b, 20));
}

std::optional<ImageSize> gif(Bytes b) {
    if (b.size() < 10) return std::nullopt;
    return sized(le16(b, 6), le16(b, 8));
}

// The size of the DIB header at 14 tells the old OS/2 header (12 bytes,
// unsigned 16-bit sizes) from the later ones (signed 32-bit sizes, at
// least 16 bytes so as to hold them). A negative height is a top-down
// image; its magnitude is taken in 64 bits, where -INT32_MIN fits.
std::optional<ImageSize> bmp(Bytes b) {
    if (b.size() < 18) return std::nullopt;
    const std::uint32_t dib = le32(b, 14);
    if (dib == 12) {
        if (b.size() < 22) return std::nullopt;
        return sized(le16(b, 18), le16(b, 20));
    }
    if (dib < 16 || b.size() < 26) return std::nullopt;
    const auto width = static_cast<std::int32_t>(le32(b, 18));
    const auto height = static_cast<std::int64_t>(static_cast<std::int32_t>(le32(b, 22)));
    if (width < 0) return std::nullopt;
    return sized(static_cast<std::uint32_t>(width),
                 static_cast<std::uint32_t>(height < 0 ? -height : height));
}

// A PCX file is told by its first byte, 0x0A, and also by its version
// (0, 2, 3, 4 or 5) and its encoding (1): a TGA file whose image ID is 10
// bytes long starts with 0x0A too, and these tell it apart.
std::optional<ImageSize> pcx(Bytes b) {
    if (b.size() < 12) return std::nullopt;
    const std::uint32_t xmin = le16(b, 4), ymin = le16(b, 6);
    const std::uint32_t xmax = le16(b, 8), ymax = le16(b, 10);
    if (xmax < xmin || ymax < ymin) return std::nullopt;
    return sized(xmax - xmin + 1, ymax - ymin + 1);
}

bool is_pcx(Bytes b) {
    return b.size() >= 3 && b[0] == 0x0A && b[1] <= 5 && b[1] != 1 && b[2] == 1;
}

// Walks the markers after SOI up to the first frame header (SOF0 to SOF15
// but for DHT C4, JPG C8 and DAC CC), which holds the length, the sample
// precision, the height and the width. Scan data (SOS) or the image's end
// (EOI) before it, a segment length below 2 (which counts itself) or a
// byte other than FF where a marker should start means no size is there
// to read.
std::optional<ImageSize> jpeg(Bytes b) {
    std::size_t at = 2;
    for (;;) {
        if (at >= b.size() || b[at] != 0xFF) return std::nullopt;
        while (at < b.size() && b[at] == 0xFF) ++at;
        if (at >= b.size()) return std::nullopt;
        const unsigned marker = b[at++];
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
        if (b.size() - at < 2) return std::nullopt;
        const std::size_t length = be16(b, at);
        if (length < 2) return std::nullopt;
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (length < 7 || b.size() - at < 7) return std::nullopt;
            return sized(be16(b, at + 5), be16(b, at + 3));
        }
        at += length;
    }
}

// The colour-map type (0 or 1) and the image type (colour-mapped, true
// colour or grey, each plain or run-length encoded) are what a TGA header
// has in place of a signature.
std::optional<ImageSize> tga(Bytes b) {
    if (b.size() < 18 || b[1] > 1) return std::nullopt;
    const unsigned type = b[2];
    if (!(type >= 1 && type <= 3) && !(type >= 9 && type <= 11)) return std::nullopt;
    return sized(le16(b, 12), le16(b, 14));
}

bool named_tga(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view ext = name.substr(name.size() - 4);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return ext[0] == '.' && lower(ext[1]) == 't' && lower(ext[2]) == 'g' && lower(ext[3]) == 'a';
}

} // namespace

std::optional<ImageSize> image_size(std::span<const unsigned char> head,
                                    std::string_view file_name) {
    if (starts_with(head, "\x89PNG\r\n\x1A\n")) return png(head);
    if (starts_with(head, "GIF87a") || starts_with(head, "GIF89a")) return gif(head);
    if (starts_with(head, "BM")) return bmp(head);
    if (starts_with(head, "\xFF\xD8")) return jpeg(head);
    if (is_pcx(head)) return pcx(head);
    if (named_tga(file_name)) return tga(head);
    return std::nullopt;
}

} // namespace texel
