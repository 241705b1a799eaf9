// The brush writer: one brush per object, planes from every other triangle
// of the run, after the world entity's opening.
#include <cstring>

#include "torvell/state.h"
#include "torvell/torvell.h"

namespace torvell {

namespace {

constexpr std::string_view kWorldOpening = "{\n\"classname\" \"worldspawn\"\n"
                                           "\"wad\" \"gfx\\medieval.wad\"\n";

// "\t\n( a ) ( b ) ( c ) TEXTURE 0 0 0 1.0 1.0" for one triangle.
void write_pov20_triangle(OutFile& f, const Triangle& tri) {
    const ObjectTables& t = opt.obj;
    const std::string& texture = t.ttable[tri.text_index];
    char* p = f.reserve(3 * vect::kMaxPoint + texture.size() + 32);
    p = append(p, "\t\n( ");
    p = vect::vect_print(p, t.vtable[tri.vert[0]].v, opt.dec_point, ',');
    p = append(p, " ) ( ");
    p = vect::vect_print(p, t.vtable[tri.vert[1]].v, opt.dec_point, ',');
    p = append(p, " ) ( ");
    p = vect::vect_print(p, t.vtable[tri.vert[2]].v, opt.dec_point, ',');
    p = append(p, " ) ");
    p = append(p, texture);
    p = append(p, " 0 0 0 1.0 1.0");
    f.commit(p);
}

void write_pov20_tree(OutFile& f, const GroupTree& gnode) {
    f.put("{");
    for (const Triangle& tri : gnode.index) {
        if (++opt.timr > 1) opt.timr = 0;
        if (opt.timr == 0) write_pov20_triangle(f, tri);
    }
    f.put("\n}\n");
}

} // namespace

void write_file() {
    if (!opt.inc.is_open() && !opt.inc.open(opt.inc_file, "ab"))
        abortmsg("Error opening output file.", 1);
    if (opt.timr2 == 0) {
        opt.inc.put(kWorldOpening);
        opt.timr2 = 1;
    }
    write_pov20_tree(opt.inc, opt.obj.groot);
    // Each brush is complete in the file before the next object is read.
    opt.inc.flush();
}

} // namespace torvell
