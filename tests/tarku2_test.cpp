/*
 * Checks the TARKU2 algorithm from its parameters up to whole experiments. Some tests call a
 * single step, such as update_refpoint or a ranking, on data filled in by hand; others allocate a
 * record, draw a population, call start and then generation, in that order. Parents take the first
 * mu rows and offspring the rows behind them, and a generation leaves the survivors at the front.
 * The ranking tests use KIV_r2_ranking as the reference and compare the rows that survive. The
 * last test compares files written by runs in this process with those of separate processes.
 */
#include <kiv/algorithms/tarku2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <kiv/framework/common.h>
#include <kiv/framework/moea.h>
#include <kiv/framework/param.h>
#include <kiv/framework/stop.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/indicator.h>
#include <kiv/lib/io.h>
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

// The mu of the first n rows that survival keeps (stable order by rank), with their ranks.
std::vector<std::pair<int, double>> survivors(const std::vector<double>& rank, int n, int mu) {
    // Ties keep row order, so of equal ranks the lower row wins: ranks 2, 1, 1 with mu = 2 give
    // (1, 1) and (2, 1). mu must not exceed n, because order has n entries.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return rank[x] < rank[y]; });
    std::vector<std::pair<int, double>> out;
    for (int p = 0; p < mu; ++p) out.emplace_back(order[p], rank[order[p]]);
    return out;
}

// Gives identical objective vectors for any x, so a ranking has nothing but row order to go by.
// The evaluation is still counted.
void constant(KIV_MOP* mop, double* f, const double*) {
    for (int k = 0; k < mop->nobj; ++k) f[k] = 1.0;
    mop->feval += 1;
}

// The order matters twice: tests replace values by position (0 is psize, 1 pc, 2 pm, 5 wfile), and
// the missing-key test expects the algorithm to ask for the keys in this sequence. A new key must
// go where the algorithm reads it, and the positions used in the tests must follow.
Keys default_keys() {
    return {{"psize", "20"}, {"pc", "0.9"},       {"pm", "-1"},         {"nc", "20"},      {"nm", "20"},
            {"wfile", kiv_test::source_path("examples/weights/W03D_91.txt")},
            {"max_hist", "5"}, {"epsilon", "0.001"}, {"alpha", "0.05"}};
}

// Returns the message with which allocation fails, or an empty string when it succeeds. The
// fixture is built outside the try block, so an error in the set-up itself is not taken for the
// expected one.
std::string fatal_of(const Keys& keys, KIV_MOP* mop) {
    Fixture fx(keys, mop);
    KIV_Population pop;
    KIV_TARKU2 alg;
    try {
        KIV_TARKU2_alloc(&alg, &fx.param, &pop, mop);
    } catch (const kiv::FatalError& e) {
        return e.what();
    }
    return "";
}

TEST(Tarku2Params, MissingKeysReportTheFirstInReadingOrder) {
    const Keys all = default_keys();
    for (std::size_t k = 0; k < all.size(); ++k) {
        KIV_MOP mop = sphere_problem(3, 12);
        // The first k keys: with k = 3 the block has psize, pc and pm, and the message must name
        // nc although later keys are missing too.
        const Keys before(all.begin(), all.begin() + static_cast<long>(k));
        EXPECT_EQ(fatal_of(before, &mop), "Error, " + all[k].first + " is not defined in the configuration file.");
    }
}

TEST(Tarku2Params, InvalidValuesAreFatal) {
    struct Case {
        const char* key;
        const char* value;
        const char* message;
    };
    // 0 and -4 are even, so they get past the parity rule and show the lower limit; 21 is large
    // enough and fails on parity alone.
    const Case cases[] = {
        {"psize", "21", "Error, population size must be even."},
        {"psize", "0", "Error, population size must be at least 2."},
        {"psize", "-4", "Error, population size must be at least 2."},
        {"max_hist", "0", "Error, max_hist must be at least 1."},
    };
    for (const Case& c : cases) {
        // Starts from the valid set again, so that one bad value is tested at a time.
        Keys keys = default_keys();
        for (auto& kv : keys)
            if (kv.first == c.key) kv.second = c.value;
        KIV_MOP mop = sphere_problem(3, 12);
        EXPECT_EQ(fatal_of(keys, &mop), c.message) << c.key << "=" << c.value;
    }

    // A weight file of the wrong width names both widths.
    KIV_MOP two = sphere_problem(2, 11);
    const std::string w = kiv_test::source_path("examples/weights/W03D_91.txt");
    // The problem's two objectives come first in the message, the three columns of the file
    // second.
    EXPECT_EQ(fatal_of(default_keys(), &two), kiv::format("Error, dimension mismatch %s (2 vs 3).\n", w.c_str()));
}

