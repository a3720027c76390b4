// ZDT1-ZDT6 and their bounds.
#include <kiv/benchmark/zdt.h>

#include <algorithm>
#include <cmath>

#include <kiv/benchmark/family.h>
#include <kiv/benchmark/refront.h>
#include <kiv/lib/error.h>

void kiv::detail::zdtRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.0, 1.0); }
void kiv::detail::zdt4Range(KIV_MOP* mop) {
    kiv::messagef("zdt4Range\n");
    if (mop->nvar < 1) return;
    mop->xmin[0] = 0.0;
    mop->xmax[0] = 1.0;
    KIV_Benchmark_fill_range(mop, 1, -5.0, 5.0);
}

namespace {

// 1 + 9·(x_2 + … + x_n)/(n − 1)
double zdt_g(const double* x, int n) {
    double sum = 0.0;
    for (int i = 1; i < n; ++i) sum += x[i];
    return 1.0 + 9.0 * sum / (n - 1.0);
}

}  // namespace

void kiv::detail::zdt1(KIV_MOP* mop, double* f, const double* x) {
    const double g = zdt_g(x, mop->nvar);
    f[0] = x[0];
    f[1] = g * (1.0 - std::sqrt(f[0] / g));
    mop->feval++;
}

void kiv::detail::zdt2(KIV_MOP* mop, double* f, const double* x) {
    const double g = zdt_g(x, mop->nvar);
    f[0] = x[0];
    f[1] = g * (1.0 - KIV_sq(f[0] / g));
    mop->feval++;
}

void kiv::detail::zdt3(KIV_MOP* mop, double* f, const double* x) {
    const double g = zdt_g(x, mop->nvar);
    f[0] = x[0];
    f[1] = g * (1.0 - std::sqrt(f[0] / g) - (f[0] / g) * std::sin(10.0 * KIV_PI * f[0]));
    mop->feval++;
}

void kiv::detail::zdt4(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    double g = 1.0 + 10.0 * (n - 1);
    for (int i = 1; i < n; ++i) g += x[i] * x[i] - 10.0 * std::cos(4.0 * KIV_PI * x[i]);
    f[0] = x[0];
    f[1] = g * (1.0 - std::sqrt(x[0] / g));
    mop->feval++;
}

// Binary ZDT5. Every variable is one bit (a value of at least 0.5 is a one).
// The first string is bits 1 .. min(30, n - 1); the remaining bits form
// strings of 5 in order, the last one shorter when they do not divide evenly.
// f1 = 1 + u(first string); g = sum of v over the other strings with
// v(u) = 2 + u for u < L and 1 for u = L (L the string's length); f2 = g / f1.
// With n = 80 this is the published problem (30 bits, then ten 5-bit strings).
void kiv::detail::zdt5(KIV_MOP* mop, double* f, const double* x) {
    constexpr int kFirst = 30;
    constexpr int kString = 5;
    const int n = mop->nvar;
    const int first = std::min(kFirst, n - 1);
    int ones = 0;
    for (int i = 0; i < first; ++i) ones += x[i] >= 0.5 ? 1 : 0;
    const double f1 = 1.0 + ones;
    double g = 0.0;
    for (int start = std::max(first, 0); start < n; start += kString) {
        const int len = std::min(kString, n - start);
        int u = 0;
        for (int i = start; i < start + len; ++i) u += x[i] >= 0.5 ? 1 : 0;
        g += u < len ? 2.0 + u : 1.0;
    }
    f[0] = f1;
    f[1] = g / f1;
    mop->feval++;
}

void kiv::detail::zdt6(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    double sum = 0.0;
    for (int i = 1; i < n; ++i) sum += x[i];
    const double g = 1.0 + 9.0 * std::pow(sum / (n - 1.0), 0.25);
    f[0] = 1.0 - std::exp(-4.0 * x[0]) * std::pow(std::sin(6.0 * KIV_PI * x[0]), 6.0);
    f[1] = g * (1.0 - KIV_sq(f[0] / g));
    mop->feval++;
}

// ---------------------------------------------------------------------------
// Pareto sets: g = 1 with every variable but x_1 at 0.

namespace {

KIV_FrontPlan first_variable(int n, double x1max, bool filter) {
    return KIV_FrontPlan::make_curve(filter, [n, x1max](double u, double* x) {
        std::fill(x, x + n, 0.0);
        x[0] = u * x1max;
    });
}

}  // namespace

KIV_FrontPlan kiv::detail::zdt_front(const KIV_FrontContext& c) { return first_variable(c.n, 1.0, false); }

KIV_FrontPlan kiv::detail::zdt3_front(const KIV_FrontContext& c) { return first_variable(c.n, 1.0, true); }

KIV_FrontPlan kiv::detail::zdt6_front(const KIV_FrontContext& c) {
    // f_1 falls from 1 to its minimum on [0, x*], x* = atan(9 pi)/(6 pi), and folds back after.
    return first_variable(c.n, std::atan(9.0 * KIV_PI) / (6.0 * KIV_PI), false);
}

KIV_FrontPlan kiv::detail::zdt5_front(const KIV_FrontContext& c) {
    // f_1 = 1 + ones of the first string; g is least (1 per string) with every other bit set.
    const int n = c.n;
    KIV_FrontPlan p;
    const int first = std::min(30, n - 1);
    for (int ones = 0; ones <= std::max(first, 0); ++ones) {
        std::vector<double> x(n, 1.0);
        for (int i = 0; i < first; ++i) x[i] = i < ones ? 1.0 : 0.0;
        p.finite.push_back(x);
    }
    return p;
}
