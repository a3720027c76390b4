/*
 * Checks the hypervolume workspace against two independent references: inclusion-exclusion for
 * small sets, whose cost doubles with each row, and the library's dimension sweep for larger ones.
 * Generators supply fronts with distinct coordinates, with many ties, and with dominated or
 * repeated rows, all from fixed seeds so that a failure repeats. The later tests turn to the
 * workspace itself: rows outside the reference point, masks, reuse after larger or smaller sets,
 * allocation during a run, and refused sizes. Objectives are minimised, so a row's box reaches
 * from the row up to the reference point.
 */
#include <kiv/lib/slicevol.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <kiv/lib/error.h>
#include <kiv/lib/hv.h>
#include <kiv/lib/numeric.h>
#include "tests/support/support.h"

namespace {

using Points = std::vector<double>;

constexpr const char* kWarning = "Warning: omitting some points that are outside the reference point.\n";

// Exact hypervolume by inclusion-exclusion over every subset, in long double
// so that the alternating sum stays far below the tolerance. Rows outside the
// reference point have empty boxes and add nothing; dominated rows are fine.
double inclusion_exclusion(const Points& data, const std::vector<int>& rows, int d, const std::vector<double>& ref) {
    const int n = static_cast<int>(rows.size());
    long double total = 0;
    // Bit i of s selects rows[i], and s starts at 1 to leave out the empty subset. The shift needs
    // n below the width of unsigned, and the time grows as 2 to the n, so the callers here stay at
    // 14 rows or fewer.
    for (unsigned s = 1; s < (1u << n); ++s) {
        long double vol = 1;
        for (int k = 0; k < d; ++k) {
            // The boxes of a subset overlap in the box whose corner is the largest value in each
            // objective. For (1,3) and (2,1) with reference (4,4) that corner is (2,3), so the sum
            // is 3 + 6 - 2 = 7.
            double worst = -KIV_MAXD;
            for (int i = 0; i < n; ++i)
                if (s & (1u << i)) worst = std::max(worst, data[rows[i] * d + k]);
            // Without the clamp, two negative sides would multiply to a positive volume for a row
            // outside the reference in two objectives.
            vol *= std::max(0.0L, static_cast<long double>(ref[k]) - worst);
        }
        total += (std::popcount(s) % 2 == 1) ? vol : -vol;
    }
    return static_cast<double>(total);
}

double inclusion_exclusion(const Points& data, int n, int d, const std::vector<double>& ref) {
    std::vector<int> rows(n);
    for (int i = 0; i < n; ++i) rows[i] = i;
    return inclusion_exclusion(data, rows, d, ref);
}

// Random points of the positive unit sphere or of the unit simplex: both sets
// are mutually non-dominated.
Points sphere(int n, int d, std::mt19937_64& rng) {
    std::normal_distribution<double> g;
    Points p(static_cast<size_t>(n) * d);
    for (int i = 0; i < n; ++i) {
        double norm = 0;
        // The assignment inside pow stores the coordinate while its square is summed, so the
        // second loop can scale the finished row to length 1.
        for (int k = 0; k < d; ++k) norm += std::pow(p[i * d + k] = std::fabs(g(rng)), 2);
        for (int k = 0; k < d; ++k) p[i * d + k] /= std::sqrt(norm);
    }
    return p;
}

Points simplex(int n, int d, std::mt19937_64& rng) {
    // Exponential draws divided by their sum are spread uniformly over the simplex; normalised
    // uniform draws would crowd towards its middle.
    std::exponential_distribution<double> e;
    Points p(static_cast<size_t>(n) * d);
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        for (int k = 0; k < d; ++k) sum += p[i * d + k] = e(rng);
        for (int k = 0; k < d; ++k) p[i * d + k] /= sum;
    }
    return p;
}

// Every point k/H of the simplex with integer k summing to H: non-dominated,
// with many equal coordinates (and many ties in every sort).
Points lattice(int d, int H) {
    // With d = 3 and H = 5 this gives 21 points, from (0,0,1) to (1,0,0).
    Points p;
    std::vector<int> k(d, 0);
    auto fill = [&](auto&& self, int pos, int left) -> void {
        // The last coordinate takes whatever is left, which makes each row sum to H in integers
        // before the division.
        if (pos == d - 1) {
            k[pos] = left;
            for (int v : k) p.push_back(static_cast<double>(v) / H);
            return;
        }
        for (int v = 0; v <= left; ++v) {
            k[pos] = v;
            self(self, pos + 1, left - v);
        }
    };
    fill(fill, 0, H);
    return p;
}

// The default lies beyond 1, the largest coordinate the generators give, so a point with a
// coordinate of 1 still has a side of 0.1 there and counts.
std::vector<double> ref_of(int d, double v = 1.1) { return std::vector<double>(d, v); }