TEST(Tarku2Params, MutationProbabilityDefaultsToOneOverNvar) {
    // A pm of -1 asks for 1 / nvar, here 1 / 30, logged as 0.033333; 0.2 is kept as given.
    for (const auto& [pm, logged] : std::map<std::string, std::string>{{"-1", "0.033333"}, {"0.2", "0.200000"}}) {
        Keys keys = default_keys();
        keys[2].second = pm;
        KIV_MOP mop = sphere_problem(3, 30);
        Fixture fx(keys, &mop);
        KIV_TARKU2 alg;
        // Called directly, without a population; nvar is passed because the default for pm depends
        // on it.
        KIV_TARKU2_load_param(&alg, &fx.param, mop.nvar);
        EXPECT_EQ(fx.param.pm, pm == "-1" ? 1.0 / 30 : 0.2);
        EXPECT_NE(fx.log().find("=> pm updated " + logged + "\n"), std::string::npos) << fx.log();
        EXPECT_EQ(alg.max_hist, 5);
        EXPECT_EQ(alg.epsilon, 0.001);
        EXPECT_EQ(alg.alpha, 0.05);
    }
}

TEST(Tarku2Alloc, SizesTheWorkspaceFromTheParameters) {
    KIV_MOP mop = sphere_problem(3, 12);
    Fixture fx(default_keys(), &mop);
    KIV_Population pop;
    KIV_TARKU2 alg;
    KIV_TARKU2_alloc(&alg, &fx.param, &pop, &mop);
    EXPECT_EQ(pop.mu, 20);
    EXPECT_EQ(pop.lambda, 20);
    // Parents and offspring share one array, 20 + 20 rows, and nitems below matches that total.
    EXPECT_EQ(pop.size, 40);
    EXPECT_EQ(alg.wsize, 91);
    EXPECT_EQ(alg.W.size(), 91u * 3);
    // Weights are stored row by row: with three columns, entry 4 is row 1, column 1.
    EXPECT_EQ(alg.W[4], 1.0 / 12);
    EXPECT_EQ(alg.nitems, 40);
    EXPECT_EQ(alg.zmin, std::vector<double>(3, 0.0));
    EXPECT_EQ(alg.zref, std::vector<double>(3, 0.0));
    // max_hist entries for each objective, 3 * 5.
    EXPECT_EQ(alg.hist.size(), 15u);
    EXPECT_EQ(alg.hold, std::vector<int>(3, 0));
    EXPECT_EQ(alg.utl.name, "asf");
    KIV_TARKU2_free(&alg);
    // A second free must find nothing left to release.
    KIV_TARKU2_free(&alg);
    EXPECT_TRUE(alg.W.empty());
}

// A record with two objectives and mu = 2 for the reference-point rule.
struct RefCase {
    const char* what;
    int H;
    std::vector<double> zmin, zref, zideal;
    std::vector<int> hold;
    std::vector<double> hist_fill;  // every history entry except the one written now
    std::vector<double> F;          // 4 rows: parents, then offspring
    std::vector<double> want_zref, want_zmin;
    std::vector<int> want_hold;
};

void set_ref(KIV_TARKU2* alg, const RefCase& c) {
    alg->max_hist = c.H;
    // The table of cases is built around these limits: a range of 0.005 lies under epsilon and
    // counts as collapsed, and a history of -10, 2, -10 has a variance of 32, far above alpha.
    alg->epsilon = 0.01;
    alg->alpha = 1.0;
    alg->zmin = c.zmin;
    alg->zref = c.zref;
    alg->zideal = c.zideal;
    alg->hold = c.hold;
    alg->fmin.assign(2, 0);
    alg->fmax.assign(2, 0);
    // One block of H values per objective, so value k of objective j is at j * H + k.
    alg->hist.assign(2 * c.H, 0.0);
}

void run_ref(const RefCase& c) {
    SCOPED_TRACE(c.what);
    KIV_TARKU2 alg;
    set_ref(&alg, c);
    // The rule applies once the history is full; a counter past the first
    // ring shows that the slot wraps.
    alg.gen = 2 * c.H + 1;
    // update_refpoint advances the counter, so the slot it wrote has to be worked out from the old
    // value: H = 3 gives 7 % 3 = 1.
    const int g = alg.gen;
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < c.H; ++k) alg.hist[j * c.H + k] = c.hist_fill[j];
    update_refpoint(&alg, nullptr, c.F.data(), 2, 2);
    EXPECT_EQ(alg.gen, g + 1);
    // The expected values are whole numbers and halves, which a double holds exactly, so plain
    // equality will do.
    EXPECT_EQ(alg.zref, c.want_zref);
    EXPECT_EQ(alg.zmin, c.want_zmin);
    EXPECT_EQ(alg.hold, c.want_hold);
    // The parents' maxima went into the history at the counter's slot.
    EXPECT_EQ(alg.hist[g % c.H], alg.fmax[0]);
    EXPECT_EQ(alg.hist[c.H + g % c.H], alg.fmax[1]);
}

