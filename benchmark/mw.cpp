// MW1-MW14, their bounds and constraints.
#include <kiv/benchmark/mw.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <kiv/benchmark/dtlz.h>
#include <kiv/benchmark/family.h>
#include <kiv/benchmark/refront.h>

namespace kiv::detail {

void mwRange(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.0, 1.0); }
void mw6Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.0, 1.1); }
void mw11Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.0, std::sqrt(2.0)); }
void mw1314Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.0, 1.5); }

namespace {

// The three distance functions of the paper over x_M..x_n (0-based M−1..n−1),
// each at least 1.
// g1: 1 + Σ 1 − exp(−10·(x_i^(n−M) − 0.5 − i/(2n))²)
double g1(const KIV_MOP* mop, const double* x) {
    const int n = mop->nvar;
    const int M = mop->nobj;
    double s = 1.0;
    for (int i = M - 1; i < n; ++i) {
        const double d = std::pow(x[i], n - M) - 0.5 - i / (2.0 * n);
        s += 1.0 - std::exp(-10.0 * d * d);
    }
    return s;
}

// g2: 1 + Σ 1.5 + 0.1/n·z_i² − 1.5·cos(2π·z_i), z_i = 1 − exp(−10·(x_i − i/n)²)
double g2(const KIV_MOP* mop, const double* x) {
    const int n = mop->nvar;
    const int M = mop->nobj;
    double s = 1.0;
    for (int i = M - 1; i < n; ++i) {
        const double z = 1.0 - std::exp(-10.0 * KIV_sq(x[i] - static_cast<double>(i) / n));
        s += 1.5 + (0.1 / n) * z * z - 1.5 * std::cos(2.0 * KIV_PI * z);
    }
    return s;
}

// g3: 1 + Σ 2·(x_i + (x_{i−1} − 0.5)² − 1)²
double g3(const KIV_MOP* mop, const double* x) {
    const int n = mop->nvar;
    const int M = mop->nobj;
    double s = 1.0;
    for (int i = M - 1; i < n; ++i) s += 2.0 * KIV_sq(x[i] + KIV_sq(x[i - 1] - 0.5) - 1.0);
    return s;
}

// f1 = x1, f2 = g·(1 − a·f1/g) (MW1: a = 0.85; MW2, MW3: a = 1).
void linear2(double* f, const double* x, double g, double a) {
    f[0] = x[0];
    f[1] = g * (1.0 - a * f[0] / g);
}

// f1 = g·x1, f2 = g·√(r² − (f1/g)²) (MW5, MW6, MW7, MW11), x1 in [0, r]; on
// the bound x1 = r the difference may round below 0, and is taken as 0.
void circle2(double* f, const double* x, double g, double r2) {
    f[0] = g * x[0];
    f[1] = g * std::sqrt(std::max(0.0, r2 - KIV_sq(f[0] / g)));
}

double r2(const double* f) { return f[0] * f[0] + f[1] * f[1]; }

}  // namespace

void mw1(KIV_MOP* mop, double* f, const double* x) {
    linear2(f, x, g1(mop, x), 0.85);
    mop->feval++;
}

void mw2(KIV_MOP* mop, double* f, const double* x) {
    linear2(f, x, g2(mop, x), 1.0);
    mop->feval++;
}

void mw3(KIV_MOP* mop, double* f, const double* x) {
    linear2(f, x, g3(mop, x), 1.0);
    mop->feval++;
}

// f_m = g·(1 − x1)·…·(1 − x_{M−m})·x_{M−m+1}: a linear front, f_1 + … + f_M = g.
void mw4(KIV_MOP* mop, double* f, const double* x) {
    const int M = mop->nobj;
    double p = g1(mop, x);
    for (int i = 0; i < M - 1; ++i) {
        f[M - 1 - i] = p * x[i];
        p *= 1.0 - x[i];
    }
    f[0] = p;
    mop->feval++;
}

