#include <kiv/lib/indicator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include <kiv/lib/error.h>
#include <kiv/lib/vector.h>
#include "tests/support/support.h"

namespace {

constexpr double kHuge = std::numeric_limits<double>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DistanceIndicators, SmallFrontForEveryIndicator) {
    // A = {(0,0)}, R = {(1,0), (0,2)}: distances 1 and 2.
    const std::vector<double> A = {0, 0};
    const std::vector<double> R = {1, 0, 0, 2};
    EXPECT_DOUBLE_EQ(KIV_gd(A.data(), nullptr, 1, R.data(), 2, 2, 1), 1.0);
    EXPECT_DOUBLE_EQ(KIV_igd(A.data(), nullptr, 1, R.data(), 2, 2, 1), 1.5);
    EXPECT_DOUBLE_EQ(KIV_igd2(A.data(), nullptr, 1, R.data(), 2, 2), 1.5);
    EXPECT_DOUBLE_EQ(KIV_deltap(A.data(), nullptr, 1, R.data(), 2, 2, 1), 1.5);
    EXPECT_DOUBLE_EQ(KIV_igd(A.data(), nullptr, 1, R.data(), 2, 2, 2), std::sqrt(2.5));
    EXPECT_DOUBLE_EQ(KIV_igd_plus(A.data(), nullptr, 1, R.data(), 2, 2), 0.0);  // A beats both in IGD+ terms

    // Delta_p takes GD when it is the larger: IGD 0, GD (0 + 10) / 2.
    const std::vector<double> A2 = {0, 0, 10, 0};
    const std::vector<double> R2 = {0, 0};
    EXPECT_DOUBLE_EQ(KIV_igd(A2.data(), nullptr, 2, R2.data(), 1, 2, 1), 0.0);
    EXPECT_DOUBLE_EQ(KIV_deltap(A2.data(), nullptr, 2, R2.data(), 1, 2, 1), 5.0);
}

TEST(DistanceIndicators, IgdPlusCountsOnlyWorseComponents) {
    const std::vector<double> R = {0, 0};
    const std::vector<double> worse = {1, -1};
    const std::vector<double> better = {-1, -1};
    EXPECT_DOUBLE_EQ(KIV_igd_plus(worse.data(), nullptr, 1, R.data(), 1, 2), 1.0);
    EXPECT_DOUBLE_EQ(KIV_igd_plus(better.data(), nullptr, 1, R.data(), 1, 2), 0.0);
    // Worse in both components: sqrt(3^2 + 4^2).
    const std::vector<double> far = {3, 4};
    EXPECT_DOUBLE_EQ(KIV_igd_plus(far.data(), nullptr, 1, R.data(), 1, 2), 5.0);
}

TEST(DistanceIndicators, MasksAndTheirArgumentOrder) {
    // Row 1 of S is the nearest to x but masked out.
    const std::vector<double> S = {3, 4, 0, 1, 6, 8};
    const std::vector<double> x = {0, 0};
    const std::vector<int> mask = {1, 0, 1};
    EXPECT_DOUBLE_EQ(mindist(x.data(), nullptr, S.data(), 3, 2), 1.0);
    EXPECT_DOUBLE_EQ(mindist(x.data(), mask.data(), S.data(), 3, 2), 5.0);
    // mindist_plus takes the set before the mask; r = (0,0) against (3,4), (6,8).
    EXPECT_DOUBLE_EQ(mindist_plus(x.data(), S.data(), mask.data(), 3, 2), 5.0);
    EXPECT_DOUBLE_EQ(mindist_plus(x.data(), S.data(), nullptr, 3, 2), 1.0);

    // GD divides by nA although the mask keeps one of two rows: 5 / 2.
    const std::vector<double> A = {0, 0, 5, 5};
    const std::vector<double> R = {3, 4};
    const std::vector<int> first = {1, 0};
    EXPECT_DOUBLE_EQ(KIV_gd(A.data(), first.data(), 2, R.data(), 1, 2, 1), 2.5);
    // IGD over the selected rows only: distance from (3,4) to (0,0).
    EXPECT_DOUBLE_EQ(KIV_igd(A.data(), first.data(), 2, R.data(), 1, 2, 1), 5.0);

    // Per-point GD writes only the selected rows.
    std::vector<double> out = {-7, -7};
    const std::vector<int> second = {0, 1};
    KIV_gdc(out.data(), A.data(), second.data(), 2, R.data(), 1, 2);
    EXPECT_EQ(out[0], -7);
    EXPECT_DOUBLE_EQ(out[1], std::sqrt(5.0));
}