TEST(UpdateRefpoint, RulesTable) {
    // With this value zmin must stay put. The one case with a reachable ideal point has (1.5, -1):
    // the rows' minima are 1 and 0, which improve the first component alone, so zmin goes from (0,
    // 0) to (1, 0).
    const double lo = -1e300;  // an ideal point that no row improves
    // Parents (2, 0), (1, 3); offspring rows (5, 5) do not count for fmax.
    const std::vector<double> F = {2, 0, 1, 3, 5, 5, 5, 5};
    // The parents' maxima are (2, 3). In the flat case each component moves to the middle between
    // the old 4 and its history's top, (4 + 2) / 2 = 3 and (4 + 3) / 2 = 3.5, and hold is then H -
    // 1 = 2. A hold of 1 drops to 0 and leaves that component at 4 for this generation. In the
    // high-variance case both components become 3, the larger of the two maxima, and hold is not
    // counted down.
    const RefCase cases[] = {
        {"flat history: halfway toward the history's top", 3, {0, 0}, {4, 4}, {lo, lo}, {0, 0}, {2, 3}, F,
         {3, 3.5}, {0, 0}, {2, 2}},
        {"count-down blocks the halfway move", 3, {0, 0}, {4, 4}, {lo, lo}, {1, 0}, {2, 3}, F,
         {4, 3.5}, {0, 0}, {0, 2}},
        {"parents beyond the reference point", 3, {0, 0}, {1, 4}, {lo, lo}, {0, 0}, {2, 3}, F,
         {3, 3.5}, {0, 0}, {2, 2}},
        {"collapsed range takes the largest component", 3, {0, 0}, {0.005, 4}, {lo, lo}, {0, 0}, {2, 3}, F,
         {4, 3.5}, {0, 0}, {2, 2}},
        {"high variance resets every component and stops", 3, {0, 0}, {4, 4}, {lo, lo}, {1, 1}, {-10, 3}, F,
         {3, 3}, {0, 0}, {1, 1}},
        {"small nonzero variance changes nothing", 3, {0, 0}, {4, 4}, {lo, lo}, {2, 0}, {2.2, 3}, F,
         {4, 3.5}, {0, 0}, {1, 2}},
        {"an improved ideal point moves zmin", 3, {0, 0}, {4, 4}, {1.5, -1}, {0, 0}, {2, 3}, F,
         {3, 3.5}, {1, 0}, {2, 2}},
        {"history of one: halfway every generation", 1, {0, 0}, {4, 4}, {lo, lo}, {0, 0}, {0, 0}, F,
         {3, 3.5}, {0, 0}, {0, 0}},
    };
    for (const RefCase& c : cases) run_ref(c);
}

TEST(UpdateRefpoint, OnlyRecordsWhileTheHistoryFills) {
    KIV_TARKU2 alg;
    alg.gen = 2;
    const int g = alg.gen;
    // The counter is at 2 of 7, so the history is not yet full and the rules that move zref must
    // stay out.
    alg.max_hist = g + 5;
    alg.epsilon = 0.01;
    alg.alpha = 1.0;
    alg.zmin = {0, 0};
    alg.zref = {1, 1};  // the parents lie beyond it, yet nothing moves
    alg.zideal = {0.5, 0.5};
    alg.hold = {0, 0};
    alg.fmin.assign(2, 0);
    alg.fmax.assign(2, 0);
    alg.hist.assign(2 * alg.max_hist, 0.0);
    // The ideal point takes 0.1 from the offspring, while the history records the parent's 2 and
    // 0.25.
    const std::vector<double> F = {2, 0.25, 0.1, 5};  // one parent, one offspring
    update_refpoint(&alg, nullptr, F.data(), 1, 2);
    EXPECT_EQ(alg.zref, (std::vector<double>{1, 1}));
    EXPECT_EQ(alg.zmin, (std::vector<double>{0.1, 0.25}));
    EXPECT_EQ(alg.zideal, (std::vector<double>{0.1, 0.25}));
    EXPECT_EQ(alg.hist[g], 2);
    EXPECT_EQ(alg.hist[alg.max_hist + g], 0.25);
    EXPECT_EQ(alg.gen, g + 1);
}