// A new workspace of exactly n rows serves each call, so no result can depend on an earlier run.
double run(const Points& data, int d, const std::vector<double>& ref, const int* mask = nullptr) {
    const int n = static_cast<int>(data.size()) / d;
    KIV_HV hv;
    KIV_HV_alloc(&hv, n, d);
    return KIV_HV_run(&hv, data.data(), mask, n, ref.data());
}

TEST(SliceVolTest, HandCases) {
    struct Case {
        const char* name;
        int d;
        Points data;
        std::vector<double> ref;
        double expected;
    };
    const Case cases[] = {
        {"one point", 3, {1, 2, 3}, {4, 4, 4}, 3.0 * 2.0 * 1.0},
        {"two boxes", 2, {1, 3, 2, 1}, {4, 4}, 3 + 6 - 2},
        {"five on a line", 2, {1, 5, 2, 4, 3, 3, 4, 2, 5, 1}, {6, 6}, 15},
        {"on the reference adds zero", 2, {1, 5, 2, 4, 3, 3, 4, 2, 5, 1, 6, 0.5}, {6, 6}, 15},
        {"one objective", 1, {3, 1, 2, 5, 4, 2}, {6}, 5},
        {"six in three objectives", 3, {0, 0, 5, 0, 5, 0, 5, 0, 0, 1, 1, 4, 1, 4, 1, 4, 1, 1}, {6, 6, 6}, -1},
    };
    for (const Case& c : cases) {
        // A volume cannot be negative, so -1 marks a case whose value is computed instead of
        // written by hand. The five points on a line are strips of width 1 and heights 1 to 5,
        // hence 15.
        const double want = c.expected >= 0 ? c.expected
                                            : inclusion_exclusion(c.data, static_cast<int>(c.data.size()) / c.d,
                                                                  c.d, c.ref);
        EXPECT_DOUBLE_EQ(run(c.data, c.d, c.ref), want) << c.name;
    }
}

// Small sets against inclusion-exclusion: the direct cases (up to four
// points), the slicing recursion, the three-objective slab and the sweep.
TEST(SliceVolTest, MatchesInclusionExclusionOnFronts) {
    std::mt19937_64 rng(12345);
    for (int d = 2; d <= 8; ++d) {
        for (int n = 1; n <= 14; ++n) {
            for (int trial = 0; trial < 3; ++trial) {
                const Points p = (trial % 2 == 0) ? sphere(n, d, rng) : simplex(n, d, rng);
                const double want = inclusion_exclusion(p, n, d, ref_of(d));
                // The tolerance is relative to the volume because volumes shrink quickly as d
                // grows with sides near 1 or less.
                EXPECT_NEAR(run(p, d, ref_of(d)), want, 1e-12 * want) << "d=" << d << " n=" << n;
            }
        }
    }
}

// Lattice subsets share coordinates: ties in every sort and many limited
// points that coincide or share their last coordinate (the prefix path).
TEST(SliceVolTest, MatchesInclusionExclusionWithEqualCoordinates) {
    std::mt19937_64 rng(777);
    for (int d = 3; d <= 6; ++d) {
        const Points all = lattice(d, 5);
        const int total = static_cast<int>(all.size()) / d;
        for (int trial = 0; trial < 6; ++trial) {
            std::vector<int> rows(total);
            for (int i = 0; i < total; ++i) rows[i] = i;
            std::shuffle(rows.begin(), rows.end(), rng);
            // The smallest lattice here has 21 rows, so 14 distinct ones are kept, which means
            // 16383 subsets for the reference sum.
            rows.resize(std::min(total, 14));
            Points subset;
            // The chosen rows are copied into a contiguous array for the workspace, while the
            // reference sum reads the same rows through their indices in the full lattice.
            for (int r : rows) subset.insert(subset.end(), all.begin() + r * d, all.begin() + (r + 1) * d);
            const double want = inclusion_exclusion(all, rows, d, ref_of(d));
            EXPECT_NEAR(run(subset, d, ref_of(d)), want, 1e-12 * want) << "d=" << d;
        }
    }
}

