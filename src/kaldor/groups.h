// The material groups of a face array, applied when their numbers are
// final. Private to the module.
#pragma once

#include <cstdint>
#include <vector>

#include "kaldor/chunk.h"
#include "kaldor/kaldor.h"

namespace kaldor {

// The material groups of one face array, applied in linear time. A group's
// face numbers start where its count ends and may run on past its chunk,
// over the groups that follow; a later group's number for a face wins.
// Numbers are checked in file order as each group comes (the first bad one
// ends the run, as reading them one by one would), each stretch of the file
// once; a stretch that a later group also covers is applied by that group
// only.
class Groups {
  public:
    void start(unsigned faces, std::vector<const Material*>* mtl);
    // The group whose `count` numbers start at file position `at`, in a
    // chunk that ends at `chunk_end`.
    void add(std::uint64_t at, unsigned count, const Material* material, std::uint64_t chunk_end);
    void finish();
    // The first file position still to be applied, kNoPos if none.
    std::uint64_t first_pending() const;
    // Whether every face has had a group's material applied.
    bool covers_all() const { return covered_ == faces_; }

  private:
    // Numbers at from, from + 2, ... below `to`, not yet applied.
    struct Segment {
        std::uint64_t from;
        std::uint64_t to;
        std::uint32_t owner;
        const Material* material;
    };
    void check(std::uint64_t from, std::uint64_t to);
    void settle(std::uint64_t before);
    void apply(std::uint64_t from, std::uint64_t to, std::uint32_t owner, const Material* material);
    void check_apply(std::uint64_t from, std::uint64_t to, std::uint32_t owner,
                     const Material* material);

    unsigned faces_ = 0;
    std::vector<const Material*>* mtl_ = nullptr;
    std::vector<std::uint32_t> owner_; // per face: the latest group applied
    unsigned covered_ = 0;             // faces with a group applied
    std::uint32_t seq_ = 0;
    // Per parity of the position: pending segments, the first at the back,
    // and the stretch already checked.
    std::vector<Segment> pending_[2];
    std::uint64_t good_from_[2] = {kNoPos, kNoPos};
    std::uint64_t good_to_[2] = {kNoPos, kNoPos};
};

} // namespace kaldor
