#include "lib/dominance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct RelationCase {
    std::vector<double> a, b;
    int weak, strong, strict;
};

TEST(DominanceRelations, WeakStrongStrictAgreeWithTheirDefinitions) {
    const std::vector<RelationCase> cases = {
        {{1, 2}, {1, 3}, 1, 0, 1},
        {{1, 3}, {1, 2}, -1, 0, -1},
        {{1, 2}, {1, 2}, 1, 0, 0},
        {{1, 3}, {2, 2}, 0, 0, 0},
        {{0, 0}, {1, 1}, 1, 1, 1},
        {{2, 2, 2}, {1, 1, 1}, -1, -1, -1},
        {{1, 1, 5}, {2, 2, 2}, 0, 0, 0},
        // A component that is not a number is neither better, worse nor equal.
        {{kNaN, 1}, {2, 2}, 0, 0, 0},
        {{kNaN, 1}, {kNaN, 1}, 0, 0, 0},
        {{}, {}, 1, 1, 0},
    };
    for (const auto& c : cases) {
        const int n = static_cast<int>(c.a.size());
        SCOPED_TRACE(testing::Message() << "case with n=" << n << " a0=" << (n ? c.a[0] : 0));
        EXPECT_EQ(KIV_Dominance_weak(c.a.data(), c.b.data(), n), c.weak);
        EXPECT_EQ(KIV_Dominance_strong(c.a.data(), c.b.data(), n), c.strong);
        EXPECT_EQ(KIV_Dominance_strict(c.a.data(), c.b.data(), n), c.strict);
        EXPECT_EQ(KIV_Dominance_incomparable(c.a.data(), c.b.data(), n, KIV_Dominance_strict), c.strict == 0);
    }
}

TEST(DominanceRelations, IndifferentAndFeasible) {
    const double a[] = {1, 2}, b[] = {1, 2}, c[] = {1, 2.5}, nan2[] = {kNaN, 2};
    EXPECT_EQ(KIV_Dominance_indifferent(a, b, 2), 1);
    EXPECT_EQ(KIV_Dominance_indifferent(a, c, 2), 0);
    EXPECT_EQ(KIV_Dominance_indifferent(nan2, nan2, 2), 0);
    EXPECT_EQ(KIV_Dominance_indifferent(a, c, 0), 1);

    const double g_ok[] = {0, -1}, g_bad[] = {0, 1e-300};
    EXPECT_EQ(KIV_Dominance_feasible(g_ok, 2), 1);
    EXPECT_EQ(KIV_Dominance_feasible(g_bad, 2), 0);
    EXPECT_EQ(KIV_Dominance_feasible(g_bad, 0), 1);
}

TEST(DominanceRelations, AlphaWritesTheTradeOffSumsAndIgnoresOldContents) {
    struct Case {
        double a1, aij;
        double g0, g1;
        int expected;
    };
    // a = (0, a1), b = (1, 0); A has aij off the diagonal and garbage on it.
    const Case cases[] = {
        {1, 0.1, -0.9, 0.9, 0},
        {1, 2, 1, -1, 0},
        {0.5, 0.1, -0.95, 0.4, 0},
        {0.05, 0.1, -0.995, -0.05, 1},
    };
    for (const auto& c : cases) {
        const double a[] = {0, c.a1}, b[] = {1, 0};
        const double A[] = {99, c.aij, c.aij, -99};
        for (auto rel : {KIV_Dominance_alpha, KIV_Dominance_alpha2}) {
            double g[] = {123, -456};
            EXPECT_EQ(rel(a, b, g, A, 2), c.expected);
            EXPECT_NEAR(g[0], c.g0, 1e-15);
            EXPECT_NEAR(g[1], c.g1, 1e-15);
            EXPECT_EQ(rel(b, a, g, A, 2), -c.expected);
        }
    }
    double g[1];
    EXPECT_EQ(KIV_Dominance_alpha(nullptr, nullptr, g, nullptr, 0), 0);
}

