// DTLZ1-DTLZ7 and their bounds.
#include <kiv/benchmark/dtlz.h>

#include <cmath>

#include <kiv/benchmark/family.h>

// DTLZ1 to DTLZ7 share one box, so every variable, position and distance alike, is bounded to
// 0..1.
void dtlzRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.0, 1.0); }

namespace {

// 100·(k + Σ ((x_i − 0.5)² − cos(20π·(x_i − 0.5)))) over the distance variables.
double dtlz1_g(const double* x, int n, int M) {
    const int k = n - M + 1;
    double sum = 0.0;
    // At x_i = 0.5 each term is 0 - cos(0) = -1, so the k terms cancel the k added below and g is
    // 0. With one variable at 0.6 and the rest at 0.5, its term is 0.01 - cos(2π) = -0.99 and g is
    // 1.
    for (int i = M - 1; i < n; ++i) sum += KIV_sq(x[i] - 0.5) - std::cos(20.0 * KIV_PI * (x[i] - 0.5));
    return 100.0 * (k + sum);
}

double dtlz2_g(const double* x, int n, int M) {
    double g = 0.0;
    for (int i = M - 1; i < n; ++i) g += KIV_sq(x[i] - 0.5);
    return g;
}

// f_m = (1 + g)·c_1·…·c_{M−m}·s_{M−m+1} with c_j = cos(a_j), s_j = sin(a_j).
// One running product serves every objective: each angle is evaluated once
// and the factors are multiplied in the same order as the formula.
template <typename Angle>
void dtlz_sphere(double* f, int M, double g, Angle angle) {
    double p = 1.0 + g;
    for (int i = 0; i < M - 1; ++i) {
        const double a = angle(i);
        // Objectives are written last to first. With M = 3, f[2] takes sin(a_0), f[1] takes
        // cos(a_0)·sin(a_1), and f[0] gets the product left over.
        f[M - 1 - i] = p * std::sin(a);
        p *= std::cos(a);
    }
    f[0] = p;
}

void dtlz56(KIV_MOP* mop, double* f, const double* x, double g) {
    const int M = mop->nobj;
    // The angles go into the problem's own buffer, which must hold M - 1 values and is overwritten
    // by each evaluation.
    double* theta = mop->t.data();
    if (M > 1) theta[0] = x[0] * KIV_PI / 2.0;
    // At g = 0 the angle is π/4 whatever x[j] is; at g = 1 it runs from π/8 to 3π/8.
    for (int j = 1; j < M - 1; ++j) theta[j] = KIV_PI / (4.0 * (1.0 + g)) * (1.0 + 2.0 * g * x[j]);
    dtlz_sphere(f, M, g, [theta](int j) { return theta[j]; });
    mop->feval++;
}

}  // namespace

void dtlz1(KIV_MOP* mop, double* f, const double* x) {
    const int M = mop->nobj;
    const double g = dtlz1_g(x, mop->nvar, M);
    double p = 0.5 * (1.0 + g);
    // The objectives add up to 0.5·(1 + g). With M = 3, g = 0 and x = (0.5, 0.5), f becomes
    // (0.125, 0.125, 0.25).
    for (int i = 0; i < M - 1; ++i) {
        f[M - 1 - i] = p * (1.0 - x[i]);
        p *= x[i];
    }
    f[0] = p;
    mop->feval++;
}

void dtlz2(KIV_MOP* mop, double* f, const double* x) {
    const double g = dtlz2_g(x, mop->nvar, mop->nobj);
    dtlz_sphere(f, mop->nobj, g, [x](int j) { return x[j] * KIV_PI / 2.0; });
    mop->feval++;
}

void dtlz3(KIV_MOP* mop, double* f, const double* x) {
    const double g = dtlz1_g(x, mop->nvar, mop->nobj);
    dtlz_sphere(f, mop->nobj, g, [x](int j) { return x[j] * KIV_PI / 2.0; });
    mop->feval++;
}

void dtlz4(KIV_MOP* mop, double* f, const double* x) {
    constexpr double kAlpha = 100.0;
    const double g = dtlz2_g(x, mop->nvar, mop->nobj);
    // The power pushes most positions towards angle 0: x[j] = 0.9 gives about 0.000027.
    dtlz_sphere(f, mop->nobj, g, [x](int j) { return std::pow(x[j], kAlpha) * KIV_PI / 2.0; });
    mop->feval++;
}

void dtlz5(KIV_MOP* mop, double* f, const double* x) {
    dtlz56(mop, f, x, dtlz2_g(x, mop->nvar, mop->nobj));
}

void dtlz6(KIV_MOP* mop, double* f, const double* x) {
    double g = 0.0;
    // The small exponent keeps g large near the optimum: x[i] = 0.001 still adds about 0.5.
    for (int i = mop->nobj - 1; i < mop->nvar; ++i) g += std::pow(x[i], 0.1);
    dtlz56(mop, f, x, g);
}

void dtlz7(KIV_MOP* mop, double* f, const double* x) {
    const int M = mop->nobj;
    const int n = mop->nvar;
    const int k = n - M + 1;
    double sum = 0.0;
    for (int i = M - 1; i < n; ++i) sum += x[i];
    // g already includes its 1 and runs from 1 to 10, so the factor 1 + g below is at least 2.
    const double g = 1.0 + 9.0 * sum / k;
    double h = M;
    for (int m = 0; m < M - 1; ++m) {
        f[m] = x[m];
        h -= (f[m] / (1.0 + g)) * (1.0 + std::sin(3.0 * KIV_PI * f[m]));
    }
    f[M - 1] = (1.0 + g) * h;
    mop->feval++;
}
