// CF1-CF10, their bounds and constraints.
#include <kiv/benchmark/cf.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <kiv/benchmark/family.h>
#include <kiv/benchmark/refront.h>

namespace kiv::detail {

void cf1Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.0, 1.0); }
void cf2Range(KIV_MOP* mop) {
    KIV_Benchmark_fill_range(mop, 0, -1.0, 1.0);
    mop->xmin[0] = 0.0;
}
void cfbRange(KIV_MOP* mop) {
    KIV_Benchmark_fill_range(mop, 0, 0.0, 1.0);
    KIV_Benchmark_fill_range(mop, mop->nobj - 1, -2.0, 2.0);
}
void cf8Range(KIV_MOP* mop) {
    KIV_Benchmark_fill_range(mop, 0, 0.0, 1.0);
    KIV_Benchmark_fill_range(mop, 2, -4.0, 4.0);
}

namespace {

// h_2 of CF4 and CF5: |t| near 0, a shifted parabola beyond 1.5·(1 − √2/2).
double h2_kink(double t) { return t < 1.5 * (1.0 - std::sqrt(2.0) / 2.0) ? std::fabs(t) : 0.125 + KIV_sq(t - 1.0); }

// 2t² − cos(4πt) + 1
double h_cos(double t) { return 2.0 * t * t - std::cos(4.0 * KIV_PI * t) + 1.0; }

// y_j = x_j − s·cos(6πx1 + jπ/n) on J1 and ... sin(...) on J2, with s = 0.8·x1
// (CF5, CF6) or s = 1 (CF7).
double y_cs(const double* x, int j, int n, double s) {
    const double a = 6.0 * KIV_PI * x[0] + j * KIV_PI / n;
    return x[j - 1] - s * (j % 2 == 1 ? std::cos(a) : std::sin(a));
}

// t/(1 + e^{4|t|}), the smoothed constraints of CF2, CF4 and CF5.
double smooth(double t) { return t / (1.0 + std::exp(4.0 * std::fabs(t))); }

// sign(v)·√|v|
double signed_root(double v) { return (v > 0.0 ? 1.0 : v < 0.0 ? -1.0 : 0.0) * std::sqrt(std::fabs(v)); }

// The CF8-CF10 constraint with N and a, and whether the sine is taken absolutely.
double c3(const double* f, double N, double a, bool absolute) {
    const double d = 1.0 - f[2] * f[2];
    const double s = std::sin(N * KIV_PI * ((f[0] * f[0] - f[1] * f[1]) / d + 1.0));
    return (f[0] * f[0] + f[1] * f[1]) / d - a * (absolute ? std::fabs(s) : s) - 1.0;
}

}  // namespace

void cf1(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const CecSums2 s = cec_sums2(n, [&](int j) { return KIV_sq(x[j - 1] - std::pow(x[0], 0.5 * (1.0 + 3.0 * (j - 2.0) / (n - 2.0)))); });
    f[0] = x[0] + 2.0 * s.s1 / s.c1;
    f[1] = 1.0 - x[0] + 2.0 * s.s2 / s.c2;
    mop->feval++;
}

void cf2(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const CecSums2 s = cec_sums2(n, [&](int j) {
        const double a = 6.0 * KIV_PI * x[0] + j * KIV_PI / n;
        return KIV_sq(x[j - 1] - (j % 2 == 1 ? std::sin(a) : std::cos(a)));
    });
    f[0] = x[0] + 2.0 * s.s1 / s.c1;
    f[1] = 1.0 - std::sqrt(x[0]) + 2.0 * s.s2 / s.c2;
    mop->feval++;
}

void cf3(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const CecSums2 s = cec_sums2_prod(n, [&](int j) { return cec_y2(x, j, n); });
    f[0] = x[0] + 2.0 * (4.0 * s.s1 - 2.0 * s.p1 + 2.0) / s.c1;
    f[1] = 1.0 - x[0] * x[0] + 2.0 * (4.0 * s.s2 - 2.0 * s.p2 + 2.0) / s.c2;
    mop->feval++;
}

void cf4(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const CecSums2 s = cec_sums2(n, [&](int j) {
        const double y = cec_y2(x, j, n);
        return j == 2 ? h2_kink(y) : y * y;
    });
    f[0] = x[0] + s.s1;
    f[1] = 1.0 - x[0] + s.s2;
    mop->feval++;
}

