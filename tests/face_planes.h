// A property of every brush a mode writes: a plane that names the face it
// came from prints that face's corners, rounded as the brush line prints
// them, in the face's order or in reverse; texture alignment lays that
// face's mapping on it.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "modes/modes.h"

namespace face_planes {

// The planes of `built` that name a face (an index into `faces`) whose
// corners they do not print, described; empty when there are none. Also
// fails when no plane names a face at all, which would leave every
// texture unaligned.
inline std::vector<std::string> strays(const modes::Built& built,
                                       std::span<const modes::Face> faces) {
    std::vector<std::string> out;
    std::size_t named = 0;
    for (std::size_t i = 0; i < built.planes.size(); ++i) {
        const modes::Plane& pl = built.planes[i];
        if (pl.face == modes::kNoFace) continue;
        ++named;
        if (pl.face >= faces.size()) {
            out.push_back("plane " + std::to_string(i) + " names no face");
            continue;
        }
        const modes::Face& f = faces[pl.face];
        auto same = [&](bool reversed) {
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 3; ++j)
                    if (static_cast<double>(pl.p[k][j]) !=
                        std::nearbyint(static_cast<double>(f.corner[reversed ? 2 - k : k][j])))
                        return false;
            return true;
        };
        if (pl.texture != f.texture || !(same(false) || same(true)))
            out.push_back("plane " + std::to_string(i) + " is not face " + std::to_string(pl.face));
    }
    if (!built.planes.empty() && named == 0) out.push_back("no plane names its face");
    return out;
}

} // namespace face_planes
