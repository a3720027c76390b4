// An ordered set of slots 0..n-1 as levels of 64-bit words: a set bit at one
// level marks a non-empty word below. Successor and predecessor cost one word
// operation per level (three levels up to 262 144 slots). The staircases of
// the hypervolume sweeps and of the non-dominated sorting keep their points
// in one; the caller owns the words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::detail {

struct SlotSet {
    std::uint64_t* bits = nullptr;
    int offset[8] = {};
    int words[8] = {};
    int nlevels = 0;

    // Lays out the levels for n slots (at least one) without touching bits;
    // returns the words they take.
    std::size_t lay_out(int n);
    // Lays out the levels over storage and empties the set.
    void init(std::uint64_t* storage, int n);
    void clear() const;

    std::uint64_t* level(int l) const { return bits + offset[l]; }
    bool contains(int i) const { return (level(0)[i >> 6] >> (i & 63)) & 1U; }
    void insert(int i) const {
        for (int l = 0; l < nlevels; ++l) {
            std::uint64_t& w = level(l)[i >> 6];
            const bool was_empty = w == 0;
            w |= std::uint64_t{1} << (i & 63);
            if (!was_empty) return;
            i >>= 6;
        }
    }
    void erase(int i) const {
        for (int l = 0; l < nlevels; ++l) {
            std::uint64_t& w = level(l)[i >> 6];
            w &= ~(std::uint64_t{1} << (i & 63));
            if (w != 0) return;
            i >>= 6;
        }
    }
    // Smallest member above i, or -1.
    int succ(int i) const {
        long pos = static_cast<long>(i) + 1;
        int l = 0;
        for (;;) {
            if (l >= nlevels) return -1;
            const long wi = pos >> 6;
            if (wi >= words[l]) return -1;
            const std::uint64_t w = level(l)[wi] & (~std::uint64_t{0} << (pos & 63));
            if (w != 0) {
                pos = (wi << 6) | __builtin_ctzll(w);
                break;
            }
            pos = wi + 1;
            ++l;
        }
        while (l > 0) {
            --l;
            pos = (pos << 6) | __builtin_ctzll(level(l)[pos]);
        }
        return static_cast<int>(pos);
    }
    // Largest member below i, or -1.
    int pred(int i) const {
        long pos = static_cast<long>(i) - 1;
        int l = 0;
        for (;;) {
            if (pos < 0 || l >= nlevels) return -1;
            const long wi = pos >> 6;
            const std::uint64_t w = level(l)[wi] & (~std::uint64_t{0} >> (63 - (pos & 63)));
            if (w != 0) {
                pos = (wi << 6) | (63 - __builtin_clzll(w));
                break;
            }
            pos = wi - 1;
            ++l;
        }
        while (l > 0) {
            --l;
            pos = (pos << 6) | (63 - __builtin_clzll(level(l)[pos]));
        }
        return static_cast<int>(pos);
    }
};

}  // namespace kiv::detail
