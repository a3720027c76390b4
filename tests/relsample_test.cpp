/*
 * Runs the relsample program in a temporary directory and compares its console text and matrix
 * files, byte for byte, with text built here. The fixture writes the seed file first, and run()
 * starts the program in that directory so that its relative paths resolve there. The main test
 * repeats the random draws from the same seed and applies the library's dominance functions
 * itself. The failure tests also check which files exist, which pins down how far the program gets
 * before it stops.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <kiv/lib/dominance.h>
#include <kiv/lib/random.h>
#include "tests/support/support.h"

namespace {

constexpr unsigned long long kSeed = 987654321;

// The seed is right-aligned in 20 columns, so the nine digits of kSeed follow eleven padding
// blanks. Exact comparisons of the output depend on that padding.
std::string generator_lines(unsigned long long seed) {
    char buf[100];
    std::snprintf(buf, sizeof buf, "KIV_Rand:skipping 0 seeds\nKIV_Rand:Setting the seed %20llu\n", seed);
    return buf;
}

// Builds the matrix text the program should write. A null keep selects all rows; otherwise a row
// is kept where its flag is nonzero. Values are followed by a blank, the last one in a row
// included.
std::string format_rows(const std::vector<double>& p, const std::vector<int>* keep, int rows, int cols) {
    int n = 0;
    // The header precedes the rows, so the kept rows are counted in a pass of their own. The null
    // test comes first and short-circuits, so keep is not dereferenced when absent.
    for (int i = 0; i < rows; ++i) n += keep == nullptr || (*keep)[i] != 0;
    std::string s = "# " + std::to_string(n) + " " + std::to_string(cols) + "\n";
    char buf[64];
    for (int i = 0; i < rows; ++i) {
        if (keep != nullptr && (*keep)[i] == 0) continue;
        for (int j = 0; j < cols; ++j) {
            std::snprintf(buf, sizeof buf, "%.3f ", p[i * cols + j]);
            s += buf;
        }
        s += "\n";
    }
    return s;
}

struct Relsample : ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so files do not carry over between
    // tests. Runs within one test do share the directory.
    kiv_test::TempDir dir;
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "input");
        // The expected output names kSeed with 0 seeds skipped, so the comment line must be passed
        // over and the second seed, 5, left unused.
        dir.write("input/seed.dat", "# seeds for the tests\n" + std::to_string(kSeed) + "\n5\n");
    }
    kiv_test::RunResult run(const std::vector<std::string>& args) {
        return kiv_test::run_program("relsample", args, dir.path());
    }
};

TEST_F(Relsample, ArgumentCountGivesUsage) {
    const std::string usage = "Syntax: " + kiv_test::bin_path("relsample") +
                              " size dimension dominance_type[1:weak, 2:strict, 3:strong, 4:alpha]\n";
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"10", "2"}, {"10", "2", "1", "4"}}) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, usage);
        EXPECT_FALSE(dir.exists("all.txt"));
    }
}

TEST_F(Relsample, NoPointsGivesHeaderOnlyFiles) {
    const auto r = run({"0", "3", "2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, generator_lines(kSeed));
    EXPECT_EQ(dir.read("all.txt"), "# 0 3\n");
    EXPECT_EQ(dir.read("dominated.txt"), "# 0 3\n");
}

TEST_F(Relsample, EveryRelationSelectsWhatItDominates) {
    const int size = 300, dim = 3;
    // The same draws in-process: row by row, coordinate by coordinate.
    KIV_Rand rand;
    KIV_Rand_alloc(&rand, nullptr, kSeed);
    std::vector<double> p(size * dim);
    // Filling the flat array front to back fixes the order of the draws: value i * dim + j is
    // coordinate j of row i. Another order would give different rows from the same seed.
    for (double& v : p) v = KIV_Rand_prob1(&rand);
    KIV_Rand_free(&rand);
    const std::vector<double> centre(dim, 0.5), tradeoff(dim * dim, 0.1);
    std::vector<double> g(dim);

    for (int type = 1; type <= 4; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        const auto r = run({std::to_string(size), std::to_string(dim), std::to_string(type)});
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.out, generator_lines(kSeed));
        EXPECT_EQ(dir.read("all.txt"), format_rows(p, nullptr, size, dim));

        std::vector<int> keep(size);
        int count = 0;
        for (int i = 0; i < size; ++i) {
            const double* x = &p[i * dim];
            const int rel = type == 1   ? KIV_Dominance_weak(centre.data(), x, dim)
                            : type == 2 ? KIV_Dominance_strict(centre.data(), x, dim)
                            : type == 3 ? KIV_Dominance_strong(centre.data(), x, dim)
                                        : KIV_Dominance_alpha(centre.data(), x, g.data(), tradeoff.data(), dim);
            // The centre is the first argument, so the flag marks rows that the centre dominates,
            // such as (0.7, 0.6, 0.9). Results other than 1 count as not dominated.
            keep[i] = rel == 1;
            count += keep[i];
        }
        // Requiring some rows in and some out keeps the file comparison meaningful; a selection of
        // all or none would hardly test the relation.
        EXPECT_GT(count, 0);
        EXPECT_LT(count, size);
        EXPECT_EQ(dir.read("dominated.txt"), format_rows(p, &keep, size, dim));

        // Alpha dominance is left out because its trade-offs can let a row be dominated although
        // one coordinate lies slightly below 0.5.
        if (type <= 3) {
            // On the values as written: a dominated row has no coordinate below
            // 0.500, and a row above 0.500 everywhere is dominated.
            for (int i = 0; i < size; ++i) {
                bool all_above = true, some_below = false;
                for (int j = 0; j < dim; ++j) {
                    char buf[16];
                    // Rounding cannot flip a verdict: a printed 0.501 comes from at least about
                    // 0.5005, and a printed 0.499 from at most about 0.4995. A value such as
                    // 0.4998 prints as 0.500 and counts as neither above nor below.
                    std::snprintf(buf, sizeof buf, "%.3f", p[i * dim + j]);
                    const double w = std::stod(buf);
                    all_above = all_above && w > 0.5;
                    some_below = some_below || w < 0.5;
                }
                if (all_above) {
                    EXPECT_TRUE(keep[i]) << "row " << i;
                }
                if (some_below) {
                    EXPECT_FALSE(keep[i]) << "row " << i;
                }
            }
        }
    }
}

// The relation is rejected only after the sample has been written, hence the generator lines in
// the output and all.txt on disk.
TEST_F(Relsample, UnknownRelationLeavesAllPointsBehind) {
    const auto r = run({"10", "2", "5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, generator_lines(kSeed) + "Error, unknown dominance.\n");
    EXPECT_TRUE(dir.exists("all.txt"));
    EXPECT_FALSE(dir.exists("dominated.txt"));
}

// Negative sizes are refused before the generator reports its seed, so the error is the whole
// output.
TEST_F(Relsample, ImpossibleSizesAreRefused) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"-1", "2", "1"}, {"4", "-3", "2"}}) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "Error, size and dimension must not be negative (" + args[0] + ", " + args[1] + ").\n");
        EXPECT_FALSE(dir.exists("all.txt"));
    }
    // More values than a vector can hold: refused before allocating.
    const auto r = run({"2000000000", "2000000000", "1"});
    // The product is 4e18 values, or 3.2e19 bytes as doubles, more than a 64-bit size can express.
    // Here the generator lines do come first.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, generator_lines(kSeed) + "Error, not enough memory.\n");
    EXPECT_FALSE(dir.exists("all.txt"));
}

TEST_F(Relsample, MissingSeedFile) {
    std::filesystem::remove(dir.path() / "input/seed.dat");
    const auto r = run({"10", "2", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "KIV_Rand:error to open the file ./input/seed.dat\n");
    EXPECT_FALSE(dir.exists("all.txt"));
}

}  // namespace
