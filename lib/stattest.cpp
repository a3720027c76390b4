// Nonparametric tests for algorithm comparisons.
//   F. Wilcoxon, "Individual comparisons by ranking methods", Biometrics
//     Bulletin 1(6), 1945; H. B. Mann and D. R. Whitney, "On a test of whether
//     one of two random variables is stochastically larger than the other",
//     Annals of Mathematical Statistics 18(1), 1947 (the exact null
//     distribution counts the m-subsets of the ranks 1..m+n by their sum).
//   S. Holm, "A simple sequentially rejective multiple test procedure",
//     Scandinavian Journal of Statistics 6(2), 1979.
//   A. Vargha and H. D. Delaney, "A critique and improvement of the CL common
//     language effect size statistics of McGraw and Wong", Journal of
//     Educational and Behavioral Statistics 25(2), 2000.
//   M. Friedman, "The use of ranks to avoid the assumption of normality
//     implicit in the analysis of variance", JASA 32(200), 1937.
//   P. B. Nemenyi, "Distribution-free multiple comparisons", PhD thesis,
//     Princeton, 1963; J. Demšar, "Statistical comparisons of classifiers over
//     multiple data sets", JMLR 7, 2006 (critical difference diagrams).
#include <kiv/lib/stattest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>

#include <kiv/lib/error.h>

namespace {

// Average ranks (1-based) of v, ties sharing the mean of their places; adds
// t^3 - t of every group of t tied values to *ties.
void average_ranks(std::vector<double>& rank, const std::vector<double>& v, double* ties) {
    const std::size_t n = v.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
    rank.assign(n, 0);
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && v[order[j]] == v[order[i]]) ++j;
        const double r = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2;
        for (std::size_t t = i; t < j; ++t) rank[order[t]] = r;
        const double t = static_cast<double>(j - i);
        if (ties != nullptr) *ties += t * t * t - t;
        i = j;
    }
}

void refuse_nan(const double* x, int n, const char* what) {
    for (int i = 0; i < n; ++i)
        if (std::isnan(x[i])) kiv::fatalf("Error, %s holds a NaN value.\n", what);
}

// Counts of the Mann-Whitney statistic U = 0..m*n under the null hypothesis:
// the m-subsets of {1..m+n} by rank sum, built one rank at a time (only
// additions of non-negative counts, so no cancellation).
std::vector<long double> u_counts(int m, int n) {
    const int N = m + n;
    const int umax = m * n;
    const int base = m * (m + 1) / 2;
    const int smax = base + umax;
    std::vector<std::vector<long double>> c(static_cast<std::size_t>(m) + 1,
                                            std::vector<long double>(static_cast<std::size_t>(smax) + 1, 0));
    c[0][0] = 1;
    for (int j = 1; j <= N; ++j) {
        for (int k = std::min(j, m); k >= 1; --k) {
            auto& dst = c[static_cast<std::size_t>(k)];
            const auto& src = c[static_cast<std::size_t>(k) - 1];
            for (int s = smax; s >= j; --s) dst[static_cast<std::size_t>(s)] += src[static_cast<std::size_t>(s - j)];
        }
    }
    std::vector<long double> u(static_cast<std::size_t>(umax) + 1);
    for (int k = 0; k <= umax; ++k) u[static_cast<std::size_t>(k)] = c[static_cast<std::size_t>(m)][static_cast<std::size_t>(base + k)];
    return u;
}

// P(U <= q) and P(U >= q) of the exact distribution, each summed over its own
// tail so that small upper tails keep their relative precision.
void exact_tails(double q, int m, int n, double* lower, double* upper) {
    const std::vector<long double> u = u_counts(m, n);
    long double total = 0;
    for (long double c : u) total += c;
    long double lo = 0, hi = 0;
    for (std::size_t k = 0; k < u.size(); ++k) {
        const double kd = static_cast<double>(k);
        if (kd <= q) lo += u[k];
        if (kd >= q) hi += u[k];
    }
    if (lower != nullptr) *lower = static_cast<double>(lo / total);
    if (upper != nullptr) *upper = static_cast<double>(hi / total);
}

double normal_cdf(double z) { return boost::math::cdf(boost::math::normal(), z); }
double normal_ccdf(double z) { return boost::math::cdf(boost::math::complement(boost::math::normal(), z)); }
double normal_pdf(double z) { return boost::math::pdf(boost::math::normal(), z); }

}  // namespace

namespace {

// The sum of x's average ranks in x followed by y; the ties are added to *ties
// (if not null) as by average_ranks.
double rank_sum(const double* x, int nx, const double* y, int ny, double* ties) {
    std::vector<double> all(x, x + nx);
    all.insert(all.end(), y, y + ny);
    std::vector<double> rank;
    average_ranks(rank, all, ties);
    double rx = 0;
    for (int i = 0; i < nx; ++i) rx += rank[static_cast<std::size_t>(i)];
    return rx;
}

}  // namespace

double KIV_Stattest_pwilcox(double q, int nx, int ny) {
    if (nx < 1 || ny < 1) kiv::fatal("Error, a rank-sum test needs at least one value in each sample.\n");
    q = std::floor(q + 1e-7);
    if (q < 0) return 0;
    if (q >= static_cast<double>(nx) * ny) return 1;
    double lower = 0;
    exact_tails(q, nx, ny, &lower, nullptr);
    return lower;
}

