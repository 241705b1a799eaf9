// The mesh optimizer's interface, the brush writer's output file, and the
// name and failure utilities that the whole program shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "torvell/outfile.h"

namespace torvell {

// The one way the program stops on an error: the exact text to print on
// standard output and the exit code. Only the driver's run entry catches it.
struct Abort {
    int code;
    std::string text;
};

// Prints "\n<msg>\n" (through the run entry) and ends the run with exit_code.
[[noreturn]] void abortmsg(const std::string& msg, int exit_code);
// Ends the run with exit code 1, printing `text` exactly as it stands.
[[noreturn]] void fail_print(std::string text);

// Runs f; a failed allocation inside it ends the run with msg.
template <class F> void or_abort(const char* msg, F&& f) {
    try {
        f();
    } catch (const std::bad_alloc&) {
        abortmsg(msg, 1);
    }
}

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

// Settings, checked on entry; a refused value ends the run.
void opt_set_format(int format);
void opt_set_dec(int dec);
void opt_set_bound(int bound);
void opt_set_smooth(float smooth);
void opt_set_quiet(int quiet);
void opt_set_vert(unsigned vert);

// One point of a mesh.
struct Vertex {
    float v[3];
};
// One triangle as three vertex numbers of its mesh.
struct Corners {
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::uint16_t c = 0;
};
// Rounds the first n points of the mesh announced by opt_set_vert for the
// degenerate test, all at once, ahead of its faces (opt_add_face rounds
// any other point when its first face comes).
void opt_round_vertices(const Vertex* points, unsigned n);

// Fixes the main and include file names (the include name is the main name
// with extension "map" unless inc_name is given) and refuses equal names,
// ignoring ASCII letter case. Touches no file.
void opt_set_fname(const std::string& out_name, const std::string& inc_name);
// Creates both output files empty.
void opt_create_files();
const std::string& opt_out_file();
const std::string& opt_inc_file();

// One mesh object: a texture name before each triangle, then the pass.
void opt_set_texture(const char* texture_name);
// Adds a triangle with corners a, b, c; returns -1 when it is degenerate
// and was dropped, else 0.
int opt_add_tri(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
                float cz);
// The same for a face whose corners a, b, c are the vertices ia, ib, ic of
// the mesh announced by opt_set_vert: a vertex met again needs no look-up.
int opt_add_face(const float* a, const float* b, const float* c, unsigned ia, unsigned ib,
                 unsigned ic);
// opt_add_face for `count` faces of one texture of the mesh announced by
// opt_set_vert, all of whose `points` opt_round_vertices rounded: each face
// with corners a, c, b (the scene file winds its faces the other way), every
// vertex number below the number of points.
void opt_add_faces(const Vertex* points, const Corners* faces, std::size_t count);
// Appends the object's brush to the include file (if it has a triangle)
// and releases the object's tables. A modelling keyword in given_name (the
// object's name as the scene file holds it) chooses the brushes of that
// mode instead; its warnings name the object as obj_name.
void opt_write_file(const char* obj_name, std::string_view given_name = {});
// Flushes and closes the include file at the end of a run.
void opt_close();

// Rules of their own, visible for tests.
int degen_tri(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
              float cz);
unsigned vert_bucket(float x, float y, float z); // the 1000-bucket function

// Resets every setting and table to its value at program start.
void opt_reset();

// Read-only view of the current object's tables, for tests.
struct TablesView {
    int initialized;
    std::size_t vsize;
    std::size_t tsize;
    std::size_t tri_count;
    std::size_t vmax;
};
TablesView opt_tables();

} // namespace torvell
