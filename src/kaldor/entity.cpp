// Light entities of the main file, and the hand-off of each finished mesh
// object to the optimizer.
#include <cstring>
#include <string>

#include "kaldor/reader.h"

namespace kaldor {

namespace {

using torvell::append;

// "\"origin\" \"x y z\"\n\"angle\" \"0\"\n}\n", the lines every light ends with.
char* origin_to_end(char* p, const float* pos) {
    p = append(p, "\"origin\" \"");
    p = vect::format_whole(p, pos[0]);
    *p++ = ' ';
    p = vect::format_whole(p, pos[1]);
    *p++ = ' ';
    p = vect::format_whole(p, pos[2]);
    return append(p, "\"\n\"angle\" \"0\"\n}\n");
}

constexpr std::size_t kEntityRoom = 3 * vect::kMaxNumber + 64;

} // namespace

void write_light(torvell::OutFile& f, const char* /*name*/, const float* pos,
                 const Colour& /*col*/) {
    char* p = f.reserve(kEntityRoom);
    p = append(p, "{\n\"classname\" light\n");
    f.commit(origin_to_end(p, pos));
}

void write_spot(torvell::OutFile& f, const char* name, const float* pos, const float* /*target*/,
                const Colour& /*col*/, float /*hotspot*/, float /*falloff*/) {
    std::string_view n(name);
    char* p = f.reserve(kEntityRoom + n.size());
    p = append(p, "{\n\"classname\" \"");
    p = append(p, n);
    p = append(p, "\"\n");
    f.commit(origin_to_end(p, pos));
}

void write_mesh(torvell::OutFile& f, const Mesh& mesh) {
    if (mesh.hidden != 0) return;
    torvell::opt_set_vert(mesh.vertices);
    const Material* texture = nullptr;
    for (std::size_t i = 0; i < mesh.face.size(); ++i) {
        const Face& face = mesh.face[i];
        if (face.a >= mesh.vertex.size() || face.b >= mesh.vertex.size() ||
            face.c >= mesh.vertex.size())
            torvell::abortmsg(std::string("Error: Face index out of range in object ") + mesh.name,
                              1);
        const float* va = mesh.vertex[face.a].v;
        const float* vb = mesh.vertex[face.b].v;
        const float* vc = mesh.vertex[face.c].v;
        // The optimizer skips the look-up while the name stays the same, so
        // a run of faces of one material needs only its first call.
        if (mesh.mtl[i] != texture) {
            texture = mesh.mtl[i];
            torvell::opt_set_texture(texture->name);
        }
        // Corners in the order a, c, b: the face's winding reversed.
        torvell::opt_add_face(va, vc, vb, face.a, face.c, face.b);
    }
    // Everything written to the main file so far is on disk before the
    // object's brush is written.
    f.flush();
    torvell::opt_write_file(mesh.name, mesh.given_name);
}

} // namespace kaldor
