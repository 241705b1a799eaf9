// The chunk stream: chunk headers and little-endian values of the scene
// file, read through the reader's own buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "kaldor/tags.h"

namespace kaldor {

// One chunk header. `end` is start + length, kept exactly in 64 bits; a
// chunk whose end passes 2^32 - 1 is one the format cannot describe.
struct Chunk {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint32_t length = 0;
    Tag tag = {};
    bool at_eof = false; // the header ran into the end of the file
};

inline constexpr std::uint64_t kNoPos = ~std::uint64_t{0};

struct Stream {
    std::FILE* in = nullptr;
    std::unique_ptr<unsigned char[]> buf;
    const unsigned char* p = nullptr; // next byte
    const unsigned char* e = nullptr; // end of buffered data
    std::uint64_t base = 0;           // file position of buf[0]
    std::uint64_t size = kNoPos;      // the file's size, kNoPos if unknown
    // Bytes from this position on stay buffered while they lie behind the
    // read position and within half the buffer of its end: records that are
    // read later than the chunk that holds their count.
    std::uint64_t pin = kNoPos;
    char string[80] = {}; // read_string's buffer
};

extern Stream stream;

// Starts reading the scene file `name`; false if it cannot be opened.
bool open_input(const std::string& name);
void close_input();

// One read of plain forward reading; the buffer holds up to kMaxBuf bytes
// when records are looked at out of order.
inline constexpr std::size_t kReadBuf = 256 * 1024;
inline constexpr std::size_t kMaxBuf = 2 * 1024 * 1024;

// Makes at least n bytes (n <= kMaxBuf / 2) available at stream.p; false at
// the end of the file.
bool fill(std::size_t n);

// The end of the bytes of [pos, end) that the file holds: end, or the end
// of the file when that comes first. pos is at or after the read position.
std::uint64_t available(std::uint64_t pos, std::uint64_t end);

// The n bytes (n <= kMaxBuf / 2) at file position pos, which the file
// holds. The read position may move; the pointer is valid until the next
// read.
const unsigned char* view(std::uint64_t pos, std::size_t n);

// Ends the run: body data was wanted past the end of the file.
[[noreturn]] void unexpected_eof();

inline const unsigned char* need(std::size_t n) {
    if (static_cast<std::size_t>(stream.e - stream.p) < n && !fill(n)) unexpected_eof();
    const unsigned char* q = stream.p;
    stream.p += n;
    return q;
}

inline std::uint16_t get16(const unsigned char* q) {
    return static_cast<std::uint16_t>(q[0] | q[1] << 8);
}
inline std::uint32_t get32(const unsigned char* q) {
    return static_cast<std::uint32_t>(q[0]) | static_cast<std::uint32_t>(q[1]) << 8 |
           static_cast<std::uint32_t>(q[2]) << 16 | static_cast<std::uint32_t>(q[3]) << 24;
}
float get_float(const unsigned char* q);

inline std::uint8_t read_byte() {
    return *need(1);
}
inline std::uint16_t read_word() {
    return get16(need(2));
}
inline std::uint32_t read_dword() {
    return get32(need(4));
}
inline float read_float() {
    return get_float(need(4));
}
inline void read_point(float* v) {
    const unsigned char* q = need(12);
    v[0] = get_float(q);
    v[1] = get_float(q + 4);
    v[2] = get_float(q + 8);
}
// Reads a zero-terminated string of at most 80 bytes into stream.string.
// Without a terminator in them, the text is cut to 79 characters.
const char* read_string();

inline std::uint64_t tell() {
    return stream.base + static_cast<std::uint64_t>(stream.p - stream.buf.get());
}

// seek() to a position outside the buffer.
void seek_far(std::uint64_t pos);

inline void seek(std::uint64_t pos) {
    Stream& s = stream;
    unsigned char* b = s.buf.get();
    if (pos >= s.base && pos - s.base <= static_cast<std::uint64_t>(s.e - b))
        s.p = b + (pos - s.base);
    else
        seek_far(pos);
}

// start_chunk() where the file ends before a whole header.
void header_at_eof(Chunk* chunk);

// Chunks are read in the walks and the value readers, once per chunk of
// the file, so the common case stays inline.
inline void start_chunk(Chunk* chunk) {
    chunk->start = tell();
    if (static_cast<std::size_t>(stream.e - stream.p) < 6 && !fill(6)) {
        header_at_eof(chunk);
        return;
    }
    const unsigned char* q = stream.p;
    stream.p += 6;
    chunk->tag = static_cast<Tag>(get16(q));
    chunk->length = get32(q + 2);
    chunk->end = chunk->start + chunk->length;
    chunk->at_eof = false;
}

// Moves to the chunk's end. A chunk too short to hold its header or one
// that passes the format's 4 GiB limit leaves the stream where it is, so
// reading always moves forward.
inline void end_chunk(const Chunk* chunk) {
    if (chunk->at_eof || chunk->length < 6 || chunk->end > 0xFFFFFFFFu) return;
    seek(chunk->end);
}

// Whether a sub-chunk lies within its parent and may be dispatched.
inline bool inside(const Chunk& s, const Chunk& parent) {
    return !s.at_eof && s.length >= 6 && s.end <= 0xFFFFFFFFu && s.end <= parent.end;
}

// Walks the sub-chunks of `parent` from the current position: each one that
// lies within the parent goes to handle(sub), then the stream moves to its
// end. The first one that does not lie within ends the walk.
template <class F> void walk(const Chunk& parent, F&& handle) {
    Chunk sub;
    for (;;) {
        start_chunk(&sub);
        if (!inside(sub, parent)) return;
        handle(sub);
        end_chunk(&sub);
    }
}

} // namespace kaldor
