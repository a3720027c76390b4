#include <kiv/algorithms/smsemoa.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <kiv/framework/common.h>
#include <kiv/framework/moea.h>
#include <kiv/framework/param.h>
#include <kiv/framework/stop.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/hv.h>
#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>
#include "tests/support/algorithm_fixture.h"
#include "tests/support/support.h"

namespace {

using kiv_test::init_population;
using kiv_test::Keys;
using kiv_test::sphere_problem;
using Fixture = kiv_test::ParamFixture;

Keys default_keys(const std::string& psize = "20") {
    return {{"psize", psize}, {"pc", "1"}, {"pm", "-1"}, {"nc", "20"}, {"nm", "20"}};
}

// A record for selecting among n rows of nobj objectives.
KIV_SMSEMOA selector(int n, int nobj) {
    KIV_SMSEMOA alg;
    alg.n = n;
    alg.rank.assign(n, 0);
    alg.ndom.assign(n, 0);
    alg.dom.assign(static_cast<std::size_t>(n) * n, 0);
    alg.front.assign(n, 0);
    alg.next.assign(n, 0);
    alg.contrib.assign(n, -1.0);
    alg.mask.assign(n, 0);
    alg.limit.assign(static_cast<std::size_t>(n + 1) * nobj, 0.0);
    alg.ref.assign(nobj, 0.0);
    alg.bound.assign(n, 0.0);
    alg.gaps.assign(static_cast<std::size_t>(n + 1) * nobj, 0.0);
    alg.near.assign(n, 0);
    alg.above.assign(n, 0);
    KIV_Hypervolume_alloc(&alg.hv, n, nobj);
    return alg;
}

TEST(SmsemoaParams, MissingAndInvalidKeys) {
    const Keys all = default_keys();
    for (std::size_t k = 0; k <= all.size(); ++k) {
        KIV_MOP mop = sphere_problem(3, 12);
        Fixture fx(Keys(all.begin(), all.begin() + static_cast<long>(k)), &mop);
        KIV_Population pop;
        KIV_SMSEMOA alg;
        std::string msg;
        try {
            KIV_SMSEMOA_alloc(&alg, &fx.param, &pop, &mop);
        } catch (const kiv::FatalError& e) {
            msg = e.what();
        }
        EXPECT_EQ(msg, k < all.size() ? "Error, " + all[k].first + " is not defined in the configuration file." : "");
        if (k == all.size()) {
            EXPECT_EQ(pop.mu, 20);
            EXPECT_EQ(pop.size, 22);
            EXPECT_EQ(fx.param.pm, 1.0 / 12);
        }
    }
    for (const char* psize : {"1", "0", "-3"}) {
        KIV_MOP mop = sphere_problem(3, 12);
        Fixture fx(default_keys(psize), &mop);
        KIV_Population pop;
        KIV_SMSEMOA alg;
        EXPECT_THROW(
            {
                try {
                    KIV_SMSEMOA_alloc(&alg, &fx.param, &pop, &mop);
                } catch (const kiv::FatalError& e) {
                    EXPECT_STREQ(e.what(), "Error, population size must be at least 2.");
                    throw;
                }
            },
            kiv::FatalError);
    }
}

// Two objectives, where the exclusive contributions are rectangles: in a
// staircase sorted by f1 the point i owns (f1[i+1] - f1[i]) x (f2[i-1] - f2[i]),
// with the reference point (worst of the front + 1) closing both ends.
TEST(SmsemoaWorst, LeastContributorOfTheLastFrontTiesToTheHighestRow) {
    struct Case {
        const char* what;
        std::vector<double> F;
        int want;
        std::vector<std::pair<int, double>> contrib;  // row, contribution
    };
    const Case cases[] = {
        // ref (5, 5): (4,0) and (0,4) own 1 each, (1,2) and (2,1) own 2 each.
        {"tie between the extremes: the later row goes", {4, 0, 1, 2, 0, 4, 2, 1}, 2,
         {{0, 1}, {1, 2}, {2, 1}, {3, 2}}},
        {"the same front in another row order", {0, 4, 1, 2, 2, 1, 4, 0}, 3, {{0, 1}, {3, 1}}},
        // (0.5, 3.5) owns 0.5 x 0.5 between (0,4) and (1,2)... against ref (5, 5).
        {"a crowded point is the least", {0, 4, 1, 2, 2, 1, 4, 0, 0.5, 3.5}, 4, {{4, 0.25}, {0, 0.5}, {1, 1.5}}},
        // A dominated row alone in the last front goes whatever the volumes.
        {"single member of the last front", {0, 4, 3, 3, 2, 1, 4, 0}, 1, {}},
        // Last front (3,3), (4.5,1.2) with ref (5.5, 4): 1.5 x 1 against 1 x 1.8.
        {"two fronts: only the last one's volumes count", {0, 4, 3, 3, 2, 1, 4.5, 1.2, 4, 0}, 1,
         {{1, 1.5}, {3, 1.8}}},
        // Duplicates own nothing: the later copy goes.
        {"duplicates", {1, 2, 0, 4, 1, 2, 2, 1}, 2, {{0, 0}, {2, 0}}},
        // A row that is not a number in some objective goes first, the highest such row.
        {"not a number", {1, 2, NAN, 0, 2, 1, 0, NAN, 4, 0}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.F.size() / 2);
        KIV_SMSEMOA alg = selector(n, 2);
        EXPECT_EQ(KIV_SMSEMOA_worst(&alg, c.F.data(), n, 2), c.want);
        for (const auto& [row, v] : c.contrib) EXPECT_NEAR(alg.contrib[row], v, 1e-12) << row;
        KIV_Hypervolume_free(&alg.hv);
    }
}

// In more objectives the contributions from the limit sets equal the
// library's total-minus-rest contributions, for fronts with duplicates and
// shared coordinates too, and the removal by bounds picks the same row.
TEST(SmsemoaWorst, ContributionsMatchTheLibrary) {
    KIV_Rand rand;
    KIV_Rand_alloc(&rand, nullptr, 9);
    for (int nobj : {3, 4, 5}) {
        for (int trial = 0; trial < 20; ++trial) {
            const int n = 5 + trial;
            std::vector<double> F(static_cast<std::size_t>(n) * nobj);
            for (int r = 0; r < n; ++r) {
                double s = 0;
                for (int j = 0; j < nobj; ++j) {
                    // Coarse values make equal coordinates and duplicates common.
                    const double v = trial % 2 == 0 ? KIV_Rand_prob1(&rand) : KIV_Rand_int1(&rand, 1, 4) / 4.0;
                    F[r * nobj + j] = v;
                    s += v * v;
                }
                if (trial % 2 == 0)
                    for (int j = 0; j < nobj; ++j) F[r * nobj + j] /= std::sqrt(s);  // on the sphere
            }
            KIV_SMSEMOA alg = selector(n, nobj);
            const int w = KIV_SMSEMOA_contributions(&alg, F.data(), n, nobj);
            KIV_SMSEMOA fast = selector(n, nobj);
            EXPECT_EQ(KIV_SMSEMOA_worst(&fast, F.data(), n, nobj), w) << nobj << " " << trial;
            KIV_Hypervolume_free(&fast.hv);
            // The library's contributions of the last front, at the same reference point.
            std::vector<int> mask(n, 0);
            int size = 0;
            for (int r = 0; r < n; ++r) {
                const int last = *std::max_element(alg.rank.begin(), alg.rank.end());
                if (alg.rank[r] == last) {
                    mask[r] = 1;
                    ++size;
                }
            }
            if (size == 1) {
                EXPECT_EQ(mask[w], 1);
                KIV_Hypervolume_free(&alg.hv);
                continue;
            }
            std::vector<double> want(n);
            KIV_hv2_contribution(want.data(), F.data(), mask.data(), n, alg.ref.data(), nobj);
            double least = 1e300;
            for (int r = 0; r < n; ++r)
                if (mask[r] != 0) {
                    EXPECT_NEAR(alg.contrib[r], want[r], 1e-12) << nobj << " " << trial << " " << r;
                    least = std::min(least, want[r]);
                }
            EXPECT_NEAR(want[w], least, 1e-12);
            KIV_Hypervolume_free(&alg.hv);
        }
    }
}

// The removal by bounds against every member's exact contribution, from 4 to
// 10 objectives: the same row and the same exact value for it, on sphere
// fronts (all members close), coarse values (ties, duplicates, equal
// contributions), a constant column, several fronts, and NaN rows.
TEST(SmsemoaWorst, BoundsRemoveTheSameRowAsTheExactContributions) {
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> normal(0, 1);
    const char* kinds[] = {"sphere", "coarse", "constant column", "fronts", "nan"};
    for (int nobj : {4, 5, 8, 10}) {
        for (const char* kind : kinds) {
            const std::string k = kind;
            for (int trial = 0; trial < 6; ++trial) {
                const int n = 3 + static_cast<int>(rng() % 40) + (trial == 0 ? 60 : 0);
                std::vector<double> F(static_cast<std::size_t>(n) * nobj);
                for (int r = 0; r < n; ++r) {
                    double* f = F.data() + static_cast<std::size_t>(r) * nobj;
                    double norm = 0;
                    for (int j = 0; j < nobj; ++j) {
                        f[j] = k == "coarse" ? static_cast<double>(rng() % 3) : std::fabs(normal(rng));
                        norm += f[j] * f[j];
                    }
                    if (k != "coarse")
                        for (int j = 0; j < nobj; ++j) f[j] /= std::sqrt(norm);
                    if (k == "constant column") f[1] = 0.5;
                    if (k == "fronts" && r % 3 == 0)
                        for (int j = 0; j < nobj; ++j) f[j] *= 1.0 + 0.1 * static_cast<double>(rng() % 3);
                    if (k == "nan" && trial % 2 == 0 && r == n / 2) f[nobj - 1] = NAN;
                }
                KIV_SMSEMOA exact = selector(n, nobj);
                KIV_SMSEMOA fast = selector(n, nobj);
                const int want = KIV_SMSEMOA_contributions(&exact, F.data(), n, nobj);
                const int got = KIV_SMSEMOA_worst(&fast, F.data(), n, nobj);
                ASSERT_EQ(got, want) << kind << " " << nobj << " " << trial;
                const double* removed = F.data() + static_cast<std::size_t>(want) * nobj;
                if (std::none_of(removed, removed + nobj, [](double v) { return std::isnan(v); })) {
                    EXPECT_EQ(fast.contrib[got], exact.contrib[want]) << kind << " " << nobj << " " << trial;
                }
                KIV_Hypervolume_free(&exact.hv);
                KIV_Hypervolume_free(&fast.hv);
            }
        }
    }
}

// Replays a step when crossover and mutation change nothing: a, then b until
// b != a, the crossover coin and one mutation coin per variable.
TEST(SmsemoaRun, StepDrawOrderAndReplacement) {
    KIV_MOP mop = sphere_problem(3, 12);
    Keys keys = default_keys();
    keys[1].second = "0";
    keys[2].second = "0";
    Fixture fx(keys, &mop);
    KIV_Population pop;
    KIV_SMSEMOA alg;
    KIV_SMSEMOA_alloc(&alg, &fx.param, &pop, &mop);
    init_population(&fx.param, &pop, &mop);
    for (int step = 0; step < 10; ++step) {
        KIV_Rand ref;
        kiv_test::clone_rand(&ref, *fx.param.rand);
        const std::vector<double> before(pop.obj.begin(), pop.obj.begin() + 20 * 3);
        KIV_SMSEMOA_generation(&alg, &fx.param, &pop, &mop);
        const int a = KIV_Rand_int1(&ref, 0, 19);
        int b = KIV_Rand_int1(&ref, 0, 19);
        while (b == a) b = KIV_Rand_int1(&ref, 0, 19);
        for (int d = 0; d < 1 + 12; ++d) KIV_Rand_prob1(&ref);
        EXPECT_EQ(genrand64_int64(fx.param.rand.get()), genrand64_int64(&ref));
        // The child is a copy of parent a; the rows are those before, with
        // the selected one overwritten by the child (or unchanged).
        const std::vector<double> child(pop.obj.begin() + 20 * 3, pop.obj.begin() + 21 * 3);
        EXPECT_EQ(child, std::vector<double>(before.begin() + 3 * a, before.begin() + 3 * a + 3));
        int changed = 0;
        for (int r = 0; r < 20; ++r)
            if (!std::equal(before.begin() + 3 * r, before.begin() + 3 * r + 3, pop.obj.begin() + 3 * r)) ++changed;
        EXPECT_LE(changed, 1);
    }
    EXPECT_EQ(mop.feval, 30);
}

TEST(SmsemoaRun, StepAllocatesNothing) {
    for (int nobj : {2, 3, 5, -3}) {
        // -3: three objectives and constraints.
        KIV_MOP mop = nobj > 0 ? sphere_problem(nobj, nobj + 9) : kiv_test::constrained_sphere(-nobj, 12);
        Fixture fx(default_keys("40"), &mop);
        KIV_Population pop;
        KIV_SMSEMOA alg;
        KIV_SMSEMOA_alloc(&alg, &fx.param, &pop, &mop);
        init_population(&fx.param, &pop, &mop);
        KIV_SMSEMOA_generation(&alg, &fx.param, &pop, &mop);
        kiv_test::AllocationCounter counter;
        for (int g = 0; g < 200; ++g) KIV_SMSEMOA_generation(&alg, &fx.param, &pop, &mop);
        EXPECT_EQ(counter.count(), 0u) << nobj;
    }
}

// Feasibility first: the infeasible row of largest CV goes, ties to the
// highest row, a CV that is not a number the largest; none when all are feasible.
TEST(SmsemoaWorst, MostViolatingRowGoesFirst) {
    struct Case {
        const char* what;
        std::vector<double> G;  // rows of two constraint values
        int want;
    };
    const Case cases[] = {
        {"all feasible", {0, -1, -2, 0, -0.5, -0.5}, -1},
        {"the largest sum of violations", {0.5, 0.5, 0, 2, 1.5, -9}, 1},
        {"ties to the highest row", {1, 1, 0, 0, 2, 0, -1, -1}, 2},
        {"not a number", {5, 5, NAN, -1, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KIV_SMSEMOA_most_violating(c.G.data(), static_cast<int>(c.G.size()) / 2, 2), c.want);
    }
    // In a step: with an infeasible member the removal takes it, whatever its
    // objectives; the population then never loses a feasible member.
    KIV_MOP mop = kiv_test::constrained_sphere(2, 4);
    Fixture fx(default_keys("20"), &mop);
    KIV_Population pop;
    KIV_SMSEMOA alg;
    KIV_SMSEMOA_alloc(&alg, &fx.param, &pop, &mop);
    init_population(&fx.param, &pop, &mop);
    auto feasible = [&] {
        int n = 0;
        for (int r = 0; r < pop.mu; ++r) n += KIV_MOP_violation(pop.g.data() + 2 * r, 2) == 0.0;
        return n;
    };
    int before = feasible();
    ASSERT_LT(before, 20);
    for (int step = 0; step < 400; ++step) {
        KIV_SMSEMOA_generation(&alg, &fx.param, &pop, &mop);
        const int now = feasible();
        EXPECT_GE(now, before);
        before = now;
    }
    EXPECT_EQ(before, 20);
    KIV_SMSEMOA_free(&alg);
}

// DTLZ2 with three objectives, 40 members and 12 000 evaluations (kept small
// for the sanitizer build). Every member ends within 0.01 of the unit sphere,
// and the IGD against a lattice of 91 points on the sphere stays below 0.1,
// the lattice spacing (about 0.11): on average every lattice point has a member
// nearer than its own neighbour, so the front is covered, corners included.
TEST(SmsemoaRun, ConvergesOnDtlz2) {
    KIV_MOP mop = sphere_problem(3, 12);
    Fixture fx(default_keys("40"), &mop);
    KIV_Stop_set_feval(fx.param.stop.get(), 12000);
    KIV_Population pop;
    KIV_MOEA moea;
    KIV_MOEA_alloc(&moea, &fx.param, &pop, &mop, "SMSEMOA");
    KIV_Stop_start(fx.param.stop.get());
    init_population(&fx.param, &pop, &mop);
    KIV_MOEA_run(&moea, &fx.param, &pop, &mop);
    EXPECT_EQ(mop.feval, 12000);
    double worst = 0;
    for (int r = 0; r < 40; ++r) {
        const double* f = pop.obj.data() + 3 * r;
        worst = std::max(worst, std::fabs(std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]) - 1));
    }
    EXPECT_LT(worst, 0.01);
    double sum = 0;
    int count = 0;
    for (int a = 0; a <= 12; ++a)
        for (int b = 0; a + b <= 12; ++b) {
            double p[3] = {a / 12.0, b / 12.0, (12 - a - b) / 12.0};
            const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            double best = 1e300;
            for (int r = 0; r < 40; ++r) {
                double s = 0;
                for (int j = 0; j < 3; ++j) s += (pop.obj[3 * r + j] - p[j] / len) * (pop.obj[3 * r + j] - p[j] / len);
                best = std::min(best, std::sqrt(s));
            }
            sum += best;
            ++count;
        }
    EXPECT_LT(sum / count, 0.1);
}

TEST(SmsemoaOptirun, RunsAreReproducedFromTheirSeeds) {
    kiv_test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "res");
    std::filesystem::create_directories(dir.path() / "examples");
    std::string text = kiv_test::read_file(kiv_test::source_path("examples/smsemoa_dtlz2.txt"));
    text.replace(text.find("feval = 30000"), 13, "feval = 1000");
    text.replace(text.find("psize = 92"), 10, "psize = 30");
    dir.write("p.txt", text);
    dir.write("examples/seeds.txt", "7\n8\n7\n");
    const auto r = kiv_test::run_program("optirun", {"SmsEmoa", "p.txt", "DTLZ2", "3"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string r1 = dir.read("res/SMSEMOA_DTLZ2_03D_R01.pof");
    EXPECT_EQ(r1, dir.read("res/SMSEMOA_DTLZ2_03D_R03.pof"));
    EXPECT_NE(r1, dir.read("res/SMSEMOA_DTLZ2_03D_R02.pof"));
    EXPECT_EQ(r1.substr(0, 7), "# 30 3\n");
    EXPECT_NE(dir.read("res/SMSEMOA_DTLZ2_03D.sum").find("\n3 1000 "), std::string::npos);
}

}  // namespace
