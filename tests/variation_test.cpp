/*
 * Checks crossover, mutation and tournament selection by replaying their random draws. The
 * operator consumes `rand` while the test makes the same draws on `twin`, computes the expected
 * result from them and compares. The order and number of draws are therefore part of what is
 * tested: one draw too many or too few shifts all later values. Most tests end by comparing the
 * next output of both generators, which also exposes a surplus draw that changed no result.
 */
#include <kiv/lib/variation.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include <kiv/framework/common.h>
#include <kiv/lib/random.h>

namespace {

// Two generators seeded alike: `rand` feeds the operator, `twin` replays the
// documented draw order in the test.
struct Twins : ::testing::Test {
    KIV_Rand rand;
    KIV_Rand twin;
    KIV_MOP mop;
    // Both generators must get the same seed before either is used, otherwise no replay can match.
    void seed(std::uint64_t s) {
        KIV_Rand_alloc(&rand, nullptr, s);
        KIV_Rand_alloc(&twin, nullptr, s);
    }
    void SetUp() override { seed(2024); }
    void TearDown() override {
        KIV_Rand_free(&rand);
        KIV_Rand_free(&twin);
    }
    // Gives all variables the same range; the operators read the bounds and the variable count
    // from `mop`.
    void box(int nvar, double lo, double hi) {
        mop.nvar = nvar;
        mop.xmin.assign(nvar, lo);
        mop.xmax.assign(nvar, hi);
    }
    // Both generators have consumed the same number of draws.
    void expect_in_step() { EXPECT_EQ(genrand64_int64(&rand), genrand64_int64(&twin)); }
};

using SBX = Twins;

TEST_F(SBX, NoCrossoverCopiesAndDrawsOnce) {
    box(4, 0, 1);
    const std::vector<double> p1 = {0.1, 0.2, 0.3, 0.4}, p2 = {0.9, 0.8, 0.7, 0.6};
    std::vector<double> c1(4), c2(4);
    KIV_crossSBX(c1.data(), c2.data(), p1.data(), p2.data(), &rand, &mop, 0.0, 20);
    EXPECT_EQ(c1, p1);
    EXPECT_EQ(c2, p2);
    // Even with probability 0 the crossover decision costs one draw, and one raw output stands for
    // it here.
    genrand64_int64(&twin);
    expect_in_step();
}

// Spread factor for one child, where beta >= 1 measures the room to its bound and e is eta + 1.
// Then alpha lies in [1, 2): u up to 1 / alpha gives a factor of at most 1, a larger u gives one
// above 1. With beta = 1, alpha is 1 and the factor is simply u^(1/e).
double betaq(double beta, double e, double u) {
    const double alpha = 2.0 - std::pow(beta, -e);
    return u <= 1.0 / alpha ? std::pow(alpha * u, 1.0 / e) : std::pow(1.0 / (2.0 - alpha * u), 1.0 / e);
}

TEST_F(SBX, DrawOrderAndValues) {
    // Variable 2 differs by 1e-7 only: copied without a value draw.
    box(5, -1, 2);
    const std::vector<double> p1 = {0.1, 1.5, 0.5, -0.9, 1.9}, p2 = {0.7, 0.2, 0.5 + 1e-7, 1.8, -0.5};
    for (int trial = 0; trial < 50; ++trial) {
        std::vector<double> c1(5), c2(5);
        KIV_crossSBX(c1.data(), c2.data(), p1.data(), p2.data(), &rand, &mop, 0.9, 15);
        if (!KIV_Rand_flip(&twin, 0.9)) {
            EXPECT_EQ(c1, p1);
            EXPECT_EQ(c2, p2);
            continue;
        }
        for (int i = 0; i < 5; ++i) {
            // The flip has to stand before the index test: short-circuiting would otherwise skip
            // the draw for variable 2, which the operator makes before it finds the parents too
            // close.
            if (!KIV_Rand_flip(&twin, 0.5) || i == 2) {
                EXPECT_EQ(c1[i], p1[i]);
                EXPECT_EQ(c2[i], p2[i]);
                continue;
            }
            const double y1 = std::min(p1[i], p2[i]), y2 = std::max(p1[i], p2[i]), d = y2 - y1, e = 16;
            // One value serves both children; only their distances to the bounds differ.
            const double u = KIV_Rand_prob3(&twin);
            // The lower child uses the room down to -1 and the upper child the room up to 2. For
            // variable 0, y1 = 0.1, y2 = 0.7 and d = 0.6, so the two beta values are 1 + 2.2 / 0.6
            // = 4.67 and 1 + 2.6 / 0.6 = 5.33.
            double a = 0.5 * ((y1 + y2) - betaq(1 + 2 * (y1 + 1) / d, e, u) * d);
            double b = 0.5 * ((y1 + y2) + betaq(1 + 2 * (2 - y2) / d, e, u) * d);
            a = std::min(2.0, std::max(-1.0, a));
            b = std::min(2.0, std::max(-1.0, b));
            // The exchange is drawn last, after the value draw and the clamping, so that either
            // child may receive the lower value.
            if (KIV_Rand_flip(&twin, 0.5)) std::swap(a, b);
            // Equality is exact, so regrouping the arithmetic above could fail the test through
            // rounding alone.
            EXPECT_EQ(c1[i], a) << "variable " << i;
            EXPECT_EQ(c2[i], b) << "variable " << i;
        }
    }
    expect_in_step();
}

TEST_F(SBX, ChildrenStayInsideTheBounds) {
    // eta 0 spreads children widely; parents near the bounds push them out.
    box(3, 0, 1);
    // The first pair sits on both bounds. There beta is 1 and the exponent is 1, so the factor
    // equals u and the lower child is 0.5 * (1 - u), between 0 and 0.5.
    const std::vector<double> p1 = {0.0, 0.99, 0.001}, p2 = {1.0, 0.01, 0.999};
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<double> c1(3), c2(3);
        KIV_crossSBX(c1.data(), c2.data(), p1.data(), p2.data(), &rand, &mop, 1.0, 0);
        for (int i = 0; i < 3; ++i) {
            ASSERT_GE(c1[i], 0.0);
            ASSERT_LE(c1[i], 1.0);
            ASSERT_GE(c2[i], 0.0);
            ASSERT_LE(c2[i], 1.0);
        }
    }
}

