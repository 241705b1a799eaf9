// The object pass: write the collected object's brush, then release it.
// An object whose name holds a modelling keyword gets the brushes of its
// mode instead of the default brush, and one whose name holds an entity
// keyword puts them in a brush entity of the main file.
#include <cstdio>
#include <string>
#include <utility>

#include "modes/modes.h"
#include "torvell/abort.h"
#include "torvell/outfile.h"
#include "torvell/state.h"
#include "torvell/torvell.h"

namespace torvell {

namespace {

void warn(const std::string& text) {
    std::string line = "WARNING: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

std::string count_of(std::uint32_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char* axis_name(modes::Kind kind) {
    switch (kind) {
    case modes::Kind::height_x:
        return "x";
    case modes::Kind::height_y:
        return "y";
    default:
        return "z";
    }
}

std::string reason_text(modes::Reason r) {
    switch (r) {
    case modes::Reason::too_few_planes:
        return "fewer than 4 planes";
    case modes::Reason::collinear:
        return "three points of a plane on one line";
    case modes::Reason::unbounded:
        return "its planes do not close a solid";
    case modes::Reason::no_room:
        return "no room inside its planes";
    case modes::Reason::out_of_range:
        return "a point out of range";
    case modes::Reason::too_many_planes:
        return "more than " + std::to_string(modes::kMaxPlanes) + " planes";
    default:
        return "";
    }
}

// Face and normal mode: the brushes that reach through the object, and the
// keyword that would keep them all inside it.
std::string deep_text(const char* obj_name, const modes::Mode& mode, const modes::Built& built) {
    std::string s = count_of(built.deep_faces, "face", "faces") + " of object " + obj_name +
                    (built.deep_faces == 1 ? " reaches" : " reach") + " through it at depth " +
                    std::to_string(mode.amount) + ": ";
    if (built.deepest_fit < 1) return s + "it is less than 1 unit thick there";
    return s + "use _" + std::string(mode.keyword.substr(1, 3)) +
           std::to_string(built.deepest_fit) + "_ or less";
}

// An entity keyword with a number: the number is ignored.
void report_entity(const char* obj_name, const modes::Mode& mode) {
    if (mode.entity_number)
        warn("Cannot read the number of " + std::string(mode.entity_keyword) + " in object " +
             obj_name + ": an entity keyword takes none");
}

// Everything the mode has to say about the object, one line each.
void report(const char* obj_name, const modes::Mode& mode, const modes::Built& built) {
    std::string obj = std::string("object ") + obj_name;
    if (mode.unreadable)
        warn("Cannot read the number of " + std::string(mode.keyword) + " in " + obj +
             (mode.kind == modes::Kind::direct  ? std::string(": direct mode takes none")
              : mode.kind == modes::Kind::solid ? std::string(": solid mode takes none")
                                                : ", using " + std::to_string(mode.amount)));
    report_entity(obj_name, mode);
    if (built.collinear_faces > 0)
        warn("Dropped " + count_of(built.collinear_faces, "face", "faces") + " of " + obj +
             ": corners on one line");
    if (built.parallel_faces > 0)
        warn("Dropped " + count_of(built.parallel_faces, "face", "faces") + " of " + obj +
             ": parallel to the " + axis_name(mode.kind) + " axis");
    if (built.out_of_range_faces > 0)
        warn("Dropped " + count_of(built.out_of_range_faces, "face", "faces") + " of " + obj +
             ": a corner out of range");
    for (int r = 1; r < modes::kReasons; ++r)
        if (built.left_out[r] > 0)
            warn("Left out " + count_of(built.left_out[r], "brush", "brushes") + " of " + obj +
                 ": " + reason_text(static_cast<modes::Reason>(r)));
    if (built.not_convex)
        warn(std::string("Object ") + obj_name +
             " is not convex: the compiler will cut its brush to the convex shape");
    if (built.deep_faces > 0) warn(deep_text(obj_name, mode, built));
    const auto parts = [&](std::uint32_t n, const std::string& why) {
        if (n > 0) warn("Left out " + count_of(n, "part", "parts") + " of " + obj + ": " + why);
    };
    parts(built.open_parts, "not closed (" + count_of(built.open_edges, "edge", "edges") + ")");
    parts(built.inside_out_parts, "turned inside out");
    parts(built.too_many_brushes_parts, "more than " + std::to_string(modes::kMaxBrushes) +
                                            " brushes; use fewer faces or another mode");
    parts(built.too_complex_parts, "too complex to split in time; use fewer faces or another mode");
}

// Writes a keyword object's brushes as its mode makes them, opening the
// entity they go into (and the include file) at the first.
class ModeWriter final : public modes::BrushSink {
  public:
    ModeWriter(modes::Entity entity, OutFile& main_file) : entity_(entity), main_(main_file) {}

    // Until the include file opens, the brushes wait in `built`: where it
    // cannot, the object's warnings come first, then the failure, as they
    // would have without the batches.
    bool take(const modes::Built& built) override {
        if (file_ == nullptr && (waiting_ || !brushes_can_begin())) {
            waiting_ = true;
            return false;
        }
        write(built);
        return true;
    }
    // The brushes the mode left, then the entity's end.
    void finish(const modes::Built& built) {
        if (!built.ends.empty()) write(built);
        if (file_ != nullptr) end_object(entity_, *file_);
    }
    const AlignCounts& aligned() const { return aligned_; }

  private:
    void write(const modes::Built& built) {
        if (file_ == nullptr) {
            file_ = &begin_object(entity_, main_);
            begin_alignment(opt.faces.size());
        }
        write_brushes(*file_, built, opt.faces, aligned_);
    }

    modes::Entity entity_;
    OutFile& main_;
    OutFile* file_ = nullptr;
    bool waiting_ = false;
    AlignCounts aligned_;
};

// `dropped`: the object's faces that the degenerate test took out before
// the mode saw them, counted with those that lose their area in rounding.
void write_mode(const char* obj_name, const modes::Mode& mode, std::uint32_t dropped,
                OutFile& main_file) {
    ObjectTables& t = opt.obj;
    // The default objects after this one come out as if it were converted
    // the default way: the plane toggle moves by its triangles.
    if (t.groot.obj_cnt % 2 == 1) opt.timr = opt.timr == 0 ? 1 : 0;
    ModeWriter writer(mode.entity, main_file);
    or_abort("Insufficient memory for brushes.", [&] {
        opt.faces.clear();
        opt.faces.reserve(t.groot.index.size());
        for (const Triangle& tri : t.groot.index) {
            modes::Face f{};
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 3; ++j) f.corner[k][j] = t.vtable[tri.vert[k]].v[j];
            f.texture = tri.text_index;
            opt.faces.push_back(f);
        }
        modes::build(mode, opt.faces, opt.built, &writer);
    });
    opt.built.collinear_faces += dropped;
    report(obj_name, mode, opt.built);
    // An object whose brushes are all left out opens no entity.
    writer.finish(opt.built);
    const AlignCounts& aligned = writer.aligned();
    if (aligned.nearest > 0)
        warn(count_of(aligned.nearest, "face", "faces") + " of object " + obj_name +
             (aligned.nearest == 1 ? " has" : " have") +
             " a texture mapping that shears, which a plane cannot hold: written as the nearest "
             "fit");
    if (aligned.unfitted > 0)
        warn(count_of(aligned.unfitted, "face", "faces") + " of object " + obj_name +
             (aligned.unfitted == 1 ? " has" : " have") +
             " a texture mapping that a plane cannot hold (no area, or a scale beyond 0.0001 to "
             "10000): left unaligned");
}

} // namespace

void opt_write_file(const char* obj_name, std::string_view given_name, OutFile& main_file) {
    const std::uint32_t dropped = std::exchange(opt.dropped_faces, 0);
    modes::Mode mode = modes::mode_from_name(given_name);
    // An object without triangles writes nothing (no entity either) and
    // leaves its tables, and the texture names in them, to the next object.
    // A keyword object still says what it dropped.
    if (opt.obj.initialized == 0 || opt.obj.groot.obj_cnt == 0) {
        if (mode.kind != modes::Kind::none) {
            opt.built.clear();
            opt.built.collinear_faces = dropped;
            report(obj_name, mode, opt.built);
        } else {
            report_entity(obj_name, mode);
        }
        return;
    }
    if (mode.kind == modes::Kind::none) {
        // An entity keyword alone keeps the default brush, and the plane
        // toggle moves over it as over any default object.
        report_entity(obj_name, mode);
        OutFile& f = begin_object(mode.entity, main_file);
        write_file(f);
        end_object(mode.entity, f);
    } else {
        write_mode(obj_name, mode, dropped, main_file);
    }
    cleanup_object();
}

void opt_close() {
    opt.inc.close();
}

} // namespace torvell
