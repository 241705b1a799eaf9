/*
 * Predicts from a scene's bytes what a conversion should yield: map text, entity text, messages
 * and exit code. predict() first scans the bytes for the order and kind of the objects, then has
 * lib3ds read the geometry from memory. It walks the scanned objects in order, pairs them by name
 * with lib3ds's meshes and lights, and feeds them to one Builder. The Builder carries state from
 * mesh to mesh, so a different order of objects would change the text.
 */
#include "oracle/oracle.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/light.h>
#include <lib3ds/mesh.h>

#include "oracle/scan.h"

namespace oracle {

namespace {

// lib3ds reads through these from the bytes in memory.
struct Memory {
    const std::string* bytes = nullptr;
    long pos = 0;
};

Lib3dsBool mem_error(void*) {
    return LIB3DS_FALSE;
}

// A position past the end is accepted, and mem_read then delivers nothing there. One before the
// start is refused with -1 and leaves pos as it was, so pos never goes negative.
long mem_seek(void* self, long offset, Lib3dsIoSeek origin) {
    auto* m = static_cast<Memory*>(self);
    long base = origin == LIB3DS_SEEK_SET   ? 0
                : origin == LIB3DS_SEEK_CUR ? m->pos
                                            : static_cast<long>(m->bytes->size());
    if (base + offset < 0) return -1;
    m->pos = base + offset;
    return 0;
}

long mem_tell(void* self) {
    return static_cast<Memory*>(self)->pos;
}

// Delivers what is left when less than `size` remains: with 10 bytes and pos 8, a request for 4
// copies 2 and returns 2.
std::size_t mem_read(void* self, void* buffer, std::size_t size) {
    auto* m = static_cast<Memory*>(self);
    auto at = static_cast<std::size_t>(m->pos);
    std::size_t n = at >= m->bytes->size() ? 0 : std::min(size, m->bytes->size() - at);
    if (n > 0) std::memcpy(buffer, m->bytes->data() + at, n);
    m->pos += static_cast<long>(n);
    return n;
}

std::size_t mem_write(void*, const void*, std::size_t) {
    return 0;
}

struct FileFree {
    void operator()(Lib3dsFile* f) const { lib3ds_file_free(f); }
};
using File = std::unique_ptr<Lib3dsFile, FileFree>;

// The reader holds a pointer to the local `m`, so it is freed before returning. A failed read
// gives a null File, not a half-filled one.
File read_with_lib3ds(const std::string& bytes) {
    Memory m{&bytes, 0};
    Lib3dsIo* io = lib3ds_io_new(&m, mem_error, mem_seek, mem_tell, mem_read, mem_write);
    File f(lib3ds_file_new());
    Lib3dsBool ok = lib3ds_file_read(f.get(), io);
    lib3ds_io_free(io);
    if (!ok) f.reset();
    return f;
}

// Exact halves go to the even neighbour in the default rounding mode: 2.5 prints 2 and 3.5 prints
// 4. Small negatives keep their sign, so -0.25 prints -0.
std::string whole(float v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
    return buf;
}

// lib3ds keeps its meshes and lights sorted by name, objects of one name in
// file order. Taking the next one of a name gives them back in file order.
template <class T> class ByName {
  public:
    // Only pointers are queued, so the lib3ds file must outlive this object.
    explicit ByName(T* list) {
        for (T* p = list; p != nullptr; p = p->next) queue_[p->name].push_back(p);
    }
    // Null when the name is unknown or its objects are used up: with two called "a", the third
    // call returns null.
    T* next(const std::string& name) {
        auto it = queue_.find(name);
        if (it == queue_.end() || used_[name] >= it->second.size()) return nullptr;
        return it->second[used_[name]++];
    }

  private:
    std::map<std::string, std::vector<T*>> queue_;
    std::map<std::string, std::size_t> used_;
};

struct P3 {
    float v[3];
};

// Rounds to the nearest 0.0001, halves upwards: 0.00004 becomes 0 and 0.00006 becomes 0.0001.
float round4(float v) {
    return static_cast<float>(std::floor(static_cast<double>(v) * 10000.0 + 0.5) / 10000.0);
}

// The face is dropped when the corners, rounded to four places, span a
// cross product shorter than 1e-8.
bool degenerate(const P3& a, const P3& b, const P3& c) {
    float ra[3], rb[3], rc[3];
    for (int i = 0; i < 3; ++i) {
        ra[i] = round4(a.v[i]);
        rb[i] = round4(b.v[i]);
        rc[i] = round4(c.v[i]);
    }
    float u[3], w[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = ra[i] - rb[i];
        w[i] = ra[i] - rc[i];
    }
    // Products are formed in double but each component is stored as float; changing either can tip
    // a face near the limit the other way.
    auto d = [](float x) { return static_cast<double>(x); };
    float n[3] = {
        static_cast<float>(d(u[1]) * d(w[2]) - d(u[2]) * d(w[1])),
        static_cast<float>(d(u[2]) * d(w[0]) - d(u[0]) * d(w[2])),
        static_cast<float>(d(u[0]) * d(w[1]) - d(u[1]) * d(w[0])),
    };
    auto len =
        static_cast<float>(std::sqrt(d(n[0]) * d(n[0]) + d(n[1]) * d(n[1]) + d(n[2]) * d(n[2])));
    return static_cast<double>(len) < 1.0e-8;
}

class Builder {
  public:
    Expected e;

