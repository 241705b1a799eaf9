#include "qbsp.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "e2e.h"

namespace qbsp {

namespace fs = std::filesystem;

namespace {

void put32(std::string& b, std::uint32_t v) {
    for (unsigned i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFFu);
}

// A name in a fixed 16-byte slot, zero-padded; at most 15 bytes of it.
void put_name(std::string& b, const std::string& name) {
    std::string slot = name.substr(0, 15);
    slot.resize(16, '\0');
    b += slot;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// Splits text into lines, without their line ends.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        at = end + 1;
    }
    return out;
}

std::uint32_t get32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}
std::uint16_t get16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

float get_float(const std::string& b, std::size_t at) {
    const std::uint32_t v = get32(b, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// The lump `index` of a BSP29 file: its offset and length, checked against
// the file. Lumps: 0 entities, 2 textures, 3 vertices, 6 texture infos, 7
// faces, 12 edges, 13 face edges, 14 models.
struct Lump {
    std::size_t at = 0;
    std::size_t size = 0;
};
Lump lump(const std::string& bsp, unsigned index) {
    const std::size_t head = 4 + 8 * std::size_t{index};
    Lump l{get32(bsp, head), get32(bsp, head + 4)};
    if (l.at > bsp.size() || l.size > bsp.size() - l.at)
        throw std::runtime_error("a lump past the end of the .bsp");
    return l;
}

// The models and the entity text of a BSP29 file; nothing when the file
// is another format or does not hold together.
void read_bsp(const std::string& bsp, Result& r) {
    if (bsp.size() < 4 + 15 * 8 || get32(bsp, 0) != 29) return;
    try {
        const Lump ents = lump(bsp, 0);
        const std::string text = bsp.substr(ents.at, ents.size);
        r.entities = text.substr(0, text.find('\0'));
        // A texture's name: the first 16 bytes of its miptex.
        const Lump tex = lump(bsp, 2);
        std::vector<std::string> names;
        const std::size_t count = tex.size >= 4 ? get32(bsp, tex.at) : 0;
        if (count > tex.size / 4) throw std::runtime_error("bad texture lump");
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t off = get32(bsp, tex.at + 4 + 4 * i);
            if (off == 0xFFFFFFFFu || std::size_t{off} + 16 > tex.size) {
                names.emplace_back();
                continue;
            }
            std::string name = bsp.substr(tex.at + off, 16);
            names.push_back(name.substr(0, name.find('\0')));
        }
        // A texture info (40 bytes) names its miptex at byte 32; a face
        // (20 bytes) its texture info at byte 10; a model (64 bytes) its
        // first face and face count at bytes 56 and 60.
        const Lump info = lump(bsp, 6), faces = lump(bsp, 7), models = lump(bsp, 14);
        auto face_texture = [&](std::size_t f) -> std::string {
            if (f >= faces.size / 20) throw std::runtime_error("a face out of range");
            const std::size_t ti = get16(bsp, faces.at + 20 * f + 10);
            if (ti >= info.size / 40) throw std::runtime_error("a texture info out of range");
            const std::size_t mt = get32(bsp, info.at + 40 * ti + 32);
            return mt < names.size() ? names[mt] : std::string();
        };
        // A texture info starts with its two axes, four floats each; a face
        // lists its corners as edges (12: two vertex numbers of 2 bytes),
        // through face edges (13: 4 bytes, negative for an edge run
        // backwards) from byte 4, their count at byte 8; a vertex (3) is
        // three floats.
        const Lump verts = lump(bsp, 3), edges = lump(bsp, 12), face_edges = lump(bsp, 13);
        auto whole_face = [&](std::size_t f) {
            Face out;
            out.texture = face_texture(f);
            const std::size_t ti = get16(bsp, faces.at + 20 * f + 10);
            for (std::size_t i = 0; i < 2; ++i)
                for (std::size_t j = 0; j < 4; ++j)
                    out.axis[i][j] = get_float(bsp, info.at + 40 * ti + 16 * i + 4 * j);
            const std::size_t first = get32(bsp, faces.at + 20 * f + 4);
            const std::size_t n = get16(bsp, faces.at + 20 * f + 8);
            for (std::size_t k = first; k < first + n; ++k) {
                if (k >= face_edges.size / 4) throw std::runtime_error("a face edge out of range");
                const auto e = static_cast<std::int32_t>(get32(bsp, face_edges.at + 4 * k));
                const std::size_t edge = e < 0 ? std::size_t{0} - static_cast<std::size_t>(e)
                                               : static_cast<std::size_t>(e);
                if (edge >= edges.size / 4) throw std::runtime_error("an edge out of range");
                const std::size_t v = get16(bsp, edges.at + 4 * edge + (e < 0 ? 2 : 0));
                if (v >= verts.size / 12) throw std::runtime_error("a vertex out of range");
                out.corners.push_back({get_float(bsp, verts.at + 12 * v),
                                       get_float(bsp, verts.at + 12 * v + 4),
                                       get_float(bsp, verts.at + 12 * v + 8)});
            }
            return out;
        };
        for (std::size_t m = 0; m < models.size / 64; ++m) {
            const std::size_t first = get32(bsp, models.at + 64 * m + 56);
            const std::size_t n = get32(bsp, models.at + 64 * m + 60);
            Model model;
            for (std::size_t f = first; f < first + n; ++f) {
                model.textures.push_back(face_texture(f));
                model.faces.push_back(whole_face(f));
            }
            r.models.push_back(std::move(model));
        }
    } catch (const std::runtime_error&) {
        r.models.clear();
        r.entities.clear();
    }
}

struct Missing {
    std::string why; // empty when the compiler runs
    std::string tag; // what a skipped case's name says
};

Missing find_missing(Compiler c) {
    std::string exe = path(c);
    if (!fs::exists(exe))
        return {std::string("the ") + name(c) + " map compiler is absent: no " + exe +
                    " (the shared tools directory; configure with -DBRENNIK_QBSP_TOOLS=DIR "
                    "for another)",
                "absent"};
    if (access(exe.c_str(), X_OK) != 0) return {exe + " is not executable", "not_executable"};
    // Started without arguments, each prints its usage. A missing shared
    // library stops it before that.
    e2e::ToolRun o =
        e2e::run_tool(exe, {}, fs::temp_directory_path().string(), std::chrono::seconds(20));
    if (o.out.find("libtbb") != std::string::npos)
        return {exe + " needs libtbb12 (apt-get install -y libtbb12): " + lines(o.out).front(),
                "needs_libtbb12"};
    if (o.out.find("usage") == std::string::npos)
        return {exe + " does not start: " + o.out, "does_not_start"};
    return {};
}

const Missing& missing(Compiler c) {
    static std::map<Compiler, Missing> known;
    auto it = known.find(c);
    if (it == known.end()) it = known.emplace(c, find_missing(c)).first;
    return it->second;
}

} // namespace

