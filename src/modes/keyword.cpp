// The keyword in an object's name that chooses its modelling mode.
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

// Thicknesses and offsets beyond this many map units make no map.
constexpr std::int32_t kMaxAmount = 65536;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

Mode mode_from_name(std::string_view name) {
    for (std::size_t i = 0; i + 5 <= name.size(); ++i) {
        if (name[i] != '_') continue;
        const Word* word = nullptr;
        for (const Word& w : kWords)
            if (name.substr(i + 1, 3) == w.letters) word = &w;
        if (word == nullptr) continue;
        // "-"? digits*, then the closing "_".
        std::size_t j = i + 4;
        bool minus = j < name.size() && name[j] == '-';
        if (minus) ++j;
        std::size_t digits = j;
        while (j < name.size() && is_digit(name[j])) ++j;
        if (j >= name.size() || name[j] != '_') continue;

        Mode m;
        m.kind = word->kind;
        m.amount = word->fallback;
        m.keyword = name.substr(i, j + 1 - i);
        std::string_view number = name.substr(digits, j - digits);
        if (!minus && number.empty()) return m;
        // A number the mode cannot take leaves the default in place.
        m.unreadable = true;
        if (!word->has_amount || number.empty() || (minus && !word->signed_amount) ||
            number.size() > 6)
            return m;
        std::int32_t v = 0;
        for (char c : number) v = v * 10 + (c - '0');
        if (minus) v = -v;
        if (v > kMaxAmount || v < -kMaxAmount || (!word->signed_amount && v == 0)) return m;
        m.amount = v;
        m.unreadable = false;
        return m;
    }
    return {};
}

} // namespace modes