using Mutation = Twins;

TEST_F(Mutation, DrawsOnlyForMutatedVariablesAndStaysInBounds) {
    box(6, -2, 3);
    // Covers both bounds exactly, points 0.01 inside them and two interior values.
    const std::vector<double> before = {-2, 3, 0.5, -1.99, 2.99, 1};
    for (int trial = 0; trial < 500; ++trial) {
        std::vector<double> x = before;
        KIV_mutatePolynom(x.data(), &rand, &mop, 0.5, 5);
        for (int i = 0; i < 6; ++i) {
            // An unmutated variable costs this one draw; the value draw below happens only after a
            // successful flip.
            if (!KIV_Rand_flip(&twin, 0.5)) {
                EXPECT_EQ(x[i], before[i]);
                continue;
            }
            const double u = KIV_Rand_prob3(&twin);
            ASSERT_GE(x[i], -2.0);
            ASSERT_LE(x[i], 3.0);
            // At the lower bound with u <= 0.5 the step is exactly 0; at the
            // upper bound with u > 0.5 likewise.
            if (u <= 0.5) {
                EXPECT_LE(x[i], before[i]);
                if (before[i] == -2) { EXPECT_EQ(x[i], -2); }
            } else {
                EXPECT_GE(x[i], before[i]);
                if (before[i] == 3) { EXPECT_EQ(x[i], 3); }
            }
        }
    }
    expect_in_step();
}

TEST_F(Mutation, PublishedFormula) {
    box(1, 0, 10);
    std::vector<double> x = {4};
    KIV_mutatePolynom(x.data(), &rand, &mop, 1.0, 20);
    // A flip with probability 1 still consumes a draw and must be replayed before u.
    KIV_Rand_flip(&twin, 1.0);
    const double u = KIV_Rand_prob3(&twin), e = 21;
    // The values 0.4 and 0.6 are the distances from 4 to the bounds as fractions of the width 10.
    // At u = 0 the step is 0.6 - 1 = -0.4 and x lands on 0; at u = 1 it is 1 - 0.4 = 0.6 and x
    // lands on 10; at u = 0.5 it is 0.
    const double dq = u <= 0.5 ? std::pow(2 * u + (1 - 2 * u) * std::pow(1 - 0.4, e), 1 / e) - 1
                               : 1 - std::pow(2 * (1 - u) + 2 * (u - 0.5) * std::pow(1 - 0.6, e), 1 / e);
    EXPECT_DOUBLE_EQ(x[0], 4 + dq * 10);
}