void mw5(KIV_MOP* mop, double* f, const double* x) {
    circle2(f, x, g1(mop, x), 1.0);
    mop->feval++;
}

void mw6(KIV_MOP* mop, double* f, const double* x) {
    circle2(f, x, g2(mop, x), 1.1 * 1.1);
    mop->feval++;
}

void mw7(KIV_MOP* mop, double* f, const double* x) {
    circle2(f, x, g3(mop, x), 1.0);
    mop->feval++;
}

// f_m = g·cos(x1·π/2)·…·sin(x_{M−m+1}·π/2), the spherical front of DTLZ2.
void mw8(KIV_MOP* mop, double* f, const double* x) {
    const int M = mop->nobj;
    double p = g2(mop, x);
    for (int i = 0; i < M - 1; ++i) {
        const double a = x[i] * KIV_PI / 2.0;
        f[M - 1 - i] = p * std::sin(a);
        p *= std::cos(a);
    }
    f[0] = p;
    mop->feval++;
}

void mw9(KIV_MOP* mop, double* f, const double* x) {
    const double g = g1(mop, x);
    f[0] = g * x[0];
    f[1] = g * (1.0 - std::pow(f[0] / g, 0.6));
    mop->feval++;
}

void mw10(KIV_MOP* mop, double* f, const double* x) {
    const double g = g2(mop, x);
    f[0] = g * std::pow(x[0], mop->nvar);
    f[1] = g * (1.0 - KIV_sq(f[0] / g));
    mop->feval++;
}

void mw11(KIV_MOP* mop, double* f, const double* x) {
    circle2(f, x, g3(mop, x), 2.0);
    mop->feval++;
}

void mw12(KIV_MOP* mop, double* f, const double* x) {
    const double g = g1(mop, x);
    f[0] = g * x[0];
    const double u = f[0] / g;
    f[1] = g * (0.85 - 0.8 * u - 0.08 * std::fabs(std::sin(3.2 * KIV_PI * u)));
    mop->feval++;
}

void mw13(KIV_MOP* mop, double* f, const double* x) {
    const double g = g2(mop, x);
    f[0] = g * x[0];
    const double u = f[0] / g;
    f[1] = g * (5.0 - std::exp(u) - 0.5 * std::fabs(std::sin(3.0 * KIV_PI * u)));
    mop->feval++;
}

// f_i = x_i (i < M), f_M = g/(M−1)·Σ_{i<M} 6 − exp(f_i) − 1.5·sin(1.1π·f_i²)
void mw14(KIV_MOP* mop, double* f, const double* x) {
    const int M = mop->nobj;
    const double g = g3(mop, x);
    double s = 0.0;
    for (int i = 0; i < M - 1; ++i) {
        f[i] = x[i];
        s += 6.0 - std::exp(f[i]) - 1.5 * std::sin(1.1 * KIV_PI * f[i] * f[i]);
    }
    f[M - 1] = g / (M - 1) * s;
    mop->feval++;
}

void mw1Con(KIV_MOP*, double* g, const double* f, const double*) {
    const double l = std::sqrt(2.0) * f[1] - std::sqrt(2.0) * f[0];
    g[0] = f[0] + f[1] - 1.0 - 0.5 * std::pow(std::sin(2.0 * KIV_PI * l), 8.0);
}

void mw2Con(KIV_MOP*, double* g, const double* f, const double*) {
    const double l = std::sqrt(2.0) * f[1] - std::sqrt(2.0) * f[0];
    g[0] = f[0] + f[1] - 1.0 - 0.5 * std::pow(std::sin(3.0 * KIV_PI * l), 8.0);
}

void mw3Con(KIV_MOP*, double* g, const double* f, const double*) {
    const double l = std::sqrt(2.0) * f[1] - std::sqrt(2.0) * f[0];
    const double s = std::sin(0.75 * KIV_PI * l);
    g[0] = f[0] + f[1] - 1.05 - 0.45 * std::pow(s, 6.0);
    g[1] = 0.85 - f[0] - f[1] + 0.3 * s * s;
}

