#include <kiv/algorithms/moead.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <kiv/framework/common.h>
#include <kiv/framework/moea.h>
#include <kiv/framework/param.h>
#include <kiv/framework/stop.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/list.h>
#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>
#include "tests/support/algorithm_fixture.h"
#include "tests/support/support.h"

namespace {

using kiv_test::init_population;
using kiv_test::Keys;
using kiv_test::sphere_problem;
using Fixture = kiv_test::ParamFixture;

const std::string kW3 = kiv_test::source_path("examples/weights/W03D_91.txt");

Keys sbx_keys() {
    return {{"psize", "91"}, {"wfile", kW3}, {"variant", "sbx"}, {"neighbours", "20"}, {"scalarizing", "pbi"},
            {"theta", "5"},  {"pc", "1"},    {"pm", "-1"},       {"nc", "20"},         {"nm", "20"}};
}

Keys de_keys() {
    return {{"psize", "91"}, {"wfile", kW3}, {"variant", "de"}, {"neighbours", "20"}, {"scalarizing", "tchebycheff"},
            {"cr", "1"},     {"f", "0.5"},   {"delta", "0.9"},  {"nr", "2"},          {"pm", "-1"},
            {"nm", "20"}};
}

Keys with(Keys keys, const std::string& key, const std::string& value) {
    for (auto& kv : keys)
        if (kv.first == key) kv.second = value;
    return keys;
}

std::string fatal_of(const Keys& keys, int nobj = 3) {
    KIV_MOP mop = sphere_problem(nobj, 12);
    Fixture fx(keys, &mop);
    KIV_Population pop;
    KIV_MOEAD alg;
    try {
        KIV_MOEAD_alloc(&alg, &fx.param, &pop, &mop);
    } catch (const kiv::FatalError& e) {
        return e.what();
    }
    return "";
}

TEST(MoeadParams, MissingKeysReportTheFirstInReadingOrder) {
    for (const Keys& all : {sbx_keys(), de_keys()}) {
        for (std::size_t k = 1; k < all.size(); ++k) {
            const Keys before(all.begin(), all.begin() + static_cast<long>(k));
            EXPECT_EQ(fatal_of(before), "Error, " + all[k].first + " is not defined in the configuration file.");
        }
    }
    // theta is read for PBI only.
    Keys tch = with(sbx_keys(), "scalarizing", "Tchebycheff");
    std::erase_if(tch, [](const auto& kv) { return kv.first == "theta"; });
    EXPECT_EQ(fatal_of(tch), "");
}

TEST(MoeadParams, InvalidValuesAreFatal) {
    struct Case {
        Keys keys;
        std::string message;
    };
    const Case cases[] = {
        {with(sbx_keys(), "variant", "ga"), "Error, unknown MOEAD variant ga (sbx or de)."},
        {with(sbx_keys(), "scalarizing", "asf"), "Error, unknown scalarizing function asf (tchebycheff or pbi)."},
        {with(sbx_keys(), "theta", "-1"), "Error, theta must be at least 0."},
        {with(sbx_keys(), "psize", "92"),
         "Error, psize (92) must equal the number of weight vectors (91) in " + kW3 + "."},
        {with(sbx_keys(), "neighbours", "1"),
         "Error, neighbours must be between 2 and the number of weight vectors (91)."},
        {with(sbx_keys(), "neighbours", "92"),
         "Error, neighbours must be between 2 and the number of weight vectors (91)."},
        {with(de_keys(), "neighbours", "2"),
         "Error, neighbours must be between 3 and the number of weight vectors (91)."},
        {with(de_keys(), "cr", "1.5"), "Error, cr must be between 0 and 1."},
        {with(de_keys(), "delta", "-0.1"), "Error, delta must be between 0 and 1."},
        {with(de_keys(), "nr", "0"), "Error, nr must be at least 1."},
    };
    for (const Case& c : cases) EXPECT_EQ(fatal_of(c.keys), c.message);
    EXPECT_EQ(fatal_of(sbx_keys(), 2), kiv::format("Error, dimension mismatch %s (2 vs 3).\n", kW3.c_str()));
    EXPECT_EQ(fatal_of(with(sbx_keys(), "variant", "DE")).find("Error, cr"), 0u);  // names in any case
}

TEST(MoeadAlloc, ZeroWeightCannotSteerPbi) {
    kiv_test::TempDir dir;
    dir.write("w.txt", "# 3 2\n0 1\n0 0\n1 0\n");
    Keys keys = with(with(with(sbx_keys(), "wfile", dir.file("w.txt")), "psize", "3"), "neighbours", "2");
    EXPECT_EQ(fatal_of(keys, 2), "Error, weight vector 2 of " + dir.file("w.txt") + " is zero: PBI needs a direction.");
    EXPECT_EQ(fatal_of(with(keys, "scalarizing", "tchebycheff"), 2), "");
}

TEST(MoeadNeighbours, NearestWeightsWithTiesByIndex) {
    const std::vector<double> W = {0, 1, 0.25, 0.75, 0.5, 0.5, 0.75, 0.25, 1, 0};
    std::vector<int> B(15);
    KIV_MOEAD_neighbours(B.data(), W.data(), 5, 2, 3);
    // Row 2 is as far from row 1 as from row 3: the lower index comes first.
    EXPECT_EQ(B, (std::vector<int>{0, 1, 2, 1, 0, 2, 2, 1, 3, 3, 2, 4, 4, 3, 2}));
}

TEST(MoeadValue, TchebycheffAndPbiFromTheIdealPoint) {
    KIV_MOEAD alg;
    alg.W = {0.5, 0, 1, 1};
    alg.wt = {0.5, 1e-4, 1, 1};
    alg.wnorm = {0.5, std::sqrt(2.0)};
    alg.z = {1, 1};
    alg.theta = 2;
    struct Case {
        int scalar, i;
        std::vector<double> f;
        double want;
    };
    const double r = std::sqrt(0.5);
    const Case cases[] = {
        {KIV_MOEAD_TCHEBYCHEFF, 0, {1.2, 1.3}, 0.1},                 // zero weight counts as 1e-4
        {KIV_MOEAD_TCHEBYCHEFF, 0, {1.0, 1e7}, 1e-4 * (1e7 - 1)},
        {KIV_MOEAD_TCHEBYCHEFF, 1, {0.5, 1.25}, 0.5},                 // |f - z| below the ideal point
        {KIV_MOEAD_PBI, 1, {2, 1}, r + 2 * r},                        // d1 = d2 = 1/sqrt(2)
        {KIV_MOEAD_PBI, 1, {2, 2}, 2 * r},                            // on the direction: d2 = 0
        {KIV_MOEAD_PBI, 0, {3, 1}, 2.0},                              // along (1, 0): d1 = 2, d2 = 0
        {KIV_MOEAD_PBI, 1, {0, 0}, -2 * r},                           // below z: d1 keeps its sign
        {KIV_MOEAD_TCHEBYCHEFF, 0, {1.2, std::nan("")}, HUGE_VAL},   // not a number: the worst value
        {KIV_MOEAD_PBI, 1, {std::nan(""), 1}, HUGE_VAL},
    };
    for (const Case& c : cases) {
        alg.scalar = c.scalar;
        const double v = KIV_MOEAD_value(&alg, c.i, c.f.data(), 2);
        if (std::isinf(c.want))
            EXPECT_EQ(v, c.want);
        else
            EXPECT_NEAR(v, c.want, 1e-12) << c.scalar << " " << c.i;
    }
}

// Five subproblems on two objectives, the child in row 5, z = (0, 0), Tchebycheff.
struct ReplaceFixture {
    KIV_MOP mop = sphere_problem(2, 1);
    KIV_Population pop;
    KIV_MOEAD alg;
    ReplaceFixture(const std::vector<double>& F, const std::vector<double>& child) {
        KIV_Population_alloc(&pop, &mop, 5, 2);
        alg.W = {0, 1, 0.25, 0.75, 0.5, 0.5, 0.75, 0.25, 1, 0};
        alg.wt = alg.W;
        for (double& w : alg.wt)
            if (w == 0) w = 1e-4;
        alg.z = {0, 0};
        alg.pool.assign(5, 0);
        alg.wsize = 5;
        for (int r = 0; r < 5; ++r) {
            pop.var[r] = r;  // the row's identity
            pop.obj[2 * r] = F[2 * r];
            pop.obj[2 * r + 1] = F[2 * r + 1];
        }
        pop.var[5] = 99;
        pop.obj[10] = child[0];
        pop.obj[11] = child[1];
    }
    std::vector<double> ids() const { return {pop.var.begin(), pop.var.begin() + 5}; }
};

TEST(MoeadReplace, EveryNeighbourNotWorseTakesTheChild) {
    // Values at the child (1, 1): 1, 0.75, 0.5, 0.75, 1. Rows 0 and 3 tie and
    // take it, row 1 is better, row 2 is worse, row 4 is outside the pool.
    ReplaceFixture fx({0.1, 1.0, 0.5, 0.5, 2, 2, 1, 0.5, 0, 0}, {1, 1});
    const int pool[] = {2, 1, 0, 3};
    std::copy(std::begin(pool), std::end(pool), fx.alg.pool.begin());
    EXPECT_EQ(KIV_MOEAD_replace(&fx.alg, &fx.pop, &fx.mop, 5, 4, 4, nullptr), 3);
    EXPECT_EQ(fx.ids(), (std::vector<double>{99, 1, 99, 99, 4}));
    EXPECT_EQ(fx.pop.obj[4], 1.0);
}

TEST(MoeadReplace, LimitedReplacementStopsAfterNrInRandomOrder) {
    // All five would take the child; nr = 2 lets exactly two do so, chosen
    // by drawing from the pool without putting back.
    const std::vector<double> F = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    std::vector<std::vector<double>> seen;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        ReplaceFixture fx(F, {1, 1});
        for (int t = 0; t < 5; ++t) fx.alg.pool[t] = t;
        KIV_Rand rand;
        KIV_Rand_alloc(&rand, nullptr, seed);
        KIV_Rand replay;
        kiv_test::clone_rand(&replay, rand);
        EXPECT_EQ(KIV_MOEAD_replace(&fx.alg, &fx.pop, &fx.mop, 5, 5, 2, &rand), 2);
        const auto ids = fx.ids();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 99.0), 2);
        // The draws: one index among 5 candidates, then one among the 4 left.
        std::vector<int> left = {0, 1, 2, 3, 4};
        std::vector<double> want = {0, 1, 2, 3, 4};
        for (int n = 5; n > 3; --n) {
            const int k = KIV_Rand_int1(&replay, 0, n - 1);
            want[left[k]] = 99;
            std::swap(left[k], left[n - 1]);
        }
        EXPECT_EQ(ids, want);
        EXPECT_EQ(genrand64_int64(&rand), genrand64_int64(&replay));
        seen.push_back(ids);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 3);

    // A candidate the child would worsen is drawn but keeps its solution.
    ReplaceFixture fx({0, 0, 5, 5, 5, 5, 5, 5, 5, 5}, {1, 1});
    for (int t = 0; t < 5; ++t) fx.alg.pool[t] = t;
    KIV_Rand rand;
    KIV_Rand_alloc(&rand, nullptr, 3);
    EXPECT_EQ(KIV_MOEAD_replace(&fx.alg, &fx.pop, &fx.mop, 5, 5, 5, &rand), 4);
    EXPECT_EQ(fx.ids()[0], 0);
}

