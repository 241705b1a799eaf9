// Buffered reading of the scene file.
#include "kaldor/chunk.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "torvell/abort.h"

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
    unsigned char* b = s.buf.get();
    // Everything before `keep` may go. Plain forward reading keeps only the
    // unread bytes and reads kReadBuf at a time; a pinned position or a
    // long view may use more of the buffer.
    const unsigned char* keep = s.p;
    if (s.pin != kNoPos && s.pin >= s.base &&
        s.pin - s.base < static_cast<std::uint64_t>(s.p - b)) {
        const unsigned char* q = b + (s.pin - s.base);
        if (static_cast<std::size_t>(s.e - q) <= kMaxBuf / 2 &&
            static_cast<std::size_t>(s.p - q) + n <= kMaxBuf)
            keep = q;
    }
    // Room for twice what must be there, so that each read brings at least
    // as much as is kept.
    std::size_t span = static_cast<std::size_t>(s.p - keep) + n;
    std::size_t limit = std::clamp(2 * span, kReadBuf, kMaxBuf);
    if (keep != b) {
        std::size_t left = static_cast<std::size_t>(s.e - keep);
        std::size_t drop = static_cast<std::size_t>(keep - b);
        std::size_t at = static_cast<std::size_t>(s.p - keep);
        std::memmove(b, keep, left);
        s.base += drop;
        s.p = b + at;
        s.e = b + left;
    }
    while (static_cast<std::size_t>(s.e - s.p) < n) {
        std::size_t used = static_cast<std::size_t>(s.e - b);
        std::size_t got = std::fread(b + used, 1, limit - used, s.in);
        if (got == 0) {
            if (std::ferror(s.in)) unexpected_eof();
            return false;
        }
        s.e = b + used + got;
    }
    return true;
}

std::uint64_t available(std::uint64_t pos, std::uint64_t end) {
    Stream& s = stream;
    std::uint64_t have;
    if (s.size != kNoPos) {
        have = s.size;
    } else {
        // A file of unknown size (a pipe): read ahead to see.
        auto want = static_cast<std::size_t>(end - tell());
        if (static_cast<std::size_t>(s.e - s.p) < want) fill(want);
        have = s.base + static_cast<std::uint64_t>(s.e - s.buf.get());
    }
    if (have >= end) return end;
    return have > pos ? have : pos;
}

const unsigned char* view(std::uint64_t pos, std::size_t n) {
    Stream& s = stream;
    const unsigned char* b = s.buf.get();
    std::uint64_t have = s.base + static_cast<std::uint64_t>(s.e - b);
    if (pos >= s.base && pos <= have && have - pos >= n) return b + (pos - s.base);
    seek(pos);
    if (static_cast<std::size_t>(s.e - s.p) < n && !fill(n)) unexpected_eof();
    return s.p;
}

void seek_far(std::uint64_t pos) {
    Stream& s = stream;
    // Chunk ends lie below 2^32, so the position always fits an off_t.
    if (fseeko(s.in, static_cast<off_t>(pos), SEEK_SET) != 0) unexpected_eof();
    s.base = pos;
    s.p = s.e = s.buf.get();
}

const char* read_string() {
    char* str = stream.string;
    // The longest string's bytes, as far as the file holds them, copied up
    // to the terminator.
    const std::size_t room = sizeof stream.string;
    if (static_cast<std::size_t>(stream.e - stream.p) < room) (void)fill(room);
    const std::size_t have = std::min(static_cast<std::size_t>(stream.e - stream.p), room);
    const unsigned char* q = stream.p;
    for (std::size_t i = 0; i < have; ++i) {
        str[i] = static_cast<char>(q[i]);
        if (q[i] == '\0') {
            stream.p = q + i + 1;
            return str;
        }
    }
    if (have < room) unexpected_eof();
    stream.p = q + room;
    str[room - 1] = '\0';
    return str;
}

void header_at_eof(Chunk* chunk) {
    // A header cut off by the end of the file lies inside no chunk.
    chunk->tag = {};
    chunk->length = 0;
    chunk->end = chunk->start;
    chunk->at_eof = true;
}

bool open_input(const std::string& name) {
    Stream& s = stream;
    s.in = std::fopen(name.c_str(), "rb");
    if (s.in == nullptr) return false;
    std::setvbuf(s.in, nullptr, _IONBF, 0);
    if (!s.buf) s.buf = std::make_unique_for_overwrite<unsigned char[]>(kMaxBuf);
    s.p = s.e = s.buf.get();
    s.base = 0;
    s.pin = kNoPos;
    // The size lets a count of records be checked against the file at
    // once, before the records are read.
    s.size = kNoPos;
    if (fseeko(s.in, 0, SEEK_END) == 0) {
        off_t size = ftello(s.in);
        if (size >= 0) s.size = static_cast<std::uint64_t>(size);
    }
    if (fseeko(s.in, 0, SEEK_SET) != 0) {
        s.size = kNoPos;
        std::clearerr(s.in);
    }
    return true;
}

void close_input() {
    if (stream.in != nullptr) std::fclose(stream.in);
    stream.in = nullptr;
}

} // namespace kaldor