void cf5(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const CecSums2 s = cec_sums2(n, [&](int j) {
        const double y = y_cs(x, j, n, 0.8 * x[0]);
        return j == 2 ? h2_kink(y) : h_cos(y);
    });
    f[0] = x[0] + s.s1;
    f[1] = 1.0 - x[0] + s.s2;
    mop->feval++;
}

void cf6(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const CecSums2 s = cec_sums2(n, [&](int j) { return KIV_sq(y_cs(x, j, n, 0.8 * x[0])); });
    f[0] = x[0] + s.s1;
    f[1] = KIV_sq(1.0 - x[0]) + s.s2;
    mop->feval++;
}

void cf7(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const CecSums2 s = cec_sums2(n, [&](int j) {
        const double y = y_cs(x, j, n, 1.0);
        return j == 2 || j == 4 ? y * y : h_cos(y);
    });
    f[0] = x[0] + s.s1;
    f[1] = KIV_sq(1.0 - x[0]) + s.s2;
    mop->feval++;
}

void cf8(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    cec_sphere3(f, x, cec_sums3(n, [&](int j) { return KIV_sq(cec_y3(x, j, n)); }));
    mop->feval++;
}

void cf9(KIV_MOP* mop, double* f, const double* x) { cf8(mop, f, x); }

void cf10(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    cec_sphere3(f, x, cec_sums3(n, [&](int j) {
                const double y = cec_y3(x, j, n);
                return 4.0 * y * y - std::cos(8.0 * KIV_PI * y) + 1.0;
            }));
    mop->feval++;
}

void cf1Con(KIV_MOP*, double* g, const double* f, const double*) {
    g[0] = -(f[0] + f[1] - std::fabs(std::sin(10.0 * KIV_PI * (f[0] - f[1] + 1.0))) - 1.0);
}

void cf2Con(KIV_MOP*, double* g, const double* f, const double*) {
    const double r = std::sqrt(f[0]);
    g[0] = -smooth(f[1] + r - std::sin(2.0 * KIV_PI * (r - f[1] + 1.0)) - 1.0);
}

void cf3Con(KIV_MOP*, double* g, const double* f, const double*) {
    const double q = f[0] * f[0];
    g[0] = -(f[1] + q - std::sin(2.0 * KIV_PI * (q - f[1] + 1.0)) - 1.0);
}

void cf4Con(KIV_MOP* mop, double* g, const double*, const double* x) {
    g[0] = -smooth(x[1] - std::sin(6.0 * KIV_PI * x[0] + 2.0 * KIV_PI / mop->nvar) - 0.5 * x[0] + 0.25);
}

void cf5Con(KIV_MOP* mop, double* g, const double*, const double* x) {
    g[0] = -(x[1] - 0.8 * x[0] * std::sin(6.0 * KIV_PI * x[0] + 2.0 * KIV_PI / mop->nvar) - 0.5 * x[0] + 0.25);
}

namespace {

// CF6 (s = 0.8·x1) and CF7 (s = 1).
void cf67(const KIV_MOP* mop, double* g, const double* x, double s) {
    const int n = mop->nvar;
    const double u = 1.0 - x[0];
    g[0] = -(x[1] - s * std::sin(6.0 * KIV_PI * x[0] + 2.0 * KIV_PI / n) - signed_root(0.5 * u - u * u));
    g[1] = -(x[3] - s * std::sin(6.0 * KIV_PI * x[0] + 4.0 * KIV_PI / n) - signed_root(0.25 * std::sqrt(u) - 0.5 * u));
}

}  // namespace

void cf6Con(KIV_MOP* mop, double* g, const double*, const double* x) { cf67(mop, g, x, 0.8 * x[0]); }
void cf7Con(KIV_MOP* mop, double* g, const double*, const double* x) { cf67(mop, g, x, 1.0); }

void cf8Con(KIV_MOP*, double* g, const double* f, const double*) { g[0] = -c3(f, 2.0, 4.0, true); }
void cf9Con(KIV_MOP*, double* g, const double* f, const double*) { g[0] = -c3(f, 2.0, 3.0, false); }
void cf10Con(KIV_MOP*, double* g, const double* f, const double*) { g[0] = -c3(f, 2.0, 1.0, false); }

}  // namespace kiv::detail

// ---------------------------------------------------------------------------
// Pareto fronts. The unconstrained Pareto sets (every y_j = 0) where the
// constraints keep them (CF1: the 21 points f_1 = i/20 on f_1 + f_2 = 1; CF2,
// CF3, CF9, CF10: pieces cut by refront's feasibility check); CF4-CF7 hold
// y_2 (and y_4) on the constraint boundary where it crosses the set. A
// constraint met with equality there may round to a violation: the point is
// then moved by the least feasible amount, at most 1e-9 in y (objectives
// change by 1e-18).

