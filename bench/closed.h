// Closed meshes of whole-number points for the solid-mode rows of the
// benchmark: shapes a level designer builds and fills with brushes, and
// boxes round hollows whose every face is reflex, each sized by the number
// of faces it should have.
//
// Every triangle runs counter-clockwise as seen from outside, as a 3DS face
// does. Points are shared by position, so a triangle whose corners meet is
// left out and the mesh stays closed.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace closed {

using P = std::array<std::int64_t, 3>;
using Tri = std::array<std::uint32_t, 3>;

struct Mesh {
    std::vector<P> v;
    std::vector<Tri> t;
    std::map<P, std::uint32_t> index; // v by position

    std::uint32_t at(const P& p);
    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // p, q, r, s counter-clockwise from outside, as (p, q, r) and (p, r, s).
    void quad(std::uint32_t p, std::uint32_t q, std::uint32_t r, std::uint32_t s);
    void add(const Mesh& m);
};

// A wall 16 thick and 192 high of bays 96 wide, each with a round-arched
// window 64 wide from a sill at 32 up to 160, the arch of `segments` sides.
// As many bays as give about `faces` faces.
Mesh arcade(std::uint64_t faces, unsigned segments = 16);

// A ring of radius 1024 whose cross-section is a rounded moulding 160 wide
// and 96 high, turned about the z axis in four times as many steps as the
// cross-section has sides: about `faces` faces.
Mesh ring(std::uint64_t faces);

// A block 96 high whose top is carved with a grid of square dents 24 wide,
// 8 apart, 8 to 64 deep in turn: about `faces` faces.
Mesh dents(std::uint64_t faces);

// A box 1,280 wide round a hollow: a sphere of radius 512 facing in, so
// that every face of the hollow is reflex for the solid round it, each of
// its points moved in or out by up to `noise` (drawn from `seed`). About
// `faces` faces.
Mesh cavity(std::uint64_t faces, double noise, std::uint64_t seed);

// Whether every edge is used as often one way as the other and the mesh
// encloses a positive volume.
bool is_closed(const Mesh& m);

} // namespace closed
