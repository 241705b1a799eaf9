// The optimizer's run state, private to the module.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "modes/modes.h"
#include "texel/texel.h"
#include "torvell/names.h"
#include "torvell/outfile.h"
#include "torvell/torvell.h"

namespace torvell {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
inline constexpr std::uint32_t kRounded = 0xFFFFFFFEu;

// One accepted face: corner indices into vtable in the order given, and
// its texture.
struct Triangle {
    std::uint32_t vert[3];
    std::uint32_t text_index;
    std::uint8_t text_type;
    std::uint8_t flag;
};

// A slot of the open-addressed vertex hash: a point and its vtable index,
// kNone in an empty slot.
struct Slot {
    float v[3];
    std::uint32_t index;
};

// The object's one group. Every triangle stays in it, in the order added.
struct GroupTree {
    std::vector<Triangle> index;
    std::uint32_t obj_cnt = 0;
};

// Tables of the object being collected. They keep their capacity from
// object to object, so the per-face paths allocate nothing once warm.
struct ObjectTables {
    std::vector<Vertex> vtable;
    std::size_t vmax = 0; // expected size of vtable for this object
    // Vertex hash. With hash_mask 0: 1000 bucket heads and one chain link
    // per vtable entry, kNone ending a chain. Otherwise: hash_mask + 1
    // open-addressed slots.
    std::vector<std::uint32_t> vert_hash;
    std::vector<std::uint32_t> chain;
    std::vector<Slot> slots;
    std::uint32_t hash_mask = 0;
    bool hash_ready = false; // sized for this object
    // vtable index of each vertex of the current mesh: kNone until met,
    // kRounded once `rounded` holds its point rounded for the degenerate
    // test; reset by opt_set_vert.
    std::vector<std::uint32_t> vmap;
    std::unique_ptr<Vertex[]> rounded;
    std::size_t rounded_size = 0;
    // opt_set_vert's size for vmap and `rounded`, applied when the tables
    // first need them: an object whose faces never reach them (the default
    // brush, or a face array that comes out empty) does not clear them.
    std::size_t vmap_size = 0;
    bool vmap_stale = false;
    std::vector<std::string> ttable;
    // The image size of each ttable entry, for texture alignment; 0 x 0
    // where none was given. May be shorter than ttable.
    std::vector<texel::ImageSize> tsize;
    // ttable by name, once it holds more names than are searched one by one.
    std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> tindex;
    // The text of each vtable point once printed ("x, y, z"), kept because
    // a point is in several planes: its length, 0 until then (or when it is
    // too long to keep), and its bytes, not cleared between objects.
    struct PointText {
        char text[32];
    };
    // The end of a plane line for each texture: " ) NAME 0 0 0 1.0 1.0",
    // copied whole (names are at most 63 characters).
    struct PlaneTail {
        char text[80];
        std::uint8_t len;
    };
    std::vector<PlaneTail> tails;
    std::vector<std::uint8_t> ptext_len;
    std::unique_ptr<PointText[]> ptext;
    std::size_t ptext_size = 0;
    char last_texture[64] = {};
    bool have_last = false;
    std::uint32_t texture_index = 0;
    std::uint8_t texture_type = 0;
    GroupTree groot;
    int initialized = 0;
    // Texture alignment: the mesh's mapping coordinates while it is handed
    // over, and those of each accepted triangle's corners, in the order of
    // groot.index and of the triangle's corners.
    const Mapping* mapping = nullptr;
    struct FaceMapping {
        Mapping c[3];
    };
    std::vector<FaceMapping> face_map;
};

// The default brush of a mesh written straight from its faces
// (mesh_brush.cpp), for one mesh at a time; the arrays keep their capacity.
struct PlainMesh {
    const Vertex* points = nullptr;
    std::uint32_t count = 0;
    // The mesh's points rounded for the degenerate test, each at its first
    // face unless `dense` had them all rounded at the start.
    std::unique_ptr<Vertex[]> rounded;
    std::size_t rounded_size = 0;
    bool dense = false;
    // Per point: flags (rounded yet, a zero coordinate, its text's point
    // found) and, for a point with a zero coordinate, the first point equal
    // to it among the kept faces' corners, whose text the brush prints.
    std::vector<std::uint8_t> state;
    std::vector<std::uint32_t> source;
    bool zeros = false; // some point may have a zero coordinate
    // The points with a zero coordinate met so far, by value: an
    // open-addressed table of zero_mask + 1 slots, zero_count of them used.
    std::vector<Slot> zero_slots;
    std::uint32_t zero_mask = 0;
    std::uint32_t zero_count = 0;
    // Texts of the points kept (in opt.obj.ptext) where points are in many
    // planes.
    bool cache = false;
    // The line end of the texture of the faces being written.
    ObjectTables::PlaneTail tail{};
    // The brush's file once its first face is kept, and the main file.
    OutFile* file = nullptr;
    OutFile* main_file = nullptr;
};

struct Optimizer {
    int out_format = 0;
    int dec_point = 0;
    double fact = 1.0; // 10 to the power dec_point
    int bound_mode = 0;
    float smooth_angle = 0.0f;
    int quiet_mode = 0;
    unsigned vert_init = 0;
    std::string out_file;
    std::string inc_file;
    // The include file stays open from its first brush to the end of the
    // run and is flushed after every brush.
    OutFile inc;
    // Plane toggle and world-opening flag, for the whole run.
    int timr = 1;
    int timr2 = 0;
    ObjectTables obj;
    // Faces of the object being collected that the degenerate test dropped,
    // for the warnings of a keyword object; set back by the object pass.
    std::uint32_t dropped_faces = 0;
    // Scratch of the modelling modes, kept from object to object.
    std::vector<modes::Face> faces;
    modes::Built built;
    std::vector<std::uint8_t> counted; // faces whose alignment is counted
    PlainMesh plain;
};

extern Optimizer opt;

// Releases the object's tables once its brushes are written (tables.cpp).
void cleanup_object();

// Sizes vmap and the rounded points as opt_set_vert asked (settings.cpp);
// the per-face paths call prepare_vmap before they use them.
void set_up_vmap(ObjectTables& t);
inline void prepare_vmap(ObjectTables& t) {
    if (t.vmap_stale) set_up_vmap(t);
}

// The brush writer (brush.cpp). begin_object opens what the object's
// brushes go into and returns its file: the include file, after the
// world's opening; or, for an entity, an entity of its class in the main
// file (the include file getting the world's opening all the same).
// end_object closes the entity and flushes the file.
OutFile& begin_object(modes::Entity entity, OutFile& main_file);
void end_object(modes::Entity entity, OutFile& f);
// The collected object as the default brush, or the brushes that a
// modelling mode built of it, written to f.
void write_file(OutFile& f);
// How a keyword object's faces took their texture mapping: those that it
// fits to within 1/8 texel, those written as the nearest fit, and those
// whose mapping no plane can hold, left unaligned (each face once), and
// the largest miss at a corner in texels.
struct AlignCounts {
    std::uint32_t exact = 0;
    std::uint32_t nearest = 0;
    std::uint32_t unfitted = 0;
    double worst = 0;
};
// Whether the include file is open, or opens now: the brushes can begin.
bool brushes_can_begin();
// Before an object's first brushes: no face has had its alignment counted.
void begin_alignment(std::size_t faces);
// Writes the brushes in `built`, adding to `counts` (which starts at zero
// for an object) the faces not yet counted since begin_alignment. `faces`
// are those the mode built from, in the order of the object's triangles.
void write_brushes(OutFile& f, const modes::Built& built, std::span<const modes::Face> faces,
                   AlignCounts& counts);

} // namespace torvell