TEST(DominanceRelations, ConstraintWrappers) {
    const double good[] = {0, 0}, bad[] = {5, 5};
    const double ga1[] = {0.5, -1}, gb1[] = {0, 0};
    // Only a infeasible: b wins whatever the objectives.
    EXPECT_EQ(KIV_Dominance_constraint(good, bad, 2, ga1, gb1, 2, KIV_Dominance_strict), -1);
    EXPECT_EQ(KIV_Dominance_constraint2(good, bad, 2, ga1, gb1, 2, KIV_Dominance_strict), -1);
    EXPECT_EQ(KIV_Dominance_constraint(bad, good, 2, gb1, ga1, 2, KIV_Dominance_strict), 1);
    EXPECT_EQ(KIV_Dominance_constraint2(bad, good, 2, gb1, ga1, 2, KIV_Dominance_strict), 1);

    // Both infeasible: total violation 1 against 2, or the relation on the vectors.
    const double ga2[] = {0.5, 0.5}, gb2[] = {2, 0};
    EXPECT_EQ(KIV_Dominance_constraint(bad, good, 2, ga2, gb2, 2, KIV_Dominance_strict), 1);
    EXPECT_EQ(KIV_Dominance_constraint2(bad, good, 2, ga2, gb2, 2, KIV_Dominance_strict), 0);
    const double ga3[] = {1, 1}, gb3[] = {2, 0};  // equal totals
    EXPECT_EQ(KIV_Dominance_constraint(good, bad, 2, ga3, gb3, 2, KIV_Dominance_strict), 0);
    const double ga4[] = {1, 0.5}, gb4[] = {2, 0.5};
    EXPECT_EQ(KIV_Dominance_constraint2(bad, good, 2, ga4, gb4, 2, KIV_Dominance_strict), 1);

    // Both feasible, or no constraints: the relation on the objectives.
    const double z[] = {-1, 0};
    EXPECT_EQ(KIV_Dominance_constraint(good, bad, 2, z, z, 2, KIV_Dominance_strict), 1);
    EXPECT_EQ(KIV_Dominance_constraint2(bad, good, 2, z, z, 2, KIV_Dominance_strict), -1);
    EXPECT_EQ(KIV_Dominance_constraint(bad, good, 2, nullptr, nullptr, 0, KIV_Dominance_strict), -1);
    EXPECT_EQ(KIV_Dominance_constraint2(good, bad, 2, nullptr, nullptr, 0, KIV_Dominance_strict), 1);
}

TEST(NonDominatedSet, ParetoKeepsEqualRowsAndDropsDominatedOnes) {
    const double F[] = {1, 1, 1, 1, 2, 0, 3, 3};
    int mask[4] = {7, 7, 7, 7};
    EXPECT_EQ(KIV_Dominance_ndset(mask, F, 4, 2, KIV_Dominance_strict), 3);
    EXPECT_EQ(std::vector<int>(mask, mask + 4), (std::vector<int>{1, 1, 1, 0}));
}

TEST(NonDominatedSet, WeakAndStrongKeepRowsNoOtherBeatsEverywhere) {
    // (1,2) is beaten by (1,1) only in the second objective: it stays.
    // (2,3) is beaten by (1,1) everywhere and leaves.
    const double F[] = {1, 1, 1, 2, 2, 3, 1, 1};
    for (auto rel : {KIV_Dominance_weak, KIV_Dominance_strong}) {
        int mask[4];
        EXPECT_EQ(KIV_Dominance_ndset(mask, F, 4, 2, rel), 3);
        EXPECT_EQ(std::vector<int>(mask, mask + 4), (std::vector<int>{1, 1, 0, 1}));
    }
    int mask[4];
    EXPECT_EQ(KIV_Dominance_ndset(mask, F, 0, 2, KIV_Dominance_strict), 0);
}

}  // namespace
