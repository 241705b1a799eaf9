// Named objects and their triangle meshes: vertices, faces and the material
// of every face.
#include <new>
#include <string>

#include "kaldor/reader.h"

namespace kaldor {

Reader rd;

namespace {

using torvell::abortmsg;
using torvell::or_abort;

// Starts the mesh of the current named object. The arrays keep their
// capacity from the previous mesh; only one mesh exists at a time.
void create_mesh(const char* name) {
    Mesh& m = rd.mesh;
    torvell::copy_name(m.name, name);
    torvell::copy_name(m.given_name, rd.given_name);
    m.vertices = 0;
    m.vertex.clear();
    m.faces = 0;
    m.face.clear();
    m.mtl.clear();
    vect::mat_identity(m.matrix);
    vect::mat_identity(m.invmatrix);
    vect::vect_init(m.center, 0.0f, 0.0f, 0.0f);
    vect::vect_init(m.lengths, 0.0f, 0.0f, 0.0f);
    m.hidden = 0;
    m.shadow = 1;
    rd.have_mesh = true;
}

void free_mesh_data(Mesh& m) {
    m.vertex.clear();
    m.face.clear();
    m.mtl.clear();
}

void parse_point_array() {
    Mesh& m = rd.mesh;
    unsigned n = read_word();
    m.vertices = n;
    or_abort("Out of memory allocating mesh", [&] { m.vertex.resize(n); });
    for (Point3& p : m.vertex) read_point(p.v);
}

void parse_msh_mat_group() {
    Mesh& m = rd.mesh;
    char name[80];
    torvell::copy_name(name, read_string());
    torvell::cleanup_name(name);
    const Material* material = update_materials(name, 0);
    unsigned count = read_word();
    for (unsigned i = 0; i < count; ++i) {
        unsigned f = read_word();
        if (f >= m.faces)
            abortmsg(std::string("Error: Face index out of range in object ") + m.name, 1);
        m.mtl[f] = material;
    }
}

void parse_smooth_group() {}

void parse_face_array(const Chunk* mainchunk) {
    Mesh& m = rd.mesh;
    unsigned n = read_word();
    m.faces = n;
    or_abort("Out of memory allocating mesh", [&] {
        m.face.resize(n);
        m.mtl.assign(n, nullptr);
    });
    for (Face& f : m.face) {
        const unsigned char* q = need(8);
        f.a = get16(q);
        f.b = get16(q + 2);
        f.c = get16(q + 4);
        // q + 6: the face's flags, not kept
    }
    walk(*mainchunk, [](const Chunk& sub) {
        if (sub.tag == 0x4130)
            parse_msh_mat_group();
        else if (sub.tag == 0x4150)
            parse_smooth_group();
    });
    const Material* fallback = nullptr;
    for (const Material*& material : m.mtl) {
        if (material != nullptr) continue;
        if (fallback == nullptr) fallback = update_materials("Default", 0);
        material = fallback;
    }
}

// The local matrix changes nothing in the output; its body is skipped.
void parse_mesh_matrix() {}

void parse_n_tri_object(const Chunk* mainchunk) {
    create_mesh(rd.obj_name);
    walk(*mainchunk, [](const Chunk& sub) {
        switch (sub.tag) {
        case 0x4110:
            parse_point_array();
            break;
        case 0x4120:
            parse_face_array(&sub);
            break;
        case 0x4160:
            parse_mesh_matrix();
            break;
        default:
            break;
        }
    });
}

} // namespace

void parse_named_object(const Chunk* mainchunk) {
    torvell::copy_name(rd.given_name, read_string());
    torvell::copy_name(rd.obj_name, rd.given_name);
    torvell::cleanup_name(rd.obj_name);
    rd.have_mesh = false;
    walk(*mainchunk, [](const Chunk& sub) {
        switch (sub.tag) {
        case 0x4010:
            if (rd.have_mesh) rd.mesh.hidden = 1;
            break;
        case 0x4012:
            if (rd.have_mesh) rd.mesh.shadow = 0;
            break;
        case 0x4100:
            parse_n_tri_object(&sub);
            break;
        case 0x4600:
            parse_n_direct_light(&sub);
            break;
        case 0x4700:
            parse_n_camera();
            break;
        default:
            break;
        }
    });
    if (rd.have_mesh) {
        write_mesh(drv.out, rd.mesh);
        free_mesh_data(rd.mesh);
        rd.have_mesh = false;
    }
}

} // namespace kaldor
