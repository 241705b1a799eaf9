// Scenes built through lib3ds's own API and written by lib3ds_file_save,
// so that the converter meets chunks laid out and encoded the way another
// writer does it.
#pragma once

#include <string>
#include <vector>

struct Lib3dsFile;

namespace oracle {

struct SceneDef {
    const char* name;
    void (*build)(Lib3dsFile* file);
};

const std::vector<SceneDef>& scenes();

// Builds the scene, has lib3ds write it to path and returns the bytes it
// wrote; empty when lib3ds could not write it.
std::string write_scene(const SceneDef& scene, const std::string& path);

} // namespace oracle
