/*
 * Tests the dominance relations, the non-dominated filter, the front sorting and the ranking sums,
 * all with smaller values counting as better. A relation compares two vectors and returns 1 when
 * the first wins, -1 when the second wins and 0 otherwise; the constraint wrappers and the filter
 * take such a relation as a function argument. KIV_NDSort is a workspace that is allocated once
 * for a number of rows, run repeatedly and then freed, so several tests reuse it to catch
 * leftovers from the previous run. Most expectations are small tables worked by hand, while the
 * random sets are compared with an independent calculation of the ranks.
 */
#include <kiv/lib/dominance.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <kiv/lib/error.h>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The three expected results are for a against b. Equal vectors give weak 1 but strict 0, and a
// single equal component is enough to make strong 0. Empty vectors satisfy weak and strong, having
// no component to contradict them, but lack the real improvement that strict needs.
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
        // The test on n avoids reading a[0] in the case with empty vectors.
        SCOPED_TRACE(testing::Message() << "case with n=" << n << " a0=" << (n ? c.a[0] : 0));
        EXPECT_EQ(KIV_Dominance_weak(c.a.data(), c.b.data(), n), c.weak);
        EXPECT_EQ(KIV_Dominance_strong(c.a.data(), c.b.data(), n), c.strong);
        EXPECT_EQ(KIV_Dominance_strict(c.a.data(), c.b.data(), n), c.strict);
        // Incomparable is exactly the case where the given relation returns 0, so equal vectors
        // also count as incomparable under the strict relation.
        EXPECT_EQ(KIV_Dominance_incomparable(c.a.data(), c.b.data(), n, KIV_Dominance_strict), c.strict == 0);
    }
}

TEST(DominanceRelations, IndifferentAndFeasible) {
    const double a[] = {1, 2}, b[] = {1, 2}, c[] = {1, 2.5}, nan2[] = {kNaN, 2};
    EXPECT_EQ(KIV_Dominance_indifferent(a, b, 2), 1);
    EXPECT_EQ(KIV_Dominance_indifferent(a, c, 2), 0);
    // A value that is not a number differs even from itself, so a vector containing one is not
    // indifferent to its own copy.
    EXPECT_EQ(KIV_Dominance_indifferent(nan2, nan2, 2), 0);
    EXPECT_EQ(KIV_Dominance_indifferent(a, c, 0), 1);

    // A constraint is met when its value is at most zero, with no tolerance: 1e-300 already makes
    // the row infeasible. With a count of zero nothing can be violated.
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
            // The start values would show up in the sums if the function added to g instead of
            // overwriting it. The 99 and -99 on the diagonal of A likewise reveal any use of those
            // entries.
            double g[] = {123, -456};
            EXPECT_EQ(rel(a, b, g, A, 2), c.expected);
            EXPECT_NEAR(g[0], c.g0, 1e-15);
            EXPECT_NEAR(g[1], c.g1, 1e-15);
            EXPECT_EQ(rel(b, a, g, A, 2), -c.expected);
        }
    }
    double g[1];
    // With no objectives the pointers must not be read, and nobody wins.
    EXPECT_EQ(KIV_Dominance_alpha(nullptr, nullptr, g, nullptr, 0), 0);
}