const char* name(Compiler c) {
    return c == Compiler::Id ? "id" : "ericw";
}

std::string path(Compiler c) {
    return std::string(BRENNIK_QBSP_TOOLS) +
           (c == Compiler::Id ? "/qbsp-id/qbsp" : "/qbsp-ericw/qbsp");
}

std::string unavailable(Compiler c) {
    return missing(c).why;
}

std::string case_name(Compiler c) {
    const Missing& m = missing(c);
    return m.why.empty() ? name(c) : std::string(name(c)) + "_skipped_" + m.tag;
}

std::string assimp_case_name(Compiler c) {
    if (e2e::find_program("assimp").empty())
        return std::string(name(c)) + "_skipped_needs_assimp_utils";
    return case_name(c);
}

std::string wad2(const std::vector<std::string>& textures) {
    constexpr std::uint32_t kSide = 16;
    constexpr std::uint32_t kPixels = kSide * kSide + (kSide / 2) * (kSide / 2) +
                                      (kSide / 4) * (kSide / 4) + (kSide / 8) * (kSide / 8);
    constexpr std::uint32_t kHeader = 16 + 4 * 6;
    constexpr std::uint32_t kLump = kHeader + kPixels;
    const auto count = static_cast<std::uint32_t>(textures.size());

    std::string b = "WAD2";
    put32(b, count);
    put32(b, 12 + count * kLump); // the directory follows the lumps
    for (std::size_t t = 0; t < textures.size(); ++t) {
        put_name(b, textures[t]);
        put32(b, kSide);
        put32(b, kSide);
        std::uint32_t at = kHeader;
        for (std::uint32_t level = 0; level < 4; ++level) {
            put32(b, at);
            at += (kSide >> level) * (kSide >> level);
        }
        // A different plain colour per texture, from the palette's middle.
        b.append(kPixels, static_cast<char>(16 + t % 200));
    }
    for (std::uint32_t t = 0; t < count; ++t) {
        put32(b, 12 + t * kLump);
        put32(b, kLump);
        put32(b, kLump);
        b += static_cast<char>(0x44); // miptex
        b += '\0';                    // no compression
        b += std::string(2, '\0');
        put_name(b, textures[t]);
    }
    return b;
}

