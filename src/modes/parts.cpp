// Parts of a mesh and the closed test: every edge, by its printed ends, is
// used as often from one end to the other as back.
#include "modes/parts.h"

#include <algorithm>
#include <tuple>

namespace modes {

namespace {

std::uint32_t find(std::vector<std::uint32_t>& root, std::uint32_t i) {
    while (root[i] != i) {
        root[i] = root[root[i]];
        i = root[i];
    }
    return i;
}

} // namespace

void find_parts(std::span<const Prepared> faces, Parts& out) {
    const auto n = static_cast<std::uint32_t>(faces.size());
    out.faces.clear();
    out.ends.clear();
    out.open_edges.clear();
    out.edges.clear();
    out.root.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) out.root[i] = i;

    for (std::uint32_t f = 0; f < n; ++f)
        for (int k = 0; k < 3; ++k) {
            const I3& a = faces[f].c[k];
            const I3& b = faces[f].c[k == 2 ? 0 : k + 1];
            if (a < b)
                out.edges.push_back({a, b, 1, f});
            else
                out.edges.push_back({b, a, -1, f});
        }
    auto same = [](const Parts::Edge& x, const Parts::Edge& y) {
        return x.lo == y.lo && x.hi == y.hi;
    };
    std::sort(out.edges.begin(), out.edges.end(), [](const Parts::Edge& x, const Parts::Edge& y) {
        return std::tie(x.lo, x.hi, x.face) < std::tie(y.lo, y.hi, y.face);
    });
    // Faces on one edge are one part.
    for (std::size_t i = 0; i < out.edges.size();) {
        std::size_t e = i + 1;
        while (e < out.edges.size() && same(out.edges[e], out.edges[i])) {
            std::uint32_t a = find(out.root, out.edges[i].face),
                          b = find(out.root, out.edges[e].face);
            if (a != b) out.root[std::max(a, b)] = std::min(a, b);
            ++e;
        }
        i = e;
    }
    // Number the parts by their first face; the smallest face of a part is
    // its root, so a root is met before the rest of its part.
    std::vector<std::uint32_t> of(n);
    std::uint32_t parts = 0;
    std::vector<std::uint32_t> count;
    for (std::uint32_t f = 0; f < n; ++f) {
        std::uint32_t r = find(out.root, f);
        of[f] = r == f ? parts++ : of[r];
        if (r == f) count.push_back(0);
        ++count[of[f]];
    }
    out.ends.resize(parts);
    std::uint32_t at = 0;
    for (std::uint32_t p = 0; p < parts; ++p) {
        at += count[p];
        out.ends[p] = at;
    }
    out.faces.resize(n);
    std::vector<std::uint32_t> next(parts);
    for (std::uint32_t p = 0; p < parts; ++p) next[p] = p == 0 ? 0 : out.ends[p - 1];
    for (std::uint32_t f = 0; f < n; ++f) out.faces[next[of[f]]++] = f;

    // Unbalanced edges, counted in the part that holds them.
    out.open_edges.assign(parts, 0);
    for (std::size_t i = 0; i < out.edges.size();) {
        std::size_t e = i;
        std::int32_t balance = 0;
        while (e < out.edges.size() && same(out.edges[e], out.edges[i]))
            balance += out.edges[e++].way;
        if (balance != 0) ++out.open_edges[of[out.edges[i].face]];
        i = e;
    }
}

} // namespace modes
