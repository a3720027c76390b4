/*
 * Applies the same random inserts and erases to a SlotSet and a std::set, and compares membership
 * and neighbours after each step.
 */
#include <kiv/lib/slotset.h>

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>
#include <vector>

namespace {

// Successor and predecessor against std::set through inserts and erases, at
// sizes of one, two and three levels (word edges, the first and last slot).
TEST(SlotSet, AgreesWithAnOrderedSet) {
    std::mt19937_64 rng(3);
    for (int n : {1, 63, 64, 65, 4096, 4097, 300000}) {
        kiv::detail::SlotSet s;
        // The words start as all ones, so init must clear them or stale members would show up.
        std::vector<std::uint64_t> storage(s.lay_out(n), ~std::uint64_t{0});
        s.init(storage.data(), n);
        std::set<int> want;
        // Both searches are strict and give -1 when nothing is found: with {3, 7}, succ(3) is 7
        // and pred(3) is -1.
        const auto check = [&](int i) {
            const auto above = want.upper_bound(i);
            EXPECT_EQ(s.succ(i), above == want.end() ? -1 : *above) << "n=" << n << " succ " << i;
            const auto below = want.lower_bound(i);
            EXPECT_EQ(s.pred(i), below == want.begin() ? -1 : *std::prev(below)) << "n=" << n << " pred " << i;
        };
        check(-1), check(0), check(n - 1), check(n);
        for (int step = 0; step < 2000; ++step) {
            const int i = static_cast<int>(rng() % static_cast<unsigned>(n));
            // Erasing an absent slot or inserting a present one must change nothing.
            if (rng() % 3 == 0) {
                s.erase(i);
                want.erase(i);
            } else {
                s.insert(i);
                want.insert(i);
            }
            EXPECT_EQ(s.contains(i), want.count(i) == 1);
            check(i), check(static_cast<int>(rng() % static_cast<unsigned>(n)));
        }
        check(-1), check(n);
    }
}

}  // namespace
