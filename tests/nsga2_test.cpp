#include <kiv/algorithms/nsga2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/framework/stop.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/dominance.h>
#include <kiv/lib/error.h>
#include <kiv/lib/numeric.h>
#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>
#include "tests/support/algorithm_fixture.h"
#include "tests/support/support.h"

namespace {

using kiv_test::Keys;
using kiv_test::sphere_problem;
using Fixture = kiv_test::ParamFixture;

namespace fs = std::filesystem;

Keys default_keys(const std::string& psize = "4") {
    return {{"psize", psize}, {"pc", "0.9"}, {"pm", "-1"}, {"nc", "20"}, {"nm", "20"}};
}

std::string fatal_of(const Keys& keys) {
    KIV_MOP mop = sphere_problem(2, 4);
    Fixture fx(keys, &mop);
    KIV_Population pop;
    KIV_NSGA2 alg;
    try {
        KIV_NSGA2_alloc(&alg, &fx.param, &pop, &mop);
    } catch (const kiv::FatalError& e) {
        return e.what();
    }
    return "";
}

TEST(Nsga2Params, MissingAndInvalidKeysAreFatal) {
    const Keys all = default_keys();
    for (std::size_t k = 0; k < all.size(); ++k)
        EXPECT_EQ(fatal_of(Keys(all.begin(), all.begin() + static_cast<long>(k))),
                  "Error, " + all[k].first + " is not defined in the configuration file.");
    EXPECT_EQ(fatal_of(default_keys("7")), "Error, population size must be even.");
    EXPECT_EQ(fatal_of(default_keys("0")), "Error, population size must be at least 2.");
    EXPECT_EQ(fatal_of(default_keys("4")), "");
}

// The fronts agree with the library's sorting, duplicates and ties included.
TEST(Nsga2Fronts, AgreeWithTheLibrarySorting) {
    KIV_Fronts s;
    KIV_Fronts_alloc(&s, 60, 5);
    const std::vector<double> hand = {1, 4, 2, 2, 3, 3, 4, 1, 4, 4};
    EXPECT_EQ(KIV_Fronts_run(&s, hand.data(), 5, 2), 3);
    EXPECT_EQ(std::vector<int>(s.rank.begin(), s.rank.begin() + 5), (std::vector<int>{0, 0, 1, 0, 2}));

    KIV_Rand rand;
    KIV_Rand_alloc(&rand, nullptr, 9);
    KIV_NDSort nd;
    KIV_NDSort_alloc(&nd, 60);
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 1 + trial % 60, m = 2 + trial % 4;
        std::vector<double> F(static_cast<std::size_t>(n) * m);
        // Few distinct values, so that equal rows and equal components are common.
        for (double& v : F) v = KIV_Rand_int1(&rand, 0, 4);
        const int nf = KIV_Fronts_run(&s, F.data(), n, m);
        KIV_NDSort_run(&nd, F.data(), nullptr, n, m);
        ASSERT_EQ(nf, nd.nfront) << "trial " << trial;
        for (int i = 0; i < n; ++i) ASSERT_EQ(s.rank[i], nd.rank[i]) << "trial " << trial << " row " << i;
        // order lists every row once, front by front, ascending within a front.
        std::set<int> rows;
        for (int k = 0; k < nf; ++k)
            for (int p = s.start[k]; p < s.start[k + 1]; ++p) {
                EXPECT_EQ(s.rank[s.order[p]], k);
                if (p > s.start[k]) {
                    EXPECT_LT(s.order[p - 1], s.order[p]);
                }
                rows.insert(s.order[p]);
            }
        EXPECT_EQ(s.start[nf], n);
        EXPECT_EQ(static_cast<int>(rows.size()), n);
    }
    KIV_NDSort_free(&nd);
}