// Replays the draws a generation must make when crossover and mutation
// change nothing: a, b until b != a, the crossover coin, one coin per variable
// for each child's mutation.
TEST(Tarku2Run, GenerationDrawOrder) {
    Keys keys = default_keys();
    keys[1].second = "0";  // pc
    keys[2].second = "0";  // pm
    KIV_MOP mop = sphere_problem(3, 12);
    Fixture fx(keys, &mop);
    KIV_Population pop;
    KIV_TARKU2 alg;
    KIV_TARKU2_alloc(&alg, &fx.param, &pop, &mop);
    init_population(&fx.param, &pop, &mop);
    // A copy, since the generation writes its survivors into pop.var.
    const std::vector<double> parents(pop.var.begin(), pop.var.begin() + 20 * 12);
    // Taken after the initial population has used up its draws and before start, so the replay
    // below also requires that start draws nothing.
    KIV_Rand ref;
    std::copy(std::begin(fx.param.rand->mt), std::end(fx.param.rand->mt), std::begin(ref.mt));
    ref.mti = fx.param.rand->mti;
    KIV_TARKU2_start(&alg, &pop, &mop);
    KIV_TARKU2_generation(&alg, &fx.param, &pop, &mop);
    // Ten matings with two children each. After the index draws come 1 + 2 * 12 = 25 coins, which
    // are drawn even though both probabilities are 0.
    for (int i = 0; i < 20; i += 2) {
        const int a = KIV_Rand_int1(&ref, 0, 19);
        // A rejected pick costs a draw too, so the replay must repeat it just as the generation
        // does.
        while (KIV_Rand_int1(&ref, 0, 19) == a) {
        }
        for (int k = 0; k < 1 + 2 * 12; ++k) KIV_Rand_prob1(&ref);
    }
    // Equal next outputs show that both generators stand at the same point of the stream; one draw
    // more or less would part them.
    EXPECT_EQ(genrand64_int64(fx.param.rand.get()), genrand64_int64(&ref));
    // 20 for the initial population and 20 for the offspring; start adds none.
    EXPECT_EQ(mop.feval, 40);
    // Without variation every survivor is a copy of some parent.
    for (int r = 0; r < 20; ++r) {
        bool found = false;
        for (int p = 0; p < 20 && !found; ++p)
            found = std::equal(pop.var.begin() + r * 12, pop.var.begin() + (r + 1) * 12, parents.begin() + p * 12);
        EXPECT_TRUE(found) << r;
    }
}

TEST(Tarku2Run, SurvivorsAreTheBestRanksAndParentsWinTies) {
    KIV_MOP mop = sphere_problem(3, 12);
    Fixture fx(default_keys(), &mop);
    KIV_Population pop;
    KIV_TARKU2 alg;
    KIV_TARKU2_alloc(&alg, &fx.param, &pop, &mop);
    init_population(&fx.param, &pop, &mop);
    KIV_TARKU2_start(&alg, &pop, &mop);
    for (int gen = 0; gen < 5; ++gen) {
        KIV_TARKU2_generation(&alg, &fx.param, &pop, &mop);
        // After a generation the ranks are laid out like the rows: the first 20 belong to the
        // survivors, the rest to the dropped rows.
        const double worst_kept = *std::max_element(alg.rank.begin(), alg.rank.begin() + 20);
        const double best_dropped = *std::min_element(alg.rank.begin() + 20, alg.rank.end());
        EXPECT_LE(worst_kept, best_dropped);
        // Ranks count from 1, so a smaller value would mean an entry that was never ranked.
        EXPECT_GE(*std::min_element(alg.rank.begin(), alg.rank.end()), 1.0);
    }

    // Identical objective vectors tie everywhere: the parents stay in place.
    mop.f = constant;
    // The stored objectives still come from the sphere, so the population is drawn and evaluated
    // anew, and start is run on it again.
    init_population(&fx.param, &pop, &mop);
    const std::vector<double> parents(pop.var.begin(), pop.var.begin() + 20 * 12);
    KIV_TARKU2_start(&alg, &pop, &mop);
    KIV_TARKU2_generation(&alg, &fx.param, &pop, &mop);
    // Crossover and mutation are on here, so an offspring that won a tie would show up as a
    // changed row.
    EXPECT_TRUE(std::equal(parents.begin(), parents.end(), pop.var.begin()));
}

TEST(Tarku2Run, RunStopsOnTheTrackerAndLogs) {
    Keys keys = default_keys();
    KIV_MOP mop = sphere_problem(3, 12);
    Fixture fx(keys, &mop);
    // 20 initial evaluations and nine generations of 20 make exactly 200, so the run can end on
    // the limit without passing it.
    KIV_Stop_set_feval(fx.param.stop.get(), 200);
    KIV_Population pop;
    KIV_MOEA moea;
    KIV_MOEA_alloc(&moea, &fx.param, &pop, &mop, "TARKU2");
    KIV_TARKU2& alg = moea.tarku2;
    KIV_Stop_start(fx.param.stop.get());
    init_population(&fx.param, &pop, &mop);
    KIV_MOEA_run(&moea, &fx.param, &pop, &mop);
    EXPECT_EQ(mop.feval, 200);
    const std::string log = fx.log();
    EXPECT_NE(log.find("=> run TARKU2\n"), std::string::npos);
    EXPECT_NE(log.find("evaluations reached (200)"), std::string::npos);
    // The ideal point is the run's best, the history column 0 the start's worst.
    for (int j = 0; j < 3; ++j) {
        double best = 1e300;
        for (int r = 0; r < 20; ++r) best = std::min(best, pop.obj[r * 3 + j]);
        // Not an equality: the ideal point may come from a row that a later generation dropped,
        // while best covers just the final 20.
        EXPECT_LE(alg.zideal[j], best);
    }
}

