/*
 * Runs the frontprune program, which samples a front and prunes and resamples it over a number of
 * iterations, and checks its printed text and files. The arguments are rows, columns, front type,
 * runs and resolution, in that order. Small helpers split the output into lines, collect the
 * numbers of its matrix blocks and count markers, so the tests can check properties of the points
 * without fixing their values. Repeated runs must agree byte for byte, and the program has to
 * finish even where gnuplot cannot be found.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using kiv_test::run_program;
using kiv_test::TempDir;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The rows of every matrix block ("# n cols" followed by n rows) in `text`.
std::vector<std::vector<double>> matrix_rows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    const auto all = lines(text);
    for (std::size_t i = 0; i < all.size(); ++i) {
        int n = 0, cols = 0;
        // Lines that are not a matrix header, such as iteration markers and the min and max lines,
        // are passed over.
        if (std::sscanf(all[i].c_str(), "# %d %d", &n, &cols) != 2) continue;
        for (int r = 0; r < n; ++r) {
            // The checked access throws if the header promises more rows than the text has,
            // instead of reading beyond the end.
            std::istringstream in(all.at(i + 1 + r));
            std::vector<double> row(static_cast<std::size_t>(cols));
            for (double& v : row) in >> v;
            EXPECT_TRUE(in) << all[i + 1 + r];
            rows.push_back(row);
        }
        // Jumps over the rows just read; the loop's own increment then steps past the header.
        i += static_cast<std::size_t>(n);
    }
    return rows;
}

// The search resumes one character after the last hit, so overlapping matches count separately.
// Patterns made of dashes therefore need a fixed end, such as the line feed, to match once per
// marker.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST(Frontprune, SameOutputEveryRun) {
    TempDir a, b;
    // Six rows at resolution 4 give x = 6 * 4 = 24, and with par-objs 3 the y size is 24 / 3 = 8.
    // These are the numbers in the sizing line and in the header of matrix.out.
    const std::vector<std::string> args = {"6", "3", "1", "4", "4"};
    const auto ra = run_program("frontprune", args, a.path());
    const auto rb = run_program("frontprune", args, b.path());
    ASSERT_EQ(ra.status, 0) << ra.out;
    EXPECT_EQ(rb.status, 0);
    EXPECT_EQ(ra.out, rb.out);
    for (const char* f : {"test1.txt", "test2.txt", "matrix.out", "plot.out"}) EXPECT_EQ(a.read(f), b.read(f)) << f;

    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(ra.out.rfind("KIV_Rand:Setting the seed                   17\n"
                           "par-objs 3, x 24, y 8, theta 8\n--------------0------------\n# 6 3\n",
                           0),
              0u)
        << ra.out;
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ(count(ra.out, "--------------" + std::to_string(e) + "------------\n"), 1) << e;
    EXPECT_EQ(count(ra.out, "--------------4------------"), 0);
    // gnuplot refuses the x11 terminal where it has none, into gnuplot.out;
    // that is no reason to stop plotting.
    EXPECT_EQ(count(ra.out, "Warning"), 0);
    EXPECT_EQ(count(ra.out, "\nmin: ( "), 4);
    EXPECT_EQ(count(ra.out, "\nmax: ( "), 4);
    // The second file holds one row fewer than the six sampled: it is written with a point pruned
    // and not yet replaced.
    EXPECT_EQ(matrix_rows(a.read("test2.txt")).size(), 5u);
    EXPECT_EQ(a.read("matrix.out").rfind("# 8 24\n", 0), 0u);
}

// Every printed row holds the current set, so each resampled point is checked
// too; "%f" keeps six decimals.
TEST(Frontprune, SampledAndResampledPointsLieOnTheFront) {
    for (const char* type : {"1", "2"}) {
        TempDir dir;
        const auto r = run_program("frontprune", {"8", "3", type, "40", "3"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        auto rows = matrix_rows(r.out);
        // The set is back at its full 8 rows whenever it is printed, so 40 iterations give 320
        // rows.
        ASSERT_EQ(rows.size(), 40u * 8u);
        for (const char* file : {"test1.txt", "test2.txt"})
            for (auto& row : matrix_rows(dir.read(file))) rows.push_back(row);
        std::set<std::vector<double>> distinct;
        for (const auto& row : rows) {
            double s = 0.0;
            for (double v : row) {
                EXPECT_GE(v, 0.0);
                // Type 1 is the sphere, where the squares add up to 1; type 2 is the simplex,
                // where the values themselves do. Rounding to six decimals shifts three values by
                // at most 0.0000005 each, which changes either sum by less than 0.000002, well
                // within the tolerance.
                s += type[0] == '1' ? v * v : v;
            }
            EXPECT_NEAR(s, 1.0, 1e-5) << "front " << type;
            distinct.insert(row);
        }
        // A set that never changed would print the same 8 rows forty times, so the extra 30
        // distinct rows have to come from resampling.
        EXPECT_GT(distinct.size(), 8u + 30u) << "the pruned points were not replaced";
    }
}

TEST(Frontprune, OneIterationAtLeast) {
    // Zero and negative run counts behave like 1: one marker numbered 0, and a second file with 4
    // of the 5 rows.
    for (const char* runs : {"1", "0", "-5"}) {
        TempDir dir;
        const auto r = run_program("frontprune", {"5", "2", "2", runs, "3"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(count(r.out, "------------\n"), 1) << runs;
        EXPECT_NE(r.out.find("--------------0------------\n"), std::string::npos);
        EXPECT_EQ(matrix_rows(dir.read("test2.txt")).size(), 4u);
        // The closing plot shows the set as first sampled: nothing was replaced.
        EXPECT_EQ(dir.read("plot.out"), dir.read("test1.txt"));
    }
}

TEST(Frontprune, RefusesBadInput) {
    const std::string syntax = "Syntax: " + kiv_test::bin_path("frontprune") +
                               " rows columns front_type[1:sphere,2:simplex] runs resolution\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // Sizes are the product of rows and resolution, so 5 and -3 give -15 and fail the size check.
    // With -10 and -3 the product is a positive 30, which that check would accept, so the signs
    // need a refusal of their own. An unknown front type is noticed only after the sizing line has
    // been printed.
    const Case cases[] = {
        {{"5", "2", "1", "3"}, syntax},
        {{"5", "2", "1", "3", "3", "9"}, syntax},
        {{"5", "2", "3", "3", "3"}, "par-objs 1, x 15, y 15, theta 15\nUnknown Pareto front\n"},
        {{"2", "2", "1", "3", "1"}, "Error, not enough resolution.\nn 1, x 2, y 2, theta 2\n"},
        {{"5", "1", "1", "3", "3"}, "Error, dimension must be greather or equal than two.\n"},
        {{"5", "0", "1", "3", "3"}, "Error, dimension must be greather or equal than two.\n"},
        {{"0", "2", "1", "3", "3"}, "Error, not enough resolution.\nn 1, x 0, y 0, theta 0\n"},
        {{"5", "2", "1", "3", "-3"}, "Error, not enough resolution.\nn 1, x -15, y -15, theta -15\n"},
        {{"-10", "2", "1", "3", "-3"}, "Error, rows and resolution must be positive (rows -10, resolution -3).\n"},
        {{"five", "2", "1", "3", "3"}, "Error, rows must be a decimal integer: five.\n"},
        {{"5", "2", "1", "3", "3x"}, "Error, resolution must be a decimal integer: 3x.\n"},
    };
    // The generator, made first and without a log, announces its seed.
    const std::string seeded = "KIV_Rand:Setting the seed                   17\n";
    for (const Case& c : cases) {
        TempDir dir;
        const auto r = run_program("frontprune", c.args, dir.path());
        EXPECT_EQ(r.status, 1) << c.out;
        // Usage and number errors are reported before the generator is made, so the seed line is
        // expected only in front of the later errors.
        const bool parsed = c.out != syntax && c.out.find("decimal integer") == std::string::npos;
        EXPECT_EQ(r.out, (parsed ? seeded : "") + c.out);
    }

    // Unwritable output files.
    for (const char* file : {"test1.txt", "test2.txt", "matrix.out"}) {
        TempDir dir;
        // A directory under the output's name makes opening the file fail. How much was printed
        // before that depends on which file it is, so only the end of the output is compared.
        std::filesystem::create_directory(dir.path() / file);
        const auto r = run_program("frontprune", {"5", "2", "1", "2", "3"}, dir.path());
        EXPECT_EQ(r.status, 1) << file;
        const std::string tail = std::string("Error to open file ") + file + "\n";
        // Without this the unsigned subtraction below could wrap round when the output is shorter
        // than the message.
        ASSERT_GE(r.out.size(), tail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    }
}

// Where no gnuplot can be found the program still finishes its work.
TEST(Frontprune, RunsWithoutGnuplot) {
    TempDir dir, empty;
    // The env command starts the program with a search path that holds just an empty directory, so
    // gnuplot is not found there. The program itself is given by its path and needs no search.
    const auto r = run_program("/usr/bin/env",
                               {"PATH=" + empty.path().string(), kiv_test::bin_path("frontprune"), "5", "2", "1", "3", "3"},
                               dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    // The warning comes once for the whole run of three iterations, since plotting stays off after
    // the first failure.
    EXPECT_EQ(count(r.out, "Warning, gnuplot is not available or stopped; plotting is turned off.\n"), 1) << r.out;
    EXPECT_EQ(count(r.out, "------------\n"), 3);
    EXPECT_EQ(matrix_rows(dir.read("test2.txt")).size(), 4u);
    EXPECT_TRUE(dir.exists("matrix.out"));
}

}  // namespace