namespace {

constexpr double kNudge = 1e-9;

// Two objectives: x_1 = u and x_j = s·trig(6πu + jπ/n) + y_j for j = 2..n,
// trig cos on odd j when `cos_odd` (CF2 odd: sin, even: cos), sin elsewhere.
struct Set2 {
    int n;
    double scale;  // s: 1, or 0.8·u when negative
    bool cf2;      // CF2: odd j sin, even j cos
    bool cos_odd;  // CF5-CF7: odd j cos, even j sin
    void put(double u, double* x) const {
        const double s = scale < 0.0 ? 0.8 * u : scale;
        x[0] = u;
        for (int j = 2; j <= n; ++j) {
            const double a = 6.0 * KIV_PI * u + j * KIV_PI / n;
            const bool odd = j % 2 == 1;
            x[j - 1] = s * (cf2 ? (odd ? std::sin(a) : std::cos(a)) : cos_odd && odd ? std::cos(a) : std::sin(a));
        }
    }
};

// Every y_j = 0.
KIV_FrontPlan plain_curve(const Set2& set) {
    return KIV_FrontPlan::make_curve(true, [set](double u, double* x) { set.put(u, x); });
}

// CF4, CF5: y_2 = 0 up to x_1 = 1/2, then on the boundary y_2 = x_1/2 − 1/4,
// and beyond x_1 = 3/4 at the minimum y_2 = 1 of h_2's parabola.
KIV_FrontPlan kinked(const KIV_FrontContext& c, const Set2& set) {
    return KIV_FrontPlan::make_curve(true, [c, set](double u, double* x) {
        set.put(u, x);
        const double base = x[1];
        if (u > 0.75) {
            x[1] = base + 1.0;
            return;
        }
        const double y2 = std::max(0.0, 0.5 * u - 0.25);
        KIV_Refront_least_feasible(c, 0.0, kNudge, 1, [base, y2](double t, double* v) { v[1] = base + y2 + t; }, x);
    });
}

// CF6, CF7: y_2 = max(0, sr(w/2 − w²)) and y_4 = max(0, sr(√w/4 − w/2)), w = 1 − x_1.
KIV_FrontPlan bounded(const KIV_FrontContext& c, const Set2& set) {
    return KIV_FrontPlan::make_curve(true, [c, set](double u, double* x) {
        set.put(u, x);
        const double w = 1.0 - u;
        const double b2 = x[1], b4 = x[3];
        const double y2 = std::sqrt(std::max(0.0, 0.5 * w - w * w));
        const double y4 = std::sqrt(std::max(0.0, 0.25 * std::sqrt(w) - 0.5 * w));
        KIV_Refront_least_feasible(c, 0.0, kNudge, 1, [=](double t, double* v) {
            v[1] = b2 + y2 + t;
            v[3] = b4 + y4 + t;
        }, x);
    });
}

}  // namespace

KIV_FrontPlan kiv::detail::cf1_front(const KIV_FrontContext& c) {
    const int n = c.n;
    KIV_FrontPlan p;
    for (int i = 0; i <= 20; ++i) {
        std::vector<double> x(n), base(n);
        base[0] = i / 20.0;
        for (int j = 2; j <= n; ++j) base[j - 1] = std::pow(base[0], 0.5 * (1.0 + 3.0 * (j - 2.0) / (n - 2.0)));
        // |sin(10π(f_1 − f_2 + 1))| rounds above 0: every y_j = ±t raises f_1 + f_2 by 4t².
        KIV_Refront_least_feasible(c, 0.0, 1e-6, 64, [&base, n](double t, double* v) {
            v[0] = base[0];
            for (int j = 1; j < n; ++j) v[j] = base[j] + (base[j] > 0.5 ? -t : t);
        }, x.data());
        p.finite.push_back(x);
    }
    return p;
}

KIV_FrontPlan kiv::detail::cf2_front(const KIV_FrontContext& c) { return plain_curve(Set2{c.n, 1.0, true, false}); }

KIV_FrontPlan kiv::detail::cf3_front(const KIV_FrontContext& c) { return plain_curve(Set2{c.n, 1.0, false, false}); }

KIV_FrontPlan kiv::detail::cf4_front(const KIV_FrontContext& c) { return kinked(c, Set2{c.n, 1.0, false, false}); }