TEST(DistanceIndicators, DegenerateSets) {
    const std::vector<double> A = {1, 2};
    const std::vector<double> R = {0, 0, 1, 1};
    const double* none = nullptr;
    // Empty A.
    EXPECT_EQ(KIV_igd(none, nullptr, 0, R.data(), 2, 2, 1), 0.0);
    EXPECT_EQ(KIV_igd2(none, nullptr, 0, R.data(), 2, 2), 0.0);
    EXPECT_EQ(KIV_igd_plus(none, nullptr, 0, R.data(), 2, 2), 0.0);
    EXPECT_TRUE(std::isnan(KIV_gd(none, nullptr, 0, R.data(), 2, 2, 1)));
    // Empty R.
    EXPECT_TRUE(std::isnan(KIV_igd(A.data(), nullptr, 1, none, 0, 2, 1)));
    EXPECT_TRUE(std::isnan(KIV_igd2(A.data(), nullptr, 1, none, 0, 2)));
    EXPECT_TRUE(std::isnan(KIV_igd_plus(A.data(), nullptr, 1, none, 0, 2)));
    EXPECT_EQ(KIV_gd(A.data(), nullptr, 1, none, 0, 2, 1), 0.0);
    // A mask that selects nothing makes every nearest distance 0.
    const std::vector<int> nothing = {0};
    EXPECT_EQ(KIV_igd(A.data(), nothing.data(), 1, R.data(), 2, 2, 1), 0.0);
    EXPECT_EQ(KIV_igd_plus(A.data(), nothing.data(), 1, R.data(), 2, 2), 0.0);
    EXPECT_EQ(mindist(A.data(), nullptr, R.data(), 0, 2), 0.0);
}

TEST(DistanceIndicators, PerPointIgdContributions) {
    // Rows 0 and 2 of A are equally near to (0,0): the first wins. Both
    // reference points are nearest to row 0; row 1 is nearest to none.
    const std::vector<double> A = {0, 1, 10, 10, 0, -1};
    const std::vector<double> R = {0, 0, 3, 1};
    std::vector<double> out(3, 123);
    KIV_igdc(out.data(), A.data(), 3, R.data(), 2, 2, 2);
    EXPECT_DOUBLE_EQ(out[0], std::sqrt(1.0 + 9.0));
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(out[2], -1);

    // p = 1 sums plain distances.
    KIV_igdc(out.data(), A.data(), 3, R.data(), 2, 2, 1);
    EXPECT_DOUBLE_EQ(out[0], 1.0 + 3.0);

    // No approximation rows: nothing to look up and nothing written.
    KIV_igdc(out.data(), nullptr, 0, R.data(), 2, 2, 1);
}

// Whether every point of R has a point of A (selected by the mask) within eps:
// a_k <= r_k + eps (additive) or a_k <= eps * r_k (multiplicative) for all k.
bool eps_dominates(const std::vector<double>& A, const std::vector<int>& mask, const std::vector<double>& R, int dim,
                   double eps, bool multiplicative) {
    for (std::size_t r = 0; r < R.size(); r += dim) {
        bool covered = false;
        for (std::size_t a = 0; a < A.size() && !covered; a += dim) {
            if (!mask.empty() && mask[a / dim] == 0) continue;
            bool all = true;
            for (int k = 0; k < dim; ++k)
                all = all && A[a + k] <= (multiplicative ? eps * R[r + k] : R[r + k] + eps);
            covered = all;
        }
        if (!covered) return false;
    }
    return true;
}

