// image_size: the size that each texture format's header gives, and the
// headers it refuses. The images are a few bytes each, built here: just
// enough of each header to hold its size.
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "texel/texel.h"

namespace {

using Bytes = std::vector<unsigned char>;

// An image file and the fewest of its first bytes that give its size.
struct Image {
    Bytes bytes;
    std::size_t end = 0;
};

// Writes the low byte first and keeps only the low 16 bits without a check: 640 (0x0280) becomes
// 80 02, and 65536 would become 00 00. Callers must keep 16-bit fields in range themselves.
void le16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

// The low half goes first, so -480 from bmp, cast to 0xFFFFFE20, is laid down as 20 FE FF FF.
void le32(Bytes& b, std::uint32_t v) {
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

void be16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}

// The high half goes first, the reverse of le32: 70000 (0x00011170) becomes 00 01 11 70, which a
// reader of only two width bytes would get wrong.
void be32(Bytes& b, std::uint32_t v) {
    be16(b, v >> 16);
    be16(b, v & 0xFFFF);
}

void text(Bytes& b, std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
}

// `chunk` must be four characters long, or the width and height move away from offsets 16 and 20.
Image png(std::uint32_t w, std::uint32_t h, std::string_view chunk = "IHDR") {
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    be32(b, 13);
    text(b, chunk);
    be32(b, w);
    be32(b, h);
    // The CRC bytes are the same whatever the size, so the PNG rows hold only while image_size
    // does not check the CRC.
    b.insert(b.end(), {8, 2, 0, 0, 0, 0x12, 0x34, 0x56, 0x78}); // depth, colour, ..., CRC
    // 8 bytes of signature, 4 of chunk length, 4 of chunk type, then 4 each of width and height:
    // 24.
    return {b, 24};
}

// `sig` must be six characters long. The two 16-bit sizes follow it, which puts the end of the
// height at 6 + 2 + 2 = 10.
Image gif(std::uint32_t w, std::uint32_t h, std::string_view sig = "GIF89a") {
    Bytes b;
    text(b, sig);
    le16(b, w);
    le16(b, h);
    b.insert(b.end(), {0xF7, 0, 0});
    return {b, 10};
}

// A BITMAPINFOHEADER, or another DIB header of `dib` bytes with the same
// fields at its start.
Image bmp(std::int32_t w, std::int32_t h, std::uint32_t dib = 40) {
    Bytes b = {'B', 'M'};
    // The file size and the pixel offset describe a whole file, but the buffer stops after 30
    // bytes whatever `dib` is. With the default 40 the size field says 70, so the BMP rows need an
    // image_size that does not hold these fields against the length it is given.
    le32(b, 14 + dib + 16);
    le32(b, 0);
    le32(b, 14 + dib);
    le32(b, dib);
    le32(b, static_cast<std::uint32_t>(w));
    le32(b, static_cast<std::uint32_t>(h));
    le16(b, 1);  // planes
    le16(b, 24); // bits per pixel
    // 14 bytes of file header, the 4-byte DIB size, then 4 each of width and height: 26.
    return {b, 26};
}

// The OS/2 BITMAPCOREHEADER: 16-bit sizes.
Image bmp_core(std::uint32_t w, std::uint32_t h) {
    Bytes b = {'B', 'M'};
    le32(b, 14 + 12 + 16);
    le32(b, 0);
    le32(b, 14 + 12);
    le32(b, 12);
    le16(b, w);
    le16(b, h);
    le16(b, 1);
    le16(b, 24);
    // The sizes are two bytes each here, so they end at 14 + 4 + 2 + 2 = 22, four bytes sooner
    // than in bmp.
    return {b, 22};
}

// Takes the window's corners, not a size. Both corners belong to the image, so the width is xmax -
// xmin + 1: 10 to 329 gives 320, and 65535 to 65535 gives 1.
Image pcx(std::uint32_t xmin, std::uint32_t ymin, std::uint32_t xmax, std::uint32_t ymax) {
    Bytes b = {0x0A, 5, 1, 8}; // version 5, run-length encoded, 8 bits
    le16(b, xmin);
    le16(b, ymin);
    le16(b, xmax);
    le16(b, ymax);
    le16(b, 72);
    le16(b, 72);
    return {b, 12};
}

// A TGA header with an image ID of `id_length` bytes after it.
Image tga(std::uint32_t w, std::uint32_t h, unsigned char type = 2, unsigned char id_length = 0,
          unsigned char colour_map = 0) {
    // The ID length is the file's first byte. A length of 10 makes it 0x0A, the byte a PCX file
    // starts with, and the rows with a 10-byte ID use this to check that such a TGA is not taken
    // for a PCX.
    Bytes b = {id_length, colour_map, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    le16(b, w);
    le16(b, h);
    b.insert(b.end(), {32, 8});
    b.insert(b.end(), id_length, 'i');
    // The height already ends at byte 16, but `end` counts the whole 18-byte header. The cut test
    // therefore asks for no size from 16 or 17 bytes as well.
    return {b, 18};
}

// A JPEG segment: marker, length (which counts itself) and payload.
Bytes segment(unsigned char marker, const Bytes& payload) {
    Bytes b = {0xFF, marker};
    // The length field includes its own two bytes but not the marker, so app0's 14 bytes of
    // payload give 16. A payload over 65533 bytes would not fit the field and would wrap.
    be16(b, static_cast<std::uint32_t>(payload.size() + 2));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

Bytes app0() {
    return segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0});
}

// If read as a frame header, this table would give 0x0304 by 0x0102.
Bytes dht() {
    // Marker C4 lies inside the range C0 to CF that frame headers use, but it holds a table. A
    // reader that took the whole range for frames would stop here, with 00 as precision, 01 02 as
    // height and 03 04 as width.
    return segment(0xC4, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07});
}