KIV_FrontPlan kiv::detail::cf5_front(const KIV_FrontContext& c) { return kinked(c, Set2{c.n, -1.0, false, true}); }

KIV_FrontPlan kiv::detail::cf6_front(const KIV_FrontContext& c) { return bounded(c, Set2{c.n, -1.0, false, true}); }

KIV_FrontPlan kiv::detail::cf7_front(const KIV_FrontContext& c) { return bounded(c, Set2{c.n, 1.0, false, true}); }

// The unit sphere where sin(2π((f_1² − f_2²)/(1 − f_3²) + 1)) <= 0: x_1, x_2
// from the angles of a sphere point, x_j = 2 x_2 sin(2π x_1 + jπ/n).
KIV_FrontPlan kiv::detail::cf9_front(const KIV_FrontContext& c) {
    const int n = c.n;
    return KIV_FrontPlan::make_surface(KIV_FrontSampler::Sphere, 3, true, [n](const double* v, double* x) {
        x[0] = std::asin(std::clamp(v[2], 0.0, 1.0)) * 2.0 / KIV_PI;
        x[1] = std::atan2(v[1], v[0]) * 2.0 / KIV_PI;
        for (int j = 3; j <= n; ++j) x[j - 1] = 2.0 * x[1] * std::sin(2.0 * KIV_PI * x[0] + j * KIV_PI / n);
        return true;
    });
}

// Five meridians of the unit sphere, x_2 with cos(pi x_2) in {1, 1/2, 0,
// -1/2, -1}, where the constraint's sine vanishes and it holds with
// equality. Rounded, the exact points may violate it, so each is moved off
// the sphere by the first feasible distance t of 0, 1e-8, ..., 1e-5 (y_j = t
// raises each f_k by 2t^2, so (f_1^2 + f_2^2)/(1 - f_3^2) exceeds 1) with x_2 re-solved by
// bisection to keep (f_1^2 - f_2^2)/(1 - f_3^2) at the meridian's value.
// One curve runs over the meridians in turn from the equator to near the
// pole (x_1 up to 0.999: at the pole 1 - f_3^2 vanishes); a short stretch
// between two meridians maps to an infeasible point of the equator, which
// cuts the curve into its pieces.
KIV_FrontPlan kiv::detail::cf8_front(const KIV_FrontContext& c) {
    const int n = c.n;
    KIV_MOP* mop = c.mop;
    return KIV_FrontPlan::make_curve(true, [n, mop](double u, double* x) {
        constexpr double kMeridians[5] = {1.0, 0.5, 0.0, -0.5, -1.0};
        const int k = std::min(4, static_cast<int>(u * 5.0));
        const double v = (u * 5.0 - k) / 0.9;  // beyond 1: the stretch between meridians
        const double target = kMeridians[k];
        const double x2 = std::acos(target) / KIV_PI;
        const auto put = [&](double x1, double x2v, double t) {
            x[0] = x1;
            x[1] = x2v;
            for (int j = 3; j <= n; ++j) x[j - 1] = 2.0 * x2v * std::sin(2.0 * KIV_PI * x1 + j * KIV_PI / n) + t;
        };
        if (v > 1.0) {
            put(0.0, std::acos(std::max(-1.0, target - 0.25)) / KIV_PI, 0.0);
            return;
        }
        const double x1 = 0.999 * v;
        std::vector<double> f(3);
        const auto ratio = [&](double x2v, double t) {
            put(x1, x2v, t);
            mop->f(mop, f.data(), x);
            return (f[0] * f[0] - f[1] * f[1]) / (1.0 - f[2] * f[2]);
        };
        std::vector<double> g(1);
        for (double t : {0.0, 1e-8, 1e-7, 1e-6, 1e-5}) {
            // The ratio falls as x_2 grows: bisection for the meridian's value.
            double lo = std::max(0.0, x2 - 0.01), hi = std::min(1.0, x2 + 0.01);
            for (int it = 0; it < 60; ++it) {
                const double mid = 0.5 * (lo + hi);
                (ratio(mid, t) > target ? lo : hi) = mid;
            }
            const double best = std::fabs(ratio(lo, t) - target) <= std::fabs(ratio(hi, t) - target) ? lo : hi;
            put(x1, best, t);
            mop->f(mop, f.data(), x);
            mop->con(mop, g.data(), f.data(), x);
            if (g[0] <= 0.0) return;
        }
    });
}
