/*
 * Compares KIV_FastNDSort with two slower references: ranks and front count with KIV_NDSort, and
 * the first-front filter with KIV_Dominance_ndset under the strict relation. Objectives are stored
 * row after row, n rows of m values, and smaller is better. A workspace is allocated for the
 * largest n and m a test uses, serves many runs of different sizes, and is freed at the end, so
 * state left over from one run would show as a mismatch in a later one. The remaining tests use
 * sets with known ranks, sizes beyond the workspace, and a count of heap allocations.
 */
#include <kiv/lib/ndsort.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <kiv/lib/dominance.h>
#include <kiv/lib/error.h>
#include "tests/support/support.h"

namespace {

// Ranks and front count of the existing sorting, the reference.
std::vector<int> reference_ranks(const std::vector<double>& F, const std::vector<int>* mask, int n, int m,
                                 int* fronts) {
    KIV_NDSort nd;
    KIV_NDSort_alloc(&nd, n);
    KIV_NDSort_run(&nd, F.data(), mask ? mask->data() : nullptr, n, m);
    // Rows the mask leaves out keep -1, the value the callers also put in their own array before
    // the fast run. A rank given to an unselected row therefore shows up as a difference.
    std::vector<int> r(n, -1);
    for (int i = 0; i < n; ++i)
        if (mask == nullptr || (*mask)[i] != 0) r[i] = nd.rank[i];
    *fronts = nd.nfront;
    KIV_NDSort_free(&nd);
    return r;
}

// Random sets of every shape the two methods treat apart: few distinct values
// (ties, duplicates), continuous values, points near a line (long chains), NaN
// and infinite values, masks; small sets and sets beyond 2000 rows (where
// three and four objectives switch from the trees to the divide and conquer).
TEST(FastNDSort, RanksEqualTheExistingSortingOnRandomSets) {
    // The seed is fixed and values come from rng() % k instead of a distribution, so this test
    // draws the same sets with every standard library.
    std::mt19937_64 rng(13);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    KIV_FastNDSort s;
    // The largest set below has 2100 + 499 = 2599 rows and the most objectives are 8.
    KIV_FastNDSort_alloc(&s, 2600, 8);
    for (int rep = 0; rep < 400; ++rep) {
        const int m = 1 + rep % 8;
        // m repeats every 8 steps and 80 is a multiple of 8, so remainders 2 and 3 give the large
        // sets exactly 3 and 4 objectives. The other sets may be empty, since the remainder can be
        // 0.
        const int n = (rep % 80 == 2 || rep % 80 == 3) ? 2100 + static_cast<int>(rng() % 500)
                                    : static_cast<int>(rng() % (rep % 5 == 0 ? 700 : 90));
        const int kind = static_cast<int>(rng() % 5);
        std::vector<double> F(static_cast<std::size_t>(n) * m);
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(rng() % 1000) / 1000;
            for (int k = 0; k < m; ++k) {
                double& v = F[static_cast<std::size_t>(i) * m + k];
                switch (kind) {
                    case 0: v = static_cast<double>(rng() % 3); break;
                    case 1: v = static_cast<double>(rng() % 1000) / 997; break;
                    // Most values lie at t, t + 0.01 or t + 0.02, with t shared by the whole row,
                    // so rows with different t tend to dominate one another in long chains.
                    case 2: v = (rng() % 4 == 0) ? t : t + static_cast<double>(rng() % 3) / 100; break;
                    case 3: v = static_cast<double>(rng() % 8) - 4; break;
                    default: {
                        // -0.0 meets the plain 0 that z = 5, 10, 15 and so on give. The two
                        // compare equal but differ in their bits, so ordering by raw bits would
                        // split a tie.
                        const int z = static_cast<int>(rng() % 40);
                        v = z == 0 ? nan : z == 1 ? inf : z == 2 ? -inf : z == 3 ? -0.0 : static_cast<double>(z % 5);
                    }
                }
            }
        }
        std::vector<int> mask(n, 1);
        // 3 and 8 have no common factor, so masks occur with every number of objectives.
        const bool masked = rep % 3 == 1;
        if (masked)
            for (int& b : mask) b = rng() % 4 != 0;
        int fronts = 0;
        const auto expect = reference_ranks(F, masked ? &mask : nullptr, n, m, &fronts);
        std::vector<int> got(n, -1);
        const int nf = KIV_FastNDSort_run(&s, got.data(), F.data(), masked ? mask.data() : nullptr, n, m);
        ASSERT_EQ(got, expect) << "rep " << rep << " n " << n << " m " << m << " kind " << kind;
        ASSERT_EQ(nf, fronts) << "rep " << rep;

        // Both arrays start at 7, so a row that only one of the two functions writes shows up as a
        // difference. The filter takes no mask and looks at all n rows.
        std::vector<int> nd(n, 7), fast(n, 7);
        const int count = KIV_Dominance_ndset(nd.data(), F.data(), n, m, KIV_Dominance_strict);
        ASSERT_EQ(KIV_FastNDSort_filter(&s, fast.data(), F.data(), n, m), count) << "rep " << rep;
        ASSERT_EQ(fast, nd) << "rep " << rep;
    }
    KIV_FastNDSort_free(&s);
}

