#include <kiv/lib/hvmc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <kiv/lib/error.h>
#include <kiv/lib/hypervolume.h>
#include "tests/support/support.h"

namespace {

// n points near the positive unit sphere in m objectives, a few of them
// dominated, and the reference point 1.1 in every objective.
std::vector<double> sphere_set(int n, int m, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> behind(1.0, 1.15);
    std::vector<double> P(static_cast<std::size_t>(n) * m);
    for (int i = 0; i < n; ++i) {
        double norm = 0;
        for (int k = 0; k < m; ++k) {
            P[i * m + k] = std::abs(normal(gen));
            norm += P[i * m + k] * P[i * m + k];
        }
        const double scale = (i % 5 == 4 ? behind(gen) : 1.0) / std::sqrt(norm);
        for (int k = 0; k < m; ++k) P[i * m + k] *= scale;
    }
    return P;
}

double exact(const std::vector<double>& P, int n, int m, const std::vector<double>& ref) {
    KIV_Hypervolume hv;
    KIV_Hypervolume_alloc(&hv, n, m);
    const double v = KIV_Hypervolume_run(&hv, P.data(), nullptr, n, ref.data());
    KIV_Hypervolume_free(&hv);
    return v;
}

KIV_HVEstimate estimate(const std::vector<double>& P, const int* mask, int n, int m, const std::vector<double>& ref,
                        long long samples, std::uint64_t seed) {
    KIV_HypervolumeMC mc;
    KIV_HypervolumeMC_alloc(&mc, m);
    const KIV_HVEstimate e = KIV_HypervolumeMC_run(&mc, P.data(), mask, n, ref.data(), samples, seed);
    KIV_HypervolumeMC_free(&mc);
    return e;
}

// At 5 to 10 objectives, with fixed seeds (so the bounds cannot flake): the
// estimate is within the interval's width of the exact value (about four
// standard errors, so a correct estimator fails this about once in 10^4), and
// the interval is as narrow as the binomial error of 200 000 draws makes it.
TEST(HypervolumeMC, ErrorWithinTheIntervalAtFiveToTenObjectives) {
    for (int m = 5; m <= 10; ++m) {
        const int n = 40;
        const std::vector<double> P = sphere_set(n, m, 100 + m);
        const std::vector<double> ref(m, 1.1);
        const double truth = exact(P, n, m, ref);
        const KIV_HVEstimate e = estimate(P, nullptr, n, m, ref, 200000, 7 + m);
        SCOPED_TRACE("objectives " + std::to_string(m));
        EXPECT_LE(std::abs(e.value - truth), e.hi - e.lo);
        EXPECT_LE(e.lo, e.value);
        EXPECT_GE(e.hi, e.value);
        EXPECT_LT((e.hi - e.lo) / truth, 0.05);
        EXPECT_EQ(e.samples, 200000);
    }
}

// Over 200 seeds, the 95 % intervals of 2000 draws hold the exact value about
// 95 % of the time: neither far fewer (too narrow) nor all (too wide).
TEST(HypervolumeMC, IntervalsCoverAtTheirLevel) {
    const int n = 30, m = 6;
    const std::vector<double> P = sphere_set(n, m, 3);
    const std::vector<double> ref(m, 1.1);
    const double truth = exact(P, n, m, ref);
    int covered = 0;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        const KIV_HVEstimate e = estimate(P, nullptr, n, m, ref, 2000, seed);
        covered += e.lo <= truth && truth <= e.hi;
    }
    EXPECT_GE(covered, 180);
    EXPECT_LE(covered, 199);
}

TEST(HypervolumeMC, ReproducibleFromSeedAndCountWhateverTheRowOrder) {
    const int n = 25, m = 7;
    std::vector<double> P = sphere_set(n, m, 11);
    const std::vector<double> ref(m, 1.1);
    const KIV_HVEstimate a = estimate(P, nullptr, n, m, ref, 5000, 42);
    const KIV_HVEstimate b = estimate(P, nullptr, n, m, ref, 5000, 42);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.hits, b.hits);
    // Reversed rows: the same box, the same draws, the same hits.
    std::vector<double> reversed;
    for (int i = n - 1; i >= 0; --i) reversed.insert(reversed.end(), P.begin() + i * m, P.begin() + (i + 1) * m);
    EXPECT_EQ(estimate(reversed, nullptr, n, m, ref, 5000, 42).hits, a.hits);
    EXPECT_NE(estimate(P, nullptr, n, m, ref, 5000, 43).hits, a.hits);
    // A count across block boundaries keeps the first draws: 1500 draws
    // start as 1024 do.
    const KIV_HVEstimate part = estimate(P, nullptr, n, m, ref, 1024, 42);
    const KIV_HVEstimate more = estimate(P, nullptr, n, m, ref, 1500, 42);
    EXPECT_LE(part.hits, more.hits);
    EXPECT_LE(more.hits - part.hits, 476);
}

TEST(HypervolumeMC, EdgeCases) {
    const std::vector<double> ref = {2, 2, 2, 2, 2};
    // One point: its box is the whole sampling box, every draw hits, the value is exact.
    const std::vector<double> one = {1, 1.5, 0, 1, 1};
    const KIV_HVEstimate e = estimate(one, nullptr, 1, 5, ref, 3000, 1);
    EXPECT_EQ(e.hits, 3000);
    EXPECT_DOUBLE_EQ(e.value, 1 * 0.5 * 2 * 1 * 1);
    EXPECT_DOUBLE_EQ(e.hi, e.value);
    EXPECT_LT(e.lo, e.value);
    // Rows that do not beat the reference point everywhere, NaN rows and
    // masked rows are left out; with nothing left the value is exactly 0.
    const std::vector<double> out = {1, 1, 1, 1, 2, 0, 0, 0, 0, std::nan(""), 0.5, 0.5, 0.5, 0.5, 0.5};
    const int mask[] = {1, 1, 0};
    const KIV_HVEstimate none = estimate(out, mask, 3, 5, ref, 100, 1);
    EXPECT_EQ(none.value, 0);
    EXPECT_EQ(none.lo, 0);
    EXPECT_EQ(none.hi, 0);
    EXPECT_EQ(none.hits, 0);
    const KIV_HVEstimate last = estimate(out, nullptr, 3, 5, ref, 100, 1);
    EXPECT_DOUBLE_EQ(last.value, std::pow(1.5, 5));
    try {
        estimate(one, nullptr, 1, 5, ref, 0, 1);
        ADD_FAILURE() << "no samples accepted";
    } catch (const kiv::FatalError& err) {
        EXPECT_STREQ(err.what(), "Error, the Monte Carlo hypervolume needs at least 1 sample, not 0.");
    }
}

TEST(HypervolumeMC, RunAllocatesNothing) {
    const int n = 50, m = 8;
    const std::vector<double> P = sphere_set(n, m, 5);
    const std::vector<double> ref(m, 1.1);
    KIV_HypervolumeMC mc;
    KIV_HypervolumeMC_alloc(&mc, m);
    kiv_test::AllocationCounter counter;
    const KIV_HVEstimate e = KIV_HypervolumeMC_run(&mc, P.data(), nullptr, n, ref.data(), 10000, 9);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_GT(e.value, 0);
    KIV_HypervolumeMC_free(&mc);
    KIV_HypervolumeMC_free(&mc);
}

}  // namespace