std::vector<std::string> textures(const std::string& map) {
    std::vector<std::string> out;
    int depth = 0;
    int closes = 0; // ")" tokens seen in the current brush
    bool texture_next = false;
    std::size_t i = 0;
    while (i < map.size()) {
        unsigned char ch = static_cast<unsigned char>(map[i]);
        if (ch <= ' ') {
            ++i;
            continue;
        }
        if (map.compare(i, 2, "//") == 0) {
            while (i < map.size() && map[i] != '\n') ++i;
            continue;
        }
        if (ch == '"') {
            std::size_t close = map.find('"', i + 1);
            i = close == std::string::npos ? map.size() : close + 1;
            continue;
        }
        std::size_t end = i;
        while (end < map.size() && static_cast<unsigned char>(map[end]) > ' ') ++end;
        std::string tok = map.substr(i, end - i);
        i = end;
        if (texture_next) {
            texture_next = false;
            if (std::find(out.begin(), out.end(), tok) == out.end()) out.push_back(tok);
        } else if (tok == "{") {
            ++depth;
            closes = 0;
        } else if (tok == "}") {
            --depth;
        } else if (tok == ")" && depth == 2 && ++closes % 3 == 0) {
            texture_next = true;
        }
    }
    return out;
}

std::string wad_key(const std::string& map) {
    const std::string key = "\"wad\"";
    std::size_t k = map.find(key);
    if (k == std::string::npos) return "";
    std::size_t open = map.find('"', k + key.size());
    if (open == std::string::npos) return "";
    std::size_t close = map.find('"', open + 1);
    if (close == std::string::npos) return "";
    return map.substr(open + 1, close - open - 1);
}

Result compile(Compiler c, const std::string& map, const std::string& name,
               std::chrono::seconds timeout) {
    e2e::TempDir dir;
    const fs::path id1 = fs::path(dir.path()) / "quake" / "id1";
    const fs::path maps = id1 / "maps";
    fs::create_directories(maps);
    auto write = [](const fs::path& p, const std::string& bytes) {
        std::ofstream f(p, std::ios::binary);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) throw std::runtime_error("cannot write " + p.string());
    };
    write(maps / (name + ".map"), map);
    // BRENNIK_KEEP_MAPS=DIR keeps a copy of every map compiled, to look at
    // what a failing case gave the compiler.
    if (const char* keep = std::getenv("BRENNIK_KEEP_MAPS"); keep != nullptr)
        write(fs::path(keep) / (name + ".map"), map);
    // The backslash of "gfx\medieval.wad" is a plain character here, so the
    // wad is a file of that name in the game directory and next to the map.
    if (std::string wad = wad_key(map); !wad.empty()) {
        // ericw's compiler also looks up "skip", its texture for faces
        // that are left out.
        std::vector<std::string> names = textures(map);
        names.push_back("skip");
        std::string bytes = wad2(names);
        write(id1 / wad, bytes);
        write(maps / wad, bytes);
    }
    e2e::ToolRun o = e2e::run_tool(path(c), {name + ".map"}, maps.string(), timeout);
    Result r;
    r.code = o.code;
    r.timed_out = o.timed_out;
    r.output = std::move(o.out);
    r.bsp = fs::exists(maps / (name + ".bsp"));
    if (r.bsp) {
        std::ifstream f(maps / (name + ".bsp"), std::ios::binary);
        read_bsp(std::string(std::istreambuf_iterator<char>(f), {}), r);
    }
    return r;
}

std::vector<std::string> warnings(const std::string& output) {
    std::vector<std::string> out;
    for (const std::string& line : lines(output)) {
        std::string l = lower(line);
        if (l.find("warning") != std::string::npos || l.find("error") != std::string::npos)
            out.push_back(line);
    }
    return out;
}

std::vector<std::string> problems(const std::string& output) {
    // Lower-case pieces of the messages that either compiler prints for a
    // map it cannot build as given.
    static const char* const kBad[] = {
        "warning",
        "error",
        "leak",
        "no entities in empty space",
        "no visible sides",
        "no valid brushes",
        "couldn't create brush",
        "plane with no normal",
        "bounds out of range",
        "max_faces",
        "not found",
        "unable to find texture",
        "too long",
        "segmentation fault",
        "aborted",
    };
    static const char* const kHarmless[] = {
        "unrecognised string escape",
    };
    std::vector<std::string> out;
    for (const std::string& line : lines(output)) {
        std::string l = lower(line);
        auto has = [&](const char* piece) { return l.find(piece) != std::string::npos; };
        if (std::any_of(std::begin(kHarmless), std::end(kHarmless), has)) continue;
        if (std::any_of(std::begin(kBad), std::end(kBad), has)) out.push_back(line);
    }
    return out;
}

} // namespace qbsp
