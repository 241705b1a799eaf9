// The scene readers' shared state and entry points, private to the module.
#pragma once

#include <cstddef>

#include "kaldor/chunk.h"
#include "kaldor/groups.h"
#include "kaldor/kaldor.h"
#include "kaldor/later.h"
#include "torvell/outfile.h"

namespace kaldor {

// The scene walk; reads the open scene file to the end of its outermost
// chunk.
void parse_file();

struct Reader {
    char obj_name[80] = {};
    // The name as the file holds it (cut to 79 bytes), before cleanup: a
    // modelling keyword may hold a "-".
    char given_name[80] = {};
    // The name holds a modelling keyword: the object's mapping coordinates
    // are read for its textures.
    bool keyword = false;
    // The name holds no keyword at all: the object is converted the
    // default way, its brush written straight from its faces.
    bool plain = false;
    // The mesh of the named object being walked, valid while have_mesh.
    Mesh mesh;
    bool have_mesh = false;
    Groups groups;
    // Face arrays that run past their chunk, as far as they were tested.
    LaterFaces later;
    // The latest light's values.
    Vector pos = {};
    Colour col = Black;
    Vector target = {};
    float hotspot = 0.0f;
    float falloff = 0.0f;
    // parse_mapname's buffer, which carries over from one map chunk to the next.
    char name[80] = {};
};

extern Reader rd;

// Ends the run: a face of `mesh` names a point that the mesh does not have,
// or one of its material groups names a face that it does not have.
[[noreturn]] void face_index_out_of_range(const Mesh& mesh);

// Decodes n face records at q into `out` and returns the highest corner
// number among them (0 for none).
unsigned decode_faces(Face* out, const unsigned char* q, std::size_t n);

// Decodes the records of `mesh` that run past their chunks, kept in the
// file until the mesh is handed on: its faces, then the points they use
// (every point below the highest corner, at most the count). The mesh then
// holds arrays only: `face` has every face, `vertex` every point a face
// can name.
void load_later(Mesh& mesh);

void parse_colour(Colour* colour);
float parse_percentage();
void parse_named_object(const Chunk* mainchunk);
void parse_n_direct_light(const Chunk* mainchunk);
void parse_n_camera();
void parse_mat_entry(const Chunk* mainchunk);

void write_light(torvell::OutFile& f, const char* name, const float* pos, const Colour& col);
void write_spot(torvell::OutFile& f, const char* name, const float* pos, const float* target,
                const Colour& col, float hotspot, float falloff);
void write_mesh(torvell::OutFile& f, Mesh& mesh);

} // namespace kaldor