void mw4Con(KIV_MOP* mop, double* g, const double* f, const double*) {
    const int M = mop->nobj;
    double s = 0.0;
    for (int i = 0; i < M - 1; ++i) s += f[i];
    const double l = f[M - 1] - s;
    g[0] = s + f[M - 1] - (1.0 + 0.4 * std::pow(std::sin(2.5 * KIV_PI * l), 8.0));
}

void mw5Con(KIV_MOP*, double* g, const double* f, const double*) {
    const double l1 = std::atan(f[1] / f[0]);
    const double l2 = 0.5 * KIV_PI - 2.0 * std::fabs(l1 - 0.25 * KIV_PI);
    const double q = r2(f);
    g[0] = q - KIV_sq(1.7 - 0.2 * std::sin(2.0 * l1));
    g[1] = KIV_sq(1.0 + 0.5 * std::sin(6.0 * std::pow(l2, 3.0))) - q;
    g[2] = KIV_sq(1.0 - 0.45 * std::sin(6.0 * std::pow(l2, 3.0))) - q;
}

void mw6Con(KIV_MOP*, double* g, const double* f, const double*) {
    const double l = std::pow(std::cos(6.0 * std::pow(std::atan(f[1] / f[0]), 4.0)), 10.0);
    g[0] = KIV_sq(f[0] / (1.0 + 0.15 * l)) + KIV_sq(f[1] / (1.0 + 0.75 * l)) - 1.0;
}

void mw7Con(KIV_MOP*, double* g, const double* f, const double*) {
    const double s = std::sin(4.0 * std::atan(f[1] / f[0]));
    const double q = r2(f);
    g[0] = q - KIV_sq(1.2 + 0.4 * std::pow(s, 16.0));
    g[1] = KIV_sq(1.15 - 0.2 * std::pow(s, 8.0)) - q;
}

void mw8Con(KIV_MOP* mop, double* g, const double* f, const double*) {
    const int M = mop->nobj;
    double q = 0.0;
    for (int i = 0; i < M; ++i) q += f[i] * f[i];
    const double l = std::asin(f[M - 1] / std::sqrt(q));
    g[0] = q - KIV_sq(1.25 - 0.5 * KIV_sq(std::sin(6.0 * l)));
}

void mw9Con(KIV_MOP*, double* g, const double* f, const double*) {
    const double t1 = (1.0 - 0.64 * f[0] * f[0] - f[1]) * (1.0 - 0.36 * f[0] * f[0] - f[1]);
    const double t2 = 1.35 * 1.35 - KIV_sq(f[0] + 0.35) - f[1];
    const double t3 = 1.15 * 1.15 - KIV_sq(f[0] + 0.15) - f[1];
    g[0] = std::min(t1, t2 * t3);
}

void mw10Con(KIV_MOP*, double* g, const double* f, const double*) {
    const double q = f[0] * f[0];
    g[0] = -(2.0 - 4.0 * q - f[1]) * (2.0 - 8.0 * q - f[1]);
    g[1] = (2.0 - 2.0 * q - f[1]) * (2.0 - 16.0 * q - f[1]);
    g[2] = (1.0 - q - f[1]) * (1.2 - 1.2 * q - f[1]);
}

void mw11Con(KIV_MOP*, double* g, const double* f, const double*) {
    const double q = f[0] * f[0];
    g[0] = -(3.0 - q - f[1]) * (3.0 - 2.0 * q - f[1]);
    g[1] = (3.0 - 0.625 * q - f[1]) * (3.0 - 7.0 * q - f[1]);
    g[2] = -(1.62 - 0.18 * q - f[1]) * (1.125 - 0.125 * q - f[1]);
    g[3] = (2.07 - 0.23 * q - f[1]) * (0.63 - 0.07 * q - f[1]);
}