    // The entity text starts with the brace that closes the worldspawn entity, which mesh() opens
    // in the map text and leaves open. It is there even when no mesh was written.
    Builder() {
        e.out = "\nConverting--\n";
        e.ent = "}\n";
    }

    // Text gathered before the failure stays in the result.
    void fail(const std::string& msg) {
        e.code = 1;
        e.out += "\n" + msg + "\n";
    }

    void light(const Lib3dsLight& l, const std::string& object_name) {
        if (l.off) return;
        if (l.spot_light)
            e.ent += "{\n\"classname\" \"" + object_name + "\"\n";
        else
            e.ent += "{\n\"classname\" light\n";
        e.ent += "\"origin\" \"" + whole(l.position[0]) + " " + whole(l.position[1]) + " " +
                 whole(l.position[2]) + "\"\n\"angle\" \"0\"\n}\n";
    }

    // Returns false after a face index beyond the point list.
    bool mesh(const Lib3dsMesh& m, const Item& item, const std::string& object_name) {
        struct Tri {
            P3 p[3];
            std::string texture;
        };
        // Triangles are collected before any text is written, so a mesh with a bad index adds
        // nothing to the map, and one left without triangles neither opens the worldspawn nor
        // moves toggle_.
        std::vector<Tri> accepted;
        for (Lib3dsDword i = 0; i < m.faces; ++i) {
            const Lib3dsFace& f = m.faceL[i];
            for (Lib3dsWord k : f.points) {
                if (k >= m.points) {
                    fail("Error: Face index out of range in object " + object_name);
                    return false;
                }
            }
            auto at = [&](int k) {
                const float* v = m.pointL[f.points[k]].pos;
                return P3{{v[0], v[1], v[2]}};
            };
            // Planes run through the corners a, c, b.
            Tri t{{at(0), at(2), at(1)}, {}};
            if (degenerate(t.p[0], t.p[1], t.p[2])) continue;
            // An empty material name means "Default" only if the scan did not mark the face in
            // empty_group; faces beyond the end of that list count as unmarked.
            bool unnamed =
                f.material[0] == '\0' && !(i < item.empty_group.size() && item.empty_group[i]);
            t.texture = unnamed ? "Default" : clean_name(f.material).substr(0, 63);
            accepted.push_back(std::move(t));
        }
        if (accepted.empty()) return true;

        // Equal corners share one vertex, stored as first met: only a
        // signed zero can print differently from the corner it joins.
        std::map<std::tuple<float, float, float>, P3> first;
        auto vertex = [&](const P3& p) -> const P3& {
            auto key = std::make_tuple(p.v[0] + 0.0f, p.v[1] + 0.0f, p.v[2] + 0.0f);
            return first.try_emplace(key, p).first->second;
        };
        if (!opened_) {
            e.map += "{\n\"classname\" \"worldspawn\"\n\"wad\" \"gfx\\medieval.wad\"\n";
            opened_ = true;
        }
        e.map += "{";
        for (const Tri& t : accepted) {
            // Corners are looked up before the toggle is tested, because a skipped triangle can
            // still be the first to bring in a vertex. The references stay valid while later
            // lookups insert, as std::map does not move its elements.
            const P3& a = vertex(t.p[0]);
            const P3& b = vertex(t.p[1]);
            const P3& c = vertex(t.p[2]);
            // The toggle runs on across meshes: after a mesh of three triangles, which writes the
            // first and third, the next mesh skips its first. If that is its only one, its brush
            // has no planes.
            bool plane = toggle_;
            toggle_ = !toggle_;
            if (!plane) continue;
            e.map += "\t\n( " + point(a) + " ) ( " + point(b) + " ) ( " + point(c) + " ) " +
                     t.texture + " 0 0 0 1.0 1.0";
        }
        e.map += "\n}\n";
        return true;
    }