TEST(Tarku2Run, ParallelEntryListsWorstAndPairs) {
    KIV_MOP mop = sphere_problem(3, 12);
    Fixture fx(default_keys(), &mop);
    KIV_Stop_set_feval(fx.param.stop.get(), 100);
    fx.param.worst = std::make_unique<KIV_List>();
    fx.param.pairs = std::make_unique<KIV_List>();
    KIV_initList(fx.param.worst.get(), 4);
    KIV_initList(fx.param.pairs.get(), 4);
    // The expected lists below hold three rows for nworst = 3 and, for the odd npairs = 5, two
    // full pairs, which is four entries.
    fx.param.nworst = 3;
    fx.param.npairs = 5;
    KIV_Population pop;
    KIV_MOEA moea;
    KIV_MOEA_alloc(&moea, &fx.param, &pop, &mop, "TARKU2");
    KIV_TARKU2& alg = moea.tarku2;
    KIV_Stop_start(fx.param.stop.get());
    init_population(&fx.param, &pop, &mop);
    KIV_MOEA_prun(&moea, &fx.param, &pop, &mop);

    std::vector<int> order(20);
    std::iota(order.begin(), order.end(), 0);
    // The expected lists follow from the ranks the run left behind, with equal ranks ordered by
    // row, as in survivors.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return alg.rank[x] < alg.rank[y]; });
    std::vector<int> worst, pairs;
    for (int i = 0; i < fx.param.worst->size; ++i) worst.push_back(KIV_element(fx.param.worst.get(), i));
    for (int i = 0; i < fx.param.pairs->size; ++i) pairs.push_back(KIV_element(fx.param.pairs.get(), i));
    EXPECT_EQ(worst, (std::vector<int>{order[19], order[18], order[17]}));
    // Best with worst, then second best with second worst, working inward.
    EXPECT_EQ(pairs, (std::vector<int>{order[0], order[19], order[1], order[18]}));
}

// The survivors of the ranking and their ranks are those of the full R2
// ranking, whatever window the fast path settles on.
TEST(Tarku2Rank, KeepsTheSurvivorsOfTheFullRanking) {
    struct Case {
        const char* what;
        int wsize;  // weights taken from the shipped 91
        bool nan;
    };
    const Case cases[] = {{"91 weights, many ties", 91, false},
                          {"one weight: the window must widen to mu", 1, false},
                          {"a norm that is not a number", 91, true}};
    const std::string wfile = kiv_test::source_path("examples/weights/W03D_91.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KIV_MOP mop = sphere_problem(3, 12);
        Fixture fx(default_keys(), &mop);
        KIV_Population pop;
        KIV_TARKU2 alg;
        KIV_TARKU2_alloc(&alg, &fx.param, &pop, &mop);
        // With a count of 1 the ranking sees just the first loaded weight; with 91 nothing
        // changes.
        alg.wsize = c.wsize;
        KIV_Rand rand;
        KIV_Rand_alloc(&rand, nullptr, 11);
        const double levels[] = {0.0, 0.25, 0.5, 1.0, 2.0};
        // Five levels spread over 40 rows of three values make equal norms and utilities common.
        for (double& v : alg.normf) v = levels[KIV_Rand_int1(&rand, 0, 4)];
        // Duplicate rows tie in utility and norm: only the row order tells them apart.
        std::copy(alg.normf.begin(), alg.normf.begin() + 15, alg.normf.begin() + 60);
        // Entry 7 is row 2, objective 1. It is set after the copy, so the duplicate in row 22
        // keeps its number.
        if (c.nan) alg.normf[7] = std::nan("");
        const int n = 40, mu = 20;

        std::vector<double> ref(n), fnorm(n);
        std::vector<KIV_SortItem> store(n);
        std::vector<KIV_SortItem*> items(n);
        // The ranking works through these pointers, so store must keep its size and place while
        // items is in use.
        for (int i = 0; i < n; ++i) items[i] = &store[i];
        KIV_r2_ranking(ref.data(), items.data(), fnorm.data(), nullptr, alg.normf.data(), n, alg.W.data(), alg.wsize,
                       &alg.utl);
        // The result is the window the fast path ended with. One weight must push it to at least
        // mu = 20, and a NaN to the full n = 40.
        const int bound = KIV_TARKU2_rank(&alg, n, mu);
        if (c.wsize == 1) {
            EXPECT_GE(bound, mu);
        }
        if (c.nan) {
            EXPECT_EQ(bound, n);
        }

        // Row numbers and ranks must both agree. The dropped rows stay out of the comparison,
        // since the claim does not cover their ranks.
        EXPECT_EQ(survivors(alg.rank, n, mu), survivors(ref, n, mu));
    }
}