void mw12Con(KIV_MOP*, double* g, const double* f, const double*) {
    const double a = f[0];
    const double b = f[1];
    const auto s = [](double v) { return 0.08 * std::sin(2.0 * KIV_PI * v); };
    g[0] = -(1.0 - 0.625 * a - b + s(b - a / 1.6)) * (1.4 - 0.875 * a - b + s(b / 1.4 - a / 1.6));
    g[1] = (1.0 - 0.8 * a - b + s(b - a / 1.5)) * (1.8 - 1.125 * a - b + s(b / 1.8 - a / 1.6));
}

void mw13Con(KIV_MOP*, double* g, const double* f, const double*) {
    const double a = f[0];
    const double b = f[1];
    const double s = 0.5 * std::sin(3.0 * KIV_PI * a);
    g[0] = -(5.0 - (1.0 + a + 0.5 * a * a) - s - b) * (5.0 - (1.0 + 0.7 * a) - s - b);
    g[1] = (5.0 - std::exp(a) - s - b) * (5.0 - (1.0 + 0.4 * a) - s - b);
}

void mw14Con(KIV_MOP* mop, double* g, const double* f, const double*) {
    const int M = mop->nobj;
    double s = 0.0;
    for (int i = 0; i < M - 1; ++i)
        s += 6.1 - (1.0 + f[i] + 0.5 * f[i] * f[i] + 1.5 * std::sin(1.1 * KIV_PI * f[i] * f[i]));
    g[0] = f[M - 1] - s / (M - 1);
}

}  // namespace kiv::detail

// ---------------------------------------------------------------------------
// Pareto fronts. Every objective grows with g at a fixed position, so the
// constrained front lies, for each position, at the least g >= 1 that is
// feasible: on the unconstrained front (g = 1) where the constraints keep it,
// on a constraint boundary elsewhere; the candidates of positions whose
// least feasible point is dominated are removed. g is raised along one path
// per distance function, each making it grow with t in [0, 1]; the path is
// scanned in 400 steps and the first feasible step bisected to the last bit.

namespace {

enum class Distance { G1, G2, G3 };

// The distance variables x_{M-1}..x_{n-1} (0-based) for t, the position
// variables already written.
void distance(const KIV_MOP* mop, Distance kind, double t, double* x) {
    const int n = mop->nvar, M = mop->nobj;
    for (int i = M - 1; i < n; ++i) {
        switch (kind) {
            case Distance::G1:  // d_i = x_i^(n-M) - 0.5 - i/(2n) = -t/2: g = 1 + L (1 - exp(-2.5 t^2))
                x[i] = std::pow(0.5 + i / (2.0 * n) - 0.5 * t, 1.0 / (n - M));
                break;
            case Distance::G2: {  // x_i - i/n = ±0.2633 t: z_i runs from 0 to 1/2, where 1.5 - 1.5 cos(2 pi z) peaks
                const double d = 0.2633 * t, at = static_cast<double>(i) / n;
                x[i] = at + d <= mop->xmax[i] ? at + d : at - d;
                break;
            }
            case Distance::G3: {  // x_i + (x_{i-1} - 0.5)^2 - 1 = ±t/2: g = 1 + L t^2/2
                const double base = 1.0 - KIV_sq(x[i - 1] - 0.5);
                x[i] = base >= 0.5 ? base - 0.5 * t : base + 0.5 * t;
                break;
            }
        }
    }
}

// Moves x (positions written) to its least feasible distance; false when none is.
bool lift(const KIV_FrontContext& c, Distance kind, double* x) {
    const KIV_MOP* mop = c.mop;
    return KIV_Refront_least_feasible(c, 0.0, 1.0, 400, [mop, kind](double t, double* y) { distance(mop, kind, t, y); },
                                      x);
}

// Two objectives over x_1 = top * u (MW10: x_1 = u^(1/n), so that f_1 = u).
KIV_FrontPlan line(const KIV_FrontContext& c, Distance kind, double top, bool root = false) {
    const int n = c.n;
    return KIV_FrontPlan::make_curve(true, [c, kind, top, root, n](double u, double* x) {
        x[0] = root ? std::pow(u, 1.0 / n) : top * u;
        lift(c, kind, x);
    });
}

}  // namespace