TEST(Epsilon, HandExamples) {
    // A = {(1, 3), (3, 1)}, R = {(2, 2)}: each point is 1 worse in one
    // objective (additive 1) or 3/2 times worse (multiplicative 1.5).
    const std::vector<double> A = {1, 3, 3, 1};
    const std::vector<double> R = {2, 2};
    EXPECT_DOUBLE_EQ(KIV_epsilon_additive(A.data(), nullptr, 2, R.data(), 1, 2), 1.0);
    EXPECT_DOUBLE_EQ(KIV_epsilon_multiplicative(A.data(), nullptr, 2, R.data(), 1, 2), 1.5);
    // R = A: 0 and 1; a set that dominates R goes below them.
    EXPECT_EQ(KIV_epsilon_additive(A.data(), nullptr, 2, A.data(), 2, 2), 0.0);
    EXPECT_EQ(KIV_epsilon_multiplicative(A.data(), nullptr, 2, A.data(), 2, 2), 1.0);
    const std::vector<double> half = {0.5, 1.5, 1.5, 0.5};
    EXPECT_DOUBLE_EQ(KIV_epsilon_additive(half.data(), nullptr, 2, A.data(), 2, 2), -0.5);
    EXPECT_DOUBLE_EQ(KIV_epsilon_multiplicative(half.data(), nullptr, 2, A.data(), 2, 2), 0.5);
    // The worst-covered reference point decides: of R = {(1, 3), (0, 0)}, (1, 3)
    // is in A and (0, 0) is 3 from either point.
    const std::vector<double> R2 = {1, 3, 0, 0};
    EXPECT_DOUBLE_EQ(KIV_epsilon_additive(A.data(), nullptr, 2, R2.data(), 2, 2), 3.0);
    // The mask leaves (3, 1) out: (1, 3) is 1 worse than (2, 2) in the second objective.
    const std::vector<int> first = {1, 0};
    EXPECT_DOUBLE_EQ(KIV_epsilon_additive(A.data(), first.data(), 2, R.data(), 1, 2), 1.0);
    const std::vector<double> R3 = {3, 0.5};
    EXPECT_DOUBLE_EQ(KIV_epsilon_additive(A.data(), first.data(), 2, R3.data(), 1, 2), 2.5);
    EXPECT_DOUBLE_EQ(KIV_epsilon_additive(A.data(), nullptr, 2, R3.data(), 1, 2), 0.5);
}

TEST(Epsilon, DegenerateSets) {
    const std::vector<double> A = {1, 2, 2, 1};
    const std::vector<double> nan_row = {1, 2, kNaN, 1};
    const std::vector<int> none = {0, 0}, second = {0, 1};
    const double inf = std::numeric_limits<double>::infinity();
    for (auto fn : {KIV_epsilon_additive, KIV_epsilon_multiplicative}) {
        EXPECT_EQ(fn(A.data(), none.data(), 2, A.data(), 2, 2), inf);  // nothing selected covers nothing
        EXPECT_TRUE(std::isnan(fn(A.data(), nullptr, 2, A.data(), 0, 2)));  // empty reference set
        EXPECT_TRUE(std::isnan(fn(A.data(), nullptr, 2, nan_row.data(), 2, 2)));
    }
    // A NaN in a row the mask leaves out does not count.
    EXPECT_DOUBLE_EQ(KIV_epsilon_additive(nan_row.data(), std::vector<int>{1, 0}.data(), 2, A.data(), 2, 2), 1.0);
    EXPECT_TRUE(std::isnan(KIV_epsilon_additive(nan_row.data(), second.data(), 2, A.data(), 2, 2)));
}

