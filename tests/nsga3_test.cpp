#include <kiv/algorithms/nsga3.h>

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
#include <kiv/lib/error.h>
#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>
#include "tests/support/algorithm_fixture.h"
#include "tests/support/support.h"

namespace {

using kiv_test::Keys;

namespace fs = std::filesystem;

struct Fixture {
    kiv_test::TempDir dir;
    KIV_Param param;
    KIV_MOP mop;
    KIV_Population pop;
    KIV_NSGA3 alg;
    // psize and the weight file's text; keys listed in `drop` are left out.
    Fixture(int nobj, const std::string& psize, const std::string& weights, std::uint64_t seed = 5,
            int nkeys = 6)
        : mop(kiv_test::sphere_problem(nobj, nobj + 3)) {
        dir.write("w.txt", weights);
        const Keys keys = {{"psize", psize}, {"pc", "1"},   {"pm", "-1"},
                           {"nc", "30"},     {"nm", "20"}, {"wfile", dir.file("w.txt")}};
        kiv_test::set_up_param(&param, Keys(keys.begin(), keys.begin() + nkeys), &mop, dir.file("t.log"), seed);
    }
    ~Fixture() { KIV_NSGA3_free(&alg); }
    std::string alloc() {
        try {
            KIV_NSGA3_alloc(&alg, &param, &pop, &mop);
        } catch (const kiv::FatalError& e) {
            return e.what();
        }
        return "";
    }
    void select(const std::vector<double>& F, int mu) {
        KIV_NSGA3_start(&alg, &pop, &mop);
        KIV_NSGA3_select(&alg, param.rand.get(), F.data(), static_cast<int>(F.size()) / mop.nobj, mu, mop.nobj);
    }
};

const char* const kThree = "# 3 2\n1 0\n0.5 0.5\n0 1\n";

TEST(Nsga3Params, MissingAndInvalidKeysAreFatal) {
    const char* names[] = {"psize", "pc", "pm", "nc", "nm", "wfile"};
    for (int k = 0; k < 6; ++k) {
        Fixture fx(2, "4", kThree, 5, k);
        EXPECT_EQ(fx.alloc(), std::string("Error, ") + names[k] + " is not defined in the configuration file.");
    }
    EXPECT_EQ(Fixture(2, "5", kThree).alloc(), "Error, population size must be even.");
    EXPECT_EQ(Fixture(2, "0", kThree).alloc(), "Error, population size must be at least 2.");
    Fixture zero(2, "4", "# 2 2\n1 0\n0 0\n");
    EXPECT_NE(zero.alloc().find("reference point 2"), std::string::npos);
    Fixture ok(2, "4", kThree);
    EXPECT_EQ(ok.alloc(), "");
    EXPECT_EQ(ok.alg.wsize, 3);
}

// Eight mutually non-dominated rows on f1 + f2 = 1: the ideal point is the
// origin and the intercepts are 1, so the normalized rows are the rows.
// Reference lines (1,0), (1,1), (0,1): rows 1, 4, 5 go to the first
// (distances 0, 0.1, 0.2), rows 2, 3, 7 to the middle one (0, 0.0707, 0.2828;
// row 7 is 0.3 from the third line), rows 0 and 6 to the third (0, 0.15).
// With mu = 4 every niche count starts at 0: the first three picks take the
// nearest member of each line (rows 0, 1, 2), whatever order the tie among the
// three lines is broken in; the fourth pick finds all three counts at 1 and
// must break that tie at random.
TEST(Nsga3Select, AssociationAndNicheCountWithATie) {
    const std::vector<double> F = {0, 1, 1, 0, 0.5, 0.5, 0.45, 0.55, 0.9, 0.1, 0.8, 0.2, 0.15, 0.85, 0.3, 0.7};
    const int assoc[] = {2, 0, 1, 1, 0, 0, 2, 1};
    const double dist[] = {0, 0, 0, 0.05 * std::sqrt(2.0), 0.1, 0.2, 0.15, 0.2 * std::sqrt(2.0)};
    std::set<int> fourth_lines;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        Fixture fx(2, "4", kThree, seed);
        ASSERT_EQ(fx.alloc(), "");
        fx.select(F, 4);
        EXPECT_EQ(fx.alg.degenerate, 0);
        EXPECT_DOUBLE_EQ(fx.alg.intercept[0], 1.0);
        EXPECT_DOUBLE_EQ(fx.alg.intercept[1], 1.0);
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(fx.alg.assoc[r], assoc[r]) << "row " << r;
            EXPECT_NEAR(fx.alg.dist[r], dist[r], 1e-12) << "row " << r;
        }
        EXPECT_EQ(fx.alg.keep[0] + fx.alg.keep[1] + fx.alg.keep[2], 3) << "seed " << seed;
        int fourth = -1, kept = 0;
        for (int r = 0; r < 8; ++r) {
            kept += fx.alg.keep[r];
            if (r > 2 && fx.alg.keep[r]) fourth = r;
        }
        ASSERT_EQ(kept, 4);
        ASSERT_GE(fourth, 3);
        // Niche counts after the picks: 2 on the fourth pick's line, 1 elsewhere.
        for (int j = 0; j < 3; ++j) EXPECT_EQ(fx.alg.rho[j], j == assoc[fourth] ? 2 : 1);
        fourth_lines.insert(assoc[fourth]);
    }
    EXPECT_EQ(fourth_lines.size(), 3u);
}

