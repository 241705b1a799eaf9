// Runs the two Quake map compilers of the shared tools directory on a map:
// a scratch quake/id1/maps tree, a WAD2 file with every texture the map
// names, one compiler run with its output captured, and the lines of that
// output that report a broken map.
//
//   if (std::string why = qbsp::unavailable(qbsp::Compiler::Id); !why.empty())
//       GTEST_SKIP() << why;
//   qbsp::Result r = qbsp::compile(qbsp::Compiler::Id, joined_map);
//   EXPECT_EQ(r.code, 0) << r.output;
//   EXPECT_TRUE(r.bsp);
//   EXPECT_EQ(qbsp::problems(r.output), std::vector<std::string>{}) << r.output;
#pragma once

#include <array>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace qbsp {

enum class Compiler {
    Id,    // qbsp-id/qbsp: the 1996 original, strict; fills hulls 1 and 2
    Ericw, // qbsp-ericw/qbsp: what mappers use today; needs libtbb12
};

// "id" or "ericw", for test names and messages.
const char* name(Compiler c);
// The same, where GoogleTest prints a test parameter.
inline void PrintTo(Compiler c, std::ostream* os) {
    *os << name(c);
}
// The compiler's path in the tools directory.
std::string path(Compiler c);

// Why the compiler cannot run on this machine, with what to install; empty
// when it runs. Each compiler is tried once per process.
std::string unavailable(Compiler c);

// A test-case name for the compiler: name(c), and when it cannot run, what
// is missing ("ericw_skipped_needs_libtbb12", "id_skipped_absent"), so that
// ctest's list of skipped tests says why.
std::string case_name(Compiler c);
// The same for a case that also converts what assimp exports: where assimp
// is absent, the name says so ("id_skipped_needs_assimp_utils").
std::string assimp_case_name(Compiler c);

// A WAD2 file holding a 16 x 16 miptex under each name (cut to 15 bytes).
std::string wad2(const std::vector<std::string>& textures);

// The texture names that the map's planes use, each once, in order of
// first use.
std::vector<std::string> textures(const std::string& map);

// The value of the first "wad" key in the map, or "" when there is none.
std::string wad_key(const std::string& map);

// One face of a model as the .bsp holds it: its texture, the axes of its
// texture info (a point p lies at texel s = p . axis[0] + axis[0][3],
// t = p . axis[1] + axis[1][3]) and its corners.
struct Face {
    std::string texture;
    std::array<std::array<float, 4>, 2> axis{};
    std::vector<std::array<float, 3>> corners;
};

// One model of a .bsp: the world is the first, each brush entity that the
// compiler keeps as a model of its own ("model" "*N") follows.
struct Model {
    std::vector<std::string> textures; // the texture name of each of its faces
    std::vector<Face> faces;           // the same faces, whole
};

struct Result {
    int code = -1; // exit code; 128 + signal when killed or crashed
    bool timed_out = false;
    bool bsp = false;   // the .bsp file was written
    std::string output; // standard output and standard error together
    // What the .bsp holds, read from its lumps when it is a BSP29 file
    // (both compilers' format for Quake): its models, and its entity text,
    // which gives each brush entity's model.
    std::vector<Model> models;
    std::string entities;
};

// Compiles `map` as quake/id1/maps/`name`.map in a fresh temporary tree.
// The world's wad (its "wad" key, looked up under quake/id1/ by the id
// compiler and next to the map by ericw's) holds every texture the map
// uses. A run longer than `timeout` is killed.
Result compile(Compiler c, const std::string& map, const std::string& name = "test",
               std::chrono::seconds timeout = std::chrono::seconds(60));

// Lines that say WARNING or ERROR in any letter case.
std::vector<std::string> warnings(const std::string& output);

// Lines that report a broken map: a brush or plane the compiler rejects or
// repairs, a leak, a hull without an entity in empty space, a missing
// texture, an overlong texture name, a crash. Harmless notes (ericw's
// "Unrecognised string escape" for the backslash in the wad key) are left
// out.
std::vector<std::string> problems(const std::string& output);

} // namespace qbsp
