#include <kiv/lib/stattest.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <kiv/lib/error.h>

#include "tests/support/support.h"

namespace {

std::vector<double> take(std::istringstream& in, int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v) in >> x;
    return v;
}

void expect_rel(double got, double want, const std::string& what) {
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << what;
        return;
    }
    EXPECT_LE(std::fabs(got - want), 1e-12 * std::fabs(want) + 1e-300) << what << ": " << got << " vs R " << want;
}

// Every case of the table that R's wilcox.test, p.adjust and friedman.test
// produced (tests/data/stattest_reference.R): exact and approximate rank-sum
// p-values with and without ties at sizes 5 to 100, Holm with a tie, Friedman
// with tied blocks.
TEST(Stattest, AgreesWithRToTwelveDigits) {
    std::istringstream all(kiv_test::read_file(kiv_test::source_path("tests/data/stattest_reference.txt")));
    std::string line;
    int cases = 0;
    while (std::getline(all, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "ranksum") {
            int nx = 0, ny = 0;
            in >> nx >> ny;
            const auto x = take(in, nx), y = take(in, ny);
            double W = 0, p = 0;
            in >> W >> p;
            const KIV_RankSum r = KIV_Stattest_ranksum(x.data(), nx, y.data(), ny);
            EXPECT_EQ(r.W, W) << line.substr(0, 40);
            expect_rel(r.p, p, "rank-sum p " + std::to_string(nx) + "x" + std::to_string(ny));
        } else if (kind == "holm") {
            int n = 0;
            in >> n;
            const auto p = take(in, n), want = take(in, n);
            std::vector<double> adj(static_cast<std::size_t>(n));
            KIV_Stattest_holm(adj.data(), p.data(), n);
            for (int i = 0; i < n; ++i) expect_rel(adj[i], want[i], "holm " + std::to_string(n));
        } else if (kind == "friedman") {
            int b = 0, k = 0;
            in >> b >> k;
            const auto y = take(in, b * k);
            double stat = 0, p = 0;
            in >> stat >> p;
            const KIV_Friedman f = KIV_Stattest_friedman(y.data(), b, k);
            expect_rel(f.statistic, stat, "friedman statistic");
            expect_rel(f.p, p, "friedman p");
            EXPECT_EQ(f.df, k - 1);
        } else if (kind == "qrange") {
            // R's qtukey stops its secant search at about 1e-4.
            int k = 0;
            double q = 0;
            in >> k >> q;
            EXPECT_NEAR(KIV_Stattest_qrange(0.05, k), q, 2e-4) << "k = " << k;
        } else {
            continue;
        }
        ++cases;
    }
    EXPECT_GT(cases, 0);
}

// The committed table is R's own output: rerun the script when R is here.
TEST(Stattest, ReferenceTableIsWhatRPrints) {
    if (std::system("command -v Rscript >/dev/null 2>&1") != 0) GTEST_SKIP() << "Rscript is not installed";
    kiv_test::TempDir dir;
    const auto r = kiv_test::run_program(
        "/bin/sh", {"-c", "Rscript \"$0\"", kiv_test::source_path("tests/data/stattest_reference.R")}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kiv_test::read_file(kiv_test::source_path("tests/data/stattest_reference.txt")));
}

TEST(Stattest, ExactDistributionByHand) {
    // m = n = 2: U takes 0,1,2,2,3,4 over the six subsets.
    const double want[] = {1 / 6.0, 2 / 6.0, 4 / 6.0, 5 / 6.0, 1.0};
    for (int q = 0; q <= 4; ++q) EXPECT_DOUBLE_EQ(KIV_Stattest_pwilcox(q, 2, 2), want[q]) << q;
    EXPECT_EQ(KIV_Stattest_pwilcox(-1, 2, 2), 0);
    // Separation of 3 against 3: p = 2 / C(6, 3).
    const double x[] = {1, 2, 3}, y[] = {4, 5, 6};
    const KIV_RankSum r = KIV_Stattest_ranksum(x, 3, y, 3);
    EXPECT_TRUE(r.exact);
    EXPECT_EQ(r.W, 0);
    EXPECT_DOUBLE_EQ(r.p, 0.1);
}

TEST(Stattest, EffectSizeAndCriticalDifference) {
    const double x[] = {3, 4, 5}, y[] = {1, 2, 4};
    // Pairs x > y: 3>1,3>2,4>1,4>2,5>1,5>2,5>4 = 7, one tie (4,4): (7 + 0.5) / 9.
    EXPECT_DOUBLE_EQ(KIV_Stattest_a12(x, 3, y, 3), 7.5 / 9);
    EXPECT_DOUBLE_EQ(KIV_Stattest_a12(y, 3, x, 3), 1.5 / 9);
    // Two treatments: the range of two normals is sqrt(2)|Z|, so q / sqrt(2) = z_0.975.
    EXPECT_NEAR(KIV_Stattest_qrange(0.05, 2) / std::sqrt(2.0), 1.959963984540054, 1e-9);
    EXPECT_NEAR(KIV_Stattest_nemenyi_cd(0.05, 4, 10), 2.569032 * std::sqrt(20.0 / 60), 2e-6);
}

TEST(Stattest, BadInputIsRefused) {
    const double nan = std::nan(""), x[] = {1, nan}, y[] = {1, 2};
    EXPECT_THROW(KIV_Stattest_ranksum(x, 2, y, 2), kiv::FatalError);
    EXPECT_THROW(KIV_Stattest_ranksum(y, 0, y, 2), kiv::FatalError);
    EXPECT_THROW(KIV_Stattest_friedman(y, 1, 1), kiv::FatalError);
    EXPECT_THROW(KIV_Stattest_qrange(1.5, 3), kiv::FatalError);
    // All values tied: no test is possible, NaN as in R.
    const double same[] = {1, 1, 1};
    EXPECT_TRUE(std::isnan(KIV_Stattest_ranksum(same, 3, same, 3).p));
    // Holm leaves NaN out of the family.
    const double p[] = {0.01, nan, 0.04};
    double adj[3];
    KIV_Stattest_holm(adj, p, 3);
    EXPECT_DOUBLE_EQ(adj[0], 0.02);
    EXPECT_TRUE(std::isnan(adj[1]));
    EXPECT_DOUBLE_EQ(adj[2], 0.04);
}

}  // namespace
