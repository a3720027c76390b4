/*
 * Runs the frontfilter program on small text files and compares its exit status, its standard
 * output and the file it writes, named after the input with .nd added. Successful runs print
 * nothing and write the kept rows in input order under a new header; refused runs return 1 with a
 * message and leave no .nd file. With --feasible the program also reads a constraint file, whose
 * name is the input's with the extension replaced by .pcv.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

struct Frontfilter : ::testing::Test {
    kiv_test::TempDir dir;
    // Runs in the temporary directory, so tests pass bare file names and the messages repeat them
    // without a path.
    kiv_test::RunResult run(const std::vector<std::string>& args) {
        return kiv_test::run_program("frontfilter", args, dir.path());
    }
};

TEST_F(Frontfilter, KeepsDuplicatesAndInputOrder) {
    // Only (2, 2) goes, since (1, 2) is as good in one objective and better in the other. The two
    // equal (1, 2) rows do not dominate each other, so both stay and the count falls from 4 to 3.
    dir.write("front.pof", "# 4 2\n1 2\n2 1\n2 2\n1 2\n");
    const auto r = run({"front.pof"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("front.pof.nd"),
              "# 3 2\n1.000000e+00 2.000000e+00 \n2.000000e+00 1.000000e+00 \n1.000000e+00 2.000000e+00 \n");
}

TEST_F(Frontfilter, ManyRows) {
    // Points on and above the plane x + y + z = 1: the ones on it are
    // mutually non-dominated; each one lifted above it is dominated by its base.
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> unit(0, 1);
    const int base = 800;
    std::vector<double> rows;
    std::vector<bool> kept;
    for (int i = 0; i < base; ++i) {
        // Scaling by 1 - a keeps a + b at most 1, so the third coordinate is not negative.
        const double a = unit(gen), b = unit(gen) * (1 - a);
        const double p[3] = {a, b, 1 - a - b};
        rows.insert(rows.end(), p, p + 3);
        kept.push_back(true);
        // Every second base point gets a lifted copy, which makes 1200 rows of which 800 are kept.
        // kept has one entry for each three values in rows, so both must grow together.
        if (i % 2 == 0) {
            rows.insert(rows.end(), {p[0] + 0.01, p[1], p[2] + 0.25});
            kept.push_back(false);
        }
    }
    const int n = static_cast<int>(kept.size());
    std::string in = "# " + std::to_string(n) + " 3\n", expect;
    int nkept = 0;
    char buf[64];
    for (int i = 0; i < n; ++i) {
        std::string line;
        for (int j = 0; j < 3; ++j) {
            // 17 significant digits give the program exactly these doubles. Writing the input with
            // %e would round the points and could create dominance that is not there; %e is only
            // the format of the expected output.
            std::snprintf(buf, sizeof buf, "%.17g ", rows[i * 3 + j]);
            in += buf;
            std::snprintf(buf, sizeof buf, "%e ", rows[i * 3 + j]);
            line += buf;
        }
        in += "\n";
        if (kept[i]) {
            expect += line + "\n";
            ++nkept;
        }
    }
    dir.write("big.pof", in);
    const auto r = run({"big.pof"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("big.pof.nd"), "# " + std::to_string(nkept) + " 3\n" + expect);
}

TEST_F(Frontfilter, UsageAndReaderErrors) {
    const std::string usage = "Syntax: " + kiv_test::bin_path("frontfilter") + " [--feasible] file\n";
    // No file, two files, the option without a file, and a shortened option, which is not
    // accepted.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"a", "b"}, {"--feasible"}, {"--feas", "a"}}) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, usage);
    }
    dir.write("nohead.txt", "1 2\n3 4\n");
    // The header promises 3 rows but 2 follow; rows count from 0, so the first value not found is
    // in row 2, col 0.
    dir.write("short.txt", "# 3 2\n1 2\n3 4\n");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"missing.pof", "Error to open file missing.pof\n"},
        {"nohead.txt", "Error, missing head nohead.txt.\n"},
        {"short.txt", "Error to read file short.txt in row 2, col 0\n"},
    };
    for (const auto& [file, message] : cases) {
        const auto r = run({file});
        EXPECT_EQ(r.status, 1) << file;
        EXPECT_EQ(r.out, message);
        EXPECT_FALSE(dir.exists(file + ".nd"));
    }
}

// --feasible: the non-dominated rows among those whose constraint values are
// all <= 0. (1, 1) dominates every other row but is infeasible; (3, 3) is
// feasible but dominated by (2, 2); a constraint at exactly 0 is satisfied.
TEST_F(Frontfilter, FeasibleRowsOnly) {
    dir.write("run.pof", "# 5 2\n1 1\n2 2\n3 3\n1.5 4\n4 1.5\n");
    // The last row, (4, 1.5), has a constraint of 1e-9 and is dropped, so no tolerance is applied
    // above 0. That leaves (2, 2) and (1.5, 4).
    dir.write("run.pcv", "# 5 2\n0.5 -1\n0 -1\n-1 -1\n-2 0\n1e-9 0\n");
    const auto r = run({"--feasible", "run.pof"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("run.pof.nd"), "# 2 2\n2.000000e+00 2.000000e+00 \n1.500000e+00 4.000000e+00 \n");
    // Without the option every row counts.
    ASSERT_EQ(run({"run.pof"}).status, 0);
    EXPECT_EQ(dir.read("run.pof.nd"), "# 1 2\n1.000000e+00 1.000000e+00 \n");
}

TEST_F(Frontfilter, FeasibleRefusals) {
    dir.write("a.pof", "# 2 2\n1 2\n2 1\n");
    dir.write("b.txt", "# 2 2\n1 2\n2 1\n");
    // Both values are above 0, so nothing is left to filter, and this is an error rather than an
    // empty result.
    dir.write("b.pcv", "# 2 1\n1\n0.1\n");
    dir.write("c.pof", "# 2 2\n1 2\n2 1\n");
    dir.write("c.pcv", "# 3 1\n0\n0\n0\n");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.pof", "Error to open file a.pcv\n"},
        {"b.txt", "Error, no point of b.txt is feasible (b.pcv).\n"},
        {"c.pof", "Error, the constraint file c.pcv has 3 rows, c.pof 2.\n"},
    };
    for (const auto& [file, message] : cases) {
        const auto r = run({"--feasible", file});
        EXPECT_EQ(r.status, 1) << file;
        EXPECT_EQ(r.out, message);
        EXPECT_FALSE(dir.exists(file + ".nd"));
    }
}

}  // namespace
