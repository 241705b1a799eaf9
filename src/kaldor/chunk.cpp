// Buffered reading of the scene file.
#include "kaldor/chunk.h"

#include <bit>
#include <cstring>

#include "torvell/torvell.h"

namespace kaldor {

Stream stream;

void unexpected_eof() {
    torvell::abortmsg("Error: Unexpected end of input file", 1);
}

float get_float(const unsigned char* q) {
    return std::bit_cast<float>(get32(q));
}

bool fill(std::size_t n) {
    Stream& s = stream;
    if (s.in == nullptr) return false;
    std::size_t left = static_cast<std::size_t>(s.e - s.p);
    unsigned char* b = s.buf.get();
    std::memmove(b, s.p, left);
    s.base += static_cast<std::uint64_t>(s.p - b);
    s.p = b;
    s.e = b + left;
    while (static_cast<std::size_t>(s.e - s.p) < n) {
        std::size_t got = std::fread(b + left, 1, kReadBuf - left, s.in);
        if (got == 0) {
            if (std::ferror(s.in)) unexpected_eof();
            return false;
        }
        left += got;
        s.e = b + left;
    }
    return true;
}

std::uint64_t tell() {
    return stream.base + static_cast<std::uint64_t>(stream.p - stream.buf.get());
}

void seek(std::uint64_t pos) {
    Stream& s = stream;
    unsigned char* b = s.buf.get();
    if (pos >= s.base && pos - s.base <= static_cast<std::uint64_t>(s.e - b)) {
        s.p = b + (pos - s.base);
        return;
    }
    // Chunk ends lie below 2^32, so the position always fits an off_t.
    if (fseeko(s.in, static_cast<off_t>(pos), SEEK_SET) != 0) unexpected_eof();
    s.base = pos;
    s.p = s.e = b;
}

const char* read_string() {
    char* str = stream.string;
    for (std::size_t i = 0; i < sizeof stream.string; ++i) {
        str[i] = static_cast<char>(read_byte());
        if (str[i] == '\0') return str;
    }
    str[sizeof stream.string - 1] = '\0';
    return str;
}

void start_chunk(Chunk* chunk) {
    chunk->start = tell();
    if (static_cast<std::size_t>(stream.e - stream.p) < 6 && !fill(6)) {
        // A header cut off by the end of the file lies inside no chunk.
        chunk->tag = 0;
        chunk->length = 0;
        chunk->end = chunk->start;
        chunk->at_eof = true;
        return;
    }
    const unsigned char* q = stream.p;
    stream.p += 6;
    chunk->tag = get16(q);
    chunk->length = get32(q + 2);
    chunk->end = chunk->start + chunk->length;
    chunk->at_eof = false;
}

void end_chunk(const Chunk* chunk) {
    if (chunk->at_eof || chunk->length < 6 || chunk->end > 0xFFFFFFFFu) return;
    seek(chunk->end);
}

bool open_input(const std::string& name) {
    Stream& s = stream;
    s.in = std::fopen(name.c_str(), "rb");
    if (s.in == nullptr) return false;
    std::setvbuf(s.in, nullptr, _IONBF, 0);
    if (!s.buf) s.buf = std::make_unique<unsigned char[]>(kReadBuf);
    s.p = s.e = s.buf.get();
    s.base = 0;
    return true;
}

void close_input() {
    if (stream.in != nullptr) std::fclose(stream.in);
    stream.in = nullptr;
}

} // namespace kaldor
