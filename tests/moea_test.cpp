/*
 * Runs the optimizer front end from a name to a finished run: KIV_MOEA_alloc picks the algorithm's
 * record and sizes the population, then each run needs KIV_Stop_start, KIV_Population_init and
 * KIV_MOEA_run in that order. fill() prepares the parameters first, because allocation reads them.
 * An evaluation budget of 100 ends each run, which makes mop.feval the common check.
 */
#include <kiv/framework/moea.h>

#include <gtest/gtest.h>

#include <string>

#include <kiv/framework/common.h>
#include <kiv/framework/param.h>
#include <kiv/framework/stop.h>
#include <kiv/lib/error.h>
#include <kiv/lib/plot.h>
#include <kiv/lib/random.h>
#include "tests/support/support.h"

namespace {

void fill(KIV_Param* param, KIV_MOP* mop) {
    const std::pair<const char*, std::string> keys[] = {
        {"psize", "10"}, {"pc", "0.9"}, {"pm", "-1"}, {"nc", "20"}, {"nm", "20"},
        {"wfile", kiv_test::source_path("examples/weights/W02D_100.txt")},
        {"max_hist", "3"}, {"epsilon", "0.001"}, {"alpha", "0.05"}};
    // The 9 matches the number of keys above; change both together.
    KIV_Param_alloc(param, 9);
    for (const auto& [k, v] : keys) KIV_Param_set(param, k, v.c_str());
    param->rand = std::make_unique<KIV_Rand>();
    KIV_Rand_alloc(param->rand.get(), nullptr, 3);
    param->stop = std::make_unique<KIV_Stop>();
    KIV_Stop_alloc(param->stop.get(), mop, nullptr);
    // A small budget keeps the runs short, and the tests expect feval to land on exactly 100.
    KIV_Stop_set_feval(param->stop.get(), 100);
    param->plot = std::make_unique<KIV_Plot>();
    KIV_Plot_alloc(param->plot.get(), "dumb", "", "", 0, 2, 0);
}

TEST(Moea, NamesMatchInAnyCase) {
    for (const char* name : {"TARKU2", "tarku2", "Tarku2"}) {
        KIV_MOP mop;
        myMOP_alloc(&mop);
        KIV_Param param;
        KIV_Population pop;
        KIV_MOEA moea;
        testing::internal::CaptureStdout();
        fill(&param, &mop);
        std::string copy = name;
        KIV_MOEA_alloc(&moea, &param, &pop, &mop, copy.c_str());
        EXPECT_EQ(copy, name);  // the caller's text is not changed
        // data points into moea itself, so a copied or moved KIV_MOEA would still refer to the old
        // object's record.
        EXPECT_EQ(moea.data, &moea.tarku2);
        // A psize of 10 gives 20 rows in the population.
        EXPECT_EQ(pop.size, 20);
        EXPECT_EQ(moea.tarku2.wsize, 100);

        // Two runs through the same record, each on a fresh population.
        for (int run = 0; run < 2; ++run) {
            KIV_Stop_start(param.stop.get());
            KIV_Population_init(&pop, param.rand.get(), &mop);
            KIV_MOEA_run(&moea, &param, &pop, &mop);
            // Still 100 after the second run, not 200, so the count starts afresh for each run.
            EXPECT_EQ(mop.feval, 100);
        }
        testing::internal::GetCapturedStdout();
        KIV_MOEA_free(&moea);
        // The second call checks that freeing an already freed record is harmless.
        KIV_MOEA_free(&moea);
        EXPECT_TRUE(moea.tarku2.W.empty());
        EXPECT_EQ(moea.data, nullptr);
    }
}

TEST(Moea, UnknownNameIsFatal) {
    KIV_MOP mop;
    KIV_Param param;
    KIV_Population pop;
    KIV_MOEA moea;
    try {
        // The parameters and the problem are left unfilled, since the name must be rejected before
        // they matter. The message shows the name in upper case.
        KIV_MOEA_alloc(&moea, &param, &pop, &mop, "spea2");
        FAIL() << "no error";
    } catch (const kiv::FatalError& e) {
        EXPECT_STREQ(e.what(), "Error, unknown MOEA SPEA2.\n");
    }
    // The failed call must leave the population unallocated.
    EXPECT_EQ(pop.size, 0);
}

// The NSGA entries: each name selects its own record, which runs and frees.
TEST(Moea, NsgaEntries) {
    for (const char* name : {"nsga2", "Nsga3"}) {
        KIV_MOP mop;
        myMOP_alloc(&mop);
        KIV_Param param;
        KIV_Population pop;
        KIV_MOEA moea;
        testing::internal::CaptureStdout();
        fill(&param, &mop);
        KIV_MOEA_alloc(&moea, &param, &pop, &mop, name);
        // The digit at index 4 tells the two names apart whatever their case.
        const bool two = name[4] == '2';
        // The two records have different types, so both addresses are cast to void* to give the
        // conditional one type.
        EXPECT_EQ(moea.data, two ? static_cast<void*>(&moea.nsga2) : static_cast<void*>(&moea.nsga3)) << name;
        EXPECT_EQ(pop.size, 20);
        KIV_Stop_start(param.stop.get());
        KIV_Population_init(&pop, param.rand.get(), &mop);
        KIV_MOEA_run(&moea, &param, &pop, &mop);
        EXPECT_EQ(mop.feval, 100);
        testing::internal::GetCapturedStdout();
        KIV_MOEA_free(&moea);
        EXPECT_EQ(moea.data, nullptr);
        EXPECT_TRUE(moea.nsga3.W.empty());
        KIV_Param_free(&param);
        KIV_Population_free(&pop);
    }
}

}  // namespace
