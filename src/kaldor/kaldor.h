// The conversion driver's entry, the scene records and their named lists.
#pragma once

#include <cstdint>
#include <forward_list>
#include <string_view>
#include <utility>
#include <vector>

#include "torvell/torvell.h"
#include "vect/vect.h"

namespace kaldor {

using vect::Matrix;
using vect::Vector;

struct Colour {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

struct Colour_24 {
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
};

inline constexpr Colour Black{0.0f, 0.0f, 0.0f};

// A material name that faces use. Records live in mtl_list for the run.
struct Material {
    char name[80] = {};
    int external = 0;
};

// The properties of one material entry of the scene file.
struct MatProp {
    char name[80] = {};
    Colour ambient = Black;
    Colour diffuse = Black;
    Colour specular = Black;
    float shininess = 0.0f;
    float transparency = 0.0f;
    float reflection = 0.0f;
    int self_illum = 0;
    char tex_map[40] = {};
    float tex_strength = 0.0f;
    // The file name that the texture map chunk itself holds, wherever it
    // stands among the chunk's parts; empty without one. tex_map keeps the
    // previous map's name when the name comes before the strength, as some
    // exporters write it; texture alignment needs the map's own.
    char tex_file[80] = {};
    char bump_map[40] = {};
    float bump_strength = 0.0f;
};

// One triangle as 0-based indices into its mesh's vertices.
using Face = torvell::Corners;

using Point3 = torvell::Vertex;

// One triangle-mesh object.
//
// A count may claim more records than its array's chunk holds; the records
// then run on into whatever follows the chunk. Such records are read only
// when the mesh is handed on, from the file position kept here, so that an
// array that a later one replaces costs nothing.
struct Mesh {
    char name[80] = {};
    char given_name[80] = {}; // the name before cleanup, for its keyword
    unsigned vertices = 0;
    std::vector<Point3> vertex; // the points, unless vertex_later
    bool vertex_later = false;
    std::uint64_t vertex_at = 0; // file position of the points read later
    unsigned faces = 0;
    std::vector<Face> face; // the faces, unless face_later
    // One more than the highest corner number in `face` (0 without faces).
    unsigned face_top = 0;
    bool face_later = false;
    std::uint64_t face_at = 0;
    // Each face's material; empty when every face has `all_mtl`.
    std::vector<const Material*> mtl;
    const Material* all_mtl = nullptr;
    // The mapping coordinates, read only for an object whose name holds a
    // modelling keyword: their count (0 without them) and, unless
    // uv_later, the array.
    unsigned uvs = 0;
    std::vector<torvell::Mapping> uv;
    bool uv_later = false;
    std::uint64_t uv_at = 0;
    Matrix matrix = {};
    Matrix invmatrix = {};
    Vector center = {};
    Vector lengths = {};
    int hidden = 0;
    int shadow = 1;
};

// Named lists hold their records newest first and own them.
template <class T> using List = std::forward_list<T>;

template <class T> void list_insert(List<T>& root, T&& node) {
    root.push_front(std::move(node));
}

template <class T> T* list_find(List<T>& root, const char* name) {
    for (T& node : root)
        if (std::string_view(node.name) == name) return &node;
    return nullptr;
}

template <class T> void list_kill(List<T>& root) {
    root.clear();
}

// Runs one conversion with the given command line and returns its exit
// code. Everything the run printed has gone to standard output.
int run(int argc, const char* const* argv);

// Resets every module's run state to its starting values.
void reset_all();

} // namespace kaldor
