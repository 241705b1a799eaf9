// The keywords in an object's name: the modelling mode that makes its brushes
// and the brush entity that takes them.
#include <array>

#include "modes/modes.h"

namespace modes {

namespace {

struct Word {
    std::string_view letters;
    Kind kind;
    std::int32_t fallback; // the amount without a number
    bool has_amount;       // takes a number at all
    bool signed_amount;    // takes a "-" (an offset rather than a thickness)
};

constexpr std::array<Word, 7> kWords{{
    {"DIR", Kind::direct, 0, false, false},
    {"SOL", Kind::solid, 0, false, false},
    {"FAC", Kind::face, 16, true, false},
    {"NEX", Kind::normal, 16, true, false},
    {"HEW", Kind::height_x, 0, true, true},
    {"HNS", Kind::height_y, 0, true, true},
    {"HFC", Kind::height_z, 0, true, true},
}};

// Entity keywords and the entities they put an object's brushes in.
struct EntityWord {
    std::string_view letters;
    Entity entity;
};

constexpr std::array<EntityWord, 3> kEntityWords{{
    {"DET", Entity::detail},
    {"WAL", Entity::wall},
    {"ILL", Entity::illusionary},
}};

// Thicknesses and offsets beyond this many map units make no map.
constexpr std::int32_t kMaxAmount = 65536;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A keyword's shape: "_", three letters, "-"?, digits*, "_".
struct Shape {
    std::string_view letters;
    bool minus = false;
    std::string_view number; // the digits
    std::string_view whole;  // the keyword from its first "_" to its last
};

// The keyword shape that starts at name[i], if one does.
bool shape_at(std::string_view name, std::size_t i, Shape& s) {
    if (i + 5 > name.size() || name[i] != '_') return false;
    std::size_t j = i + 4;
    s.minus = j < name.size() && name[j] == '-';
    if (s.minus) ++j;
    std::size_t digits = j;
    while (j < name.size() && is_digit(name[j])) ++j;
    if (j >= name.size() || name[j] != '_') return false;
    s.letters = name.substr(i + 1, 3);
    s.number = name.substr(digits, j - digits);
    s.whole = name.substr(i, j + 1 - i);
    return true;
}

// The mode of `word` with the number of `s`, or the mode's default where
// it cannot take that number.
void set_mode(const Word& word, const Shape& s, Mode& m) {
    m.kind = word.kind;
    m.amount = word.fallback;
    m.keyword = s.whole;
    if (!s.minus && s.number.empty()) return;
    m.unreadable = true;
    if (!word.has_amount || s.number.empty() || (s.minus && !word.signed_amount) ||
        s.number.size() > 6)
        return;
    std::int32_t v = 0;
    for (char c : s.number) v = v * 10 + (c - '0');
    if (s.minus) v = -v;
    if (v > kMaxAmount || v < -kMaxAmount || (!word.signed_amount && v == 0)) return;
    m.amount = v;
    m.unreadable = false;
}

} // namespace

std::string_view classname(Entity entity) {
    switch (entity) {
    case Entity::detail:
        return "func_detail";
    case Entity::wall:
        return "func_wall";
    case Entity::illusionary:
        return "func_illusionary";
    default:
        return "worldspawn";
    }
}

Mode mode_from_name(std::string_view name) {
    Mode m;
    bool have_mode = false;
    bool have_entity = false;
    // Every "_" may open a keyword, the closing one of the keyword before
    // it too.
    Shape s;
    for (std::size_t i = 0; i < name.size() && !(have_mode && have_entity); ++i) {
        if (!shape_at(name, i, s)) continue;
        for (const Word& w : kWords)
            if (!have_mode && s.letters == w.letters) {
                set_mode(w, s, m);
                have_mode = true;
            }
        for (const EntityWord& w : kEntityWords)
            if (!have_entity && s.letters == w.letters) {
                m.entity = w.entity;
                m.entity_keyword = s.whole;
                m.entity_number = s.minus || !s.number.empty();
                have_entity = true;
            }
    }
    return m;
}

} // namespace modes
