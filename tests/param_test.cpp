/*
 * Checks the parameter block's helpers one by one: upper-casing text, storing pairs set from code,
 * writing the end-of-run report and filling the parallel driver's index lists. Each test builds by
 * hand just the members its function needs, so the others stay null. The report test makes two
 * saves on one block, because the log's numbering and the summary file must carry on from one run
 * to the next.
 */
#include <kiv/framework/param.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <kiv/framework/common.h>
#include <kiv/lib/debug.h>
#include <kiv/lib/error.h>
#include <kiv/lib/list.h>
#include "tests/support/support.h"

namespace {

TEST(Param, ToUpperIsBytewise) {
    // An array rather than a pointer to a literal, because the text is rewritten in place.
    char text[] = "tarku2_dtlz-2 ok";
    KIV_Param_to_upper(text);
    EXPECT_STREQ(text, "TARKU2_DTLZ-2 OK");
}

TEST(Param, ProgrammaticBlockHoldsPairs) {
    KIV_Param param;
    // Room for two pairs, which psize and pc fill; the third set below must then throw.
    KIV_Param_alloc(&param, 2);
    ASSERT_NE(param.parser, nullptr);
    EXPECT_EQ(param.dbg, nullptr);
    EXPECT_EQ(param.rand, nullptr);
    KIV_Param_set(&param, "psize", "12");
    KIV_Param_set(&param, "pc", "0.5");
    int v = 0;
    // Without a log the parser prints each successful lookup to standard output, so the capture
    // keeps the test's output quiet.
    testing::internal::CaptureStdout();
    EXPECT_EQ(KIV_Parser_get_int(param.parser.get(), &v, "psize"), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(v, 12);
    try {
        KIV_Param_set(&param, "nc", "20");
        FAIL() << "a full block took a third pair";
    } catch (const kiv::FatalError& e) {
        EXPECT_STREQ(e.what(), "Error, not enough space in Parser (2/2).\n");
    }
    KIV_Param_free(&param);
    KIV_Param_free(&param);
    EXPECT_EQ(param.parser, nullptr);
}

// The end-of-run report: summary line, three log lines even with the log
// silenced, and the silence restored afterwards.
TEST(Param, SaveWritesSummaryAndReport) {
    kiv_test::TempDir dir;
    KIV_Param param;
    param.dbg = std::make_unique<KIV_Debug>();
    KIV_Debug_alloc(param.dbg.get(), 1, 0, dir.file("x.log").c_str());
    // Silenced only after the allocation, so the start line is written and takes number 1. Two
    // saves of three lines each then run from 2 to 7, which is why "7|" must appear and "8|" must
    // not.
    param.dbg->enabled = 0;
    param.stop = std::make_unique<KIV_Stop>();
    param.stop->sec = 3;
    // Microseconds are padded to six digits: 3 s and 5000 us print as 3.005000, where unpadded
    // digits would read 3.5000.
    param.stop->usec = 5000;
    // A leftover value that the save must replace: fitness is 0 afterwards, and the summary's
    // third column shows it.
    param.stop->fitness = 7;
    param.fsum.reset(std::fopen(dir.file("x.sum").c_str(), "w"));

    KIV_MOP mop;
    myMOP_alloc(&mop);
    mop.feval = 30084;
    KIV_Population pop;
    KIV_Population_alloc(&pop, &mop, 92, 92);
    KIV_Param_save(&param, &pop, &mop, 1);
    param.stop->sec = 12;
    param.stop->usec = 999999;
    KIV_Param_save(&param, &pop, &mop, 2);

    EXPECT_EQ(param.dbg->enabled, 0);
    EXPECT_EQ(param.stop->fitness, 0);
    // Each line reaches the file as the run ends.
    EXPECT_EQ(dir.read("x.sum"), "1 30084 0.000000e+00 3.005000\n2 30084 0.000000e+00 12.999999\n");
    // Neither file has been closed yet, so the lines must have reached the disk without waiting
    // for a close.
    const std::string log = dir.read("x.log");
    EXPECT_NE(log.find("2|"), std::string::npos);
    for (const char* line : {"=> Total execution time: 3s.005000\n",
                             "=> Number of objective function evaluations: 30084\n",
                             "=> Performance indicator of the Pareto front: 0.000000\n",
                             "=> Total execution time: 12s.999999\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // Numbered on from the start line, without gaps.
    EXPECT_NE(log.find("7|"), std::string::npos);
    EXPECT_EQ(log.find("8|"), std::string::npos);
}

// The parallel driver's lists from survivors ordered best first: the worst
// from the end, pairs of the i-th best and i-th worst, both cut at mu.
TEST(Param, PublishOrderFillsTheDriversLists) {
    const std::vector<int> order = {4, 2, 0, 1, 3};
    struct Case {
        // npairs counts indices, not pairs, and an odd one is rounded down: 5 gives two pairs and
        // 1 gives none. 20 would be ten pairs and is cut to five, one per survivor.
        int nworst, npairs;
        std::vector<int> worst, pairs;
    };
    // Pair i takes the i-th index from each end of the order: (4,3), (2,1), then the middle 0 with
    // itself, and after that the same pairs mirrored, (1,2) and (3,4).
    const Case cases[] = {
        {2, 5, {3, 1}, {4, 3, 2, 1}},
        {0, 1, {}, {}},
        {9, 20, {3, 1, 0, 2, 4}, {4, 3, 2, 1, 0, 0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        KIV_Param param;
        param.worst = std::make_unique<KIV_List>();
        param.pairs = std::make_unique<KIV_List>();
        KIV_initList(param.worst.get(), 4);
        KIV_initList(param.pairs.get(), 4);
        KIV_queue(param.worst.get(), 7);  // a previous run's entries go
        KIV_queue(param.pairs.get(), 7);
        param.nworst = c.nworst;
        param.npairs = c.npairs;
        KIV_Param_publish_order(&param, order.data(), 5);
        std::vector<int> worst, pairs;
        for (int i = 0; i < param.worst->size; ++i) worst.push_back(KIV_element(param.worst.get(), i));
        for (int i = 0; i < param.pairs->size; ++i) pairs.push_back(KIV_element(param.pairs.get(), i));
        EXPECT_EQ(worst, c.worst) << c.nworst;
        EXPECT_EQ(pairs, c.pairs) << c.npairs;
    }
    KIV_Param absent;  // a sequential run has no lists
    // The call must neither dereference nor create the missing lists, so both pointers stay null.
    KIV_Param_publish_order(&absent, order.data(), 5);
    EXPECT_EQ(absent.worst, nullptr);
    EXPECT_EQ(absent.pairs, nullptr);
}

}  // namespace
