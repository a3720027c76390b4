/*
 * Runs the weightgen program in temporary directories and checks its exit status, its messages and
 * the weight files it writes. One test compares the output with the stored example files, another
 * recovers the integer lattice behind each weight, and the last feeds it bad arguments. The
 * lattice test reads files through parse, which turns the text into a row-major Matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

struct Matrix {
    int rows = 0, cols = 0;
    std::vector<double> v;
};

// Expects one leading non-blank character, then the row and column counts, which must be read
// before the values can be sized. Values missing from a short file stay 0, so such a row fails the
// later check that its numerators add up to H.
Matrix parse(const std::string& text) {
    Matrix m;
    std::istringstream in(text);
    char hash = 0;
    in >> hash >> m.rows >> m.cols;
    m.v.resize(static_cast<std::size_t>(m.rows) * m.cols);
    for (double& x : m.v) in >> x;
    return m;
}

// The shipped weight sets are exactly what weightgen writes.
TEST(Weightgen, ReproducesTheShippedWeightFiles) {
    const std::vector<std::vector<std::string>> sets = {
        {"2", "99", "W02D_100.txt"}, {"3", "12", "W03D_91.txt"}, {"5", "6", "W05D_210.txt"},
        {"8", "3", "2", "W08D_156.txt"}, {"10", "3", "2", "W10D_275.txt"}};
    kiv_test::TempDir dir;
    for (const auto& args : sets) {
        const auto r = kiv_test::run_program("weightgen", args, dir.path());
        // The last argument serves both as the output file and as the name of the reference file.
        const std::string& name = args.back();
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(dir.read(name), kiv_test::read_file(kiv_test::source_path("examples/weights/" + name))) << name;
    }
}

TEST(Weightgen, LatticeVectorsAreExactFractionsOnTheSimplex) {
    struct Case {
        std::vector<std::string> args;
        int rows, cols, outer, H1, H2;
    };
    // Row counts are binomials: 3 objectives with 12 divisions give C(14,2) = 91. With 8
    // objectives, the outer layer gives C(10,7) = 120 and the inner one C(9,7) = 36, so 156 rows
    // with the inner ones starting at index 120.
    const Case cases[] = {{{"3", "12", "w.txt"}, 91, 3, 91, 12, 0}, {{"8", "3", "2", "w.txt"}, 156, 8, 120, 3, 2}};
    for (const Case& c : cases) {
        kiv_test::TempDir dir;
        const auto r = kiv_test::run_program("weightgen", c.args, dir.path());
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::to_string(c.rows) + " weight vectors of " + std::to_string(c.cols) +
                             " objectives written to w.txt\n");
        const Matrix m = parse(dir.read("w.txt"));
        ASSERT_EQ(m.rows, c.rows);
        ASSERT_EQ(m.cols, c.cols);
        std::set<std::vector<long>> seen;
        for (int i = 0; i < m.rows; ++i) {
            const bool inner = i >= c.outer;
            const int H = inner ? c.H2 : c.H1;
            std::vector<long> parts;
            long total = 0;
            double sum = 0;
            for (int j = 0; j < m.cols; ++j) {
                const double w = m.v[static_cast<std::size_t>(i) * m.cols + j];
                sum += w;
                // Outer w = k / H; inner w = (k / H + 1 / m) / 2 = (m k + H) / (2 m H).
                const long k = inner ? std::lround((w * 2 * c.cols * H - H) / c.cols) : std::lround(w * H);
                const double exact = inner ? double(c.cols * k + H) / (2.0 * c.cols * H) : double(k) / H;
                EXPECT_EQ(w, exact) << i << "," << j;
                parts.push_back(k);
                total += k;
            }
            // Integer numerators test the simplex exactly, while the floating-point sum needs a
            // tolerance for rounding.
            EXPECT_EQ(total, H) << i;
            EXPECT_NEAR(sum, 1.0, 1e-15);
            // The layer flag keeps an outer and an inner row with equal numerators from counting
            // as duplicates.
            parts.push_back(inner);
            EXPECT_TRUE(seen.insert(parts).second) << "duplicate row " << i;
        }
    }
}

TEST(Weightgen, BadArguments) {
    const std::string usage = "Syntax: " + kiv_test::bin_path("weightgen") +
                              " nobj divisions [inner_divisions] output_file\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{}, usage},
        {{"3", "12"}, usage},
        {{"3", "12", "2", "1", "w.txt"}, usage},
        {{"1", "12", "w.txt"}, "Error, nobj must be at least 2.\n"},
        {{"3", "0", "w.txt"}, "Error, divisions must be at least 1.\n"},
        {{"3", "2", "0", "w.txt"}, "Error, inner_divisions must be at least 1.\n"},
        {{"3", "12x", "w.txt"}, "Error, invalid divisions 12x.\n"},
        {{"x", "12", "w.txt"}, "Error, invalid nobj x.\n"},
        {{"20", "100", "w.txt"}, "Error, too many weight vectors (more than 10000000).\n"},
        {{"3", "2", "nodir/w.txt"}, "Error to open file nodir/w.txt\n"},
    };
    // One directory serves all cases, so the final check covers every rejected run that named
    // w.txt.
    kiv_test::TempDir dir;
    for (const Case& c : cases) {
        const auto r = kiv_test::run_program("weightgen", c.args, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
    }
    EXPECT_FALSE(dir.exists("w.txt"));
}

}  // namespace
