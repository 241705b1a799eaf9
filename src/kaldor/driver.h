// The driver's run state and the steps of a run, private to the module:
// the command line, the main file, and the named lists and globals that the
// reader fills.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "kaldor/kaldor.h"
#include "texel/texel.h"
#include "torvell/names.h"
#include "torvell/outfile.h"

namespace kaldor {

struct Driver {
    std::string inname;
    std::string outname;
    torvell::OutFile out; // the main file
    List<Material> mtl_list;
    // mtl_list by name, so that a scene with many material names costs one
    // look-up per group rather than a walk of the list.
    std::unordered_map<std::string_view, Material*, torvell::NameHash> mtl_index;
    // The material found last: the faces of a mesh and its groups name the
    // same material many times in a row.
    Material* mtl_last = nullptr;
    std::string_view mtl_last_name; // its name, within the entry
    // The "Default" material, once a face has needed it.
    Material* mtl_default = nullptr;
    List<MatProp> mprop_list;
    // The image size of each material's texture map, once looked up; 0 x 0
    // for a material without one.
    std::unordered_map<const Material*, texel::ImageSize> tex_size;
    Colour global_amb{0.1f, 0.1f, 0.1f};
    Colour fog_colour = Black;
    float fog_distance = 0.0f;
    // parse_string's word buffer and read position.
    std::string result;
    const char* p = nullptr;
    // The run settings handed to the optimizer.
    int format = 1;
    int bound = 2;
    float smooth = 70.0f;
    int verbose = 0;
};

extern Driver drv;

// The file names and settings of the KALDOR variable and the command line
// (driver.cpp).
void process_args(int argc, const char* const* argv);
void parse_option(const char* option);
// The main file's first text.
void write_intro(torvell::OutFile& f);

// Successive words of a text: parse_string(text), then parse_string(nullptr)
// until the result is empty (words.cpp).
const char* parse_string(const char* str);

// The material named new_material, entered in mtl_list if new (lists.cpp).
Material* update_materials(const char* new_material, int ext);
// The material of faces that no group names.
inline Material* default_material() {
    if (drv.mtl_default == nullptr) drv.mtl_default = update_materials("Default", 0);
    return drv.mtl_default;
}
MatProp create_mprop();

// The image size of the texture map of `material` (texture.cpp): read from
// the image file beside the scene file the first time, with a warning and
// 64 x 64 when it cannot be; 0 x 0 when the material has no texture map.
texel::ImageSize texture_size(const Material* material);

} // namespace kaldor
