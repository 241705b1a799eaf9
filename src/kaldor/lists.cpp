// Material names and property records.
#include <new>

#include "kaldor/kaldor.h"

namespace kaldor {

Material* update_materials(const char* new_material, int ext) {
    Material m;
    torvell::copy_name(m.name, new_material);
    auto found = drv.mtl_index.find(m.name);
    if (found != drv.mtl_index.end()) return found->second;
    try {
        m.external = ext;
        list_insert(drv.mtl_list, std::move(m));
        Material* node = &drv.mtl_list.front();
        drv.mtl_index.emplace(std::string_view(node->name), node);
        return node;
    } catch (const std::bad_alloc&) {
        torvell::abortmsg("Out of memory adding material", 1);
    }
}

MatProp create_mprop() {
    return MatProp{};
}

} // namespace kaldor