TEST(DominanceRelations, ConstraintWrappers) {
    const double good[] = {0, 0}, bad[] = {5, 5};
    // The entries of ga1 add up to -0.5, yet a counts as infeasible because of its first entry: a
    // satisfied constraint does not make up for a violated one.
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
    // The totals are both 2 and the result is 0 although the objectives of a are better: among
    // infeasible rows the objectives do not break a tie.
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
    // The 7s make sure that the mask is written for dropped rows as well as for kept ones. The
    // return value is the number of kept rows.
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

// Walks the linked list of front k from its head, so the result also shows the order in which rows
// were appended.
std::vector<int> front_members(const KIV_NDSort& nd, int k) {
    std::vector<int> out;
    for (const KIV_ListNode* p = nd.front[k].first; p != nullptr; p = p->next) out.push_back(p->value);
    return out;
}

TEST(NDSort, PeelsFrontsInOrder) {
    const double F[] = {1, 4, 2, 2, 3, 3, 4, 1, 4, 4};
    KIV_NDSort nd;
    KIV_NDSort_alloc(&nd, 8);
    // There is one list more than the capacity of 8.
    EXPECT_EQ(nd.nlists, 9);
    KIV_NDSort_run(&nd, F, nullptr, 5, 2);
    EXPECT_EQ(nd.nfront, 3);
    EXPECT_EQ(front_members(nd, 0), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(front_members(nd, 1), (std::vector<int>{2}));
    EXPECT_EQ(front_members(nd, 2), (std::vector<int>{4}));
    EXPECT_EQ(std::vector<int>(nd.rank.begin(), nd.rank.begin() + 5), (std::vector<int>{0, 0, 1, 0, 2}));
    // The dominance lists are drained by the end of a run, which lets the next run start from the
    // same workspace.
    for (const auto& list : nd.dom) EXPECT_EQ(list.size, 0);

    // The same workspace again: equal rows share a front, masked rows stay out.
    const double G[] = {2, 2, 2, 2, 1, 1, 0, 5};
    // The mask removes row 2, (1,1), the only row that dominates rows 0 and 1, so the remaining
    // rows form a single front. Without the mask, row 2 returns and pushes both into the second
    // front.
    const int mask[] = {1, 1, 0, 1};
    KIV_NDSort_run(&nd, G, mask, 4, 2);
    EXPECT_EQ(nd.nfront, 1);
    EXPECT_EQ(front_members(nd, 0), (std::vector<int>{0, 1, 3}));
    KIV_NDSort_run(&nd, G, nullptr, 4, 2);
    EXPECT_EQ(nd.nfront, 2);
    EXPECT_EQ(front_members(nd, 0), (std::vector<int>{2, 3}));
    EXPECT_EQ(front_members(nd, 1), (std::vector<int>{0, 1}));

    KIV_NDSort_run(&nd, G, nullptr, 0, 2);
    EXPECT_EQ(nd.nfront, 0);
    // An empty run must also clear the first front left over from the run before.
    EXPECT_EQ(nd.front[0].size, 0);
    KIV_NDSort_free(&nd);
    KIV_NDSort_free(&nd);
    EXPECT_EQ(nd.nlists, 0);
}

TEST(NDSort, RanksAreTheLongestChainOfDominators) {
    // A chain longer than the list pools, and random tie-rich sets.
    std::mt19937_64 rng(4);
    KIV_NDSort nd;
    KIV_NDSort_alloc(&nd, 60);
    for (int rep = 0; rep < 30; ++rep) {
        const int n = rep == 0 ? 60 : 1 + static_cast<int>(rng() % 60), m = 2 + rep % 4;
        std::vector<double> F(n * m);
        // In the first round row i is filled with the value i, giving a chain of 60 rows that
        // fills the capacity. Later rounds draw from 0 to 3, so equal values and equal rows are
        // frequent.
        for (int i = 0; i < n * m; ++i) F[i] = rep == 0 ? i / m : static_cast<double>(rng() % 4);
        std::vector<int> rank(n, 0);
        // Rows in an order where every dominator comes first: by the sum.
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i) order[i] = i;
        auto sum = [&](int i) {
            double s = 0;
            for (int k = 0; k < m; ++k) s += F[i * m + k];
            return s;
        };
        // A strict dominator has a smaller sum, so its rank is final before it is used. Rows with
        // equal sums cannot dominate each other, so their relative order does not matter.
        std::sort(order.begin(), order.end(), [&](int a, int b) { return sum(a) < sum(b); });
        int fronts = 0;
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < a; ++b)
                if (KIV_Dominance_strict(&F[order[b] * m], &F[order[a] * m], m) == 1)
                    rank[order[a]] = std::max(rank[order[a]], rank[order[b]] + 1);
            fronts = std::max(fronts, rank[order[a]] + 1);
        }
        KIV_NDSort_run(&nd, F.data(), nullptr, n, m);
        EXPECT_EQ(std::vector<int>(nd.rank.begin(), nd.rank.begin() + n), rank);
        EXPECT_EQ(nd.nfront, fronts);
        if (rep == 0) {
            EXPECT_EQ(fronts, 60);
        }
    }
}

TEST(NDSort, RefusesMoreRowsThanItsCapacity) {
    KIV_NDSort nd;
    KIV_NDSort_alloc(&nd, 2);
    const double F[] = {1, 2, 3};
    try {
        KIV_NDSort_run(&nd, F, nullptr, 3, 1);
        FAIL();
    } catch (const kiv::FatalError& e) {
        EXPECT_STREQ(e.what(), "Error, 3 rows exceed the capacity 2 of the non-dominated sorting.");
    }
}

// Rows are ranked from 1 in each objective, then the positions are added or the smallest is taken.
// In the first case the positions are 1, 2, 3 and 3, 1, 2, giving sums 4, 3, 5 and minimums 1, 1,
// 2.
TEST(RankingDominance, PositionsPerObjectiveWithStableTies) {
    struct Case {
        std::vector<double> F;
        std::vector<double> sum, min;
    };
    const Case cases[] = {
        {{1, 3, 2, 1, 3, 2}, {4, 3, 5}, {1, 1, 2}},
        // Equal keys keep ascending row order: objective 0 gives 1, 2, 3.
        {{5, 2, 5, 1, 5, 3}, {3, 3, 6}, {1, 1, 3}},
    };
    for (const auto& c : cases) {
        const int n = 3;
        std::vector<KIV_SortItem> store(n);
        std::vector<KIV_SortItem*> items(n);
        // The functions sort through pointers into storage that the caller owns. Neither the
        // pointers nor out are reset between the two calls, so the second must not depend on what
        // the first left behind.
        for (int i = 0; i < n; ++i) items[i] = &store[i];
        std::vector<double> out(n, -1);
        KIV_rankingDominance_sum(out.data(), items.data(), c.F.data(), n, 2);
        EXPECT_EQ(out, c.sum);
        KIV_rankingDominance_min(out.data(), items.data(), c.F.data(), n, 2);
        EXPECT_EQ(out, c.min);
    }
}

}  // namespace