// Constrained replacement: the child takes the neighbour's place when its CV
// is smaller, or when both are feasible and it is no worse on the subproblem
// (Tchebycheff with weight (0.5, 0.5): the child (1, 1) is worth 0.5).
TEST(MoeadReplace, ConstrainedReplacementTable) {
    struct Case {
        const char* what;
        double neighbour;  // the neighbour's objectives are (n, n)
        double gn, gc;     // the neighbour's and the child's constraint value
        bool replaced;
    };
    const Case cases[] = {
        {"both feasible, child better", 2, 0, -1, true},
        {"both feasible, a tie", 1, -3, 0, true},
        {"both feasible, child worse", 0.5, 0, 0, false},
        {"feasible child, infeasible neighbour that is better", 0.5, 0.1, 0, true},
        {"smaller violation, worse value", 0.5, 2, 1, true},
        {"larger violation, better value", 2, 1, 2, false},
        {"equal violations", 2, 1, 1, false},
        {"infeasible child, feasible neighbour", 2, 0, 0.5, false},
        {"a child whose CV is not a number", 2, 7, NAN, false},
        {"a neighbour whose CV is not a number", 0.5, NAN, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplaceFixture fx({5, 5, 5, 5, c.neighbour, c.neighbour, 5, 5, 5, 5}, {1, 1});
        fx.mop.ncon = 1;
        fx.pop.g.assign(7, -1.0);
        fx.pop.gtmp.assign(1, 0.0);
        fx.pop.g[2] = c.gn;
        fx.pop.g[5] = c.gc;
        fx.alg.pool[0] = 2;
        EXPECT_EQ(KIV_MOEAD_replace(&fx.alg, &fx.pop, &fx.mop, 5, 1, 1, nullptr), c.replaced ? 1 : 0);
        EXPECT_EQ(fx.ids()[2], c.replaced ? 99 : 2);
        if (c.replaced) {
            EXPECT_TRUE(std::isnan(c.gc) ? std::isnan(fx.pop.g[2]) : fx.pop.g[2] == c.gc);
        }
    }
}

// Replays a generation of the sbx variant when crossover and mutation change
// nothing: per subproblem k, then l until l != k, the crossover coin and one
// mutation coin per variable; replacement draws nothing.
TEST(MoeadRun, SbxGenerationDrawOrder) {
    KIV_MOP mop = sphere_problem(3, 12);
    Fixture fx(with(with(sbx_keys(), "pc", "0"), "pm", "0"), &mop);
    KIV_Population pop;
    KIV_MOEAD alg;
    KIV_MOEAD_alloc(&alg, &fx.param, &pop, &mop);
    init_population(&fx.param, &pop, &mop);
    const std::vector<double> parents(pop.var.begin(), pop.var.begin() + 91 * 12);
    KIV_Rand ref;
    kiv_test::clone_rand(&ref, *fx.param.rand);
    KIV_MOEAD_start(&alg, &pop, &mop);
    EXPECT_EQ(KIV_MOEAD_generation(&alg, &fx.param, &pop, &mop, 0), 0);
    for (int i = 0; i < 91; ++i) {
        const int k = KIV_Rand_int1(&ref, 0, 19);
        while (KIV_Rand_int1(&ref, 0, 19) == k) {
        }
        for (int d = 0; d < 1 + 12; ++d) KIV_Rand_prob1(&ref);
    }
    EXPECT_EQ(genrand64_int64(fx.param.rand.get()), genrand64_int64(&ref));
    EXPECT_EQ(mop.feval, 91 + 91);
    // Without variation every solution is a copy of an initial one.
    for (int r = 0; r < 91; ++r) {
        bool found = false;
        for (int p = 0; p < 91 && !found; ++p)
            found = std::equal(pop.var.begin() + r * 12, pop.var.begin() + (r + 1) * 12, parents.begin() + p * 12);
        EXPECT_TRUE(found) << r;
    }
}

// Every child the de variant evaluates, for replaying its draws. The
// objectives are not numbers, so no child replaces anything and the
// population stays as it was set.
std::vector<double> evaluated;

void record(KIV_MOP* mop, double* f, const double* x) {
    evaluated.push_back(x[0]);
    f[0] = f[1] = std::nan("");
    mop->feval += 1;
}

// Three subproblems, one variable, F = 1 so that most steps leave [0, 1]:
// per subproblem the delta coin, r2 and r3 (redrawn while i, r3 also while
// r2), the CR coin, one draw for a value outside the box (placed between x_i
// and the crossed bound), the mutation coin, then one draw per candidate
// offered for replacement (all three, as none takes the child).
TEST(MoeadRun, DeGenerationDrawOrderAndBoundRepair) {
    kiv_test::TempDir dir;
    dir.write("w.txt", "# 3 2\n0 1\n0.5 0.5\n1 0\n");
    KIV_MOP mop = sphere_problem(2, 1);
    mop.f = record;
    Keys keys = with(with(with(with(with(de_keys(), "wfile", dir.file("w.txt")), "psize", "3"), "neighbours", "3"),
                          "f", "1"), "pm", "0");
    Fixture fx(keys, &mop);
    KIV_Population pop;
    KIV_MOEAD alg;
    KIV_MOEAD_alloc(&alg, &fx.param, &pop, &mop);
    ASSERT_EQ(alg.B, (std::vector<int>{0, 1, 2, 1, 0, 2, 2, 1, 0}));
    const double x[3] = {0.05, 0.5, 0.95};
    for (int r = 0; r < 3; ++r) pop.var[r] = x[r];
    KIV_MOEAD_start(&alg, &pop, &mop);
    for (int gen = 0; gen < 5; ++gen) {
        KIV_Rand ref;
        kiv_test::clone_rand(&ref, *fx.param.rand);
        evaluated.clear();
        KIV_MOEAD_generation(&alg, &fx.param, &pop, &mop, 0);
        ASSERT_EQ(evaluated.size(), 3u);
        int outside = 0;
        for (int i = 0; i < 3; ++i) {
            const int* P = alg.B.data() + 3 * i;
            const bool near = KIV_Rand_flip(&ref, 0.9);
            auto member = [&](int k) { return near ? P[k] : k; };
            int k2 = KIV_Rand_int1(&ref, 0, 2);
            while (member(k2) == i) k2 = KIV_Rand_int1(&ref, 0, 2);
            int k3 = KIV_Rand_int1(&ref, 0, 2);
            while (member(k3) == i || k3 == k2) k3 = KIV_Rand_int1(&ref, 0, 2);
            KIV_Rand_prob1(&ref);  // CR = 1
            double t = x[i] + (x[member(k2)] - x[member(k3)]);
            if (t < 0 || t > 1) {
                const double u = KIV_Rand_prob1(&ref);
                t = t < 0 ? u * x[i] : 1 - u * (1 - x[i]);
                ++outside;
            }
            EXPECT_EQ(evaluated[i], t) << gen << " " << i;
            KIV_Rand_prob1(&ref);  // mutation coin
            for (int left = 3; left > 0; --left) KIV_Rand_int1(&ref, 0, left - 1);
        }
        EXPECT_GT(outside, 0);
        EXPECT_EQ(genrand64_int64(fx.param.rand.get()), genrand64_int64(&ref));
        EXPECT_EQ(std::vector<double>(pop.var.begin(), pop.var.begin() + 3), std::vector<double>(x, x + 3));
    }
}

TEST(MoeadRun, IdealPointIsTheBestSeenAndTheRunStopsOnTheBudget) {
    for (const Keys& keys : {sbx_keys(), de_keys()}) {
        KIV_MOP mop = sphere_problem(3, 12);
        Fixture fx(keys, &mop);
        KIV_Stop_set_feval(fx.param.stop.get(), 500);  // not a multiple of 91
        KIV_Population pop;
        KIV_MOEA moea;
        KIV_MOEA_alloc(&moea, &fx.param, &pop, &mop, "MOEAD");
        KIV_MOEAD& alg = moea.moead;
        for (std::size_t k = 0; k < alg.W.size(); ++k) EXPECT_EQ(alg.wt[k], alg.W[k] == 0 ? 1e-4 : alg.W[k]);
        KIV_Stop_start(fx.param.stop.get());
        init_population(&fx.param, &pop, &mop);
        KIV_MOEA_run(&moea, &fx.param, &pop, &mop);
        EXPECT_EQ(mop.feval, 500);
        for (int j = 0; j < 3; ++j) {
            double best = 1e300;
            for (int r = 0; r < 91; ++r) best = std::min(best, pop.obj[r * 3 + j]);
            EXPECT_LE(alg.z[j], best);
        }
        const std::string log = kiv_test::read_file(fx.logpath);
        EXPECT_NE(log.find("=> run MOEAD\n"), std::string::npos);
        EXPECT_EQ(log.find("interrupt flag"), std::string::npos) << "the tracker is asked once after it said stop";
    }
}

TEST(MoeadRun, GenerationAllocatesNothing) {
    const std::pair<Keys, bool> cases[] = {
        {sbx_keys(), false}, {with(de_keys(), "delta", "0.5"), false}, {with(de_keys(), "delta", "0.5"), true}};
    for (const auto& [keys, constrained] : cases) {
        KIV_MOP mop = constrained ? kiv_test::constrained_sphere(3, 12) : sphere_problem(3, 12);
        Fixture fx(keys, &mop);
        KIV_Population pop;
        KIV_MOEAD alg;
        KIV_MOEAD_alloc(&alg, &fx.param, &pop, &mop);
        init_population(&fx.param, &pop, &mop);
        KIV_MOEAD_start(&alg, &pop, &mop);
        KIV_MOEAD_generation(&alg, &fx.param, &pop, &mop, 1);
        kiv_test::AllocationCounter counter;
        for (int g = 0; g < 20; ++g) KIV_MOEAD_generation(&alg, &fx.param, &pop, &mop, 1);
        EXPECT_EQ(counter.count(), 0u);
    }
}

// Mean distance from each of the 91 lattice directions, scaled onto the unit
// sphere, to the nearest point found.
double igd_sphere(const KIV_MOEAD& alg, const double* F, int n) {
    double sum = 0;
    for (int w = 0; w < alg.wsize; ++w) {
        const double* d = alg.W.data() + 3 * w;
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        double best = 1e300;
        for (int r = 0; r < n; ++r) {
            double s = 0;
            for (int j = 0; j < 3; ++j) s += (F[3 * r + j] - d[j] / len) * (F[3 * r + j] - d[j] / len);
            best = std::min(best, std::sqrt(s));
        }
        sum += best;
    }
    return sum / alg.wsize;
}

// 30 000 evaluations on DTLZ2 with three objectives. PBI (theta = 5) puts
// each solution near where its weight's direction meets the sphere, so the
// IGD against those points is small: 0.02 is a fifth of the lattice spacing
// (about 0.11 on the sphere). The Tchebycheff optima (de variant) lie on
// other points of the front, and the boundary weights share the three
// corners; the bound 0.1 is the spacing: on average a direction's point has
// a solution nearer than its neighbour. Its corner solutions feel the
// distance function only through the 1e-4 of the zero weights and approach
// the sphere slowly, hence the wider radius (random starts lie beyond 1.4).
TEST(MoeadRun, ConvergesOnDtlz2) {
    struct Case {
        Keys keys;
        double radius, igd;
    };
    const Case cases[] = {{sbx_keys(), 0.01, 0.02}, {de_keys(), 0.1, 0.1}};
    for (const Case& c : cases) {
        KIV_MOP mop = sphere_problem(3, 12);
        Fixture fx(c.keys, &mop);
        KIV_Stop_set_feval(fx.param.stop.get(), 30000);
        KIV_Population pop;
        KIV_MOEA moea;
        KIV_MOEA_alloc(&moea, &fx.param, &pop, &mop, "MOEAD");
        KIV_MOEAD& alg = moea.moead;
        KIV_Stop_start(fx.param.stop.get());
        init_population(&fx.param, &pop, &mop);
        KIV_MOEA_run(&moea, &fx.param, &pop, &mop);
        double worst = 0;
        for (int r = 0; r < 91; ++r) {
            const double* f = pop.obj.data() + 3 * r;
            worst = std::max(worst, std::fabs(std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]) - 1));
        }
        EXPECT_LT(worst, c.radius) << c.keys[2].second;
        EXPECT_LT(igd_sphere(alg, pop.obj.data(), 91), c.igd) << c.keys[2].second;
    }
}