  private:
    bool opened_ = false;
    bool toggle_ = true; // the first accepted triangle of the run is a plane

    static std::string point(const P3& p) {
        return whole(p.v[0]) + ", " + whole(p.v[1]) + ", " + whole(p.v[2]);
    }
};

} // namespace

// When `modelled` is false, `why` gives the reason and `expected` is not filled in. Input that is
// not 3DS is still modelled, as an error.
Prediction predict(const std::string& bytes) {
    Prediction r;
    Scan s = scan(bytes);
    Builder out;
    if (!s.is_3ds) {
        out.fail("Error: Input file is not a 3DS file--");
        r.modelled = true;
        r.expected = out.e;
        return r;
    }
    if (!s.unmodelled.empty()) {
        r.why = s.unmodelled;
        return r;
    }
    File f = read_with_lib3ds(s.for_lib3ds);
    if (!f) {
        r.why = "lib3ds cannot read the file";
        return r;
    }
    ByName<Lib3dsMesh> meshes(f->meshes);
    ByName<Lib3dsLight> lights(f->lights);
    r.modelled = true;
    for (const NamedObject& o : s.objects) {
        // Names longer than lib3ds's 63 characters make its read fail, so
        // lib3ds and the converter see the same name here.
        std::string name = clean_name(o.name).substr(0, 79);
        const Lib3dsMesh* mesh = nullptr;
        const Item* mesh_item = nullptr;
        for (const Item& item : o.items) {
            if (item.kind == Item::Mesh) {
                mesh_item = &item;
                // Taken by the uncleaned name, and for hidden objects too, so that later objects
                // of the same name get their own mesh. If an object has several meshes, the last
                // one is used.
                mesh = meshes.next(o.name);
                if (mesh == nullptr) {
                    r.modelled = false;
                    r.why = "lib3ds has no mesh " + o.name;
                    return r;
                }
                continue;
            }
            const Lib3dsLight* light = lights.next(o.name);
            if (light == nullptr) {
                r.modelled = false;
                r.why = "lib3ds has no light " + o.name;
                return r;
            }
            // Ends the prediction at once: earlier lights stay, but this object's mesh is not
            // written, even if it came before the light.
            if (!item.colour_follows) {
                out.fail("Error parsing color");
                r.expected = out.e;
                return r;
            }
            out.light(*light, name);
        }
        // A hidden mesh is never handed on, so its faces are not checked.
        if (mesh != nullptr && !o.hidden && !out.mesh(*mesh, *mesh_item, name)) break;
    }
    // Also reached after a bad face index, with code 1, the message and the text gathered until
    // then.
    r.expected = out.e;
    return r;
}

} // namespace oracle