using Binary = Twins;

TEST_F(Binary, OnePointCrossoverAndOneBitMutation) {
    mop.nbits = 8;
    // Constant parents make the origin of each child bit visible.
    const std::vector<double> p1(8, 0.0), p2(8, 1.0);
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<double> c1(8), c2(8);
        KIV_one_point_crossover(c1.data(), c2.data(), p1.data(), p2.data(), &rand, &mop, 0.7);
        // The first k bits are exchanged. A cut at 0 gives the same copies as no crossover, but it
        // has consumed a second draw; the cut never exceeds 7, so the last bit stays with its own
        // parent.
        const int k = KIV_Rand_flip(&twin, 0.7) ? KIV_Rand_int1(&twin, 0, 7) : 0;
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(c1[i], i < k ? 1.0 : 0.0);
            EXPECT_EQ(c2[i], i < k ? 0.0 : 1.0);
        }
    }
    // The 0.5 shows that any nonzero value counts as set and flips to 0. The vector carries over
    // between trials, so flips accumulate.
    std::vector<double> x = {0, 1, 0, 1, 0.5, 0, 0, 1};
    for (int trial = 0; trial < 40; ++trial) {
        const std::vector<double> before = x;
        KIV_one_bit_mutation(x.data(), &rand, &mop);
        const int k = KIV_Rand_int1(&twin, 0, 7);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(x[i], i == k ? (before[i] == 0.0 ? 1.0 : 0.0) : before[i]);
    }
    expect_in_step();
    // No bits: nothing to flip and nothing drawn.
    mop.nbits = 0;
    KIV_one_bit_mutation(x.data(), &rand, &mop);
    expect_in_step();
}

using Tournament = Twins;

// Replays the shuffle and returns the pairs the operator will see.
std::vector<int> shuffled(KIV_Rand* twin, int n) {
    std::vector<int> idx(n);
    std::iota(idx.begin(), idx.end(), 0);
    // The permutation matches the operator's only because both start from 0..n-1 and from the same
    // generator state.
    KIV_Rand_shuffle(twin, idx.data(), n);
    return idx;
}