// The rows kept whole count in the niches: rows 0-2 are front 0, one on each
// line; front 1 (rows 3, 4) offers a member of the middle line and one of the
// first. One pick is left, with every count at 1: one of the two, at random;
// row 5 (front 2) is not considered.
TEST(Nsga3Select, KeptFrontsCountInTheNiches) {
    const std::vector<double> F = {0, 1, 1, 0, 0.4, 0.4, 0.5, 0.5, 1.2, 0.1, 1.3, 0.2, 2, 2, 3, 3};
    Fixture fx(2, "4", kThree);
    ASSERT_EQ(fx.alloc(), "");
    fx.select(F, 4);
    EXPECT_EQ(std::vector<int>(fx.alg.keep.begin(), fx.alg.keep.begin() + 3), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(fx.alg.keep[3] + fx.alg.keep[4], 1);
    EXPECT_EQ(fx.alg.keep[5], 0);
    EXPECT_EQ(fx.alg.assoc[3], 1);
    EXPECT_EQ(fx.alg.assoc[4], 0);
    EXPECT_EQ(fx.alg.rho[0] + fx.alg.rho[1] + fx.alg.rho[2], 4);
}

// Intercepts: the hyperplane through the extreme points when it exists (an
// intercept beyond the selected fronts' range cut back to it), otherwise the
// nadir of the non-dominated front, and where that is zero the largest value
// of the selected fronts.
TEST(Nsga3Normalize, DegenerateHyperplaneFallsBack) {
    struct Case {
        const char* what;
        int nobj;
        std::vector<double> F;
        int mu;
        int degenerate;
        std::vector<double> intercept;
    };
    const Case cases[] = {
        // Extremes (2,0) and (0,4) plus a middle row: the plane x/2 + y/4 = 1.
        {"plane", 2, {2, 0, 0, 4, 1, 2.5, 3, 3, 2.5, 4, 4, 4}, 2, 0, {2, 4}},
        // Ideal point 1 below every row; the translated extremes give the plane.
        {"translated", 2, {3, 1, 1, 5, 2, 3.5, 4, 4, 3.5, 5, 5, 5}, 2, 0, {2, 4}},
        // Row 0 is the ideal point itself, extreme on both axes: a singular
        // system; the front's nadir is 0, so the largest values of S_t (fronts 0 and 1).
        {"one point", 2, {0, 0, 1, 3, 2, 2, 3, 1, 4, 4, 5, 5}, 3, 1, {3, 3}},
        // Three objectives, front 0 flat in the third: the third extreme is
        // (0.5, 0.5, 0), no plane; the front's nadir gives (1, 1, 0) and the
        // third intercept comes from front 1 (at most 2).
        {"flat front", 3, {1, 0, 0, 0, 1, 0, 0.5, 0.5, 0, 1, 1, 1, 0.9, 1.2, 2, 2, 2, 3}, 4, 1, {1, 1, 2}},
        // Extremes off the axes, (1, 0, 0.5), (0.5, 1, 0), (0, 0.5, 1): their
        // plane cuts every axis at 1.5, beyond S_t's largest values (1.2 in
        // front 1), so each intercept is cut back to 1.2.
        {"beyond S_t", 3, {1, 0, 0.5, 0.5, 1, 0, 0, 0.5, 1, 1.2, 1.1, 1.2, 1.1, 1.2, 1.2, 3, 3, 3}, 4, 0, {1.2, 1.2, 1.2}},
    };
    for (const Case& c : cases) {
        std::string w = c.nobj == 2 ? kThree : "# 3 3\n1 0 0\n0 1 0\n0 0 1\n";
        Fixture fx(c.nobj, std::to_string(static_cast<int>(c.F.size()) / c.nobj / 2 * 2), w);
        ASSERT_EQ(fx.alloc(), "") << c.what;
        fx.select(c.F, c.mu);
        EXPECT_EQ(fx.alg.degenerate, c.degenerate) << c.what;
        for (int j = 0; j < c.nobj; ++j) EXPECT_NEAR(fx.alg.intercept[j], c.intercept[j], 1e-12) << c.what << " " << j;
    }
}

TEST(Nsga3Run, GenerationAllocatesNothing) {
    for (bool constrained : {false, true}) {
        SCOPED_TRACE(constrained ? "constrained" : "unconstrained");
        Fixture fx(3, "92", kiv_test::read_file(kiv_test::source_path("examples/weights/W03D_91.txt")));
        if (constrained) fx.mop = kiv_test::constrained_sphere(3, 6);
        ASSERT_EQ(fx.alloc(), "");
        testing::internal::CaptureStdout();
        KIV_Population_init(&fx.pop, fx.param.rand.get(), &fx.mop);
        testing::internal::GetCapturedStdout();
        KIV_NSGA3_start(&fx.alg, &fx.pop, &fx.mop);
        KIV_NSGA3_generation(&fx.alg, &fx.param, &fx.pop, &fx.mop);
        kiv_test::AllocationCounter counter;
        for (int g = 0; g < 30; ++g) KIV_NSGA3_generation(&fx.alg, &fx.param, &fx.pop, &fx.mop);
        EXPECT_EQ(counter.count(), 0u);
    }
}

// Constrained mating: binary tournaments between the parents met in pairs of
// two permutations; the smaller CV wins, two feasible ones or equal CVs draw
// a coin. Replayed draw by draw; the NaN row never wins, the CV-2 row only
// against it.
TEST(Nsga3Constrained, TournamentsOnFeasibilityAndViolation) {
    const double cv[] = {0, 0, 0.5, 2, NAN, -1};
    const std::vector<double> G(std::begin(cv), std::end(cv));
    std::set<int> feasible_winners;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        KIV_Rand rand;
        KIV_Rand_alloc(&rand, nullptr, seed);
        KIV_Rand replay;
        kiv_test::clone_rand(&replay, rand);
        int winners[6], idx[6];
        KIV_NSGA3_tournaments(winners, &rand, idx, G.data(), 6, 1);
        for (int round = 0; round < 2; ++round) {
            int p[6] = {0, 1, 2, 3, 4, 5};
            KIV_Rand_shuffle(&replay, p, 6);
            for (int k = 0; k < 3; ++k) {
                const int a = p[2 * k], b = p[2 * k + 1];
                const double ca = std::isnan(cv[a]) ? 9 : std::max(cv[a], 0.0);
                const double cb = std::isnan(cv[b]) ? 9 : std::max(cv[b], 0.0);
                const int want = ca != cb ? (ca < cb ? a : b) : (KIV_Rand_int1(&replay, 0, 1) == 0 ? a : b);
                EXPECT_EQ(winners[3 * round + k], want) << "seed " << seed;
                EXPECT_NE(winners[3 * round + k], 4);
                if (winners[3 * round + k] == 3) {
                    EXPECT_TRUE(a == 4 || b == 4);
                }
                if (ca == 0 && cb == 0) feasible_winners.insert(winners[3 * round + k]);
            }
        }
        EXPECT_EQ(genrand64_int64(&rand), genrand64_int64(&replay));
    }
    EXPECT_EQ(feasible_winners, (std::set<int>{0, 1, 5}));
}