// The same claim over random sets that reach every corner of the asf and of
// the library ranking: zero weights (replaced), negative and signed-zero
// weights, infinite, negative and signed-zero objectives, duplicate rows, and
// a population large enough for the library to sort through pointers.
TEST(Tarku2Rank, MatchesTheFullRankingOnRandomSets) {
    struct Case {
        const char* what;
        int nobj, psize, wsize;
        int weights;  // 0 quarter steps (many zeros), 1 uniform with zeros, 2 also negative and -0
        int values;   // 0 three levels, 1 uniform with inf and -0, 2 uniform with negative levels
    };
    const Case cases[] = {
        {"ties everywhere", 3, 20, 10, 0, 0},
        {"one objective", 1, 16, 3, 1, 0},
        {"infinite and signed-zero objectives", 4, 30, 12, 1, 1},
        {"negative weights and objectives", 5, 24, 20, 2, 2},
        {"few weights, wide window", 2, 40, 2, 0, 1},
        {"more rows than the library sorts on the stack", 3, 1100, 15, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 1100 parents make 2200 rows, so that case gets two trials instead of 25.
        for (int trial = 0; trial < (c.psize > 100 ? 2 : 25); ++trial) {
            KIV_Rand rand;
            // The seed depends on the trial alone, so trial t of a failing case can be repeated
            // with seed 100 + t.
            KIV_Rand_alloc(&rand, nullptr, 100 + trial);
            auto uniform = [&](double hi) { return KIV_Rand_real1(&rand, 0.0, hi); };
            // Gives 0 to k - 1, which makes it usable as a row index for k = n.
            auto pick = [&](int k) { return KIV_Rand_int1(&rand, 0, k - 1); };

            KIV_MOP mop = sphere_problem(c.nobj, 12);
            kiv_test::TempDir wdir;
            Keys keys = default_keys();
            keys[0].second = std::to_string(c.psize);
            keys[5].second = wdir.file("w.txt");
            std::vector<double> W(static_cast<std::size_t>(c.wsize) * c.nobj);
            for (double& w : W) {
                // In mode 1 about one weight in eight is 0; mode 2 adds the same share of -0.5 and
                // of negative zero. Mode 0 ignores k and takes quarters from 0 to 1.
                const int k = pick(8);
                if (c.weights == 0) w = pick(5) / 4.0;
                else if (k == 0) w = 0.0;
                else if (k == 1 && c.weights == 2) w = -0.5;
                else if (k == 2 && c.weights == 2) w = -0.0;
                else w = uniform(1.0);
            }
            // 17 significant digits are enough to bring a double back unchanged from text.
            KIV_File_write(W.data(), nullptr, c.wsize, c.nobj, keys[5].second.c_str(), "%.17g ");
            Fixture fx(keys, &mop);

            KIV_Population pop;
            KIV_TARKU2 alg;
            KIV_TARKU2_alloc(&alg, &fx.param, &pop, &mop);
            // Both rankings below use this count, so the generated file must have been loaded in
            // full.
            ASSERT_EQ(alg.wsize, c.wsize);
            const int n = pop.size, mu = pop.mu;
            for (double& v : alg.normf) {
                // Mode 1 makes about one value in 16 infinite and one in 16 a negative zero. Mode
                // 2 negates an integer pick, which gives 0, -1 or -2 and no negative zero.
                const int k = pick(16);
                if (c.values == 0) v = pick(3) * 0.5;
                else if (c.values == 1 && k == 0) v = INFINITY;
                else if (c.values == 1 && k == 1) v = -0.0;
                else if (c.values == 2 && k < 3) v = -pick(3);
                else v = uniform(2.0);
            }
            // Overwrites at most a quarter of the rows with copies of others, so that ties also
            // turn up among uniform values.
            for (int d = 0; d < n / 4; ++d) {
                const int from = pick(n), to = pick(n);
                std::copy_n(alg.normf.begin() + from * c.nobj, c.nobj, alg.normf.begin() + to * c.nobj);
            }

            std::vector<double> ref(n), fnorm(n);
            std::vector<KIV_SortItem> store(n);
            std::vector<KIV_SortItem*> items(n);
            for (int i = 0; i < n; ++i) items[i] = &store[i];
            // Takes alg.W, the weights as the record holds them, and not the generated W, so both
            // rankings work from the same numbers.
            KIV_r2_ranking(ref.data(), items.data(), fnorm.data(), nullptr, alg.normf.data(), n, alg.W.data(),
                           alg.wsize, &alg.utl);
            KIV_TARKU2_rank(&alg, n, mu);

            // ASSERT ends the test at the first difference, and the printed trial number leads
            // back to the seed.
            ASSERT_EQ(survivors(alg.rank, n, mu), survivors(ref, n, mu)) << "trial " << trial;
        }
    }
}

TEST(Tarku2Run, GenerationAllocatesNothing) {
    for (bool constrained : {false, true}) {
        SCOPED_TRACE(constrained ? "constrained" : "unconstrained");
        KIV_MOP mop = constrained ? kiv_test::constrained_sphere(3, 12) : sphere_problem(3, 12);
        Keys keys = default_keys();
        keys[0].second = "92";
        Fixture fx(keys, &mop);
        KIV_Population pop;
        KIV_TARKU2 alg;
        KIV_TARKU2_alloc(&alg, &fx.param, &pop, &mop);
        init_population(&fx.param, &pop, &mop);
        KIV_TARKU2_start(&alg, &pop, &mop);
        // One generation runs uncounted, so anything set up on first use stays out of the count.
        KIV_TARKU2_generation(&alg, &fx.param, &pop, &mop);
        kiv_test::AllocationCounter counter;
        // Thirty generations exceed max_hist = 5, so the count covers both the filling history and
        // the rules that move the reference point.
        for (int g = 0; g < 30; ++g) KIV_TARKU2_generation(&alg, &fx.param, &pop, &mop);
        EXPECT_EQ(counter.count(), 0u);
    }
}

// Constrained ranking: the feasible rows keep the R2 ranks they have among
// themselves and all rank before the infeasible ones, which follow by CV
// (equal CVs share a rank, a CV that is not a number last). Cases: some
// feasible rows, none, and fewer feasible rows than survivors.
TEST(Tarku2Rank, FeasibleRowsFirstThenByViolation) {
    // Of 40 rows, a step of 3 makes 14 feasible and a step of 10 makes 4; 0 stands for no feasible
    // row.
    for (int feasible_every : {3, 0, 10}) {
        SCOPED_TRACE(feasible_every);
        KIV_MOP mop = kiv_test::constrained_sphere(3, 12);
        Fixture fx(default_keys(), &mop);
        KIV_Population pop;
        KIV_TARKU2 alg;
        KIV_TARKU2_alloc(&alg, &fx.param, &pop, &mop);
        KIV_Rand rand;
        KIV_Rand_alloc(&rand, nullptr, 5);
        const int n = 40, mu = 20;
        for (double& v : alg.normf) v = KIV_Rand_real1(&rand, 0, 1);
        std::vector<double> G(2 * n), cv(n);
        for (int r = 0; r < n; ++r) {
            // The test for 0 must come first, because r % 0 is undefined.
            const bool feasible = feasible_every > 0 && r % feasible_every == 0;
            G[2 * r] = feasible ? -1 : KIV_Rand_int1(&rand, 1, 4) * 0.5;  // few levels: equal CVs
            // A satisfied constraint must add nothing to the violation: if the -1 were summed in,
            // the ranks would no longer follow cv[r].
            G[2 * r + 1] = -1;
            cv[r] = feasible ? 0 : G[2 * r];
        }
        // Row 7 is infeasible with each of the three steps. Comparisons with NaN are false and
        // could not express that it ranks last, so cv holds 1e9 for it, far above the other
        // violations of at most 2.
        G[2 * 7] = NAN;
        cv[7] = 1e9;
        // Kept because the reference below packs rows into alg.normf and overwrites it.
        const std::vector<double> normf = alg.normf;
        KIV_TARKU2_rank_constrained(&alg, G.data(), 2, n, mu);
        // Kept for the same reason: the reference ranking writes to alg.rank again.
        const std::vector<double> rank(alg.rank.begin(), alg.rank.begin() + n);

        // The reference: the feasible rows alone, packed, ranked as without constraints.
        std::vector<int> rows;
        for (int r = 0; r < n; ++r)
            if (cv[r] == 0) rows.push_back(r);
        const int nf = static_cast<int>(rows.size());
        // With a step of 3, row 3 moves to place 1 and row 6 to place 2, so the reference ranking
        // sees no gaps.
        for (int k = 0; k < nf; ++k)
            std::copy_n(normf.begin() + 3 * rows[k], 3, alg.normf.begin() + 3 * k);
        // No more survivors may be asked for than there are rows: with 4 feasible rows mu is cut
        // from 20 to 4. With none there is nothing to rank.
        if (nf > 0) KIV_TARKU2_rank(&alg, nf, std::min(mu, nf));
        std::vector<double> feasible_rank(nf);
        for (int k = 0; k < nf; ++k) feasible_rank[k] = rank[rows[k]];
        const int keep = std::min(mu, nf);
        // Both sides number the feasible rows by their packed place, so ties are broken alike.
        // From here on alg.rank holds the reference, and rank the result under test.
        EXPECT_EQ(survivors(feasible_rank, nf, keep), survivors(alg.rank, nf, keep));

        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                if (cv[a] == 0 && cv[b] > 0) {
                    EXPECT_LT(rank[a], rank[b]) << a << " " << b;
                }
                // Order and equality are both checked, so the ranks may neither invent a tie
                // between different violations nor split equal ones.
                if (cv[a] > 0 && cv[b] > 0) {
                    EXPECT_EQ(cv[a] < cv[b], rank[a] < rank[b]) << a << " " << b;
                    EXPECT_EQ(cv[a] == cv[b], rank[a] == rank[b]) << a << " " << b;
                }
            }
    }
}

}  // namespace

