// The object pass: write the collected object's brush, then release it.
#include "torvell/state.h"
#include "torvell/torvell.h"

namespace torvell {

void write_file();

void opt_write_file(const char* /*obj_name*/) {
    // An object without triangles writes nothing and leaves its tables, and
    // the texture names in them, to the next object.
    if (opt.obj.initialized == 0 || opt.obj.groot.obj_cnt == 0) return;
    write_file();
    cleanup_object();
}

void opt_close() {
    opt.inc.close();
}

} // namespace torvell
