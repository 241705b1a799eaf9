// Modelling modes: brushes for mesh objects whose name holds a keyword.
//
// Pure functions over plain data. The object pass hands over a keyword
// object's accepted faces (corners as stored, in the order the brush line
// prints them) and gets back brushes of whole-number planes, plus the
// counts that its warnings report. Nothing here writes or keeps state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace modes {

enum class Kind : std::uint8_t {
    none,     // no keyword: the default conversion
    direct,   // _DIR_: one brush, a plane from every face, repeats dropped
    face,     // _FACn_: a 4-plane pyramid behind every face
    normal,   // _NEXn_: a 5-plane prism along the vertex normals
    height_x, // _HEWn_: a prism along x down to a cap
    height_y, // _HNSn_: the same along y
    height_z, // _HFCn_: the same along z
    solid,    // _SOL_: convex brushes that fill exactly the closed mesh's volume
};

// The entity that takes an object's brushes. An entity keyword in the name
// moves them out of the world into a brush entity of their own.
enum class Entity : std::uint8_t {
    world,       // no entity keyword: brushes of the world
    detail,      // _DET_: func_detail, merged into the world without splitting its visibility
    wall,        // _WAL_: func_wall, a solid brush model
    illusionary, // _ILL_: func_illusionary, seen but not solid
};

// The entity's classname: "worldspawn", "func_detail", "func_wall",
// "func_illusionary".
std::string_view classname(Entity entity);

struct Mode {
    Kind kind = Kind::none;
    // Thickness (face, normal) or cap offset (height modes) in map units:
    // the keyword's number, or the mode's default.
    std::int32_t amount = 0;
    // The keyword held a number that cannot be used (out of range, or a
    // sign the mode does not take); `amount` is then the default.
    bool unreadable = false;
    // The keyword as it stands in the name, "_NEX32_" say, for messages.
    std::string_view keyword;
    // The first entity keyword's entity, Entity::world without one; the
    // keyword as it stands in the name; and whether it held a number, which
    // no entity keyword takes.
    Entity entity = Entity::world;
    std::string_view entity_keyword;
    bool entity_number = false;
};

// The keywords in `name`, each "_", three capitals, an optional whole number
// with an optional "-", and "_". Of the mode keywords (DIR SOL FAC NEX HFC
// HEW HNS) the first counts, Kind::none when the name holds none; of the
// entity keywords (DET WAL ILL) the first counts too, Entity::world without
// one. The two kinds may stand in either order and share the underscore
// between them ("rock_FAC_DET_"). The returned keywords view `name`.
Mode mode_from_name(std::string_view name);

// One accepted face of the object: its three corners as the object stores
// them, in the order its plane is printed, and its texture index.
struct Face {
    float corner[3][3];
    std::uint32_t texture;
};

// The largest coordinate magnitude a brush point may have. Keeps every
// plane test exact in 64-bit integers.
inline constexpr std::int64_t kMaxCoord = 1 << 18;

// Plane::face of a plane that no face lies in.
inline constexpr std::uint32_t kNoFace = 0xFFFFFFFFu;

// One plane of a brush as the map prints it: three whole-number points
// whose normal (p0 - p1) x (p2 - p1) points out of the brush, and the
// texture index of the face it came from. `face` is the index, among the
// faces handed to build(), of the face that lies in the plane and whose
// corners it prints (in either order), so that the face's texture mapping
// can be laid on it; kNoFace for the sides, backs and splitting planes
// that the modes add.
struct Plane {
    std::int64_t p[3][3];
    std::uint32_t texture;
    std::uint32_t face = kNoFace;
};

