/*
 * Runs the built attainment binary on small run series whose surfaces can be worked out by hand.
 * The fixture writes the series into a temporary directory and run() starts the program on it, so
 * tests name files without a path. gtest builds a new fixture for each test, so no output passes
 * from one test to another. Standard output and result files are compared as whole strings, which
 * makes number format and row order part of what is checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

struct Attainment : ::testing::Test {
    kiv_test::TempDir dir;
    Attainment() {
        dir.write("A_R01.pof", "# 2 2\n1 3\n3 1\n");
        dir.write("A_R02.pof", "# 1 2\n2 2\n");
        dir.write("A_R03.pof", "# 1 2\n3 3\n");
        dir.write("B_R01.pof", "# 1 2\n1 1\n");
        dir.write("C_R01.pof", "# 2 3\n1 2 3\n3 2 1\n");
        dir.write("C_R02.pof", "# 1 3\n2 2 2\n");
    }
    kiv_test::RunResult run(const std::vector<std::string>& args) {
        return kiv_test::run_program("attainment", args, dir.path());
    }
};

TEST_F(Attainment, WritesTheDefaultLevels) {
    // The run count behind a level is its percentage of the runs rounded up, and at least 1: of 3
    // runs, 25% is 0.75 and gives 1, 50% is 1.5 and gives 2, 75% is 2.25 and gives 3.
    const auto r = run({"A", "3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "A: runs 3 (A_R01.pof .. A_R03.pof), points 4, objectives 2\n"
              "Level 0% (attained by 1 of 3 runs): points 3, stored in A.eaf0\n"
              "Level 25% (attained by 1 of 3 runs): points 3, stored in A.eaf25\n"
              "Level 50% (attained by 2 of 3 runs): points 2, stored in A.eaf50\n"
              "Level 75% (attained by 3 of 3 runs): points 1, stored in A.eaf75\n"
              "Level 100% (attained by 3 of 3 runs): points 1, stored in A.eaf100\n");
    EXPECT_EQ(dir.read("A.eaf0"), "# 3 2\n1 3 \n2 2 \n3 1 \n");
    // (2,3) is the smallest point that both (1,3) of run 1 and (2,2) of run 2 reach; (3,2) follows
    // likewise from (3,1) and (2,2).
    EXPECT_EQ(dir.read("A.eaf50"), "# 2 2\n2 3 \n3 2 \n");
    EXPECT_EQ(dir.read("A.eaf100"), "# 1 2\n3 3 \n");
}

TEST_F(Attainment, ThreeObjectivesAndChosenLevels) {
    const auto r = run({"C", "2", "50", "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "C: runs 2 (C_R01.pof .. C_R02.pof), points 3, objectives 3\n"
              "Level 50% (attained by 1 of 2 runs): points 3, stored in C.eaf50\n"
              "Level 100% (attained by 2 of 2 runs): points 2, stored in C.eaf100\n");
    EXPECT_EQ(dir.read("C.eaf50"), "# 3 3\n3 2 1 \n2 2 2 \n1 2 3 \n");
    EXPECT_EQ(dir.read("C.eaf100"), "# 2 3\n3 2 2 \n2 2 3 \n");
    EXPECT_FALSE(dir.exists("C.eaf0"));
}

TEST_F(Attainment, DifferenceRegions) {
    const auto r = run({"--diff", "B", "1", "A", "3", "d.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "B: runs 1 (B_R01.pof .. B_R01.pof), points 1, objectives 2\n"
              "A: runs 3 (A_R01.pof .. A_R03.pof), points 4, objectives 2\n"
              "Regions 7, stored in d.txt\n");
    // A row holds the lower corner, the upper corner and the share of B's runs minus that of A's.
    // From (2,3) up to (3,inf) B has 1 and A 2/3, so 1/3 is left. Beyond (3,3) both have 1, and
    // the region is not listed. The digits are those of 1/3 itself; 1 - 2/3 in doubles would print
    // 0.33333333333333337.
    EXPECT_EQ(dir.read("d.txt"),
              "# 7 5\n"
              "1 1 2 3 1 \n"
              "1 3 2 inf 0.66666666666666663 \n"
              "2 1 3 2 1 \n"
              "2 2 3 3 0.66666666666666663 \n"
              "2 3 3 inf 0.33333333333333331 \n"
              "3 1 inf 2 0.66666666666666663 \n"
              "3 2 inf 3 0.33333333333333331 \n");
}

TEST_F(Attainment, Errors) {
    const std::string syntax = "Syntax: " + kiv_test::bin_path("attainment") + " PREFIX number_of_runs [level...]\n" +
                               "        " + kiv_test::bin_path("attainment") +
                               " --diff PREFIX_A runs_A PREFIX_B runs_B output_file\n";
    dir.write("W_R01.pof", "# 1 4\n1 2 3 4\n");
    dir.write("N_R01.pof", "# 2 2\n1 2\n3 nan\n");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"A"}, syntax},
        {{"--diff", "A", "3", "B"}, syntax},
        {{"A", "0"}, "Error, invalid number of runs 0 (a whole number of at least 1 is expected).\n"},
        {{"A", "3", "101"}, "Error, invalid level 101 (a whole percentage from 0 to 100 is expected).\n"},
        {{"A", "3", "12.5"}, "Error, invalid level 12.5 (a whole percentage from 0 to 100 is expected).\n"},
        {{"A", "4"}, "Error to open file A_R04.pof\n"},
        {{"W", "1"}, "Error, W_R01.pof has 4 objectives; attainment surfaces take 2 or 3.\n"},
        {{"N", "1"}, "Error, N_R01.pof holds a value that is not a finite number in row 1.\n"},
        {{"--diff", "A", "3", "C", "2", "d.txt"},
         "A: runs 3 (A_R01.pof .. A_R03.pof), points 4, objectives 2\n"
         "C: runs 2 (C_R01.pof .. C_R02.pof), points 3, objectives 3\n"
         "Error, A has 2 objectives and C 3.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
    }
    // The level 101 follows a valid series, so this shows that levels are checked before a surface
    // is written.
    EXPECT_FALSE(dir.exists("A.eaf0"));
    EXPECT_FALSE(dir.exists("d.txt"));
}

}  // namespace
