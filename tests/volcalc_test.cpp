/*
 * Runs the volcalc program on small hand-made fronts and compares its exit status, printed text
 * and result file with values worked out by hand. The fixture writes three numbered fronts into a
 * temporary directory, and each test may add or overwrite files there before it starts the
 * program. Since the program reads and reports the runs in order, an expected error text also
 * shows how far it got.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

struct Volcalc : ::testing::Test {
    kiv_test::TempDir dir;
    Volcalc() {
        std::filesystem::create_directories(dir.path() / "res");
        // Against (4, 4.5), with smaller values better, the points add 3 * 1.5, then 2 * 1, then 1
        // * 1, which makes 7.5; against (4, 4) they make 6.
        dir.write("res/P_R01.pof", "# 3 2\n1 3\n2 2\n3 1\n");
        // (1, 1) dominates (3, 3), so there are two fronts and only the first point counts: 3 *
        // 3.5 = 10.5.
        dir.write("res/P_R02.pof", "# 2 2\n1 1\n3 3\n");
        // Two fronts; (5, 0) lies outside the reference point and counts as absent.
        dir.write("res/P_R03.pof", "# 5 2\n1 3\n2 2\n3 1\n3 3\n5 0\n");
    }
    // The program gets the temporary directory as well, so relative names such as res/P lead to
    // the fixture's files.
    kiv_test::RunResult run(const std::vector<std::string>& args) {
        return kiv_test::run_program("volcalc", args, dir.path());
    }
    std::string syntax() const { return "Syntax: " + kiv_test::bin_path("volcalc") + " prefix_Data_File #runs reference_point\n"; }
};

TEST_F(Volcalc, MeasuresEveryRunNumberedFromZero) {
    // File names count from 01 but the printed results from 0, and the sizes and reference point
    // appear only once, after the first file name.
    const auto r = run({"res/P", "3", "4", "4.5"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "res/P_R01.pof\nfil 3 col 2 \nref 0 4.000000\nref 1 4.500000\n"
              "nfront 1\n0 7.500000\n"
              "res/P_R02.pof\nnfront 2\n1 10.500000\n"
              "res/P_R03.pof\nnfront 2\n2 7.500000\n"
              "Data stored in res/P.hv\n");
    EXPECT_EQ(dir.read("res/P.hv"), "# 3 1\n7.500000e+00 \n1.050000e+01 \n7.500000e+00 \n");
}

// --feasible: run 1 keeps (2, 2) alone, run 2 nothing (no fronts, hypervolume
// 0 and a warning), run 3 everything.
TEST_F(Volcalc, FeasibleRowsOnly) {
    // Only a value of 0 is feasible here: 0.1 already drops its row. What remains, (2, 2), covers
    // 2 * 2.5 = 5, and "fil 1" counts the rows kept.
    dir.write("res/P_R01.pcv", "# 3 1\n1\n0\n0.1\n");
    dir.write("res/P_R02.pcv", "# 2 1\n1\n1\n");
    dir.write("res/P_R03.pcv", "# 5 1\n0\n0\n0\n0\n0\n");
    const auto r = run({"--feasible", "res/P", "3", "4", "4.5"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "res/P_R01.pof\nfil 1 col 2 \nref 0 4.000000\nref 1 4.500000\n"
              "nfront 1\n0 5.000000\n"
              "res/P_R02.pof\nnfront 0\n1 0.000000\n"
              "res/P_R03.pof\nnfront 2\n2 7.500000\n"
              "Data stored in res/P.hv\n");
    EXPECT_EQ(r.err, "Warning, no point of res/P_R02.pof is feasible: its hypervolume is 0.\n");
    EXPECT_EQ(dir.read("res/P.hv"), "# 3 1\n5.000000e+00 \n0.000000e+00 \n7.500000e+00 \n");
    // One constraint row against two points can't be matched up. Run 1 is measured before this
    // shows, so the message is searched for within the output.
    dir.write("res/P_R02.pcv", "# 1 1\n0\n");
    const auto bad = run({"--feasible", "res/P", "3", "4", "4.5"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("Error, the constraint file res/P_R02.pcv has 1 rows, res/P_R02.pof 2.\n"),
              std::string::npos);
}

TEST_F(Volcalc, OneRunStillWritesTheResultFile) {
    const auto r = run({"res/P", "1", "4", "4"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "res/P_R01.pof\nfil 3 col 2 \nref 0 4.000000\nref 1 4.000000\nnfront 1\n0 6.000000\n"
                     "Data stored in res/P.hv\n");
    EXPECT_EQ(dir.read("res/P.hv"), "# 1 1\n6.000000e+00 \n");
}

// A result file that cannot be written is reported, never announced.
TEST_F(Volcalc, AnnouncesOnlyAWrittenResultFile) {
    // A directory under the result file's name makes opening it for writing fail.
    std::filesystem::create_directories(dir.path() / "res" / "P.hv");
    const auto r = run({"res/P", "3", "4", "4.5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("Data stored"), std::string::npos) << r.out;
    // The error follows the last run's value, so all three runs are measured before the file is
    // opened.
    EXPECT_NE(r.out.find("2 7.500000\nError to open file res/P.hv\n"), std::string::npos) << r.out;
}

TEST_F(Volcalc, ArgumentErrors) {
    // Printed once the first front is read; cases that start with it fail only after that, when
    // the reference point is checked against the two columns.
    const std::string head = "res/P_R01.pof\nfil 3 col 2 \n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Three reference values for two objectives get the same message as missing ones, and 1e999 is
    // refused because it overflows a double, after the first value was accepted and printed.
    const std::vector<Case> cases = {
        {{"res/P", "3", "4"}, syntax()},
        {{"res/P", "3", "4", "4", "4"}, head + "Missing arguments for the reference point.\n" + syntax()},
        {{"res/P", "0", "4", "4"}, "Error, invalid number of runs 0 (a whole number of at least 1 is expected).\n"},
        {{"res/P", "-2", "4", "4"}, "Error, invalid number of runs -2 (a whole number of at least 1 is expected).\n"},
        {{"res/P", "3", "4", "1e999"},
         head + "ref 0 4.000000\nError, invalid reference point value 1e999 (a finite number is expected).\n"},
        {{"res/X", "3", "4", "4"}, "res/X_R01.pof\nError to open file res/X_R01.pof\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        const auto r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
    }
    EXPECT_FALSE(dir.exists("res/P.hv"));
}

TEST_F(Volcalc, ARunOfAnotherWidthEndsTheSeries) {
    dir.write("res/P_R02.pof", "# 1 3\n1 1 1\n");
    const auto r = run({"res/P", "2", "4", "4"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "res/P_R01.pof\nfil 3 col 2 \nref 0 4.000000\nref 1 4.000000\nnfront 1\n0 6.000000\n"
                     "res/P_R02.pof\nError, dimension mismatch res/P_R02.pof (2 vs 3).\n");
    // Run 1 was measured, but its value isn't stored when a later run fails.
    EXPECT_FALSE(dir.exists("res/P.hv"));
}

}  // namespace