TEST_F(Tournament, EveryRuleWithItsTieDraws) {
    const int n = 8;
    // Many ties so that the coin is thrown often.
    const std::vector<int> rank = {0, 1, 0, 1, 2, 0, 1, 2};
    const std::vector<double> fit = {1, 2, 1, 2, 3, 1, 2, 3};
    const std::vector<double> crowd = {0.5, 0.5, 1, 0.2, 0.5, 1, 0.2, 0.3};
    // F rows: some dominate, some are equal or incomparable.
    const std::vector<double> F = {0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 2, 2, 1, 1, 0, 2};
    std::vector<double> M(n * n);
    // Modulo 4 this equals b - a, so pairs with an even index difference tie. For a = 0 and b = 1
    // the entries are M[0][1] = 1 and M[1][0] = 3, and a wins.
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) M[a * n + b] = (a * 3 + b * 5) % 4;

    for (int trial = 0; trial < 20; ++trial) {
        std::vector<int> idx(n), w(n / 2);
        std::iota(idx.begin(), idx.end(), 0);
        // Checks the selection that has just run, so it must follow each operator call directly.
        // `decide` returns a positive number if a wins, a negative one if b wins and 0 for a tie;
        // `coin` tells whether a tie costs a draw.
        auto check = [&](const char* what, auto decide, bool coin) {
            const std::vector<int> order = shuffled(&twin, n);
            EXPECT_EQ(idx, order) << what;
            for (int i = 0; i < n / 2; ++i) {
                const int a = order[2 * i], b = order[2 * i + 1];
                const int r = decide(a, b);
                int expect = r > 0 ? a : b;
                // Ties are drawn in pair order, after the whole shuffle.
                if (r == 0 && coin) expect = KIV_Rand_flip(&twin, 0.5) ? a : b;
                EXPECT_EQ(w[i], expect) << what << " pair " << i;
            }
            // The operator shuffled `idx` in place; the next one has to start from the identity
            // again, as the replay does.
            std::iota(idx.begin(), idx.end(), 0);
        };
        tournament_selection_rank(w.data(), &rand, idx.data(), rank.data(), n);
        check("rank", [&](int a, int b) { return rank[a] < rank[b] ? 1 : rank[a] > rank[b] ? -1 : 0; }, true);
        tournament_selection_fitness(w.data(), &rand, idx.data(), fit.data(), n);
        check("fitness", [&](int a, int b) { return fit[a] > fit[b] ? 1 : fit[b] > fit[a] ? -1 : 0; }, true);
        tournament_selection_rank_crowding(w.data(), &rand, idx.data(), rank.data(), crowd.data(), n);
        // Equal rank and crowding: the second wins, without a draw.
        check("rank_crowding",
              [&](int a, int b) {
                  return rank[a] < rank[b] || (rank[a] == rank[b] && crowd[a] > crowd[b]) ? 1 : -1;
              },
              false);
        tournament_selection_dominance(w.data(), &rand, idx.data(), F.data(), n, 2);
        check("dominance",
              [&](int a, int b) {
                  const double *x = &F[a * 2], *y = &F[b * 2];
                  const bool le = x[0] <= y[0] && x[1] <= y[1], ge = x[0] >= y[0] && x[1] >= y[1];
                  // Smaller is better in both columns. Equal rows satisfy both conditions and
                  // incomparable rows neither, so both cases give a tie.
                  return le && !ge ? 1 : ge && !le ? -1 : 0;
              },
              true);
        tournament_selection_r2(w.data(), &rand, idx.data(), M.data(), n, n);
        check("r2", [&](int a, int b) { return M[b * n + a] > M[a * n + b] ? 1 : M[a * n + b] > M[b * n + a] ? -1 : 0; },
              true);
    }
    expect_in_step();
}

TEST_F(Tournament, OddSizeUsesOnlyCompletePairs) {
    // idx holds exactly 5 entries: reading a sixth would be caught by the
    // address sanitizer; the third winner slot must stay untouched.
    const int n = 5;
    // Ranks fall as the index grows, so the better of a pair is its larger index and no tie draw
    // can occur.
    const std::vector<int> rank = {4, 3, 2, 1, 0};
    std::vector<int> idx = {0, 1, 2, 3, 4};
    std::vector<int> w = {-1, -1, -1};
    tournament_selection_rank(w.data(), &rand, idx.data(), rank.data(), n);
    // The shuffle covers all five entries, including the one left without an opponent.
    const std::vector<int> order = shuffled(&twin, n);
    EXPECT_EQ(w[0], std::max(order[0], order[1]));
    EXPECT_EQ(w[1], std::max(order[2], order[3]));
    EXPECT_EQ(w[2], -1);
    expect_in_step();
}

TEST_F(Tournament, Fitness2RedrawsUntilDistinct) {
    const std::vector<double> fit = {1, 5, 5, 0};
    for (int trial = 0; trial < 50; ++trial) {
        // The last argument is the highest index, inclusive, so four candidates take part.
        const int got = tournament_selection_fitness2(fit.data(), &rand, 3);
        const int a = KIV_Rand_int1(&twin, 0, 3);
        // Only the second candidate is redrawn on a clash. Indices 1 and 2 share fitness 5, which
        // brings the coin into play.
        int b = KIV_Rand_int1(&twin, 0, 3);
        while (b == a) b = KIV_Rand_int1(&twin, 0, 3);
        int expect = fit[a] > fit[b] ? a : fit[b] > fit[a] ? b : -1;
        if (expect < 0) expect = KIV_Rand_flip(&twin, 0.5) ? a : b;
        EXPECT_EQ(got, expect);
    }
    expect_in_step();
    // A single candidate cannot meet a distinct opponent: it wins, nothing is drawn.
    EXPECT_EQ(tournament_selection_fitness2(fit.data(), &rand, 0), 0);
    expect_in_step();
}

}  // namespace