TEST(Epsilon, MultiplicativeRefusesValuesThatAreNotPositive) {
    const std::vector<double> A = {1, 2, 2, 1};
    const std::vector<double> zero = {1, 2, 0, 1};
    const std::vector<double> negative = {1, -2, 2, 1};
    auto message = [](const std::vector<double>& P, const std::vector<double>& R, const int* mask) {
        try {
            KIV_epsilon_multiplicative(P.data(), mask, 2, R.data(), 2, 2);
        } catch (const kiv::FatalError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(A, zero, nullptr), "Error, the multiplicative epsilon indicator takes positive values only; the "
                                         "reference set holds 0 in row 1, col 0.");
    EXPECT_EQ(message(negative, A, nullptr), "Error, the multiplicative epsilon indicator takes positive values only; "
                                             "the set of points holds -2 in row 0, col 1.");
    const std::vector<int> second = {0, 1};
    EXPECT_EQ(message(negative, A, second.data()), "no error");  // the masked row is not measured
}

// On random sets (ties included) each value is the least eps at which A
// eps-dominates R: it does at the value and not a little below.
TEST(Epsilon, LeastEpsilonThatCoversTheReferenceSet) {
    std::mt19937 gen(7);
    for (int trial = 0; trial < 200; ++trial) {
        const int dim = 2 + trial % 5, nA = 1 + trial % 13, nR = 1 + trial % 7;
        std::uniform_int_distribution<int> cell(1, 6);
        std::vector<double> A(static_cast<std::size_t>(nA) * dim), R(static_cast<std::size_t>(nR) * dim);
        for (double& v : A) v = cell(gen) * 0.25;
        for (double& v : R) v = cell(gen) * 0.25;
        std::vector<int> mask(nA, 1);
        mask[0] = trial % 2;  // a row left out half the time
        if (std::count(mask.begin(), mask.end(), 1) == 0) mask[0] = 1;
        for (const bool mult : {false, true}) {
            const double eps = mult ? KIV_epsilon_multiplicative(A.data(), mask.data(), nA, R.data(), nR, dim)
                                    : KIV_epsilon_additive(A.data(), mask.data(), nA, R.data(), nR, dim);
            SCOPED_TRACE("trial " + std::to_string(trial) + (mult ? " multiplicative" : " additive"));
            EXPECT_TRUE(eps_dominates(A, mask, R, dim, eps, mult));
            EXPECT_FALSE(eps_dominates(A, mask, R, dim, eps - 1e-9, mult));
        }
    }
}

TEST(Epsilon, AllocatesNothing) {
    std::vector<double> A(200 * 5), R(50 * 5);
    std::iota(A.begin(), A.end(), 1.0);
    std::iota(R.begin(), R.end(), 3.0);
    kiv_test::AllocationCounter counter;
    const double a = KIV_epsilon_additive(A.data(), nullptr, 200, R.data(), 50, 5);
    const double m = KIV_epsilon_multiplicative(A.data(), nullptr, 200, R.data(), 50, 5);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_TRUE(std::isfinite(a) && std::isfinite(m));
}

struct UtilityFixture : ::testing::Test {
    KIV_Utility utl;
    void SetUp() override { KIV_Utility_alloc(&utl, 2, "asf"); }
    void TearDown() override { KIV_Utility_free(&utl); }
};

using R2 = UtilityFixture;

using IndicatorTable = UtilityFixture;

// Every row computes what its function computes, on the operands its basis
// names, honours the mask, and is found by its name in any case.
TEST_F(IndicatorTable, RowsMatchTheirFunctionsAndNames) {
    const std::vector<double> A = {0.2, 0.9, 0.6, 0.1, 0.5, 0.5};
    const std::vector<int> mask = {1, 0, 1};
    // Positive everywhere, as the multiplicative epsilon requires.
    const std::vector<double> R = {0.05, 1, 1, 0.05, 0.4, 0.4};
    const std::vector<double> W = {1, 1, 1, 0.5};
    const std::vector<double> point = {1, 1};
    KIV_Hypervolume hv;
    KIV_Hypervolume_alloc(&hv, 3, 2);
    struct Case {
        const char* name;
        const char* suffix;
        KIV_IndicatorBasis basis;
        bool larger_is_better;
        double expected;  // of the masked rows, p = 2
    };
    const Case cases[] = {
        {"HV", "hv", KIV_IndicatorBasis::point, true, KIV_Hypervolume_run(&hv, A.data(), mask.data(), 3, point.data())},
        {"GD", "gd", KIV_IndicatorBasis::set, false, KIV_gd(A.data(), mask.data(), 3, R.data(), 3, 2, 2)},
        {"IGD", "igd", KIV_IndicatorBasis::set, false, KIV_igd(A.data(), mask.data(), 3, R.data(), 3, 2, 2)},
        {"IGD+", "igd_plus", KIV_IndicatorBasis::set, false, KIV_igd_plus(A.data(), mask.data(), 3, R.data(), 3, 2)},
        {"DeltaP", "deltap", KIV_IndicatorBasis::set, false, KIV_deltap(A.data(), mask.data(), 3, R.data(), 3, 2, 2)},
        {"SP", "sp", KIV_IndicatorBasis::none, false, KIV_spacing(A.data(), mask.data(), 3, 2)},
        {"R2", "r2", KIV_IndicatorBasis::weights, false, KIV_r2(A.data(), mask.data(), 3, W.data(), 2, &utl)},
        {"EPS+", "eps_plus", KIV_IndicatorBasis::set, false,
         KIV_epsilon_additive(A.data(), mask.data(), 3, R.data(), 3, 2)},
        {"EPS*", "eps_mult", KIV_IndicatorBasis::set, false,
         KIV_epsilon_multiplicative(A.data(), mask.data(), 3, R.data(), 3, 2)},
    };
    ASSERT_EQ(KIV_Indicator_table().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const KIV_Indicator& row = KIV_Indicator_table()[i];
        EXPECT_STREQ(row.name, c.name);
        EXPECT_STREQ(row.suffix, c.suffix);
        EXPECT_EQ(row.basis, c.basis) << c.name;
        EXPECT_EQ(row.larger_is_better, c.larger_is_better) << c.name;
        EXPECT_EQ(row.needs_reference_set(), c.basis == KIV_IndicatorBasis::set) << c.name;
        std::string lower = c.name;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(KIV_Indicator_find(lower), &row) << c.name;

        KIV_IndicatorInput in;
        in.A = A.data();
        in.mask = mask.data();
        in.nA = 3;
        in.dim = 2;
        in.R = c.basis == KIV_IndicatorBasis::weights ? W.data() : R.data();
        in.nR = c.basis == KIV_IndicatorBasis::weights ? 2 : 3;
        in.point = point.data();
        in.p = 2;
        in.utl = &utl;
        EXPECT_DOUBLE_EQ(row.fn(in), c.expected) << c.name;
        if (c.basis == KIV_IndicatorBasis::point) {
            in.hv = &hv;  // the caller's working memory gives the same value
            EXPECT_DOUBLE_EQ(row.fn(in), c.expected);
        }
    }
    KIV_Hypervolume_free(&hv);
    for (const char* unknown : {"", "H", "HVX", "IGD-", "Delta_p"}) EXPECT_EQ(KIV_Indicator_find(unknown), nullptr);
}

TEST_F(R2, MeanOfBestUtilities) {
    // asf with w = (1,1) is max |f_j|; with w = (1, 0.5) it is max(|f0|, 2|f1|).
    const std::vector<double> W = {1, 1, 1, 0.5};
    const std::vector<double> A = {0.2, 0.9, 0.6, 0.1, 0.5, 0.5};
    // Best for w0: row 2 (0.5); for w1: row 1 (0.6).
    EXPECT_DOUBLE_EQ(KIV_r2(A.data(), nullptr, 3, W.data(), 2, &utl), (0.5 + 0.6) / 2);
    // Without row 2, w0 takes row 1 (0.6) as well.
    const std::vector<int> mask = {1, 1, 0};
    EXPECT_DOUBLE_EQ(KIV_r2(A.data(), mask.data(), 3, W.data(), 2, &utl), 0.6);
    EXPECT_TRUE(std::isnan(KIV_r2(A.data(), nullptr, 3, W.data(), 0, &utl)));
}

struct Ranking {
    std::vector<KIV_SortItem> store;
    std::vector<KIV_SortItem*> items;
    std::vector<double> rank, fnorm, scratch;
    explicit Ranking(int n) : store(n), items(n), rank(n), fnorm(n), scratch(n) {
        for (int i = 0; i < n; ++i) items[i] = &store[i];
    }
    void run(const std::vector<double>& F, const std::vector<double>& W, KIV_Utility* utl) {
        const int n = static_cast<int>(items.size());
        const int wsize = static_cast<int>(W.size()) / utl->nobj;
        KIV_r2_ranking(rank.data(), items.data(), fnorm.data(), scratch.data(), F.data(), n, W.data(), wsize, utl);
    }
};

using R2Ranking = UtilityFixture;

TEST_F(R2Ranking, TiesGoToTheNormThenToTheLowerRow) {
    // w0 = (1,1): utilities 1, 1, 0.5, 1; rows 1 and 3 are equal in both keys.
    // Order r2, r1, r3, r0. w1 = (1, 0.01): utilities 100, 1, 50, 1; order r1, r3, r2, r0.
    const std::vector<double> F = {1, 1, 1, 0, 0.5, 0.5, 1, 0};
    Ranking r(4);
    r.run(F, {1, 1}, &utl);
    EXPECT_EQ(r.rank, (std::vector<double>{4, 2, 1, 3}));
    EXPECT_DOUBLE_EQ(r.fnorm[0], std::sqrt(2.0));
    r.run(F, {1, 1, 1, 0.01}, &utl);
    EXPECT_EQ(r.rank, (std::vector<double>{4, 1, 1, 2}));
    // No weight vector: every rank stays at the largest finite double.
    r.run(F, {}, &utl);
    EXPECT_EQ(r.rank, std::vector<double>(4, kHuge));
}

// Straightforward stable ranking to compare against.
std::vector<double> reference_ranking(const std::vector<double>& F, const std::vector<double>& W, KIV_Utility* utl) {
    const int m = utl->nobj;
    const int n = static_cast<int>(F.size()) / m;
    const int wsize = static_cast<int>(W.size()) / m;
    std::vector<double> rank(n, kHuge), norm(n), u(n);
    for (int i = 0; i < n; ++i) norm[i] = KIV_vnorm(&F[i * m], m, 2);
    for (int w = 0; w < wsize; ++w) {
        for (int i = 0; i < n; ++i) u[i] = utl->fn(utl, &W[w * m], &F[i * m]);
        std::vector<int> order(n);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            if (u[a] < u[b]) return true;
            if (u[a] > u[b]) return false;
            return norm[a] < norm[b];
        });
        for (int k = 1; k <= n; ++k) rank[order[k - 1]] = std::min(rank[order[k - 1]], double(k));
    }
    return rank;
}