// Shapes that each path of the sweeps and the filter's divide and conquer
// treats apart, in 2, 3, 4, 6 and 10 objectives: ties in one objective,
// duplicate rows, all rows equal, one row, NaN rows among the others, a
// constant column, and the benchmarks' cube (mostly dominated) and sphere (one
// front) sets, large enough for the radix sort and the recursion.
TEST(FastNDSort, SweepsAndFilterEqualTheReferencesOnEdgeCases) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937_64 rng(29);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> normal(0, 1);
    KIV_FastNDSort s;
    // Room for the cube and sphere sets of 3000 rows and for the 10 objectives of the last round.
    KIV_FastNDSort_alloc(&s, 3000, 10);
    const char* kinds[] = {"tie", "duplicates", "all equal", "one row", "nan", "constant column", "cube", "sphere"};
    for (int m : {2, 3, 4, 6, 10}) {
        for (const char* kind : kinds) {
            const std::string k = kind;
            const int n = k == "one row" ? 1 : k == "all equal" ? 40 : k == "cube" || k == "sphere" ? 3000 : 900;
            std::vector<double> F(static_cast<std::size_t>(n) * m);
            for (int i = 0; i < n; ++i) {
                double* x = F.data() + static_cast<std::size_t>(i) * m;
                double norm = 0;
                for (int j = 0; j < m; ++j) {
                    x[j] = k == "sphere" ? std::fabs(normal(rng)) : unit(rng);
                    norm += x[j] * x[j];
                }
                // Dividing by the length puts the row on the unit sphere. Among non-negative rows
                // of equal length none can dominate another, as that would make it shorter.
                if (k == "sphere")
                    for (int j = 0; j < m; ++j) x[j] /= std::sqrt(norm);
                // Rounds one objective per row down to a quarter, for example 0.6 to 0.5, so ties
                // appear in a column while the row's other values stay distinct.
                if (k == "tie") x[i % m] = std::floor(x[i % m] * 4) / 4;
                if (k == "constant column") x[m / 2] = 0.5;
                if (k == "all equal")
                    for (int j = 0; j < m; ++j) x[j] = 0.25;
                // Rows 3, 10, 17 and so on get one NaN. 7 shares no factor with any m used here,
                // so the NaN visits every column.
                if (k == "nan" && i % 7 == 3) x[i % m] = nan;
            }
            // Done after the whole set is filled, because the second half copies random rows of
            // the first. Source and target never overlap, as the source index stays below n / 2.
            if (k == "duplicates")
                for (int i = n / 2; i < n; ++i)
                    std::copy_n(F.data() + static_cast<std::size_t>(rng() % (n / 2)) * m, m,
                                F.data() + static_cast<std::size_t>(i) * m);
            int fronts = 0;
            const auto expect = reference_ranks(F, nullptr, n, m, &fronts);
            std::vector<int> got(n, -1);
            EXPECT_EQ(KIV_FastNDSort_run(&s, got.data(), F.data(), nullptr, n, m), fronts) << kind << " " << m;
            EXPECT_EQ(got, expect) << kind << " " << m;
            std::vector<int> nd(n), fast(n);
            const int count = KIV_Dominance_ndset(nd.data(), F.data(), n, m, KIV_Dominance_strict);
            EXPECT_EQ(KIV_FastNDSort_filter(&s, fast.data(), F.data(), n, m), count) << kind << " " << m;
            EXPECT_EQ(fast, nd) << kind << " " << m;
        }
    }
    KIV_FastNDSort_free(&s);
}

