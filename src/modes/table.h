// An open-addressed hash table for the modes' keys of a few whole numbers
// (positions, edges, planes), which grows as it fills. It replaces sorting
// arrays of every corner or edge of an object where only the distinct ones
// matter: it holds one slot per distinct key, at most twice over.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace modes {

// Keys are arrays of N whole numbers whose first is never the type's
// smallest value, which marks an empty slot.
template <class T, std::size_t N, class V> class Table {
  public:
    using Key = std::array<T, N>;

    // Room for about `expect` keys before it first grows.
    explicit Table(std::size_t expect = 0) {
        std::size_t size = 16;
        while (size * 7 < expect * 10) size *= 2;
        slots_.resize(size);
    }

    // The value of `key`, a new V{} when the key is new.
    V& operator[](const Key& key) {
        Slot* s = &find(key);
        if (s->key[0] == kEmpty) {
            if ((used_ + 1) * 10 > slots_.size() * 7) {
                grow();
                s = &find(key);
            }
            s->key = key;
            ++used_;
        }
        return s->value;
    }

    // The value of `key`, or null where it is not in the table.
    V* find_value(const Key& key) {
        Slot& s = find(key);
        return s.key[0] == kEmpty ? nullptr : &s.value;
    }

    std::size_t size() const { return used_; }

    // Calls f(key, value) for every key, in no particular order.
    template <class F> void each(F&& f) {
        for (Slot& s : slots_)
            if (s.key[0] != kEmpty) f(static_cast<const Key&>(s.key), s.value);
    }

  private:
    static constexpr T kEmpty = std::numeric_limits<T>::min();

    struct Slot {
        Key key = empty_key();
        V value{};
    };

    static Key empty_key() {
        Key k{};
        k[0] = kEmpty;
        return k;
    }

    static bool same(const Key& a, const Key& b) {
        for (std::size_t i = 0; i < N; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    Slot& find(const Key& key) {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (T v : key) {
            h ^= static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(v));
            h *= std::uint64_t{0xBF58476D1CE4E5B9};
        }
        h ^= h >> 31;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.key[0] == kEmpty || same(s.key, key)) return s;
        }
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.key[0] != kEmpty) find(s.key) = s;
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

} // namespace modes