KIV_RankSum KIV_Stattest_ranksum(const double* x, int nx, const double* y, int ny) {
    if (nx < 1 || ny < 1) kiv::fatal("Error, a rank-sum test needs at least one value in each sample.\n");
    refuse_nan(x, nx, "a sample of the rank-sum test");
    refuse_nan(y, ny, "a sample of the rank-sum test");
    double ties = 0;
    const double rx = rank_sum(x, nx, y, ny, &ties);
    KIV_RankSum r;
    r.W = rx - static_cast<double>(nx) * (nx + 1) / 2;
    const double mn = static_cast<double>(nx) * ny;
    if (nx < 50 && ny < 50 && ties == 0) {
        r.exact = true;
        double tail = 0;
        if (r.W > mn / 2)
            exact_tails(r.W, nx, ny, nullptr, &tail);
        else
            exact_tails(r.W, nx, ny, &tail, nullptr);
        r.p = std::min(2 * tail, 1.0);
        return r;
    }
    const double N = static_cast<double>(nx) + ny;
    const double sigma = std::sqrt((mn / 12) * ((N + 1) - ties / (N * (N - 1))));
    double z = r.W - mn / 2;
    const double correction = z > 0 ? 0.5 : (z < 0 ? -0.5 : 0.0);
    z = (z - correction) / sigma;
    // Every value tied: no test is possible (R answers NaN too).
    r.p = std::isfinite(z) ? 2 * std::min(normal_cdf(z), normal_ccdf(z)) : std::numeric_limits<double>::quiet_NaN();
    return r;
}

void KIV_Stattest_holm(double* adj, const double* p, int n) {
    std::vector<int> order;
    for (int i = 0; i < n; ++i)
        if (!std::isnan(p[i])) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return p[a] < p[b]; });
    const int m = static_cast<int>(order.size());
    std::vector<double> out(static_cast<std::size_t>(n), std::numeric_limits<double>::quiet_NaN());
    double running = 0;
    for (int i = 0; i < m; ++i) {
        running = std::max(running, static_cast<double>(m - i) * p[order[static_cast<std::size_t>(i)]]);
        out[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = std::min(1.0, running);
    }
    std::copy(out.begin(), out.end(), adj);
}

double KIV_Stattest_a12(const double* x, int nx, const double* y, int ny) {
    if (nx < 1 || ny < 1) kiv::fatal("Error, an effect size needs at least one value in each sample.\n");
    refuse_nan(x, nx, "a sample of the effect size");
    refuse_nan(y, ny, "a sample of the effect size");
    const double rx = rank_sum(x, nx, y, ny, nullptr);
    return (rx / nx - (nx + 1) / 2.0) / ny;
}

KIV_Friedman KIV_Stattest_friedman(const double* y, int blocks, int k) {
    if (blocks < 1 || k < 2) kiv::fatal("Error, Friedman's test needs at least one block and two treatments.\n");
    refuse_nan(y, blocks * k, "the table of Friedman's test");
    KIV_Friedman f;
    f.df = k - 1;
    std::vector<double> R(static_cast<std::size_t>(k), 0), row, rank;
    double ties = 0;
    for (int b = 0; b < blocks; ++b) {
        row.assign(y + static_cast<std::size_t>(b) * k, y + static_cast<std::size_t>(b + 1) * k);
        average_ranks(rank, row, &ties);
        for (int j = 0; j < k; ++j) R[static_cast<std::size_t>(j)] += rank[static_cast<std::size_t>(j)];
    }
    const double n = blocks;
    double ss = 0;
    for (double r : R) ss += (r - n * (k + 1) / 2) * (r - n * (k + 1) / 2);
    f.statistic = 12 * ss / (n * k * (k + 1) - ties / (k - 1));
    f.p = std::isfinite(f.statistic)
              ? boost::math::cdf(boost::math::complement(boost::math::chi_squared(f.df), f.statistic))
              : std::numeric_limits<double>::quiet_NaN();
    f.mean_rank.resize(static_cast<std::size_t>(k));
    for (int j = 0; j < k; ++j) f.mean_rank[static_cast<std::size_t>(j)] = R[static_cast<std::size_t>(j)] / n;
    return f;
}

namespace {

// P(range of k standard normals <= q) = k * integral phi(z) (Phi(z) - Phi(z - q))^(k-1) dz,
// by composite Simpson over the range where the integrand is not negligible.
double prange(double q, int k) {
    if (q <= 0) return 0;
    const double a = -9, b = 9 + q;
    const int steps = 6000;
    const double h = (b - a) / steps;
    double sum = 0;
    for (int i = 0; i <= steps; ++i) {
        const double z = a + i * h;
        const double d = normal_cdf(z) - normal_cdf(z - q);
        const double v = normal_pdf(z) * std::pow(std::max(d, 0.0), k - 1);
        sum += v * (i == 0 || i == steps ? 1 : (i % 2 ? 4 : 2));
    }
    return std::min(1.0, k * sum * h / 3);
}

}  // namespace

double KIV_Stattest_qrange(double alpha, int k) {
    if (k < 2) kiv::fatal("Error, a studentized range needs at least two treatments.\n");
    if (!(alpha > 0 && alpha < 1)) kiv::fatal("Error, the significance level must lie strictly between 0 and 1.\n");
    double lo = 0, hi = 20;
    for (int i = 0; i < 200 && hi - lo > 1e-13; ++i) {
        const double mid = (lo + hi) / 2;
        (prange(mid, k) < 1 - alpha ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

double KIV_Stattest_nemenyi_cd(double alpha, int k, int blocks) {
    if (blocks < 1) kiv::fatal("Error, a critical difference needs at least one block.\n");
    return KIV_Stattest_qrange(alpha, k) / std::sqrt(2.0) *
           std::sqrt(static_cast<double>(k) * (k + 1) / (6.0 * blocks));
}