TEST(R2RankingRandom, MatchesAStableSortWithManyTies) {
    struct Case {
        const char* utility;
        int nobj, n, wsize;
        double lo;       // grid values lo + level * 0.25
        bool ulps;       // nudge some values by one ulp: near-equal utilities
    };
    const Case cases[] = {
        {"asf", 2, 120, 40, 0, false},
        {"asf", 3, 300, 30, 0, true},
        {"asf", 5, 90, 40, 0, false},
        {"weighted_sum", 3, 200, 30, -1, true},  // negative utilities
        {"asf", 3, 2500, 4, 0, true},            // beyond the on-stack key arrays
    };
    std::mt19937_64 gen(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.utility) + " n " + std::to_string(c.n));
        KIV_Utility utl;
        KIV_Utility_alloc(&utl, c.nobj, c.utility);
        // Coarse grid values and repeated rows give many equal utilities and norms.
        std::uniform_int_distribution<int> level(0, 4), coin(0, 3);
        std::vector<double> F(c.n * c.nobj), W(c.wsize * c.nobj);
        for (int i = 0; i < c.n; ++i)
            for (int j = 0; j < c.nobj; ++j) {
                double v = (i % 3 == 2) ? F[(i - 1) * c.nobj + j] : c.lo + level(gen) * 0.25;
                if (c.ulps && coin(gen) == 0) v = std::nextafter(v, 10.0);
                F[i * c.nobj + j] = v;
            }
        for (auto& w : W) w = level(gen) * 0.25;
        Ranking r(c.n);
        // Items start in a scrambled order: the ranking must not depend on it.
        std::shuffle(r.items.begin(), r.items.end(), gen);
        r.run(F, W, &utl);
        EXPECT_EQ(r.rank, reference_ranking(F, W, &utl));
        // The items are left sorted for the last weight vector.
        const double* wlast = &W[(c.wsize - 1) * c.nobj];
        for (int k = 0; k < c.n; ++k) {
            const int i = static_cast<int>(r.items[k]->idx);
            ASSERT_EQ(r.items[k]->key, utl.fn(&utl, wlast, &F[i * c.nobj]));
            ASSERT_EQ(r.items[k]->key2, r.fnorm[i]);
        }
        for (int k = 1; k < c.n; ++k) {
            const KIV_SortItem* a = r.items[k - 1];
            const KIV_SortItem* b = r.items[k];
            ASSERT_TRUE(a->key < b->key || (a->key == b->key && (a->key2 < b->key2 ||
                                                                  (a->key2 == b->key2 && a->idx < b->idx))));
        }
        KIV_Utility_free(&utl);
    }
}

