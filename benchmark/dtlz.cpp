// DTLZ1-DTLZ7 and their bounds.
#include <kiv/benchmark/dtlz.h>

#include <algorithm>
#include <cmath>

#include <kiv/benchmark/family.h>
#include <kiv/benchmark/refront.h>

void kiv::detail::dtlzRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.0, 1.0); }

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

void kiv::detail::dtlz1(KIV_MOP* mop, double* f, const double* x) {
    const int M = mop->nobj;
    const double g = dtlz1_g(x, mop->nvar, M);
    double p = 0.5 * (1.0 + g);
    for (int i = 0; i < M - 1; ++i) {
        f[M - 1 - i] = p * (1.0 - x[i]);
        p *= x[i];
    }
    f[0] = p;
    mop->feval++;
}

void kiv::detail::dtlz2(KIV_MOP* mop, double* f, const double* x) {
    const double g = dtlz2_g(x, mop->nvar, mop->nobj);
    dtlz_sphere(f, mop->nobj, g, [x](int j) { return x[j] * KIV_PI / 2.0; });
    mop->feval++;
}

void kiv::detail::dtlz3(KIV_MOP* mop, double* f, const double* x) {
    const double g = dtlz1_g(x, mop->nvar, mop->nobj);
    dtlz_sphere(f, mop->nobj, g, [x](int j) { return x[j] * KIV_PI / 2.0; });
    mop->feval++;
}

void kiv::detail::dtlz4(KIV_MOP* mop, double* f, const double* x) {
    constexpr double kAlpha = 100.0;
    const double g = dtlz2_g(x, mop->nvar, mop->nobj);
    dtlz_sphere(f, mop->nobj, g, [x](int j) { return std::pow(x[j], kAlpha) * KIV_PI / 2.0; });
    mop->feval++;
}

void kiv::detail::dtlz5(KIV_MOP* mop, double* f, const double* x) {
    dtlz56(mop, f, x, dtlz2_g(x, mop->nvar, mop->nobj));
}

void kiv::detail::dtlz6(KIV_MOP* mop, double* f, const double* x) {
    double g = 0.0;
    for (int i = mop->nobj - 1; i < mop->nvar; ++i) g += std::pow(x[i], 0.1);
    dtlz56(mop, f, x, g);
}

void kiv::detail::dtlz7(KIV_MOP* mop, double* f, const double* x) {
    const int M = mop->nobj;
    const int n = mop->nvar;
    const int k = n - M + 1;
    double sum = 0.0;
    for (int i = M - 1; i < n; ++i) sum += x[i];
    const double g = 1.0 + 9.0 * sum / k;
    double h = M;
    for (int m = 0; m < M - 1; ++m) {
        f[m] = x[m];
        h -= (f[m] / (1.0 + g)) * (1.0 + std::sin(3.0 * KIV_PI * f[m]));
    }
    f[M - 1] = (1.0 + g) * h;
    mop->feval++;
}

// ---------------------------------------------------------------------------
// Pareto sets: distance variables at 0.5 (0 for DTLZ6), g = 0.

