// Optimizer settings and the two output file names.
#include <cmath>
#include <cstdio>

#include "torvell/abort.h"
#include "torvell/names.h"
#include "torvell/state.h"
#include "torvell/torvell.h"

namespace torvell {

// Holds the module's one shared state object, `opt`, and the functions that fill it. Range-checked
// settings are stored only once the check has passed. A mesh's vertex count is just recorded; the
// per-vertex tables are sized later, through prepare_vmap. File names must be set before
// opt_create_files, which empties whatever those paths hold.
Optimizer opt;

void opt_reset() {
    opt = Optimizer{};
}

void opt_set_format(int format) {
    if (format < 0 || format > 3) abortmsg("ERROR: Invalid parameter passed to opt_set_format.", 1);
    opt.out_format = format;
}

void opt_set_dec(int dec) {
    if (dec < 0 || dec > 9) abortmsg("ERROR: Invalid parameter passed to opt_set_dec.", 1);
    opt.dec_point = dec;
    // Must change together with dec_point: 2 decimal places give 100.0.
    opt.fact = std::pow(10.0, dec);
}

void opt_set_bound(int bound) {
    if (bound < 0 || bound > 2) abortmsg("ERROR: Invalid parameter passed to opt_set_bound.", 1);
    opt.bound_mode = bound;
}

void opt_set_smooth(float smooth) {
    // Negated range test, so that a NaN, which fails both comparisons, is refused too.
    if (!(smooth >= 0.0f && smooth <= 180.0f))
        abortmsg("ERROR: Invalid parameter passed to opt_set_smooth.", 1);
    opt.smooth_angle = smooth;
}

void opt_set_quiet(int quiet) {
    if (quiet < 0 || quiet > 1) abortmsg("ERROR: Invalid parameter passed to opt_set_quiet.", 1);
    opt.quiet_mode = quiet;
}

void opt_set_vert(unsigned vert) {
    opt.vert_init = vert;
    ObjectTables& t = opt.obj;
    // Drops the previous mesh's mapping, so opt_set_mapping has to come after this call.
    t.mapping = nullptr;
    t.face_map.clear();
    // vmap and the rounded points are set up when a face first needs them.
    t.vmap_size = vert;
    t.vmap_stale = true;
}

void set_up_vmap(ObjectTables& t) {
    or_abort("Insufficient memory for vertices.", [&] {
        t.vmap.assign(t.vmap_size, kNone);
        // Grows but does not shrink, and starts uninitialized: with vmap all kNone, no old or
        // unset value counts as rounded.
        if (t.rounded_size < t.vmap_size) {
            t.rounded = std::make_unique_for_overwrite<Vertex[]>(t.vmap_size);
            t.rounded_size = t.vmap_size;
        }
    });
    t.vmap_stale = false;
}

namespace {

void create_empty(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) fail_print("Cannot open output file " + name + "\n");
    if (std::fclose(f) != 0) abortmsg("Error writing output file " + name, 1);
}

} // namespace

void opt_set_fname(const std::string& out_name, const std::string& inc_name) {
    opt.out_file = out_name;
    if (inc_name.empty()) {
        opt.inc_file = opt.out_file;
        add_ext(opt.inc_file, "map", 1);
    } else {
        opt.inc_file = inc_name;
    }
    // Compared after the default is derived, so a derived include name equal to the main name is
    // refused as well.
    if (same_letters(opt.out_file, opt.inc_file))
        abortmsg("Main file and include file cannot have the same name", 1);
}

void opt_create_files() {
    create_empty(opt.out_file);
    create_empty(opt.inc_file);
}

const std::string& opt_out_file() {
    return opt.out_file;
}
const std::string& opt_inc_file() {
    return opt.inc_file;
}

} // namespace torvell