// The real optirun: a seed repeated in the seed file repeats the run exactly,
// so nothing of one run leaks into the next; another seed gives another front.
TEST(MoeadOptirun, RunsAreReproducedFromTheirSeeds) {
    for (const char* file : {"moead_dtlz2.txt", "moead_de_dtlz2.txt"}) {
        kiv_test::TempDir dir;
        std::filesystem::create_directories(dir.path() / "res");
        std::filesystem::create_directories(dir.path() / "examples");
        std::filesystem::copy(kiv_test::source_path("examples/weights"), dir.path() / "examples" / "weights");
        std::string text = kiv_test::read_file(kiv_test::source_path(std::string("examples/") + file));
        text.replace(text.find("feval = 30000"), 13, "feval = 3000");
        dir.write("p.txt", text);
        dir.write("examples/seeds.txt", "7\n8\n7\n");
        // MOEA_D is the other name of MOEAD.
        const auto r = kiv_test::run_program("optirun", {"moea_d", "p.txt", "DTLZ2", "3"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string r1 = dir.read("res/MOEA_D_DTLZ2_03D_R01.pof");
        EXPECT_EQ(r1, dir.read("res/MOEA_D_DTLZ2_03D_R03.pof")) << file;
        EXPECT_NE(r1, dir.read("res/MOEA_D_DTLZ2_03D_R02.pof")) << file;
        EXPECT_EQ(r1.substr(0, 7), "# 91 3\n");
        EXPECT_NE(dir.read("res/MOEA_D_DTLZ2_03D.sum").find("\n3 3000 "), std::string::npos);
    }
}

}  // namespace