KIV_FrontPlan kiv::detail::mw1_front(const KIV_FrontContext& c) { return line(c, Distance::G1, 1.0); }
KIV_FrontPlan kiv::detail::mw2_front(const KIV_FrontContext& c) { return line(c, Distance::G2, 1.0); }
KIV_FrontPlan kiv::detail::mw3_front(const KIV_FrontContext& c) { return line(c, Distance::G3, 1.0); }
KIV_FrontPlan kiv::detail::mw5_front(const KIV_FrontContext& c) { return line(c, Distance::G1, 1.0); }
KIV_FrontPlan kiv::detail::mw6_front(const KIV_FrontContext& c) { return line(c, Distance::G2, 1.1); }
KIV_FrontPlan kiv::detail::mw7_front(const KIV_FrontContext& c) { return line(c, Distance::G3, 1.0); }
KIV_FrontPlan kiv::detail::mw9_front(const KIV_FrontContext& c) { return line(c, Distance::G1, 1.0); }
KIV_FrontPlan kiv::detail::mw10_front(const KIV_FrontContext& c) { return line(c, Distance::G2, 1.0, true); }
KIV_FrontPlan kiv::detail::mw11_front(const KIV_FrontContext& c) { return line(c, Distance::G3, std::sqrt(2.0)); }
KIV_FrontPlan kiv::detail::mw12_front(const KIV_FrontContext& c) { return line(c, Distance::G1, 1.0); }
KIV_FrontPlan kiv::detail::mw13_front(const KIV_FrontContext& c) { return line(c, Distance::G2, 1.5); }

// f = g s for s on the unit simplex: f_M = g x_0, f_{M-1} = g (1 - x_0) x_1, ...
KIV_FrontPlan kiv::detail::mw4_front(const KIV_FrontContext& c) {
    const int M = c.M;
    if (M == 2) return line(c, Distance::G1, 1.0);
    return KIV_FrontPlan::make_surface(KIV_FrontSampler::Simplex, M, true, [c, M](const double* s, double* x) {
        double p = 1.0;
        for (int i = 0; i < M - 1; ++i) {
            x[i] = p > 1e-300 ? std::clamp(s[M - 1 - i] / p, 0.0, 1.0) : 0.5;
            p *= 1.0 - x[i];
        }
        return lift(c, Distance::G1, x);
    });
}

// f = g v for v on the positive unit sphere, in DTLZ2's product form.
KIV_FrontPlan kiv::detail::mw8_front(const KIV_FrontContext& c) {
    const int M = c.M;
    if (M == 2) return line(c, Distance::G2, 1.0);
    return KIV_FrontPlan::make_surface(KIV_FrontSampler::Sphere, M, true, [c, M](const double* v, double* x) {
        dtlz_sphere_position(v, M, 1.0, x);
        return lift(c, Distance::G2, x);
    });
}

// f_i = x_i in [0, 1.5] for i < M: the positions over their cube.
KIV_FrontPlan kiv::detail::mw14_front(const KIV_FrontContext& c) {
    const int M = c.M;
    if (M == 2) return line(c, Distance::G3, 1.5);
    return KIV_FrontPlan::make_surface(KIV_FrontSampler::Cube, M - 1, true, [c, M](const double* u, double* x) {
        for (int i = 0; i < M - 1; ++i) x[i] = 1.5 * u[i];
        return lift(c, Distance::G3, x);
    });
}