// Larger sets against the dimension sweep: sphere, simplex and whole
// lattices (equal coordinates everywhere), totals and contributions.
TEST(SliceVolTest, MatchesDimensionSweep) {
    std::mt19937_64 rng(5150);
    // Indexed by d, so the first two entries are fillers for dimensions that are not tested. The
    // sizes fall as d rises because the cost of both methods climbs with the dimension.
    const int sizes[] = {0, 0, 300, 150, 90, 60, 40, 30, 25};
    for (int d = 2; d <= 8; ++d) {
        const std::vector<double> ref = ref_of(d);
        std::vector<Points> sets = {sphere(sizes[d], d, rng), simplex(sizes[d], d, rng)};
        if (d <= 6) sets.push_back(lattice(d, d <= 4 ? 8 : 4));
        for (const Points& p : sets) {
            const int n = static_cast<int>(p.size()) / d;
            const double want = KIV_hv2(p.data(), n, ref.data(), d);
            EXPECT_NEAR(run(p, d, ref), want, 1e-12 * want) << "d=" << d << " n=" << n;
        }

        const int m = 15;
        const Points p = sphere(m, d, rng);
        // Each library call gets its own mask because KIV_HV_contribution writes to the one it is
        // given.
        std::vector<int> mask(m, 1), mask2(m, 1);
        mask[2] = mask2[2] = 0;
        std::vector<double> got(m), want(m);
        KIV_HV hv;
        KIV_HV_alloc(&hv, m, d);
        const double total = KIV_HV_contribution(&hv, got.data(), p.data(), mask.data(), m, ref.data());
        const double total2 = KIV_hv2_contribution(want.data(), p.data(), mask2.data(), m, ref.data(), d);
        EXPECT_NEAR(total, total2, 1e-12 * total2) << "d=" << d;
        // The tolerance is scaled by the total, since a contribution may be tiny beside the
        // volumes it is derived from. Masked row 2 is compared too, so both functions must report
        // the same value for it.
        for (int i = 0; i < m; ++i) EXPECT_NEAR(got[i], want[i], 1e-12 * total2) << "d=" << d << " row " << i;
    }
}

// Dominated and duplicated rows add nothing, also in the two-objective sweep
// over five or more rows.
TEST(SliceVolTest, DominatedRowsAddNothing) {
    // The first five rows form the staircase of volume 15; the other five are copies of its rows
    // or are dominated by them.
    const Points two = {1, 5, 2, 4, 3, 3, 4, 2, 5, 1, 3, 4, 2, 5, 5, 5, 3, 3, 1, 5};
    EXPECT_DOUBLE_EQ(run(two, 2, {6, 6}), 15);

    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> u(0, 1);
    for (int d = 2; d <= 6; ++d) {
        for (int trial = 0; trial < 8; ++trial) {
            Points p(static_cast<size_t>(12) * d);
            for (double& x : p) x = std::round(u(rng) * 8) / 8;  // coarse: duplicates and ties too
            const double want = inclusion_exclusion(p, 12, d, ref_of(d));
            EXPECT_NEAR(run(p, d, ref_of(d)), want, 1e-12 * want) << "d=" << d;
        }
    }
}