// Constrained survival: row 0 dominates in objectives but is infeasible; the
// three feasible rows survive first, then the least violating one.
TEST(Nsga3Constrained, SortingPutsTheFeasibleRowsFirst) {
    const std::vector<double> F = {0, 0, 0, 1, 1, 0, 0.5, 0.5, 0.2, 0.3, 2, 2};
    const std::vector<double> G = {1, 0, -1, 0, 0.25, 3};
    Fixture fx(2, "4", kThree);
    ASSERT_EQ(fx.alloc(), "");
    KIV_NSGA3_start(&fx.alg, &fx.pop, &fx.mop);
    KIV_NSGA3_select(&fx.alg, fx.param.rand.get(), F.data(), 6, 4, 2, G.data(), 1);
    EXPECT_EQ(std::vector<int>(fx.alg.keep.begin(), fx.alg.keep.begin() + 6), (std::vector<int>{0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(std::vector<int>(fx.alg.rank.begin(), fx.alg.rank.begin() + 6), (std::vector<int>{2, 0, 0, 0, 1, 3}));
}

// Nothing carries over between runs (the ideal point restarts): run 2 of an
// experiment is run 1 of an experiment whose seed file starts with run 2's seed.
TEST(Nsga3Run, ARunIsReproducedFromItsSeed) {
    const auto second = kiv_test::example_run("nsga3", "11\n22\n", 2, 2, "3000");
    EXPECT_EQ(kiv_test::example_run("nsga3", "22\n", 1, 1, "3000"), second);
    EXPECT_NE(kiv_test::example_run("nsga3", "11\n", 1, 1, "3000"), second);
}

// DTLZ2 with 3 objectives after 30 000 evaluations (325 generations of 92):
// every point within 5% of the unit sphere and the IGD to the 91 lattice
// directions, the points NSGA-III aims at, below 0.005. The NSGA-III paper
// reports 1.262e-3 / 1.357e-3 / 2.114e-3 (best / median / worst) after 250
// generations; 0.005 leaves room for the seed while a population that misses
// a few of the 91 directions (each miss adds about 0.13 / 91) fails.
TEST(Nsga3Run, ConvergesOnDtlz2) {
    const auto rows = kiv_test::example_run("nsga3", "11\n", 1, 1);
    ASSERT_EQ(rows.size(), 92u);
    for (const auto& f : rows) {
        const double r = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        EXPECT_GT(r, 0.999);
        EXPECT_LT(r, 1.05);
    }
    EXPECT_LT(kiv_test::igd_sphere(rows), 0.005);
}

}  // namespace