// Two TARKU2 experiments whose runs alternate in one process write the same
// run files as each one alone in its own optirun process: nothing one record
// carries from run to run (its generation counter) leaks into the other.
TEST(Tarku2Experiments, InterleavedInOneProcessEqualSeparateProcesses) {
    kiv_test::TempDir dir;
    // One seed for each of the three runs.
    dir.write("seeds.txt", "11\n22\n33\n");
    const std::string wfile = kiv_test::source_path("examples/weights/W03D_91.txt");
    const auto params = [&](const char* output, const char* psize, const char* max_hist) {
        return std::string("nvar = 0\nnobj = 3\nnpos = 0\noutput = ") + output +
               "\nseed = seeds.txt\nfeval = 1500\npsize = " + psize +
               "\nplot = 0\nterm = dumb\ndebug = 0\npc = 0.9\npm = -1\nnc = 20\nnm = 20\nwfile = " + wfile +
               "\nmax_hist = " + max_hist + "\nepsilon = 0.001\nalpha = 0.05\n";
    };
    struct Experiment {
        const char* output;
        const char* psize;
        const char* max_hist;
    };
    // Population size and history length differ, so state taken over from the other record would
    // not pass unnoticed by having the same shape.
    const Experiment experiments[] = {{"a", "20", "5"}, {"b", "16", "3"}};
    const int runs = 3;
    for (const Experiment& e : experiments) {
        dir.write(std::string(e.output) + ".txt", params(e.output, e.psize, e.max_hist));
        std::filesystem::create_directory(dir.file(e.output));
        const auto r = kiv_test::run_program("optirun", {"TARKU2", std::string(e.output) + ".txt", "DTLZ2", "3"},
                                             dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        // Sets the results aside and makes an empty directory under the old name, so the runs in
        // this process can use the same parameter file without touching the reference.
        std::filesystem::rename(dir.file(e.output), dir.file(std::string(e.output) + "_alone"));
        std::filesystem::create_directory(dir.file(e.output));
    }

    // What one experiment needs from allocation to release; two of these exist side by side, and
    // no member is shared between them.
    struct Live {
        KIV_Param param;
        KIV_MOP mop;
        KIV_Population pop;
        KIV_MOEA moea;
    };
    // The working directory belongs to the whole process, so it is put back once the runs are done
    // and later tests find it unchanged.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());  // the parameter files name their outputs relative to it
    testing::internal::CaptureStdout();
    {
        Live live[2];
        for (int i = 0; i < 2; ++i) {
            char algorithm[] = "TARKU2";
            const std::string file = std::string(experiments[i].output) + ".txt";
            // Fills the parameters and the problem from the file, so it has to come before the
            // allocation that takes both.
            KIV_Param_alloc_from_file(&live[i].param, &live[i].mop, algorithm, file.c_str(), "DTLZ2");
            KIV_MOEA_alloc(&live[i].moea, &live[i].param, &live[i].pop, &live[i].mop, "TARKU2");
        }
        for (int r = 1; r <= runs; ++r) {
            // The runs go a1, b1, a2, b2, a3, b3, so the other experiment always steps in between
            // two runs of the same one.
            for (Live& l : live) {
                KIV_Stop_start(l.param.stop.get());
                KIV_Population_init(&l.pop, l.param.rand.get(), &l.mop);
                KIV_MOEA_run(&l.moea, &l.param, &l.pop, &l.mop);
                KIV_Population_write(&l.pop, nullptr, &l.mop, l.param.prefix.c_str(), r);
                KIV_Param_save(&l.param, &l.pop, &l.mop, r);
                // Moves on to this experiment's next seed after the run is saved, so that run 2
                // starts from the second seed here as it does in the separate process.
                KIV_Rand_next_seed(l.param.rand.get(), 0);
            }
        }
        for (Live& l : live) {
            // The algorithm record is released before the parameters it was allocated with.
            KIV_MOEA_free(&l.moea);
            KIV_Param_free(&l.param);
        }
    }
    testing::internal::GetCapturedStdout();
    std::filesystem::current_path(cwd);

    for (const Experiment& e : experiments) {
        for (int r = 1; r <= runs; ++r) {
            for (const char* ext : {".pos", ".pof"}) {
                const std::string name = std::string("/TARKU2_DTLZ2_03D_R0") + std::to_string(r) + ext;
                const std::string alone = dir.read(std::string(e.output) + "_alone" + name);
                // Two empty files would be equal as well, so the comparison means something only
                // if the reference has content.
                EXPECT_FALSE(alone.empty()) << name;
                // Twelve files are compared byte for byte: two experiments, three runs, two kinds
                // of file.
                EXPECT_EQ(dir.read(e.output + name), alone) << e.output << name;
            }
        }
    }
}
