// Named objects and their triangle meshes: vertices, faces and the material
// of every face.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "kaldor/driver.h"
#include "kaldor/reader.h"
#include "modes/modes.h"
#include "torvell/abort.h"
#include "torvell/names.h"

namespace kaldor {

Reader rd;

void face_index_out_of_range(const Mesh& mesh) {
    torvell::abortmsg(std::string("Error: Face index out of range in object ") + mesh.name, 1);
}

unsigned decode_faces(Face* out, const unsigned char* q, std::size_t n) {
    unsigned top = 0;
    std::size_t j = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Two records at a time (x86 is little-endian, as the file is): each
    // record's first 8 bytes are stored over its face and the next one's
    // first corner, which the next store or the loop below writes again,
    // so the last two faces are left to that loop. The largest corner is
    // kept as signed 16-bit numbers offset by 2^15, the flags masked off.
    static_assert(sizeof(Face) == 6);
    const __m128i corners = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
    const __m128i offset = _mm_set1_epi16(-0x8000);
    __m128i most = offset;
    for (; j + 3 <= n; j += 2, q += 16) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), r);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j + 1), _mm_srli_si128(r, 8));
        most = _mm_max_epi16(most, _mm_xor_si128(_mm_and_si128(r, corners), offset));
    }
    most = _mm_max_epi16(most, _mm_srli_si128(most, 8));
    most = _mm_max_epi16(most, _mm_srli_si128(most, 4));
    most = _mm_max_epi16(most, _mm_srli_si128(most, 2));
    top = static_cast<unsigned>(_mm_extract_epi16(most, 0)) ^ 0x8000u;
#endif
    for (; j < n; ++j, q += 8) {
        Face& f = out[j];
        f.a = get16(q);
        f.b = get16(q + 2);
        f.c = get16(q + 4);
        // q + 6: the face's flags, not kept
        top = std::max({top, unsigned{f.a}, unsigned{f.b}, unsigned{f.c}});
    }
    return top;
}

namespace {

using torvell::or_abort;

// Records are taken from the buffer this many at a time.
constexpr std::size_t kBlock = 4096;

// The position the stream keeps buffered for the current mesh: the first
// record it reads later, or the first group number still to apply.
void update_pin() {
    const Mesh& m = rd.mesh;
    std::uint64_t pin = rd.groups.first_pending();
    if (m.vertex_later && m.vertex_at < pin) pin = m.vertex_at;
    if (m.face_later && m.face_at < pin) pin = m.face_at;
    if (m.uv_later && m.uv_at < pin) pin = m.uv_at;
    stream.pin = pin;
}

// Starts the mesh of the current named object. The arrays keep their
// capacity from the previous mesh; only one mesh exists at a time.
void create_mesh(const char* name) {
    Mesh& m = rd.mesh;
    torvell::copy_name(m.name, name);
    torvell::copy_name(m.given_name, rd.given_name);
    m.vertices = 0;
    m.vertex.clear();
    m.vertex_later = false;
    m.faces = 0;
    m.face.clear();
    m.face_top = 0;
    m.face_later = false;
    m.mtl.clear();
    m.all_mtl = nullptr;
    m.uvs = 0;
    m.uv.clear();
    m.uv_later = false;
    vect::mat_identity(m.matrix);
    vect::mat_identity(m.invmatrix);
    vect::vect_init(m.center, 0.0f, 0.0f, 0.0f);
    vect::vect_init(m.lengths, 0.0f, 0.0f, 0.0f);
    m.hidden = 0;
    m.shadow = 1;
    rd.have_mesh = true;
    update_pin();
}

void free_mesh_data(Mesh& m) {
    m.vertex.clear();
    m.vertex_later = false;
    m.face.clear();
    m.face_top = 0;
    m.face_later = false;
    m.mtl.clear();
    m.uv.clear();
    m.uv_later = false;
    update_pin();
}

void parse_point_array(const Chunk* chunk) {
    Mesh& m = rd.mesh;
    unsigned n = read_word();
    m.vertices = n;
    std::uint64_t at = tell();
    std::uint64_t end = at + 12 * std::uint64_t{n};
    if (end <= chunk->end) {
        m.vertex_later = false;
        or_abort("Out of memory allocating mesh", [&] { m.vertex.resize(n); });
        // In blocks: the records are little-endian floats, as the host's are
        // on most machines.
        static_assert(sizeof(Point3) == 12);
        for (std::size_t i = 0; i < n;) {
            std::size_t k = std::min<std::size_t>(n - i, kBlock);
            const unsigned char* q = need(12 * k);
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(m.vertex.data() + i, q, 12 * k);
            } else {
                for (std::size_t j = 0; j < k; ++j, q += 12) {
                    float* v = m.vertex[i + j].v;
                    v[0] = get_float(q);
                    v[1] = get_float(q + 4);
                    v[2] = get_float(q + 8);
                }
            }
            i += k;
        }
    } else {
        if (available(at, end) < end) unexpected_eof();
        m.vertex.clear();
        m.vertex_later = true;
        m.vertex_at = at;
    }
    update_pin();
}

// The mapping coordinates, two floats per point, checked and kept as the
// point array is.
void parse_tex_verts(const Chunk* chunk) {
    Mesh& m = rd.mesh;
    unsigned n = read_word();
    m.uvs = n;
    std::uint64_t at = tell();
    std::uint64_t end = at + 8 * std::uint64_t{n};
    if (end <= chunk->end) {
        m.uv_later = false;
        or_abort("Out of memory allocating mesh", [&] { m.uv.resize(n); });
        for (std::size_t i = 0; i < n;) {
            std::size_t k = std::min<std::size_t>(n - i, kBlock);
            const unsigned char* q = need(8 * k);
            for (std::size_t j = 0; j < k; ++j, q += 8)
                m.uv[i + j] = {get_float(q), get_float(q + 4)};
            i += k;
        }
    } else {
        if (available(at, end) < end) unexpected_eof();
        m.uv.clear();
        m.uv_later = true;
        m.uv_at = at;
    }
    update_pin();
}

