// The shared failure path and the file-name and identifier utilities.
#include <cstring>
#include <random>

#include "torvell/abort.h"
#include "torvell/names.h"

namespace torvell {

void abortmsg(const std::string& msg, int exit_code) {
    throw Abort{exit_code, "\n" + msg + "\n"};
}

void fail_print(std::string text) {
    throw Abort{1, std::move(text)};
}

namespace {

// Where the last path component of `fname` begins. On Windows a drive's
// colon also ends a component: "D:room" is "room" in the current directory
// of drive D.
std::size_t last_component(const std::string& fname) {
    std::size_t sep = fname.find_last_of("/\\");
    std::size_t base = sep == std::string::npos ? 0 : sep + 1;
#ifdef _WIN32
    if (base == 0 && fname.size() >= 2 && fname[1] == ':') {
        auto c = static_cast<unsigned char>(fname[0] | 0x20);
        if (c >= 'a' && c <= 'z') base = 2;
    }
#endif
    return base;
}

} // namespace

void add_ext(std::string& fname, const char* ext, int force) {
    // Only the last path component can hold the extension: a dot in a
    // directory name is no extension.
    std::size_t dot = fname.find('.', last_component(fname));
    if (dot != std::string::npos && force == 0) return;
    if (dot != std::string::npos) fname.resize(dot);
    fname += '.';
    fname += ext;
}

namespace {

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool is_alnum(unsigned char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Trailing bytes that a name loses: control codes, blanks, DEL, bytes above
// 127 and double quotes.
bool is_trailing_junk(unsigned char c) {
    return c <= ' ' || c >= 127 || c == '"';
}

} // namespace

void cleanup_name(char* name, std::size_t size) {
    if (size == 0) return;
    std::size_t len = name_length(name, size - 1);
    std::size_t first = 0;
    while (first < len && (name[first] == ' ' || name[first] == '"')) ++first;
    std::size_t last = len;
    while (last > first && is_trailing_junk(static_cast<unsigned char>(name[last - 1]))) --last;

    char out[256];
    std::string big; // only for names longer than the stack buffer
    char* dst = out;
    std::size_t need = last - first + 2;
    if (need > sizeof out) {
        big.resize(need);
        dst = big.data();
    }
    std::size_t n = 0;
    if (last > first && is_digit(static_cast<unsigned char>(name[first]))) dst[n++] = 'N';
    for (std::size_t i = first; i < last; ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        dst[n++] = is_alnum(c) ? static_cast<char>(c) : '_';
    }
    if (n > size - 1) n = size - 1;
    std::memcpy(name, dst, n);
    name[n] = '\0';
}

std::string cleanup_name(std::string name) {
    std::string buf = name;
    buf.resize(name.size() + 2);
    cleanup_name(buf.data(), buf.size());
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

std::uint64_t hash_seed() {
    static const std::uint64_t seed = [] {
        try {
            std::random_device rd;
            return std::uint64_t{rd()} << 32 ^ rd();
        } catch (...) {
            // No source of randomness: where the program lies in memory.
            return std::uint64_t{0x9E3779B97F4A7C15ull ^
                                 reinterpret_cast<std::uintptr_t>(&hash_seed)};
        }
    }();
    return seed;
}

std::size_t NameHash::operator()(std::string_view s) const noexcept {
    // Eight bytes at a time, each step multiplied through, after the seed;
    // the finalizer of MurmurHash3 at the end.
    std::uint64_t h = hash_seed() ^ (s.size() * 0xFF51AFD7ED558CCDull);
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    std::uint64_t w = 0;
    if (i < s.size()) std::memcpy(&w, s.data() + i, s.size() - i);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

void copy_name(char* dst, std::size_t size, const char* src) {
    if (size == 0) return;
    // One pass over a short name: a plain loop costs less than measuring
    // it and starting a copy of unknown length.
    std::size_t n = 0;
    for (; n + 1 < size && src[n] != '\0'; ++n) dst[n] = src[n];
    dst[n] = '\0';
}

bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

} // namespace torvell
