// Material names and property records.
#include <cstring>
#include <new>
#include <string_view>

#include "kaldor/driver.h"
#include "torvell/abort.h"
#include "torvell/names.h"

namespace kaldor {

// Tries the material used last, then the index, and adds a record only when both miss. ext counts
// only for a new record; a known name keeps the value it was added with.
Material* update_materials(const char* new_material, int ext) {
    // Names are kept to 79 characters, so only those are compared.
    std::string_view key(new_material,
                         torvell::name_length(new_material, sizeof(Material::name) - 1));
    if (drv.mtl_last != nullptr && key == drv.mtl_last_name) return drv.mtl_last;
    auto found = drv.mtl_index.find(key);
    if (found != drv.mtl_index.end()) {
        drv.mtl_last_name = found->first;
        return drv.mtl_last = found->second;
    }
    try {
        Material m;
        // No terminator is copied: m.name starts zeroed and key leaves at least its last byte
        // free.
        std::memcpy(m.name, key.data(), key.size());
        m.external = ext;
        list_insert(drv.mtl_list, std::move(m));
        Material* node = &drv.mtl_list.front();
        // key views the caller's buffer, so the name is viewed in the list node instead, which
        // later insertions do not move.
        drv.mtl_last_name = std::string_view(node->name, key.size());
        drv.mtl_index.emplace(drv.mtl_last_name, node);
        return drv.mtl_last = node;
    } catch (const std::bad_alloc&) {
        torvell::abortmsg("Out of memory adding material", 1);
    }
}

MatProp create_mprop() {
    return MatProp{};
}

} // namespace kaldor
