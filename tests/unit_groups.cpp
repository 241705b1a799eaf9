// The material groups' deferred application (kaldor::Groups), on face
// numbers laid in a file: every face ends with the material of the last
// group that names it, as reading the groups one by one in file order
// would leave it, and the first bad number or the end of the file stops the
// run where that reading would.
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abort_of.h"
#include "fixture.h"
#include "kaldor/chunk.h"
#include "kaldor/groups.h"
#include "kaldor/kaldor.h"
#include "kaldor/reader.h"
#include "temp_file.h"

namespace {

using fx::Bytes;

// One group: `count` numbers from file position `at`, in a chunk that ends
// at `chunk_end`, of material 'A', 'B' or 'C'.
struct GroupAt {
    std::uint64_t at;
    unsigned count;
    char material;
    std::uint64_t chunk_end;
};

struct GroupRow {
    const char* label;
    Bytes file;
    unsigned faces;
    std::vector<GroupAt> groups;
    std::string materials; // each face's material letter, '-' for none
    std::string failure;   // the text the run stops with, "" when it does not
};

Bytes words(const std::vector<std::uint16_t>& w) {
    Bytes b;
    for (std::uint16_t v : w) b += fx::u16(v);
    return b;
}

// Applies the row's groups to the faces of a mesh named Box, with the file
// as the reader's input. `materials` gets the faces' letters when the run
// does not stop.
std::string run_groups(const GroupRow& r, std::string* materials) {
    static const kaldor::Material kMaterials[3] = {};
    fx::TempFile file(r.file);
    kaldor::reset_all();
    if (!kaldor::open_input(file.path())) throw std::runtime_error("cannot open " + file.path());
    std::strcpy(kaldor::rd.mesh.name, "Box");
    std::vector<const kaldor::Material*> mtl(r.faces, nullptr);
    std::string failure = fx::failure_of([&] {
        kaldor::Groups groups;
        groups.start(r.faces, &mtl);
        for (const GroupAt& g : r.groups)
            groups.add(g.at, g.count, &kMaterials[g.material - 'A'], g.chunk_end);
        groups.finish();
    });
    materials->clear();
    for (const kaldor::Material* m : mtl)
        *materials += m == nullptr ? '-' : static_cast<char>('A' + (m - kMaterials));
    kaldor::reset_all();
    return failure;
}

const std::string kOutOfRange = "\nError: Face index out of range in object Box\n";
const std::string kEof = "\nError: Unexpected end of input file\n";

TEST(MaterialGroups, TheLastGroupToNameAFaceGivesItsMaterial) {
    const std::vector<GroupRow> rows = {
        {"numbers in the group's own chunk", words({0, 2}), 3, {{0, 2, 'A', 4}}, "A-A", ""},
        {"a later group's number for a face wins",
         words({0, 1, 1}),
         2,
         {{0, 2, 'A', 4}, {4, 1, 'B', 6}},
         "AB",
         ""},
        // A reads 0, 1, 2, 1 through B's numbers; B then reads 2, 1.
        {"numbers running past the chunk over a later group's",
         words({0, 1, 2, 1}),
         3,
         {{0, 4, 'A', 4}, {4, 2, 'B', 8}},
         "ABB",
         ""},
        {"numbers running past the chunk, no group after them",
         words({2, 0, 1}),
         3,
         {{0, 3, 'A', 2}},
         "AAA",
         ""},
        // A reads 2, 1, 1, 0; B from A's second number reads 1, 1, 0; C
        // from A's third reads 1, 0. Face 2 only A names.
        {"each group running past over the next",
         words({2, 1, 1, 0}),
         3,
         {{0, 4, 'A', 2}, {2, 3, 'B', 4}, {4, 2, 'C', 8}},
         "CCA",
         ""},
        // Bytes 01 00 00 00 00: A at 0 reads faces 1 and 0; B at the odd
        // position 1 reads the words 0 and 0, after A.
        {"a group at an odd position reads the words across the others'",
         Bytes("\x01\x00\x00\x00\x00", 5),
         2,
         {{0, 2, 'A', 2}, {1, 2, 'B', 5}},
         "BA",
         ""},
        {"a group of no numbers", words({0}), 1, {{0, 1, 'A', 2}, {2, 0, 'B', 2}}, "A", ""},
    };
    for (const GroupRow& r : rows) {
        SCOPED_TRACE(r.label);
        std::string materials;
        EXPECT_EQ(run_groups(r, &materials), r.failure);
        EXPECT_EQ(materials, r.materials);
    }
}

TEST(MaterialGroups, TheFirstBadNumberInFileOrderStopsTheRun) {
    const std::vector<GroupRow> rows = {
        {"a number at the face count", words({0, 3}), 3, {{0, 2, 'A', 4}}, "", kOutOfRange},
        // The numbers run on past the chunk: checked as the group comes,
        // before a later group is read.
        {"a bad number in a run past the chunk, the group after it cut by the end",
         words({0, 5, 9}),
         3,
         {{0, 3, 'A', 2}, {4, 3, 'B', 6}},
         "",
         kOutOfRange},
        {"numbers past the end of the file", words({0}), 1, {{0, 2, 'A', 2}}, "", kEof},
        {"a bad number before the end of the file comes first",
         words({7}),
         1,
         {{0, 2, 'A', 2}},
         "",
         kOutOfRange},
        {"a bad number in a later group, the earlier group's numbers fine",
         words({0, 4}),
         1,
         {{0, 1, 'A', 2}, {2, 1, 'B', 4}},
         "",
         kOutOfRange},
    };
    for (const GroupRow& r : rows) {
        SCOPED_TRACE(r.label);
        std::string materials;
        EXPECT_EQ(run_groups(r, &materials), r.failure);
    }
}

} // namespace