TEST(R2RankingNaN, RowsThatAreNotNumbersDoNotBreakTheSort) {
    // Non-numbers make the ordering inconsistent; the sort must stay within
    // the array and every rank must still be a position.
    const std::vector<double> F = {0.2, 0.3, kNaN, 0.1, 0.5, 0.5, 0.1, 0.1, kNaN, kNaN, 0.3, 0.3, 0.7, 0.0};
    for (const char* name : {"asf", "weighted_sum"}) {
        KIV_Utility utl;
        KIV_Utility_alloc(&utl, 2, name);
        Ranking r(7);
        r.run(F, {1, 1, 1, 0.2, 0.2, 1, 0, 1}, &utl);
        for (double v : r.rank) {
            EXPECT_GE(v, 1) << name;
            EXPECT_LE(v, 7) << name;
        }
        KIV_Utility_free(&utl);
    }
}

TEST(R2RankingMemory, AllocatesNothing) {
    KIV_Utility u3;
    KIV_Utility_alloc(&u3, 3, "asf");
    std::mt19937_64 gen(3);
    std::uniform_real_distribution<double> unit(0, 1);
    // A population size of TARKU2, and one beyond the on-stack keys.
    for (const int n : {184, 2100}) {
        std::vector<double> F(n * 3), W(91 * 3);
        for (auto& v : F) v = unit(gen);
        for (auto& v : W) v = unit(gen);
        Ranking r(n);
        kiv_test::AllocationCounter counter;
        r.run(F, W, &u3);
        EXPECT_EQ(counter.count(), 0u) << "n " << n;
    }
    KIV_Utility_free(&u3);
}

}  // namespace
