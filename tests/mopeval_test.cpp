/*
 * Runs the mopeval program in a temporary directory on small hand-written files and checks the
 * exit status, the printed text and the objective file. Apart from the usage test, the path is the
 * same: write p.txt and a decision file, run the program with file names relative to that
 * directory, then compare the result as exact text or load it with read_matrix. Decision and
 * objective files share one layout, a header "# rows columns" followed by the rows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using kiv_test::run_program;

// Zeros leave the choice to the problem: DTLZ2 then takes 12 variables and SCH1 takes 1. nobj = 3
// is not binding either, since SCH1 replaces it with 2.
constexpr const char* kParams = "nvar = 0\nnobj = 3\nnpos = 0\n";

// The header sizes the matrix before any value is read. On empty text the reads fail without
// touching *rows and *cols, so callers set both to 0 first and get an empty matrix, which their
// ASSERT on the shape catches before any row is indexed.
std::vector<std::vector<double>> read_matrix(const std::string& text, int* rows, int* cols) {
    std::istringstream in(text);
    char hash = 0;
    in >> hash >> *rows >> *cols;
    std::vector<std::vector<double>> m(*rows, std::vector<double>(*cols));
    for (auto& row : m)
        for (double& v : row) in >> v;
    return m;
}

TEST(Mopeval, UsageLine) {
    kiv_test::TempDir dir;
    // Three arguments where four are required: the output file is left out.
    const auto r = run_program("mopeval", {"p.txt", "DTLZ2", "x.txt"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Syntax: " + kiv_test::bin_path("mopeval") + " parameter_file problem decision_file output_file\n");
}

TEST(Mopeval, LogLinesOnStandardOutputAndExactObjectives) {
    kiv_test::TempDir dir;
    dir.write("p.txt", kParams);
    // For x = 3 the objectives are 3² = 9 and (3 − 2)² = 1; for x = 1 both are 1. The lower-case
    // name passed below comes back as SCH1 in the log.
    dir.write("x.txt", "# 3 1\n3\n1\n0.1\n");
    const auto r = run_program("mopeval", {"p.txt", "sch1", "x.txt", "f.txt"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    // The whole output is compared, so a new, missing or reordered log line fails here.
    EXPECT_EQ(r.out,
              "Reading parameter file p.txt\n"
              "Parser:get_int:nvar=0\n"
              "Parser:get_int:nobj=3\n"
              "Parser:get_int:npos=0\n"
              "Benchmark: warning, function SCH1 is not scalable with respect to the number of objectives, using the "
              "default value.\n"
              "Benchmark: warning, function SCH1 is not scalable with respect to the number of variables, using the "
              "default value: 1.\n"
              "Benchmark:test function SCH1\n"
              "Benchmark:variables: 1\n"
              "Benchmark:objective functions: 2\n"
              "Benchmark:constraints: 0\n"
              "Benchmark:position parameters: 0\n"
              "Benchmark:encoding: 1\n"
              "Benchmark:lower bound ( -10.000000)\n"
              "Benchmark:upper bound ( 10.000000)\n");
    // %.17g keeps every digit: 0.1² and (0.1 − 2)² read back exactly.
    EXPECT_EQ(dir.read("f.txt"), "# 3 2\n9 1 \n1 1 \n0.010000000000000002 3.6099999999999999 \n");
}

// A constrained problem's rows carry its constraint values after the objectives:
// C3-DTLZ4 (3 objectives, 3 constraints) at the corner (1, 0, 0) of the sphere
// violates the first by 0.75 and lies on the other two.
TEST(Mopeval, ConstraintValuesFollowTheObjectives) {
    kiv_test::TempDir dir;
    dir.write("p.txt", kParams);
    // The ten values of 0.5 put both points on the unit sphere; the first two variables only
    // choose where. For the first row the first constraint is 1/4 + 0 + 0 − 1 = −0.75, written as
    // a violation of 0.75.
    dir.write("x.txt", "# 2 12\n0 0 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\n1 1 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\n");
    const auto r = run_program("mopeval", {"p.txt", "C3-DTLZ4", "x.txt", "f.txt"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Benchmark:constraints: 3\n"), std::string::npos);
    int rows = 0, cols = 0;
    const auto f = read_matrix(dir.read("f.txt"), &rows, &cols);
    ASSERT_EQ(rows, 2);
    ASSERT_EQ(cols, 6);
    const std::vector<double> corner = {1, 0, 0, 0.75, 0, 0};
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(f[0][j], corner[j], 1e-15) << j;
    // x1 = 1: f3 = 1 (up to cos(π/2)), the third constraint violated.
    EXPECT_NEAR(f[1][2], 1.0, 1e-15);
    EXPECT_NEAR(f[1][5], 0.75, 1e-15);
}

TEST(Mopeval, ReferenceFrontOfDtlz2) {
    kiv_test::TempDir dir;
    dir.write("p.txt", kParams);
    // std::to_string writes six decimals, which is exact for these four values and their
    // complements. With the other ten variables at 0.5, the squares of the objectives add up to 1
    // for any a.
    std::string x = "# 4 12\n";
    for (double a : {0.0, 0.25, 0.5, 1.0}) {
        x += std::to_string(a) + " " + std::to_string(1 - a);
        for (int i = 0; i < 10; ++i) x += " 0.5";
        x += "\n";
    }
    dir.write("x.txt", x);
    const auto r = run_program("mopeval", {"p.txt", "DTLZ2", "x.txt", "front.txt"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Benchmark: warning, fixed number of variables (12) in DTLZ2 test problem.\n"),
              std::string::npos);
    int rows = 0, cols = 0;
    const auto f = read_matrix(dir.read("front.txt"), &rows, &cols);
    ASSERT_EQ(rows, 4);
    ASSERT_EQ(cols, 3);
    for (const auto& row : f) EXPECT_NEAR(row[0] * row[0] + row[1] * row[1] + row[2] * row[2], 1.0, 1e-15);
}

TEST(Mopeval, BuiltInProblem) {
    kiv_test::TempDir dir;
    dir.write("p.txt", "");
    // 0.0625 is 0.25² and 0.5625 is 0.75²; the second variable, 0.9, enters neither. The empty
    // parameter file is enough for this problem. Its name must be spelled exactly DEFAULT, as the
    // test below gets "unknown function" for Default.
    dir.write("x.txt", "# 1 2\n0.25 0.9\n");
    const auto r = run_program("mopeval", {"p.txt", "DEFAULT", "x.txt", "f.txt"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dir.read("f.txt"), "# 1 2\n0.0625 0.5625 \n");
}

TEST(Mopeval, Errors) {
    kiv_test::TempDir dir;
    dir.write("p.txt", kParams);
    dir.write("x5.txt", "# 1 5\n0 0 0 0 0\n");
    struct Case {
        std::vector<std::string> args;
        std::string last_line;
    };
    const std::vector<Case> cases = {
        {{"p.txt", "DTLZ2", "x5.txt", "f.txt"}, "Error, dimension mismatch x5.txt (12 vs 5).\n"},
        {{"p.txt", "Default", "x5.txt", "f.txt"}, "Error, unknown function DEFAULT.\n"},
        {{"p.txt", "DTLZ2", "none.txt", "f.txt"}, "Error to open file none.txt\n"},
        {{"none.txt", "DTLZ2", "x5.txt", "f.txt"}, "Error al abrir archivo de configuracion: none.txt\n"},
        {{"p.txt", "WFG1", "x5.txt", "f.txt"}, "Error, nvar_wfg is not defined in the configuration file.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last_line);
        const auto r = run_program("mopeval", c.args, dir.path());
        EXPECT_EQ(r.status, 1);
        // Log lines may come before the error, so only the tail is compared. Without this check a
        // shorter output would make the unsigned subtraction wrap and substr throw.
        ASSERT_GE(r.out.size(), c.last_line.size());
        EXPECT_EQ(r.out.substr(r.out.size() - c.last_line.size()), c.last_line) << r.out;
        // The cases share one directory, so an output file left by one of them would also fail
        // those after it.
        EXPECT_FALSE(dir.exists("f.txt"));
    }
}

}  // namespace