TEST(SliceVolTest, OutsideRowsAreLeftOutWithAWarningEachTime) {
    const Points p = {1, 3, 5, 0.5, 2, 1};  // row 1 is worse than the reference in objective 0
    const std::vector<double> ref = {4, 4};
    KIV_HV hv;
    KIV_HV_alloc(&hv, 3, 2);

    testing::internal::CaptureStdout();
    const double v = KIV_HV_run(&hv, p.data(), nullptr, 3, ref.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kWarning);
    EXPECT_DOUBLE_EQ(v, 3 + 6 - 2);
    EXPECT_EQ(hv.npoints, 2);

    // Once for the total and once for each of the two other rows.
    std::vector<int> mask = {1, 1, 1};
    std::vector<double> contrib(3);
    testing::internal::CaptureStdout();
    // The total and the runs that leave out row 0 or row 2 each still contain row 1, so each
    // prints the warning. Row 1 itself needs no run: it lies outside and its contribution is 0.
    KIV_HV_contribution(&hv, contrib.data(), p.data(), mask.data(), 3, ref.data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(kWarning) + kWarning + kWarning);
    EXPECT_DOUBLE_EQ(contrib[1], 0);

    const Points all_out = {5, 1, 1, 5};
    testing::internal::CaptureStdout();
    // The warning comes once per row left out, so two outside rows print it twice within a single
    // run, and the volume of the empty rest is exactly 0.
    EXPECT_EQ(KIV_HV_run(&hv, all_out.data(), nullptr, 2, ref.data()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(kWarning) + kWarning);
    EXPECT_EQ(KIV_HV_run(&hv, p.data(), nullptr, 0, ref.data()), 0);
}

TEST(SliceVolTest, ContributionsAreExclusiveVolumes) {
    std::mt19937_64 rng(4242);
    for (int d = 2; d <= 6; ++d) {
        const int n = 9;
        const Points p = sphere(n, d, rng);
        const std::vector<double> ref = ref_of(d);
        std::vector<int> mask(n, 1);
        mask[3] = 0;  // masked out
        mask[5] = 7;  // any non-zero value selects and comes back as 1
        std::vector<int> rows;
        for (int i = 0; i < n; ++i)
            if (mask[i] != 0) rows.push_back(i);
        // The selected rows are collected before the library call, which rewrites the mask.
        const double all = inclusion_exclusion(p, rows, d, ref);

        KIV_HV hv;
        KIV_HV_alloc(&hv, n, d);
        std::vector<double> contrib(n);
        const double total = KIV_HV_contribution(&hv, contrib.data(), p.data(), mask.data(), n, ref.data());
        EXPECT_NEAR(total, all, 1e-12 * all);
        for (int i = 0; i < n; ++i) {
            if (i == 3) {
                // A masked row gets the huge value KIV_MAXD rather than 0, so a search for the
                // least contributor does not pick it.
                EXPECT_EQ(contrib[i], KIV_MAXD);
                EXPECT_EQ(mask[i], 0);
                continue;
            }
            EXPECT_EQ(mask[i], 1);
            std::vector<int> rest;
            for (int r : rows)
                if (r != i) rest.push_back(r);
            EXPECT_NEAR(contrib[i], all - inclusion_exclusion(p, rest, d, ref), 1e-12 * all) << "d=" << d;
        }

        // Without a mask every row is measured.
        std::vector<double> bare(n);
        KIV_HV_contribution(&hv, bare.data(), p.data(), nullptr, n, ref.data());
        for (int i = 0; i < n; ++i) EXPECT_GT(bare[i], 0) << i;
    }
}

// Row pointers are permuted by every run; a reused workspace of larger
// capacity must give exactly the values of a fresh one.
TEST(SliceVolTest, ReusedWorkspaceGivesTheSameValues) {
    std::mt19937_64 rng(31);
    const int d = 5;
    KIV_HV hv;
    KIV_HV_alloc(&hv, 80, d);
    // The sizes go from full capacity down, up and back to full, so rows left by a larger set
    // would show up in a smaller one.
    for (int n : {80, 7, 3, 45, 1, 80, 12}) {
        const Points p = (n % 2 == 0) ? sphere(n, d, rng) : simplex(n, d, rng);
        const double once = run(p, d, ref_of(d));
        // The comparison is exact, not within a tolerance: the same data must follow the same
        // arithmetic whatever the workspace held before.
        EXPECT_EQ(KIV_HV_run(&hv, p.data(), nullptr, n, ref_of(d).data()), once) << n;
        EXPECT_EQ(hv.npoints, n);
        // The recursion depth must be back at 0 after each run, or the next one would start at the
        // wrong level.
        EXPECT_EQ(hv.level, 0);
    }
    KIV_HV_free(&hv);
    // The second call checks that freeing an already freed workspace does no harm.
    KIV_HV_free(&hv);
    EXPECT_TRUE(hv.points.empty());
    EXPECT_EQ(hv.maxpoints, 0);
}

TEST(SliceVolTest, RunAndContributionAllocateNothing) {
    std::mt19937_64 rng(8);
    const int d = 6, n = 40;
    const Points p = sphere(n, d, rng);
    const std::vector<double> ref = ref_of(d);
    std::vector<int> mask(n, 1);
    std::vector<double> contrib(n);
    KIV_HV hv;
    KIV_HV_alloc(&hv, n, d);
    // The counter starts only after the vectors and the workspace exist, so it sees just the two
    // calls. Building the reference point inside a call would add an allocation of the test's own.
    kiv_test::AllocationCounter counter;
    KIV_HV_run(&hv, p.data(), nullptr, n, ref.data());
    KIV_HV_contribution(&hv, contrib.data(), p.data(), mask.data(), n, ref.data());
    EXPECT_EQ(counter.count(), 0u);
}

TEST(SliceVolTest, RefusesBadSizes) {
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const kiv::FatalError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    const Points p = {1, 1, 0.5, 2, 2, 0.5};
    const std::vector<double> ref = {3, 3};
    KIV_HV hv;
    KIV_HV_alloc(&hv, 2, 2);
    EXPECT_EQ(message([&] { KIV_HV_run(&hv, p.data(), nullptr, 3, ref.data()); }),
              "Error, more than 2 points for the hypervolume workspace.");
    const int mask[] = {1, 0, 1};
    // Capacity limits the selected rows, not n: three rows with one masked out fit a workspace for
    // two. Boxes of 4 and 2.5 overlap in 2, giving 4.5, and the workspace still works after the
    // refused call.
    EXPECT_DOUBLE_EQ(KIV_HV_run(&hv, p.data(), mask, 3, ref.data()), 2 * 2 + 1 * 2.5 - 1 * 2);
    EXPECT_EQ(message([&] { KIV_HV_alloc(&hv, 4, 0); }),
              "Error, the hypervolume workspace needs at least one objective (got 0).");
    EXPECT_EQ(message([&] { KIV_HV_alloc(&hv, -1, 3); }),
              "Error, negative capacity -1 for the hypervolume workspace.");
}

}  // namespace
