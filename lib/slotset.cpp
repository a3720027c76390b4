/*
 * Computes where each word level sits in the caller's storage and zeroes them all; clear relies on
 * the tables lay_out fills.
 */
#include <kiv/lib/slotset.h>

#include <cstring>

namespace kiv::detail {

std::size_t SlotSet::lay_out(int n) {
    // Even an empty set gets one level, so clear can index nlevels - 1.
    std::size_t b = n > 0 ? static_cast<std::size_t>(n) : 1;
    int total = 0;
    nlevels = 0;
    for (;;) {
        // Rounds up: 5000 slots take 79, 2 and 1 words, 82 in total.
        const int w = static_cast<int>((b + 63) / 64);
        offset[nlevels] = total;
        words[nlevels] = w;
        total += w;
        ++nlevels;
        if (w <= 1) break;
        b = static_cast<std::size_t>(w);
    }
    return static_cast<std::size_t>(total);
}

void SlotSet::init(std::uint64_t* storage, int n) {
    bits = storage;
    lay_out(n);
    clear();
}

void SlotSet::clear() const {
    const int total = offset[nlevels - 1] + words[nlevels - 1];
    std::memset(bits, 0, sizeof(std::uint64_t) * static_cast<std::size_t>(total));
}

}  // namespace kiv::detail
