// A minimal walk over the chunk headers of a scene file. It gives the
// oracle the facts that lib3ds does not keep: the order of the named
// objects in the file, which of their sub-chunks the converter dispatches,
// and where an object-hidden flag stands. It also makes the copy of the
// file that lib3ds is given to read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace oracle {

// One light or triangle-mesh chunk of a named object, in file order.
struct Item {
    enum Kind { Mesh, Light };
    Kind kind = Mesh;
    // Light only: the chunk right after the light's position is a colour
    // chunk (colour_f or colour_24).
    bool colour_follows = true;
    // Mesh only, by face of the last face array: the last material group
    // naming the face has an empty name. lib3ds shows such a face with an
    // empty material, as it shows a face that no group names.
    std::vector<bool> empty_group;
};

struct NamedObject {
    std::string name; // as stored, at most 79 bytes
    std::vector<Item> items;
    // An obj_hidden chunk stands after the object's last triangle-mesh chunk.
    bool hidden = false;
};

struct Scan {
    bool is_3ds = false;              // the first chunk header is complete and tagged main
    std::vector<NamedObject> objects; // the dispatched named objects, in file order
    // Something the oracle does not model (a truncated body, a material
    // group naming a face that does not exist); empty when there is none.
    std::string unmodelled;
    // The file's bytes with every local-matrix chunk (mesh_matrix) of a mesh
    // renamed, so that lib3ds keeps the points as stored instead of
    // rewriting those of a mirrored mesh.
    std::string for_lib3ds;
};

// Walks the bytes by the converter's chunk rules: a chunk whose header is
// cut off by the end of the file, whose length is below 6, whose end passes
// 2^32 - 1 or lies beyond its parent's end ends its level.
Scan scan(const std::string& bytes);

// The name rules: leading blanks and double quotes go, trailing control
// codes, blanks, DEL, bytes above 127 and double quotes go, a leading digit
// gets an N in front, and every other byte that is not an ASCII letter or
// digit becomes an underscore.
std::string clean_name(const std::string& name);

} // namespace oracle