namespace {

// Angles of a positive unit vector v in the product form used by DTLZ
// (f_M = sin a_0, f_{M-1} = cos a_0 sin a_1, ..., f_1 = cos a_0 ... cos a_{M-2}).
void angles(const double* v, int M, double* a) {
    double rest = 0.0;  // v_0^2 + ... + v_{M-2-i}^2, grown from the innermost angle out
    for (int i = M - 2; i >= 0; --i) {
        rest += v[M - 2 - i] * v[M - 2 - i];
        a[i] = std::atan2(v[M - 1 - i], std::sqrt(rest));
    }
}

struct Distance {
    int M, n;
    double value;
    void operator()(double* x) const {
        for (int i = M - 1; i < n; ++i) x[i] = value;
    }
};

// One objective: the single optimum.
KIV_FrontPlan single(const Distance& fill) {
    KIV_FrontPlan p;
    std::vector<double> x(fill.n);
    fill(x.data());
    p.finite.push_back(x);
    return p;
}

// DTLZ2-DTLZ4: the positive unit sphere; DTLZ4 maps x to x^100, undone by power 0.01.
KIV_FrontPlan sphere(const KIV_FrontContext& c, double power) {
    const int M = c.M;
    const Distance fill{M, c.n, 0.5};
    if (M == 1) return single(fill);
    if (M == 2)
        return KIV_FrontPlan::make_curve(false, [=](double u, double* x) {
            fill(x);
            x[0] = std::pow(u, power);
        });
    return KIV_FrontPlan::make_surface(KIV_FrontSampler::Sphere, M, false, [=](const double* v, double* x) {
        fill(x);
        kiv::detail::dtlz_sphere_position(v, M, power, x);
        return true;
    });
}

// DTLZ5 and DTLZ6: g = 0 makes every angle after the first pi/4: a quarter circle.
KIV_FrontPlan degenerate(const KIV_FrontContext& c, double distance) {
    const int M = c.M;
    const Distance fill{M, c.n, distance};
    if (M == 1) return single(fill);
    if (M > 3) KIV_Refront_unknown(c);
    return KIV_FrontPlan::make_curve(false, [=](double u, double* x) {
        fill(x);
        for (int i = 0; i < M - 1; ++i) x[i] = 0.5;
        x[0] = u;
    });
}

}  // namespace

// f = 0.5 (1 + g) s for s on the simplex: undo the product form from f_M inward.
void kiv::detail::dtlz_simplex_position(const double* s, int M, double* x) {
    double P = 1.0;
    for (int i = 0; i < M - 1; ++i) {
        const double xi = P > 1e-300 ? 1.0 - s[M - 1 - i] / P : 0.5;
        x[i] = std::clamp(xi, 0.0, 1.0);
        P *= x[i];
    }
}

void kiv::detail::dtlz_sphere_position(const double* v, int M, double power, double* x) {
    std::vector<double> a(M - 1);
    angles(v, M, a.data());
    for (int i = 0; i < M - 1; ++i) x[i] = std::pow(std::clamp(a[i] * 2.0 / KIV_PI, 0.0, 1.0), power);
}

KIV_FrontPlan kiv::detail::dtlz1_front(const KIV_FrontContext& c) {
    const int M = c.M;
    const Distance fill{M, c.n, 0.5};
    if (M == 1) return single(fill);
    if (M == 2)
        return KIV_FrontPlan::make_curve(false, [=](double u, double* x) {
            fill(x);
            x[0] = u;
        });
    return KIV_FrontPlan::make_surface(KIV_FrontSampler::Simplex, M, false, [=](const double* s, double* x) {
        fill(x);
        kiv::detail::dtlz_simplex_position(s, M, x);
        return true;
    });
}

KIV_FrontPlan kiv::detail::dtlz2_front(const KIV_FrontContext& c) { return sphere(c, 1.0); }

KIV_FrontPlan kiv::detail::dtlz4_front(const KIV_FrontContext& c) { return sphere(c, 0.01); }

KIV_FrontPlan kiv::detail::dtlz5_front(const KIV_FrontContext& c) { return degenerate(c, 0.5); }

KIV_FrontPlan kiv::detail::dtlz6_front(const KIV_FrontContext& c) { return degenerate(c, 0.0); }

KIV_FrontPlan kiv::detail::dtlz7_front(const KIV_FrontContext& c) {
    const int M = c.M, n = c.n;
    if (M == 1) return single(Distance{M, n, 0.5});
    // f_m = x_m for m < M with g = 1; 2^(M-1) disconnected pieces.
    const auto put = [=](const double* u, double* x) {
        for (int i = M - 1; i < n; ++i) x[i] = 0.0;
        for (int i = 0; i < M - 1; ++i) x[i] = u[i];
        return true;
    };
    if (M == 2) return KIV_FrontPlan::make_curve(true, [put](double u, double* x) { put(&u, x); });
    KIV_FrontPlan p = KIV_FrontPlan::make_surface(KIV_FrontSampler::Cube, M - 1, true, put);
    p.area = true;
    return p;
}