// Constrained domination: the feasible rows by Pareto fronts, then one front
// per distinct CV, smallest first; a CV that is not a number last. Row 0
// dominates all in objectives but is infeasible.
TEST(Nsga2Fronts, ConstrainedDominationOrdersFeasibleThenByViolation) {
    //                          row:  0     1     2     3     4     5       6
    const std::vector<double> F = {0, 0, 1, 1, 2, 2, 0, 5, 5, 0, 3, 3, 0.5, 3};
    const std::vector<double> G = {1, -1, 0, 0, -1, -5, 0.25, 0.25, 0.5, 0.5, NAN, 0, -2, 0};
    KIV_Fronts s;
    KIV_Fronts_alloc(&s, 7, 2);
    EXPECT_EQ(KIV_Fronts_run(&s, F.data(), 7, 2, G.data(), 2), 5);
    EXPECT_EQ(std::vector<int>(s.rank.begin(), s.rank.begin() + 7), (std::vector<int>{3, 0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(std::vector<int>(s.order.begin(), s.order.begin() + 7), (std::vector<int>{1, 6, 2, 3, 0, 4, 5}));
    // All infeasible: the violation alone; all feasible: Pareto fronts alone.
    const std::vector<double> bad = {3, 0, 1, 0, 2, 0, 1, 0, 1, 0, 9, 0, 0.5, 0};
    EXPECT_EQ(KIV_Fronts_run(&s, F.data(), 7, 2, bad.data(), 2), 5);
    EXPECT_EQ(std::vector<int>(s.rank.begin(), s.rank.begin() + 7), (std::vector<int>{3, 1, 2, 1, 1, 4, 0}));
    const std::vector<double> good(14, -1.0);
    const int nf = KIV_Fronts_run(&s, F.data(), 7, 2, good.data(), 2);
    const std::vector<int> feasible_ranks(s.rank.begin(), s.rank.begin() + 7);
    EXPECT_EQ(KIV_Fronts_run(&s, F.data(), 7, 2), nf);
    EXPECT_EQ(std::vector<int>(s.rank.begin(), s.rank.begin() + 7), feasible_ranks);
    KIV_Fronts_free(&s);

    // The survivors: feasible ones first, then the least violating.
    KIV_MOP mop = kiv_test::constrained_sphere(2, 4);
    Fixture fx(default_keys("4"), &mop);
    KIV_Population pop;
    KIV_NSGA2 alg;
    KIV_NSGA2_alloc(&alg, &fx.param, &pop, &mop);
    KIV_NSGA2_select(&alg, F.data(), 7, 4, 2, G.data(), 2);
    EXPECT_EQ(std::vector<int>(alg.keep.begin(), alg.keep.begin() + 7), (std::vector<int>{0, 1, 1, 1, 0, 0, 1}));
    KIV_NSGA2_free(&alg);
}

// Row 0 dominates every other row; rows 1-5 form front 1, rows 6 and 7 fronts 2 and 3.
// Front 1 spans 10 in each objective: (2,10) and (10,2) have crowding distance
// 5/10 + 5/10 = 1, (6,6) 8/10 + 8/10 = 1.6, the two ends the largest double.
TEST(Nsga2Select, CrowdingDistanceCutsTheLastFront) {
    const std::vector<double> F = {0, 0, 1, 11, 2, 10, 6, 6, 10, 2, 11, 1, 12, 12, 13, 13};
    struct Case {
        int mu;
        std::vector<int> keep;
    };
    const Case cases[] = {
        {4, {1, 1, 0, 1, 0, 1, 0, 0}},  // the ends, then the least crowded
        {5, {1, 1, 1, 1, 0, 1, 0, 0}},  // equal distances: the lower row
        {6, {1, 1, 1, 1, 1, 1, 0, 0}},  // the front fits whole
        {7, {1, 1, 1, 1, 1, 1, 1, 0}},
    };
    KIV_MOP mop = sphere_problem(2, 4);
    Fixture fx(default_keys("8"), &mop);
    KIV_Population pop;
    KIV_NSGA2 alg;
    KIV_NSGA2_alloc(&alg, &fx.param, &pop, &mop);
    for (const Case& c : cases) {
        KIV_NSGA2_select(&alg, F.data(), 8, c.mu, 2);
        EXPECT_EQ(std::vector<int>(alg.keep.begin(), alg.keep.begin() + 8), c.keep) << "mu " << c.mu;
        EXPECT_EQ(std::vector<int>(alg.rank.begin(), alg.rank.begin() + 6), (std::vector<int>{0, 1, 1, 1, 1, 1}));
        EXPECT_DOUBLE_EQ(alg.crowd[2], 1.0);
        EXPECT_DOUBLE_EQ(alg.crowd[3], 1.6);
        EXPECT_DOUBLE_EQ(alg.crowd[4], 1.0);
        EXPECT_EQ(alg.crowd[1], KIV_MAXD);
        EXPECT_EQ(alg.crowd[5], KIV_MAXD);
    }
    // An objective in which a front does not spread adds nothing, and no NaN.
    KIV_NSGA2_free(&alg);
    const std::vector<double> flat = {1, 2, 5, 2, 1, 5, 0, 3, 5, 3, 0, 5, 2, 2, 6, 3, 3, 6};
    KIV_MOP mop3 = sphere_problem(3, 4);
    Fixture fx3(default_keys("4"), &mop3);
    KIV_Population pop3;
    KIV_NSGA2 alg3;
    KIV_NSGA2_alloc(&alg3, &fx3.param, &pop3, &mop3);
    KIV_NSGA2_select(&alg3, flat.data(), 6, 3, 3);
    for (int r = 0; r < 4; ++r) EXPECT_FALSE(std::isnan(alg3.crowd[r])) << r;
    KIV_NSGA2_free(&alg3);
}

TEST(Nsga2Run, GenerationAllocatesNothing) {
    for (bool constrained : {false, true}) {
        SCOPED_TRACE(constrained ? "constrained" : "unconstrained");
        KIV_MOP mop = constrained ? kiv_test::constrained_sphere(3, 12) : sphere_problem(3, 12);
        Fixture fx(default_keys("92"), &mop);
        KIV_Population pop;
        KIV_NSGA2 alg;
        KIV_NSGA2_alloc(&alg, &fx.param, &pop, &mop);
        testing::internal::CaptureStdout();
        KIV_Population_init(&pop, fx.param.rand.get(), &mop);
        testing::internal::GetCapturedStdout();
        KIV_NSGA2_start(&alg, &pop, &mop);
        KIV_NSGA2_generation(&alg, &fx.param, &pop, &mop);
        kiv_test::AllocationCounter counter;
        for (int g = 0; g < 30; ++g) KIV_NSGA2_generation(&alg, &fx.param, &pop, &mop);
        EXPECT_EQ(counter.count(), 0u);
        KIV_NSGA2_free(&alg);
    }
}

// Nothing carries over between runs: run 2 of an experiment is run 1 of an
// experiment whose seed file starts with run 2's seed.
TEST(Nsga2Run, ARunIsReproducedFromItsSeed) {
    const auto second = kiv_test::example_run("nsga2", "11\n22\n", 2, 2, "3000");
    EXPECT_EQ(kiv_test::example_run("nsga2", "22\n", 1, 1, "3000"), second);
    EXPECT_NE(kiv_test::example_run("nsga2", "11\n", 1, 1, "3000"), second);
}

// DTLZ2 with 3 objectives after 30 000 evaluations: 100 points within 10% of
// the unit sphere, and an IGD to the 91 lattice directions below 0.1. A good
// spread of 100 points on the octant leaves each direction about half a
// lattice spacing (0.13) from its nearest point, about 0.07; a population
// crowded into part of the front or far from it exceeds 0.1.
TEST(Nsga2Run, ConvergesOnDtlz2) {
    const auto rows = kiv_test::example_run("nsga2", "11\n", 1, 1);
    ASSERT_EQ(rows.size(), 100u);
    for (const auto& f : rows) {
        const double r = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        EXPECT_GT(r, 0.999);
        EXPECT_LT(r, 1.1);
    }
    EXPECT_LT(kiv_test::igd_sphere(rows), 0.1);
}

}  // namespace
