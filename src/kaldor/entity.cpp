// Light entities of the main file, and the hand-off of each finished mesh
// object to the optimizer.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "kaldor/driver.h"
#include "kaldor/reader.h"
#include "torvell/outfile.h"
#include "torvell/torvell.h"
#include "vect/vect.h"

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

namespace {

// The texture of the faces that follow; with their mapping coordinates,
// its image size too.
void set_texture(const Material* material, bool mapped) {
    torvell::opt_set_texture(material->name);
    if (mapped) {
        const texel::ImageSize size = texture_size(material);
        torvell::opt_set_texture_size(size.width, size.height);
    }
}

// Hands the faces to the optimizer one by one, each checked as it comes:
// for a mesh of more points than its faces can use, whose points beyond
// the announced ones are rounded as their first face comes.
void add_faces(const Mesh& mesh, bool mapped) {
    const Material* texture = nullptr;
    for (std::size_t i = 0; i < mesh.face.size(); ++i) {
        const Face& face = mesh.face[i];
        if (face.a >= mesh.vertices || face.b >= mesh.vertices || face.c >= mesh.vertices)
            face_index_out_of_range(mesh);
        const float* va = mesh.vertex[face.a].v;
        const float* vb = mesh.vertex[face.b].v;
        const float* vc = mesh.vertex[face.c].v;
        // The optimizer skips the look-up while the name stays the same, so
        // a run of faces of one material needs only its first call.
        const Material* mtl = mesh.mtl.empty() ? mesh.all_mtl : mesh.mtl[i];
        if (mtl != texture) {
            texture = mtl;
            set_texture(texture, mapped);
        }
        // Corners in the order a, c, b: the face's winding reversed.
        torvell::opt_add_face(va, vc, vb, face.a, face.c, face.b);
    }
}

// The runs of faces of one material, each as fn(first, end) after its
// texture is set.
template <class F> void for_each_run(const Mesh& mesh, bool mapped, F&& fn) {
    const Material* texture = nullptr;
    for (std::size_t i = 0; i < mesh.face.size();) {
        const Material* mtl = mesh.mtl.empty() ? mesh.all_mtl : mesh.mtl[i];
        std::size_t end = i + 1;
        if (!mesh.mtl.empty())
            while (end < mesh.face.size() && mesh.mtl[end] == mtl) ++end;
        else
            end = mesh.face.size();
        if (mtl != texture) {
            texture = mtl;
            set_texture(texture, mapped);
        }
        fn(i, end);
        i = end;
    }
}

// Ends the run when a face names a point that the mesh does not have.
void check_corners(const Mesh& mesh) {
    if (mesh.face_top > mesh.vertices) face_index_out_of_range(mesh);
}

// An object without keywords: its brush straight from its faces, once none
// of them names a missing point.
void write_plain(torvell::OutFile& f, Mesh& mesh) {
    if (mesh.face_later && rd.later.all_degenerate(mesh)) {
        // No face is kept, so the brush is not begun; the faces' material
        // is set as the faces would set it.
        if (mesh.faces > 0) set_texture(mesh.all_mtl, false);
        f.flush();
        return;
    }
    load_later(mesh);
    check_corners(mesh);
    // Everything written to the main file so far is on disk before the
    // object's brush is written.
    f.flush();
    const std::vector<Point3>& v = mesh.vertex;
    torvell::opt_begin_brush(v.data(), static_cast<std::uint32_t>(v.size()), mesh.face.size(), f);
    for_each_run(mesh, false, [&](std::size_t first, std::size_t end) {
        torvell::opt_brush_faces(mesh.face.data() + first, end - first);
    });
    torvell::opt_end_brush();
}

} // namespace

void write_mesh(torvell::OutFile& f, Mesh& mesh) {
    if (mesh.hidden != 0) return;
    // The tables are sized for the points the faces can use: a count that
    // claims many points costs nothing for an object of few faces.
    torvell::opt_set_vert(std::min(mesh.vertices, 3 * mesh.faces));
    if (rd.plain) {
        write_plain(f, mesh);
        return;
    }
    load_later(mesh);
    // A keyword object's mapping coordinates, one for every point its faces
    // name, as its points are.
    const bool mapped = mesh.uvs > 0;
    if (mapped) {
        for (const Face& face : mesh.face)
            if (face.a >= mesh.uvs || face.b >= mesh.uvs || face.c >= mesh.uvs)
                face_index_out_of_range(mesh);
        torvell::opt_set_mapping(mesh.uv.data());
    }
    if (mesh.vertices <= 3 * mesh.faces) {
        // Every point is announced (see opt_set_vert above): the points are
        // rounded at once and the faces go over in runs of one material,
        // once none of them names a missing point.
        const std::vector<Point3>& v = mesh.vertex;
        check_corners(mesh);
        torvell::opt_round_vertices(v.data(), static_cast<unsigned>(v.size()));
        for_each_run(mesh, mapped, [&](std::size_t first, std::size_t end) {
            torvell::opt_add_faces(v.data(), mesh.face.data() + first, end - first);
        });
    } else {
        const std::vector<Point3>& v = mesh.vertex;
        torvell::opt_round_vertices(v.data(), static_cast<unsigned>(v.size()));
        add_faces(mesh, mapped);
    }
    // Everything written to the main file so far is on disk before the
    // object's brush is written; an object with an entity keyword writes
    // its brushes there.
    f.flush();
    torvell::opt_write_file(mesh.name, mesh.given_name, f);
}

} // namespace kaldor