// SOI, the bytes `before`, a frame header of marker `sof`, a scan header
// and EOI.
Image jpeg(const Bytes& before, unsigned char sof, std::uint32_t w, std::uint32_t h) {
    Bytes b = {0xFF, 0xD8};
    b.insert(b.end(), before.begin(), before.end());
    // Must be taken before the frame is appended, while b.size() is still the offset of the
    // frame's marker. The 9 bytes are 2 + 2 + 1 + 2 + 2, so with nothing in `before` the size ends
    // at 2 + 9 = 11.
    const std::size_t end = b.size() + 9; // marker, length, precision, height, width
    Bytes frame = {8};
    // A JPEG frame holds the height before the width, unlike the other formats here.
    be16(frame, h);
    be16(frame, w);
    frame.insert(frame.end(), {1, 1, 0x11, 0});
    const Bytes sof_segment = segment(sof, frame);
    b.insert(b.end(), sof_segment.begin(), sof_segment.end());
    const Bytes sos = segment(0xDA, {1, 1, 0, 0, 63, 0});
    b.insert(b.end(), sos.begin(), sos.end());
    b.insert(b.end(), {0x12, 0x34, 0xFF, 0xD9});
    return {b, end};
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// The result as text, so that a failure shows both sizes.
std::string show(std::optional<texel::ImageSize> s) {
    if (!s) return "none";
    return std::to_string(s->width) + "x" + std::to_string(s->height);
}

// image_size over a buffer of exactly `n` bytes of its own: a read past
// them is a read past the allocation, which the address sanitizer sees.
std::string size_of(const Bytes& b, std::size_t n, std::string_view name) {
    // `n` must not exceed b.size(). The copy is needed because a shorter view of `b` would leave
    // the bytes after the cut readable, and a read past `n` would go unnoticed.
    const Bytes own(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
    return show(texel::image_size(own, name));
}

std::string size_of(const Bytes& b, std::string_view name) {
    return size_of(b, b.size(), name);
}

// `name` is the file name handed to image_size along with the bytes, and `size` is the expected
// text in the form show writes, width first.
struct GoodRow {
    const char* label;
    Image image;
    const char* name;
    const char* size;
};

// Three tests share these rows, so a new row is also cut short and has its bytes changed. Its
// `end` must be exact: too small and the read from just the header fails, too large and a cut
// below `end` still gives a size.
std::vector<GoodRow> good_rows() {
    return {
        {"PNG", png(640, 480), "wall.png", "640x480"},
        {"PNG wider than 16 bits", png(70000, 3), "wall.png", "70000x3"},
        {"PNG whose name ends in .tga", png(64, 32), "wall.tga", "64x32"},
        {"GIF89a", gif(320, 200), "wall.gif", "320x200"},
        {"GIF87a", gif(640, 480, "GIF87a"), "wall.gif", "640x480"},
        {"BMP bottom-up", bmp(640, 480), "wall.bmp", "640x480"},
        {"BMP top-down (negative height)", bmp(640, -480), "wall.bmp", "640x480"},
        {"BMP of the largest sizes, height INT32_MIN", bmp(INT32_MAX, INT32_MIN), "wall.bmp",
         "2147483647x2147483648"},
        {"BMP with a BITMAPV5HEADER", bmp(256, 128, 124), "wall.bmp", "256x128"},
        {"BMP with the OS/2 core header", bmp_core(640, 480), "wall.bmp", "640x480"},
        {"PCX", pcx(0, 0, 639, 479), "wall.pcx", "640x480"},
        {"PCX whose window does not start at 0", pcx(10, 20, 329, 219), "wall.pcx", "320x200"},
        {"PCX of one texel at the last position", pcx(65535, 65535, 65535, 65535), "wall.pcx",
         "1x1"},
        {"PCX whose name ends in .tga", pcx(0, 0, 31, 15), "wall.tga", "32x16"},
        {"PCX of 65536 texels across", pcx(0, 0, 65535, 0), "wall.pcx", "65536x1"},
        {"JPEG baseline", jpeg({}, 0xC0, 640, 480), "wall.jpg", "640x480"},
        {"JPEG with APP0, DQT and DHT before the frame", //
         jpeg(cat({app0(), segment(0xDB, Bytes(65, 1)), dht()}), 0xC0, 1024, 768), "wall.jpg",
         "1024x768"},
        {"JPEG progressive (C2)", jpeg(cat({app0(), dht()}), 0xC2, 300, 500), "wall.jpg",
         "300x500"},
        {"JPEG lossless arithmetic (CF)", jpeg({}, 0xCF, 17, 9), "wall.jpg", "17x9"},
        {"JPEG with JPG (C8) and DAC (CC) segments before the frame",
         jpeg(cat({segment(0xC8, {0, 1, 2, 3, 4, 5}), segment(0xCC, {0, 1, 2, 3, 4, 5})}), 0xC1, 80,
              60),
         "wall.jpg", "80x60"},
        {"JPEG with fill bytes and markers that have no length",
         jpeg({0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xD0, 0xFF, 0xD7, 0xFF, 0xD8, 0xFF, 0xFF, 0xE1, 0, 2},
              0xC0, 33, 44),
         "wall.jpg", "33x44"},
        {"TGA", tga(640, 480), "wall.tga", "640x480"},
        {"TGA named in capitals", tga(640, 480), "WALL.TGA", "640x480"},
        {"TGA named in mixed case with a path", tga(128, 64), "maps/tex/Wall.TgA", "128x64"},
        {"TGA grey, run-length encoded", tga(32, 16, 11), "wall.tga", "32x16"},
        // The first byte of these is 0x0A, as a PCX file's is.
        {"TGA with a 10-byte image ID", tga(256, 128, 2, 10), "wall.tga", "256x128"},
        {"TGA colour-mapped, run-length encoded, with a 10-byte image ID", tga(64, 64, 9, 10, 1),
         "wall.tga", "64x64"},
    };
}

TEST(ImageSize, ReadsEachFormatsHeader) {
    for (const GoodRow& r : good_rows()) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(size_of(r.image.bytes, r.name), r.size);
        // Cutting the file right after its size shows that nothing behind it is needed, such as a
        // PNG's CRC or the rest of a BMP header.
        EXPECT_EQ(size_of(r.image.bytes, r.image.end, r.name), r.size) << "given just the header";
    }
}

TEST(ImageSize, RefusesEveryImageCutBeforeItsSize) {
    for (const GoodRow& r : good_rows()) {
        SCOPED_TRACE(r.label);
        // Runs from no bytes up to one short of `end`, 0 to 23 for a PNG. A cut PCX named wall.tga
        // must not pass as a TGA either.
        for (std::size_t n = 0; n < r.image.end; ++n)
            EXPECT_EQ(size_of(r.image.bytes, n, r.name), "none") << "cut at " << n;
    }
}

// Any one byte of a good header changed to something else: the result may
// be any size or none, but never a size of 0, and no read goes past the
// bytes (under the address sanitizer).
TEST(ImageSize, ChangedHeaderBytesGiveNoZeroSize) {
    for (const GoodRow& r : good_rows()) {
        SCOPED_TRACE(r.label);
        for (std::size_t i = 0; i < r.image.bytes.size(); ++i) {
            // The values take in both ends of a byte and both sides of its sign bit. One may equal
            // the byte already there, which only repeats the unchanged file.
            for (const unsigned char v :
                 std::initializer_list<unsigned char>{0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}) {
                // A fresh copy for each value keeps the change to a single byte.
                Bytes b = r.image.bytes;
                b[i] = v;
                const auto s = texel::image_size(b, r.name);
                // Byte 23 of the 70000x3 PNG is its height's last byte. Setting it to 00 makes the
                // height 0, and the only result allowed is then none.
                EXPECT_TRUE(!s || (s->width >= 1 && s->height >= 1)) << i << " = " << int{v};
            }
        }
    }
}

struct BadRow {
    const char* label;
    Bytes bytes;
    const char* name;
};

// Works on its own copy, and at() throws if the new bytes would run past the end, so a wrong
// offset in a row shows up instead of writing outside the buffer.
Bytes with(Bytes b, std::size_t at, std::initializer_list<unsigned char> v) {
    for (const unsigned char c : v) b.at(at++) = c;
    return b;
}

TEST(ImageSize, RefusesBadHeaders) {
    const Bytes soi = {0xFF, 0xD8};
    const Bytes sos = segment(0xDA, {1, 1, 0, 0, 63, 0});
    const Bytes eoi = {0xFF, 0xD9};
    // A whole good JPEG, placed after the faulty part in several rows. An image_size that skipped
    // the fault and read on would find 640x480 there and fail the row.
    const Bytes frame = jpeg({}, 0xC0, 640, 480).bytes;
    // Some rows fail by arithmetic. A PCX window from 10 to 5 has -4 texels, a huge number if kept
    // unsigned. JPEG lengths 0 and 1 are less than the length field itself. A frame length of 6
    // leaves 4 bytes of payload where precision, height and width need 5, although the fifth byte
    // is there in the file.
    const std::vector<BadRow> rows = {
        {"no bytes", {}, "wall.tga"},
        {"unknown bytes", {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'E', 'B', 'P'}, "wall.webp"},
        {"text named .tga", Bytes(30, 'x'), "wall.tga"},
        {"a text file that starts with a new line", with(Bytes(30, 'x'), 0, {'\n'}), "wall.pcx"},

        {"TGA not named .tga", tga(64, 64).bytes, "wall.png"},
        {"TGA with no name", tga(64, 64).bytes, ""},
        {"TGA named tga without the dot", tga(64, 64).bytes, "walltga"},
        {"TGA named .tga.bak", tga(64, 64).bytes, "wall.tga.bak"},
        {"TGA of colour-map type 2", tga(64, 64, 2, 0, 2).bytes, "wall.tga"},
        {"TGA of image type 0 (no image)", tga(64, 64, 0).bytes, "wall.tga"},
        {"TGA of image type 4", tga(64, 64, 4).bytes, "wall.tga"},
        {"TGA of image type 8", tga(64, 64, 8).bytes, "wall.tga"},
        {"TGA of image type 12", tga(64, 64, 12).bytes, "wall.tga"},
        {"TGA of width 0", tga(0, 64).bytes, "wall.tga"},
        {"TGA of height 0", tga(64, 0).bytes, "wall.tga"},

        {"PNG of width 0", png(0, 64).bytes, "wall.png"},
        {"PNG of height 0", png(64, 0).bytes, "wall.png"},
        {"PNG whose first chunk is not IHDR", png(64, 64, "IDAT").bytes, "wall.png"},
        {"PNG whose first chunk is ihdr in small letters", png(64, 64, "ihdr").bytes, "wall.png"},
        {"GIF of width 0", gif(0, 64).bytes, "wall.gif"},
        {"GIF of height 0", gif(64, 0).bytes, "wall.gif"},
        {"GIF of an unknown version", gif(64, 64, "GIF88a").bytes, "wall.gif"},

        {"BMP of width 0", bmp(0, 64).bytes, "wall.bmp"},
        {"BMP of height 0", bmp(64, 0).bytes, "wall.bmp"},
        {"BMP of negative width", bmp(-64, 64).bytes, "wall.bmp"},
        {"BMP of width INT32_MIN", bmp(INT32_MIN, 64).bytes, "wall.bmp"},
        {"BMP whose DIB header is 0 bytes", bmp(64, 64, 0).bytes, "wall.bmp"},
        {"BMP whose DIB header is 13 bytes", bmp(64, 64, 13).bytes, "wall.bmp"},
        {"BMP core header of width 0", bmp_core(0, 64).bytes, "wall.bmp"},
        {"BMP core header of height 0", bmp_core(64, 0).bytes, "wall.bmp"},

        {"PCX whose xmax is below xmin", pcx(10, 0, 5, 63).bytes, "wall.pcx"},
        {"PCX whose ymax is below ymin", pcx(0, 10, 63, 5).bytes, "wall.pcx"},
        {"PCX of version 1", with(pcx(0, 0, 63, 63).bytes, 1, {1}), "wall.pcx"},

        {"JPEG of height 0 (set later by DNL)", jpeg({}, 0xC0, 64, 0).bytes, "wall.jpg"},
        {"JPEG of width 0", jpeg({}, 0xC0, 0, 64).bytes, "wall.jpg"},
        {"JPEG of SOI only", soi, "wall.jpg"},
        {"JPEG of SOI and fill bytes", cat({soi, Bytes(20, 0xFF)}), "wall.jpg"},
        {"JPEG that reaches SOS without a frame", cat({soi, app0(), dht(), sos, frame}),
         "wall.jpg"},
        {"JPEG that reaches EOI without a frame", cat({soi, app0(), eoi, frame}), "wall.jpg"},
        {"JPEG whose segment runs past the end", cat({soi, app0(), {0xFF, 0xE1, 0x01, 0x00, 1}}),
         "wall.jpg"},
        {"JPEG segment of length 0", cat({soi, {0xFF, 0xE0, 0, 0}, frame}), "wall.jpg"},
        {"JPEG segment of length 1", cat({soi, {0xFF, 0xE0, 0, 1}, frame}), "wall.jpg"},
        {"JPEG frame of length 1", cat({soi, {0xFF, 0xC0, 0, 1, 8, 0, 64, 0, 64}}), "wall.jpg"},
        {"JPEG frame too short for its size", cat({soi, {0xFF, 0xC0, 0, 6, 8, 0, 64, 0, 64}}),
         "wall.jpg"},
        {"JPEG with a byte other than FF where a marker starts",
         cat({soi, app0(), {0x00}, Bytes(frame.begin() + 2, frame.end())}), "wall.jpg"},
    };
    for (const BadRow& r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(size_of(r.bytes, r.name), "none");
    }
}

} // namespace