void parse_msh_mat_group(const Chunk* chunk) {
    char name[80];
    torvell::copy_name(name, read_string());
    torvell::cleanup_name(name);
    const Material* material = update_materials(name, 0);
    unsigned count = read_word();
    rd.groups.add(tell(), count, material, chunk->end);
    update_pin();
}

void parse_smooth_group() {}

void parse_face_array(const Chunk* mainchunk) {
    Mesh& m = rd.mesh;
    unsigned n = read_word();
    m.faces = n;
    std::uint64_t at = tell();
    std::uint64_t end = at + 8 * std::uint64_t{n};
    m.all_mtl = nullptr;
    if (end > mainchunk->end) {
        // The records run past the chunk, so no group follows them: every
        // face takes the default material.
        if (available(at, end) < end) unexpected_eof();
        m.face.clear();
        m.face_top = 0;
        m.mtl.clear();
        m.face_later = true;
        m.face_at = at;
        if (n > 0) m.all_mtl = default_material();
        update_pin();
        return;
    }
    m.face_later = false;
    or_abort("Out of memory allocating mesh", [&] {
        m.face.resize(n);
        m.mtl.assign(n, nullptr);
    });
    unsigned top = 0;
    for (std::size_t i = 0; i < n;) {
        std::size_t k = std::min<std::size_t>(n - i, kBlock);
        const unsigned char* q = need(8 * k);
        top = std::max(top, decode_faces(m.face.data() + i, q, k));
        i += k;
    }
    m.face_top = n > 0 ? top + 1 : 0;
    update_pin();
    or_abort("Out of memory allocating mesh", [&] { rd.groups.start(n, &m.mtl); });
    walk(*mainchunk, [](const Chunk& sub) {
        if (sub.tag == Tag::msh_mat_group)
            parse_msh_mat_group(&sub);
        else if (sub.tag == Tag::smooth_group)
            parse_smooth_group();
    });
    rd.groups.finish();
    update_pin();
    // Faces that no group names take the default material.
    if (rd.groups.covers_all()) return;
    const Material* fallback = nullptr;
    for (const Material*& material : m.mtl) {
        if (material != nullptr) continue;
        if (fallback == nullptr) fallback = default_material();
        material = fallback;
    }
}

// The local matrix changes nothing in the output; its body is skipped.
void parse_mesh_matrix() {}

void parse_n_tri_object(const Chunk* mainchunk) {
    create_mesh(rd.obj_name);
    walk(*mainchunk, [](const Chunk& sub) {
        switch (sub.tag) {
        case Tag::point_array:
            parse_point_array(&sub);
            break;
        case Tag::face_array:
            parse_face_array(&sub);
            break;
        case Tag::mesh_matrix:
            parse_mesh_matrix();
            break;
        case Tag::tex_verts:
            if (rd.keyword) parse_tex_verts(&sub);
            break;
        default:
            break;
        }
    });
}

} // namespace

void load_later(Mesh& m) {
    if (m.face_later) {
        or_abort("Out of memory allocating mesh", [&] { m.face.resize(m.faces); });
        const unsigned char* q = view(m.face_at, 8 * std::size_t{m.faces});
        unsigned top = decode_faces(m.face.data(), q, m.faces);
        m.face_top = m.faces > 0 ? top + 1 : 0;
        m.face_later = false;
    }
    if (m.vertex_later) {
        // Only the points that faces use are decoded, so a long array that
        // few faces use costs little.
        unsigned used = std::min(m.face_top, m.vertices);
        or_abort("Out of memory allocating mesh", [&] { m.vertex.resize(used); });
        const unsigned char* q = view(m.vertex_at, 12 * std::size_t{used});
        if constexpr (std::endian::native == std::endian::little) {
            if (used > 0) std::memcpy(m.vertex.data(), q, 12 * std::size_t{used});
        } else {
            for (Point3& p : m.vertex) {
                p.v[0] = get_float(q);
                p.v[1] = get_float(q + 4);
                p.v[2] = get_float(q + 8);
                q += 12;
            }
        }
        m.vertex_later = false;
    }
    if (m.uv_later) {
        or_abort("Out of memory allocating mesh", [&] { m.uv.resize(m.uvs); });
        const unsigned char* q = view(m.uv_at, 8 * std::size_t{m.uvs});
        for (torvell::Mapping& c : m.uv) {
            c = {get_float(q), get_float(q + 4)};
            q += 8;
        }
        m.uv_later = false;
    }
}

void parse_named_object(const Chunk* mainchunk) {
    torvell::copy_name(rd.given_name, read_string());
    torvell::copy_name(rd.obj_name, rd.given_name);
    torvell::cleanup_name(rd.obj_name);
    const modes::Mode mode = modes::mode_from_name(rd.given_name);
    rd.keyword = mode.kind != modes::Kind::none;
    rd.plain = !rd.keyword && mode.entity == modes::Entity::world;
    rd.have_mesh = false;
    walk(*mainchunk, [](const Chunk& sub) {
        switch (sub.tag) {
        case Tag::obj_hidden:
            if (rd.have_mesh) rd.mesh.hidden = 1;
            break;
        case Tag::obj_doesnt_cast:
            if (rd.have_mesh) rd.mesh.shadow = 0;
            break;
        case Tag::n_tri_object:
            parse_n_tri_object(&sub);
            break;
        case Tag::n_direct_light:
            parse_n_direct_light(&sub);
            break;
        case Tag::n_camera:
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
