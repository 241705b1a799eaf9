// The image size of each material's texture map, for the texture alignment
// of keyword objects: read from the header of the image file beside the
// scene file, once per material and run.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "kaldor/driver.h"
#include "texel/texel.h"
#include "torvell/names.h"

namespace kaldor {

namespace {

// The size used where a texture map's own cannot be read.
constexpr texel::ImageSize kFallback{64, 64};

// The scene file's folder as a name, "" for the current one; nullopt when
// the name cannot be taken apart (on Windows, a name the narrow character
// set cannot hold).
std::optional<std::string> scene_folder() {
    try {
        return std::filesystem::path(drv.inname).parent_path().string();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// `name` in `folder`, as the messages and fopen take it.
std::string in_folder(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    const auto separator = static_cast<char>(std::filesystem::path::preferred_separator);
    const char last = folder.back();
    return folder + (last == '/' || last == separator ? "" : std::string(1, separator)) +
           std::string(name);
}

// The entry of `folder` named `name`, its letter case ignored (the names
// come from DOS): the one spelt exactly so if there is one, else the first
// in byte order of those that differ only in case, so that the choice does
// not depend on the order in which the folder lists them; empty when it
// holds none.
std::string find_in_folder(const std::string& folder, std::string_view name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string found;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end;
         !ec && it != end; it.increment(ec)) {
        std::string entry;
        try {
            entry = it->path().filename().string();
        } catch (const std::system_error&) {
            continue; // a name the narrow character set cannot hold is no DOS name
        }
        if (!torvell::same_letters(entry, name)) continue;
        if (entry == name) return entry;
        if (found.empty() || entry < found) found = std::move(entry);
    }
    return found;
}

// The header of the file at `path` (up to texel::kImageHead bytes), or
// false when it cannot be read.
bool read_head(const std::string& path, std::string& head) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) return false;
    head.resize(texel::kImageHead);
    const std::size_t n = std::fread(head.data(), 1, head.size(), f.get());
    head.resize(n);
    return std::ferror(f.get()) == 0;
}

void warn(const std::string& text) {
    const std::string line = "WARNING: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

texel::ImageSize look_up(const Material& material) {
    const MatProp* prop = list_find(drv.mprop_list, material.name);
    if (prop == nullptr || prop->tex_file[0] == '\0') return {};
    // A map name with a folder in it is looked for by its last part.
    std::string_view name(prop->tex_file);
    if (const std::size_t cut = name.find_last_of("/\\"); cut != std::string_view::npos)
        name.remove_prefix(cut + 1);
    const std::string about =
        std::string("Texture map ") + prop->tex_file + " of material " + material.name;
    const std::optional<std::string> folder = scene_folder();
    const std::string entry = folder && !name.empty() ? find_in_folder(*folder, name) : "";
    if (entry.empty()) {
        warn(about + " not found (looked for " + in_folder(folder.value_or(""), name) +
             "): aligned as 64 x 64");
        return kFallback;
    }
    const std::string path = in_folder(*folder, entry);
    std::string head;
    std::optional<texel::ImageSize> size;
    if (read_head(path, head))
        size = texel::image_size({reinterpret_cast<const unsigned char*>(head.data()), head.size()},
                                 name);
    if (!size) {
        warn(about + ": cannot read the image size of " + path + ": aligned as 64 x 64");
        return kFallback;
    }
    return *size;
}

} // namespace

texel::ImageSize texture_size(const Material* material) {
    auto [at, added] = drv.tex_size.try_emplace(material);
    if (added) at->second = look_up(*material);
    return at->second;
}

} // namespace kaldor
