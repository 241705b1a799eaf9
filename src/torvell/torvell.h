// The mesh optimizer's interface: its settings, the two output files, and
// the faces of each mesh object on their way to the brush writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvell {

// A checked output file (torvell/outfile.h): the interface takes it by
// reference only.
class OutFile;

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

// The mapping coordinates of one point: u across the texture image and v
// up it, 0 to 1 over the image.
struct Mapping {
    float u;
    float v;
};
// The mapping coordinates of the mesh announced by opt_set_vert, one per
// point (one for every corner of its faces), for the texture alignment of
// an object with a modelling keyword. The array must last until
// opt_write_file; opt_set_vert forgets it.
void opt_set_mapping(const Mapping* uv);
// The image size, in texels, of the texture that opt_set_texture set last,
// for the texture alignment; 0 x 0 (the default) leaves its planes
// unaligned.
void opt_set_texture_size(std::uint32_t width, std::uint32_t height);

// The degenerate test in its two steps, for faces tested without being
// added: a point rounded to the decimal places, and whether the face of
// rounded corners a, b, c is degenerate (opt_add_faces drops it).
void opt_round_point(float* rounded, const float* point);
bool opt_degenerate_rounded(const float* a, const float* b, const float* c);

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
// The default conversion of a mesh object whose name holds no keyword,
// without the tables: each face goes through the degenerate test and, as
// the plane toggle picks it, straight into the object's brush, whose text
// comes out byte for byte as opt_add_faces and opt_write_file write it.
// opt_begin_brush takes the mesh's points (every point its faces name,
// `faces` the number of its faces), then each run of faces of one material
// goes to opt_brush_faces after opt_set_texture; opt_end_brush closes the
// brush (if a face was kept) and the object; the main file takes nothing.
void opt_begin_brush(const Vertex* points, std::uint32_t count, std::size_t faces,
                     OutFile& main_file);
// Faces with corners a, c, b, as opt_add_faces takes them, every vertex
// number below `count`.
void opt_brush_faces(const Corners* faces, std::size_t count);
void opt_end_brush();

// Appends the object's brush to the include file (if it has a triangle)
// and releases the object's tables. A modelling keyword in given_name (the
// object's name as the scene file holds it) chooses the brushes of that
// mode instead; its warnings name the object as obj_name. An entity keyword
// there appends the brushes to main_file instead, as one brush entity of
// its class (none when no brush is written); the include file still gets
// the world's opening, which the map needs before any entity.
void opt_write_file(const char* obj_name, std::string_view given_name, OutFile& main_file);
// Flushes and closes the include file at the end of a run.
void opt_close();

// Resets every setting and table to its value at program start.
void opt_reset();

} // namespace torvell
