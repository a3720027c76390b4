#include <kiv/framework/trace.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <kiv/framework/common.h>
#include <kiv/framework/stop.h>
#include "tests/support/support.h"

namespace {

// A hand-made population of `mu` rows of 2 objectives and `ncon` constraint
// values; each generation adds `step` evaluations and changes the values.
struct TracedRun {
    KIV_MOP mop;
    KIV_Population pop;
    KIV_Stop stop;
    KIV_Trace trace;
    TracedRun(int mu, int ncon, int checkpoints, long long feval) {
        mop.nobj = 2;
        mop.ncon = ncon;
        pop.mu = mu;
        pop.obj.assign(static_cast<std::size_t>(mu) * 2, 0.0);
        pop.g.assign(static_cast<std::size_t>(mu) * ncon, 0.0);
        KIV_Stop_alloc(&stop, &mop, nullptr);
        if (feval >= 0) KIV_Stop_set_feval(&stop, static_cast<std::uint64_t>(feval));
        else KIV_Stop_set_fitness(&stop, 0.5);
        trace.checkpoints = checkpoints;
        trace.stop = &stop;
        set_values();
    }
    void set_values() {
        for (std::size_t i = 0; i < pop.obj.size(); ++i) pop.obj[i] = 0.5 * static_cast<double>(mop.feval) + i;
        for (std::size_t i = 0; i < pop.g.size(); ++i) pop.g[i] = -0.25 * static_cast<double>(i);
    }
    // Runs from `first` evaluations by `step` until the limit, as optirun does.
    void go(const std::string& prefix, long long first, long long step, long long limit) {
        mop.feval = first;
        set_values();
        KIV_Trace_begin(&trace, prefix, 1, &pop, &mop);
        while (mop.feval < limit) {
            mop.feval += step;
            set_values();
            KIV_Trace_generation(&trace, &pop, &mop);
        }
        KIV_Trace_end(&trace, &pop, &mop);
    }
};

std::vector<long long> block_evaluations(const std::string& text) {
    std::vector<long long> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("# evaluations ", 0) == 0) out.push_back(std::stoll(line.substr(14)));
    return out;
}

TEST(Trace, CheckpointsEvenInLogEvaluationsOneBlockPerGeneration) {
    struct Case {
        int k;
        long long first, step, limit;
        std::vector<long long> blocks;
    } cases[] = {
        {3, 10, 10, 1000, {10, 100, 1000}},
        {5, 10, 10, 1000, {10, 40, 100, 320, 1000}},  // targets 31.6, 100, 316
        {2, 10, 10, 1000, {10, 1000}},
        {1, 10, 10, 1000, {1000}},
        // Targets closer than a generation take the following generations.
        {10, 10, 10, 100, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        // Fewer generations than checkpoints: every generation once.
        {10, 10, 10, 40, {10, 20, 30, 40}},
        // A steady state: one evaluation per generation.
        {4, 100, 1, 800, {100, 200, 400, 800}},
        // A limit reached by the initial population: one block.
        {5, 10, 10, 0, {10}},
        // Past the limit in the last generation (MOEAD may stop inside one).
        {3, 10, 7, 95, {10, 31, 101}},
    };
    for (const Case& c : cases) {
        kiv_test::TempDir dir;
        TracedRun run(3, 0, c.k, c.limit);
        run.go(dir.file("A_P_02D_R"), c.first, c.step, c.limit);
        EXPECT_EQ(block_evaluations(dir.read("A_P_02D_R01.trace")), c.blocks) << c.k << " " << c.limit;
    }
}

TEST(Trace, FitnessStopDoublesTheEvaluations) {
    kiv_test::TempDir dir;
    TracedRun run(3, 0, 5, -1);
    run.go(dir.file("A_R"), 10, 10, 200);
    EXPECT_EQ(block_evaluations(dir.read("A_R01.trace")), (std::vector<long long>{10, 20, 40, 80, 200}));
}

TEST(Trace, BlocksHoldObjectivesThenConstraintsAsTheRunFilesPrintThem) {
    kiv_test::TempDir dir;
    TracedRun run(2, 1, 2, 4);
    run.go(dir.file("A_R"), 2, 2, 4);
    EXPECT_EQ(dir.read("A_R01.trace"),
              "# trace objectives 2 constraints 1\n"
              "# evaluations 2\n# 2 3\n"
              "1.000000e+00 2.000000e+00 -0.000000e+00 \n3.000000e+00 4.000000e+00 -2.500000e-01 \n"
              "# evaluations 4\n# 2 3\n"
              "2.000000e+00 3.000000e+00 -0.000000e+00 \n4.000000e+00 5.000000e+00 -2.500000e-01 \n");
}

TEST(Trace, FileAppearsWholeAtTheEndOrNotAtAll) {
    kiv_test::TempDir dir;
    {
        TracedRun run(3, 0, 4, 100);
        run.mop.feval = 10;
        KIV_Trace_begin(&run.trace, dir.file("A_R"), 1, &run.pop, &run.mop);
        run.mop.feval = 50;
        KIV_Trace_generation(&run.trace, &run.pop, &run.mop);
        EXPECT_FALSE(dir.exists("A_R01.trace"));
    }  // a run that never ends (an error) leaves nothing behind
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    TracedRun run(3, 0, 4, 100);
    run.go(dir.file("A_R"), 10, 10, 100);
    EXPECT_TRUE(dir.exists("A_R01.trace"));
    run.go(dir.file("A_R"), 10, 10, 100);  // the next run of a series replaces its own file only
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Trace, GenerationsAllocateNothing) {
    kiv_test::TempDir dir;
    TracedRun run(50, 2, 40, 100000);
    run.mop.feval = 50;
    KIV_Trace_begin(&run.trace, dir.file("A_R"), 1, &run.pop, &run.mop);
    kiv_test::AllocationCounter counter;
    while (run.mop.feval < 100000) {
        run.mop.feval += 50;
        KIV_Trace_generation(&run.trace, &run.pop, &run.mop);
    }
    EXPECT_EQ(counter.count(), 0u);
    KIV_Trace_end(&run.trace, &run.pop, &run.mop);
    EXPECT_EQ(block_evaluations(dir.read("A_R01.trace")).size(), 40u);
}

}  // namespace