// The cases a random draw rarely reaches: a chain as long as the set, one
// front, no objectives, and nothing selected.
TEST(FastNDSort, ChainsFrontsAndEmptySelections) {
    KIV_FastNDSort s;
    KIV_FastNDSort_alloc(&s, 500, 3);
    std::vector<double> chain(500 * 3), front(500 * 3);
    for (int i = 0; i < 500; ++i)
        for (int k = 0; k < 3; ++k) {
            // Row i holds 500 − i in all three objectives, so every later row dominates it: row
            // 499 gets rank 0 and row 0 rank 499, one row to a front.
            chain[i * 3 + k] = 500 - i;
            // The first objective rises as the second falls and the third is constant, so whatever
            // a row gains in one it loses in the other.
            front[i * 3 + k] = k == 0 ? i : k == 1 ? 499 - i : 7;
        }
    std::vector<int> r(500, -1);
    EXPECT_EQ(KIV_FastNDSort_run(&s, r.data(), chain.data(), nullptr, 500, 3), 500);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(r[i], 499 - i);
    EXPECT_EQ(KIV_FastNDSort_run(&s, r.data(), front.data(), nullptr, 500, 3), 1);
    EXPECT_EQ(r, std::vector<int>(500, 0));

    const std::vector<int> none(500, 0);
    // The previous run left zeros in r; with -1 back in place the check shows that a run with
    // nothing selected gives no ranks.
    std::fill(r.begin(), r.end(), -1);
    EXPECT_EQ(KIV_FastNDSort_run(&s, r.data(), chain.data(), none.data(), 500, 3), 0);
    EXPECT_EQ(r, std::vector<int>(500, -1));
    EXPECT_EQ(KIV_FastNDSort_run(&s, r.data(), chain.data(), nullptr, 0, 3), 0);
    // Without objectives no row can be better than another, so all four rows share the single
    // front.
    EXPECT_EQ(KIV_FastNDSort_run(&s, r.data(), chain.data(), nullptr, 4, 0), 1);
    EXPECT_EQ(std::vector<int>(r.begin(), r.begin() + 4), std::vector<int>(4, 0));
    KIV_FastNDSort_free(&s);
}

TEST(FastNDSort, RefusesMoreRowsOrObjectivesThanItsWorkspace) {
    KIV_FastNDSort s;
    KIV_FastNDSort_alloc(&s, 2, 2);
    // Six values and three ranks are enough for 3 × 2 as well as 2 × 3, so only the workspace is
    // too small, not the arrays passed in.
    const double F[] = {1, 2, 3, 4, 5, 6};
    int r[3];
    const struct {
        int n, m;
        const char* message;
    } cases[] = {
        {3, 2, "Error, 3 rows exceed the capacity 2 of the non-dominated sorting."},
        {2, 3, "Error, 3 objectives exceed the 2 of the non-dominated sorting."},
    };
    // The second case uses the workspace that has just refused the first, and the free after the
    // loop must still work.
    for (const auto& c : cases) {
        try {
            KIV_FastNDSort_run(&s, r, F, nullptr, c.n, c.m);
            ADD_FAILURE() << c.message;
        } catch (const kiv::FatalError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    KIV_FastNDSort_free(&s);
}

TEST(FastNDSort, RunsWithoutAllocating) {
    const int n = 3000;
    std::mt19937_64 rng(5);
    for (int m : {2, 3, 4, 6}) {
        std::vector<double> F(static_cast<std::size_t>(n) * m);
        for (double& v : F) v = static_cast<double>(rng() % 10000);
        KIV_FastNDSort s;
        KIV_FastNDSort_alloc(&s, n, m);
        std::vector<int> r(n);
        // Created after the vectors and the workspace, so only what the two calls below allocate
        // is counted. With 3000 rows, 3 and 4 objectives take the path for large sets.
        kiv_test::AllocationCounter counter;
        KIV_FastNDSort_run(&s, r.data(), F.data(), nullptr, n, m);
        KIV_FastNDSort_filter(&s, r.data(), F.data(), n, m);
        EXPECT_EQ(counter.count(), 0u) << m;
        KIV_FastNDSort_free(&s);
    }
}

}  // namespace
