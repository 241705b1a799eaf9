// Parts of a mesh and the closed test: every edge, by its printed ends, is
// used as often from one end to the other as back.
#include "modes/parts.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>

#include "modes/table.h"

namespace modes {

namespace {

std::uint32_t find(std::vector<std::uint32_t>& root, std::uint32_t i) {
    while (root[i] != i) {
        root[i] = root[root[i]];
        i = root[i];
    }
    return i;
}

constexpr std::uint32_t kBack = 0x80000000u; // the edge runs hi -> lo

// corners(f, c) puts the printed corners of face f in c. The corners are
// numbered by position, so that an edge is two numbers.
template <class CornersOf> void split(std::uint32_t n, CornersOf&& corners, Parts& out) {
    out.faces.clear();
    out.ends.clear();
    out.open_edges.clear();
    out.edges.clear();
    out.root.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) out.root[i] = i;

    // Each face's corners by number, and how many edges start at each
    // number (an edge starts at its lower end).
    std::vector<std::uint32_t> ids(3 * static_cast<std::size_t>(n));
    std::vector<std::uint32_t> start;
    {
        Table<std::int32_t, 3, std::uint32_t> number(n / 2);
        I3 c[3];
        for (std::uint32_t f = 0; f < n; ++f) {
            corners(f, c);
            for (int k = 0; k < 3; ++k) {
                std::uint32_t& v =
                    number[{static_cast<std::int32_t>(c[k][0]), static_cast<std::int32_t>(c[k][1]),
                            static_cast<std::int32_t>(c[k][2])}];
                if (v == 0) v = static_cast<std::uint32_t>(number.size());
                ids[3 * std::size_t{f} + static_cast<std::size_t>(k)] = v - 1;
            }
        }
        start.assign(number.size() + 1, 0);
    }
    auto ends = [&](std::uint32_t f, int k) {
        const std::uint32_t
            a = ids[3 * std::size_t{f} + static_cast<std::size_t>(k)],
            b = ids[3 * std::size_t{f} + static_cast<std::size_t>(k == 2 ? 0 : k + 1)];
        return std::pair{a, b};
    };
    // The edges grouped by their lower end (start[lo] to start[lo + 1]),
    // each group sorted by the upper end: faces on one edge stand together.
    for (std::uint32_t f = 0; f < n; ++f)
        for (int k = 0; k < 3; ++k) {
            const auto [a, b] = ends(f, k);
            ++start[std::min(a, b) + 1];
        }
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    out.edges.resize(3 * static_cast<std::size_t>(n));
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::uint32_t f = 0; f < n; ++f)
            for (int k = 0; k < 3; ++k) {
                const auto [a, b] = ends(f, k);
                out.edges[fill[std::min(a, b)]++] =
                    a < b ? Parts::Edge{b, f} : Parts::Edge{a, f | kBack};
            }
    }
    std::vector<std::uint32_t>().swap(ids);
    auto edges_of = [&](std::size_t lo) {
        return std::span<Parts::Edge>(out.edges.data() + start[lo], start[lo + 1] - start[lo]);
    };
    // Faces on one edge are one part.
    for (std::size_t lo = 0; lo + 1 < start.size(); ++lo) {
        const std::span<Parts::Edge> g = edges_of(lo);
        std::sort(g.begin(), g.end(),
                  [](const Parts::Edge& x, const Parts::Edge& y) { return x.hi < y.hi; });
        for (std::size_t i = 0; i < g.size();) {
            std::size_t e = i + 1;
            while (e < g.size() && g[e].hi == g[i].hi) {
                std::uint32_t a = find(out.root, g[i].face & ~kBack),
                              b = find(out.root, g[e].face & ~kBack);
                if (a != b) out.root[std::max(a, b)] = std::min(a, b);
                ++e;
            }
            i = e;
        }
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
    for (std::size_t lo = 0; lo + 1 < start.size(); ++lo) {
        const std::span<Parts::Edge> g = edges_of(lo);
        for (std::size_t i = 0; i < g.size();) {
            std::size_t e = i;
            std::int32_t balance = 0;
            while (e < g.size() && g[e].hi == g[i].hi)
                balance += (g[e++].face & kBack) != 0 ? -1 : 1;
            if (balance != 0) ++out.open_edges[of[g[i].face & ~kBack]];
            i = e;
        }
    }
}

} // namespace

void find_parts(std::span<const Prepared> faces, Parts& out) {
    split(
        static_cast<std::uint32_t>(faces.size()),
        [&](std::uint32_t f, I3(&c)[3]) { std::copy(faces[f].c, faces[f].c + 3, c); }, out);
}

void find_parts(std::span<const Face> faces, std::span<const std::uint32_t> kept, Parts& out) {
    split(
        static_cast<std::uint32_t>(kept.size()),
        [&](std::uint32_t f, I3(&c)[3]) {
            for (int k = 0; k < 3; ++k) round_corner(faces[kept[f]].corner[k], c[k]);
        },
        out);
}

} // namespace modes
