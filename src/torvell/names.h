// File names and identifiers: extensions, the cleanup of object and
// texture names, bounded copies, and the seeded hash of names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvell {

// Gives fname the extension ext: always when force is 1 (cutting the name
// at the first "." of its last path component), else only when that
// component has no ".".
void add_ext(std::string& fname, const char* ext, int force);

// Turns a name into a plain identifier in place: letters, digits and
// underscores, never starting with a digit. The result is cut to fit the
// `size` bytes of the array, terminator included.
void cleanup_name(char* name, std::size_t size);
template <std::size_t N> void cleanup_name(char (&name)[N]) {
    cleanup_name(name, N);
}
std::string cleanup_name(std::string name);

// The length of the name at s, at most `max`. Names are short and many
// chunks hold one, so a plain loop beats the library's call.
inline std::size_t name_length(const char* s, std::size_t max) {
    std::size_t n = 0;
    while (n < max && s[n] != '\0') ++n;
    return n;
}

// Copies src into the array dst of `size` bytes, cut to size - 1 bytes.
void copy_name(char* dst, std::size_t size, const char* src);
template <std::size_t N> void copy_name(char (&dst)[N], const char* src) {
    copy_name(dst, N, src);
}

// Whether two names differ at most in ASCII letter case: the same file on
// a file system that ignores case, or a DOS name as the scene holds it.
bool same_letters(std::string_view a, std::string_view b);

// A seed drawn once per run for the hashes of names and points, so that no
// file can choose keys that all fall into one bucket and make every look-up
// walk the ones before it.
std::uint64_t hash_seed();

// The seeded hash of a name, for tables keyed by names (heterogeneous: a
// view finds a string key).
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
};

} // namespace torvell
