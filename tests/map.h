// A map file read as a Quake map compiler reads it: tokens, entities of
// key/value pairs and brushes, and planes of three points, a texture and
// five numbers (offsets, rotation, scales). The reading is syntax only:
// what the planes make is for the tests to judge.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qmap {

struct Vec {
    double x = 0, y = 0, z = 0;
};

struct Plane {
    std::array<Vec, 3> p;
    std::string texture;
    std::array<double, 5> numbers{}; // x and y offset, rotation, x and y scale
};

using Brush = std::vector<Plane>;

struct Entity {
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<Brush> brushes;
    const std::string* get(const std::string& key) const {
        for (const auto& [k, v] : keys)
            if (k == key) return &v;
        return nullptr;
    }
};

class Tokens {
  public:
    explicit Tokens(const std::string& text) : s_(text) {}

    // The next token: a quoted string without its quotes, or a run of
    // characters up to white space. nullopt at the end of the text.
    std::optional<std::string> next() {
        for (;;) {
            while (i_ < s_.size() && static_cast<unsigned char>(s_[i_]) <= ' ') ++i_;
            if (s_.compare(i_, 2, "//") != 0) break;
            while (i_ < s_.size() && s_[i_] != '\n') ++i_;
        }
        if (i_ >= s_.size()) return std::nullopt;
        std::string t;
        if (s_[i_] == '"') {
            std::size_t close = s_.find('"', i_ + 1);
            if (close == std::string::npos) throw std::runtime_error("unclosed quote");
            t = s_.substr(i_ + 1, close - i_ - 1);
            i_ = close + 1;
            return t;
        }
        while (i_ < s_.size() && static_cast<unsigned char>(s_[i_]) > ' ') t += s_[i_++];
        return t;
    }

    std::string need(const char* what) {
        std::optional<std::string> t = next();
        if (!t) throw std::runtime_error(std::string("end of map where ") + what + " belongs");
        return *t;
    }
    void expect(const std::string& want) {
        std::string t = need(want.c_str());
        if (t != want) throw std::runtime_error("\"" + t + "\" where \"" + want + "\" belongs");
    }
    // A number as atof reads it; brennik's points carry a comma after x and y.
    double number() {
        std::string t = need("a number");
        char* end = nullptr;
        double v = std::strtod(t.c_str(), &end);
        std::string rest = end;
        if (end == t.c_str() || !(rest.empty() || rest == ","))
            throw std::runtime_error("\"" + t + "\" is not a number");
        return v;
    }

  private:
    const std::string& s_;
    std::size_t i_ = 0;
};

// The planes of a brush whose "{" has been read, up to its "}".
inline Brush parse_brush(Tokens& t) {
    Brush brush;
    for (;;) {
        std::string tok = t.need("a plane or \"}\"");
        if (tok == "}") return brush;
        if (tok != "(") throw std::runtime_error("\"" + tok + "\" where a plane belongs");
        Plane plane;
        for (std::size_t k = 0; k < 3; ++k) {
            if (k > 0) t.expect("(");
            plane.p[k].x = t.number();
            plane.p[k].y = t.number();
            plane.p[k].z = t.number();
            t.expect(")");
        }
        plane.texture = t.need("a texture name");
        for (double& n : plane.numbers) n = t.number();
        brush.push_back(std::move(plane));
    }
}

// The entities of a map text; a text that a compiler could not read is an
// error of the test (std::runtime_error).
inline std::vector<Entity> parse_map(const std::string& text) {
    Tokens t(text);
    std::vector<Entity> map;
    while (std::optional<std::string> tok = t.next()) {
        if (*tok != "{") throw std::runtime_error("\"" + *tok + "\" where an entity belongs");
        Entity e;
        for (;;) {
            std::string k = t.need("a key, a brush or \"}\"");
            if (k == "}") break;
            if (k == "{")
                e.brushes.push_back(parse_brush(t));
            else
                e.keys.emplace_back(k, t.need("a value"));
        }
        map.push_back(std::move(e));
    }
    return map;
}

// Every brush of every entity, in the order of the text.
inline std::vector<Brush> all_brushes(const std::string& text) {
    std::vector<Brush> out;
    for (Entity& e : parse_map(text))
        for (Brush& b : e.brushes) out.push_back(std::move(b));
    return out;
}

// The number of brushes that hold at least one plane.
inline std::size_t filled_brushes(const std::string& text) {
    std::size_t n = 0;
    for (const Brush& b : all_brushes(text))
        if (!b.empty()) ++n;
    return n;
}

// A plane's points as whole numbers, or nullopt when one is not whole.
inline std::optional<std::array<std::array<std::int64_t, 3>, 3>> whole(const Plane& plane) {
    std::array<std::array<std::int64_t, 3>, 3> q{};
    for (std::size_t k = 0; k < 3; ++k) {
        const double c[3] = {plane.p[k].x, plane.p[k].y, plane.p[k].z};
        for (std::size_t i = 0; i < 3; ++i) {
            if (!(c[i] >= -9e18 && c[i] <= 9e18)) return std::nullopt;
            q[k][i] = static_cast<std::int64_t>(c[i]);
            if (static_cast<double>(q[k][i]) != c[i]) return std::nullopt;
        }
    }
    return q;
}

} // namespace qmap