// Why a brush was left out.
enum class Reason : std::uint8_t {
    ok,
    too_few_planes, // fewer than 4 distinct planes
    collinear,      // a plane's three points lie on one line
    unbounded,      // the planes do not close a finite solid
    no_room,        // the solid they close has no room inside
    out_of_range,   // a point lies beyond kMaxCoord
    // A plane touches the solid in no face, or in one too small for the
    // compiler to keep ("crunched away"). The modes drop such planes before
    // handing a brush out (the solid stays, or grows by that sliver), so
    // they never leave a brush out for this reason.
    plane_without_face,
    too_many_planes, // more than kMaxPlanes distinct planes
};
// The number of reasons, too_many_planes being the last.
inline constexpr int kReasons = static_cast<int>(Reason::too_many_planes) + 1;

// The most planes a brush may have. The check's work grows with the square
// of the planes, and the compiler's faster still: ericw-tools qbsp takes 15 s
// on a brush of 256 planes, 80 s on one of 512 and many minutes beyond.
inline constexpr std::size_t kMaxPlanes = 512;

// The most brushes that solid mode makes of one part: the id compiler's
// limit for a whole map.
inline constexpr std::size_t kMaxBrushes = 4096;

struct Built;

// Takes a mode's brushes while it builds them, so that an object's brushes
// need not all be held at once.
class BrushSink {
  public:
    // The brushes now in `built` (its planes and ends): true when they are
    // taken and may be dropped, false to leave them in `built`.
    virtual bool take(const Built& built) = 0;

  protected:
    ~BrushSink() = default;
};

// What a mode made of one object.
struct Built {
    std::vector<Plane> planes;             // every brush's planes, brush after brush
    std::vector<std::uint32_t> ends;       // one past each brush's last plane
    std::uint32_t brushes = 0;             // kept, those handed to the sink among them
    BrushSink* sink = nullptr;             // set by build() while it runs
    std::uint32_t collinear_faces = 0;     // dropped: printed corners on one line
    std::uint32_t parallel_faces = 0;      // dropped (height modes): parallel to the axis
    std::uint32_t out_of_range_faces = 0;  // dropped: a corner beyond kMaxCoord or not a number
    std::uint32_t left_out[kReasons] = {}; // brushes not written, by reason
    bool not_convex = false;               // direct: a corner lies over half a unit outside a plane
    // Solid (and direct) mode: parts (faces joined through shared edges)
    // that were left out.
    std::uint32_t open_parts = 0;             // solid: edges that do not balance
    std::uint32_t open_edges = 0;             // solid: the unbalanced edges in those parts
    std::uint32_t inside_out_parts = 0;       // solid: closed, but facing in (no volume)
    std::uint32_t too_many_brushes_parts = 0; // solid: would need over kMaxBrushes
    std::uint32_t too_complex_parts = 0;      // solid: ran past the work budget
    // Face and normal mode: brushes that reach through the object (apex or
    // back beyond its opposite side), and the largest thickness that would
    // keep every brush inside it.
    std::uint32_t deep_faces = 0;
    std::int32_t deepest_fit = 0;

    void clear();
};

// Builds the brushes of `mode` (not Kind::none) from the object's faces.
// `out` is cleared first and keeps its capacity. With a sink, the brushes
// are handed to it in batches of about kBatchPlanes planes as they are
// made, in order, the last ones before build() returns; those it leaves
// stay in `out.planes` and `out.ends`. The counts cover the whole object.
void build(const Mode& mode, std::span<const Face> faces, Built& out, BrushSink* sink = nullptr);

// The planes that a batch of brushes reaches before it goes to the sink.
inline constexpr std::size_t kBatchPlanes = 4096;

// Whether a brush compiles: 4 to kMaxPlanes planes, no three collinear
// points in a plane, every point within kMaxCoord, and the planes close a
// finite solid with room inside (volume at least 1/16 of its surface area,
// so it holds a ball of radius 1/16) in which each plane makes a face with
// at least 3 edges longer than a quarter unit. The modes check every brush with it before
// handing it out; tests use it as a property of what they write.
Reason check_brush(std::span<const Plane> planes);

} // namespace modes
