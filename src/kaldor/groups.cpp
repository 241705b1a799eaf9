// The material groups' deferred application: each group's face numbers
// checked in file order as it comes, and applied once no later group can
// cover them.
#include "kaldor/groups.h"

#include <cstddef>

#include "kaldor/reader.h"

namespace kaldor {

void Groups::start(unsigned faces, std::vector<const Material*>* mtl) {
    faces_ = faces;
    mtl_ = mtl;
    owner_.assign(faces, 0);
    covered_ = 0;
    seq_ = 0;
    for (int par = 0; par < 2; ++par) {
        pending_[par].clear();
        good_from_[par] = good_to_[par] = kNoPos;
    }
}

std::uint64_t Groups::first_pending() const {
    std::uint64_t first = kNoPos;
    for (const std::vector<Segment>& v : pending_)
        if (!v.empty() && v.back().from < first) first = v.back().from;
    return first;
}

// Checks the numbers at from, from + 2, ... below `to`: each must lie in
// the file and name a face. Positions of one parity checked before stay
// checked, so overlapping groups read each stretch once.
void Groups::check(std::uint64_t from, std::uint64_t to) {
    int par = static_cast<int>(from & 1);
    if (good_to_[par] != kNoPos && from >= good_from_[par] && from <= good_to_[par]) {
        from = good_to_[par];
    } else {
        good_from_[par] = good_to_[par] = from;
    }
    if (from >= to) return;
    std::uint64_t have = available(from, to);
    std::uint64_t stop = from + (have - from) / 2 * 2;
    constexpr std::uint64_t kPiece = 64 * 1024;
    for (std::uint64_t pos = from; pos < stop;) {
        std::uint64_t len = stop - pos < kPiece ? stop - pos : kPiece;
        const unsigned char* q = view(pos, static_cast<std::size_t>(len));
        for (std::uint64_t i = 0; i < len; i += 2)
            if (get16(q + i) >= faces_) face_index_out_of_range(rd.mesh);
        pos += len;
    }
    good_to_[par] = stop;
    if (stop < to) unexpected_eof();
}

void Groups::check_apply(std::uint64_t from, std::uint64_t to, std::uint32_t owner,
                         const Material* material) {
    std::uint64_t have = available(from, to);
    auto len = static_cast<std::size_t>((have - from) / 2 * 2);
    if (len > 0) {
        const unsigned char* q = view(from, len);
        std::vector<const Material*>& mtl = *mtl_;
        for (std::size_t i = 0; i < len; i += 2) {
            unsigned f = get16(q + i);
            if (f >= faces_) face_index_out_of_range(rd.mesh);
            if (owner > owner_[f]) {
                covered_ += owner_[f] == 0;
                owner_[f] = owner;
                mtl[f] = material;
            }
        }
    }
    if (from + len < to) unexpected_eof();
}

void Groups::apply(std::uint64_t from, std::uint64_t to, std::uint32_t owner,
                   const Material* material) {
    if (from >= to) return;
    std::size_t len = static_cast<std::size_t>((to - from + 1) / 2 * 2);
    const unsigned char* q = view(from, len);
    std::vector<const Material*>& mtl = *mtl_;
    for (std::size_t i = 0; i < len; i += 2) {
        unsigned f = get16(q + i);
        if (owner > owner_[f]) {
            covered_ += owner_[f] == 0;
            owner_[f] = owner;
            mtl[f] = material;
        }
    }
}

// Applies every pending number before file position `before`: no later
// group starts that early, so those numbers are final.
void Groups::settle(std::uint64_t before) {
    for (std::vector<Segment>& v : pending_) {
        while (!v.empty() && v.back().from < before) {
            Segment& s = v.back();
            if (s.to <= before) {
                Segment done = s;
                v.pop_back();
                apply(done.from, done.to, done.owner, done.material);
            } else {
                std::uint64_t cut = s.from + (before - s.from + 1) / 2 * 2;
                apply(s.from, cut, s.owner, s.material);
                s.from = cut;
            }
        }
    }
}

void Groups::add(std::uint64_t at, unsigned count, const Material* material,
                 std::uint64_t chunk_end) {
    std::uint64_t to = at + 2 * std::uint64_t{count};
    if (to <= chunk_end) {
        // The numbers lie in the group's own chunk, where no later group
        // starts: final at once, checked and applied in one pass.
        settle(at);
        std::vector<Segment>& v = pending_[at & 1];
        while (!v.empty() && v.back().to <= to) v.pop_back();
        if (!v.empty() && v.back().from < to) v.back().from = to;
        ++seq_;
        check_apply(at, to, seq_, material);
        return;
    }
    check(at, to);
    settle(at);
    // The new group takes over the pending numbers of its parity that it
    // covers; a later one that names the same face must win, and it will
    // name it at the same position.
    std::vector<Segment>& v = pending_[at & 1];
    while (!v.empty() && v.back().to <= to) v.pop_back();
    if (!v.empty() && v.back().from < to) v.back().from = to;
    ++seq_;
    if (at < to) v.push_back(Segment{at, to, seq_, material});
}

void Groups::finish() {
    settle(kNoPos);
    mtl_ = nullptr;
}

} // namespace kaldor
