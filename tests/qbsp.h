// Runs a real Quake map compiler on a map text and reports what it said.
//
// The compilers want the map under quake/<gamedir>/maps and the world's wad
// (gfx\medieval.wad, the backslash a plain character) relative to the
// gamedir (id) or to the map (ericw-tools). compile() lays out that tree in
// a fresh directory, writes a WAD2 holding every texture the map names, runs
// the compiler with a time limit and keeps its output.
#pragma once

#include <string>
#include <vector>

namespace qbsp {

enum class Compiler { id, ericw };

// Why the compiler cannot run here (absent, or a library it needs is
// missing), or "" when it can.
std::string unavailable(Compiler c);

struct Result {
    int code = -1;          // exit code; -1 when it was killed or crashed
    bool timed_out = false; // it ran past the time limit and was killed
    bool bsp = false;       // it wrote the .bsp file
    std::string output;     // standard output and standard error
};

// Compiles `map` (the joined map text) as quake/id1/maps/<name>.map.
Result compile(Compiler c, const std::string& map, const std::string& name = "test");

// The texture names of the map's brush planes, each once, in first-use order.
std::vector<std::string> textures(const std::string& map);

// A WAD2 file holding a small miptex for each name.
std::string wad2(const std::vector<std::string>& names);

// The lines of the compiler's output that report a fault in the map: every
// warning or error line, and any line that tells of a leak, a bad brush or
// plane, or unfilled hulls. Warnings that every map gets (the wad key's
// string escape, the "skip" texture that ericw-tools looks up for itself)
// are left out.
std::vector<std::string> problems(const std::string& output);

// The compiler's closing summary: the last `lines` non-empty lines.
std::string summary(const std::string& output, std::size_t lines = 18);

} // namespace qbsp
