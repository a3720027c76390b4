/*
 * Checks the plan that runorder prints by rebuilding it with the library's own generator and
 * comparing the whole standard output byte for byte. Each test works in a fresh temporary
 * directory whose input folder exists but starts without a seed file, so a test chooses what the
 * program finds there before it calls run. The second test covers the two ways in which no seed
 * can be had.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <kiv/lib/random.h>
#include "tests/support/support.h"

namespace {

struct Runorder : ::testing::Test {
    kiv_test::TempDir dir;
    void SetUp() override { std::filesystem::create_directories(dir.path() / "input"); }
    kiv_test::RunResult run(const std::vector<std::string>& args = {}) {
        return kiv_test::run_program("runorder", args, dir.path());
    }
};

TEST_F(Runorder, ReproducesThePlanFromTheFirstSeed) {
    // A comment line and a second seed that must not be used.
    dir.write("input/seed.dat", "# plan\n31337\n42\n");
    const char* labels[] = {"02D", "03D", "05D", "10D"};
    const char* problems[] = {"DTLZ1", "DTLZ2", "DTLZ3", "DTLZ4", "DTLZ7", "WFG1", "WFG2", "WFG3", "WFG4"};
    const char* algorithms[] = {"HV_IBEA", "R2_IBEA", "TARKU2", "NSGA2", "MOEA_D", "SPEA2"};
    char buf[200];
    std::snprintf(buf, sizeof buf, "KIV_Rand:skipping 0 seeds\nKIV_Rand:Setting the seed %20llu\n", 31337ULL);
    std::string expect = buf;
    KIV_Rand rand;
    KIV_Rand_alloc(&rand, nullptr, 31337);
    for (int i = 0; i < 100; ++i) {
        // The order of the four draws is part of the expected result: both algorithm indices come
        // first, then problem and label, although a line prints them as label, problem,
        // algorithms. Swapping two draws would shift the random sequence and change every later
        // line. Nothing redraws when a equals b, so an algorithm may be paired with itself.
        const int a = KIV_Rand_int2(&rand, 0, 6);
        const int b = KIV_Rand_int2(&rand, 0, 6);
        const int c = KIV_Rand_int2(&rand, 0, 9);
        const int e = KIV_Rand_int2(&rand, 0, 4);
        std::snprintf(buf, sizeof buf, "%s|%s|%s|%s\n", labels[e], problems[c], algorithms[a], algorithms[b]);
        expect += buf;
    }
    KIV_Rand_free(&rand);

    const auto first = run();
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, expect);
    // Arguments are ignored; the plan is the same every time.
    const auto second = run({"ignored", "too"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, expect);
}

TEST_F(Runorder, SeedFileErrors) {
    auto r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "KIV_Rand:error to open the file ./input/seed.dat\n");

    // Only a comment and an unterminated last line: no seed line at all.
    dir.write("input/seed.dat", "# 123\n456");
    r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "KIV_Rand:skipping 0 seeds\nKIV_Rand:warning, no more available seeds from file\n"
              "KIV_Rand:error to read seed from file\n");
}

}  // namespace
