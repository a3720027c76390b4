// CF1-CF10, their bounds and constraints.
#include <kiv/benchmark/cf.h>

#include <cmath>

#include <kiv/benchmark/family.h>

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

// Sums over J1 (odd j) and J2 (even j), j = 2..n, of term(j), with the set sizes.
struct Sums2 {
    double s1 = 0.0, s2 = 0.0;
    double p1 = 1.0, p2 = 1.0;
    int c1 = 0, c2 = 0;
};

template <typename Term>
Sums2 sums2(int n, Term term) {
    Sums2 s;
    for (int j = 2; j <= n; ++j) {
        if (j % 2 == 1) {
            s.s1 += term(j);
            s.c1++;
        } else {
            s.s2 += term(j);
            s.c2++;
        }
    }
    return s;
}

// The three-objective sets: J1 j mod 3 = 1, J2 j mod 3 = 2, J3 j mod 3 = 0, j = 3..n.
struct Sums3 {
    double s[3] = {0.0, 0.0, 0.0};
    int c[3] = {0, 0, 0};
};

template <typename Term>
Sums3 sums3(int n, Term term) {
    Sums3 s;
    for (int j = 3; j <= n; ++j) {
        const int set = (j % 3 + 2) % 3;
        s.s[set] += term(j);
        s.c[set]++;
    }
    return s;
}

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

// y_j = x_j − sin(6πx1 + jπ/n) (CF3, CF4).
double y_sin(const double* x, int j, int n) { return x[j - 1] - std::sin(6.0 * KIV_PI * x[0] + j * KIV_PI / n); }

// y_j = x_j − 2·x2·sin(2πx1 + jπ/n) (CF8-CF10).
double y_3(const double* x, int j, int n) { return x[j - 1] - 2.0 * x[1] * std::sin(2.0 * KIV_PI * x[0] + j * KIV_PI / n); }

// The sphere part of CF8-CF10 plus the averaged sums.
void sphere3(double* f, const double* x, const Sums3& s) {
    const double a = 0.5 * KIV_PI * x[0];
    const double b = 0.5 * KIV_PI * x[1];
    f[0] = std::cos(a) * std::cos(b) + 2.0 * s.s[0] / s.c[0];
    f[1] = std::cos(a) * std::sin(b) + 2.0 * s.s[1] / s.c[1];
    f[2] = std::sin(a) + 2.0 * s.s[2] / s.c[2];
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
    const Sums2 s = sums2(n, [&](int j) { return KIV_sq(x[j - 1] - std::pow(x[0], 0.5 * (1.0 + 3.0 * (j - 2.0) / (n - 2.0)))); });
    f[0] = x[0] + 2.0 * s.s1 / s.c1;
    f[1] = 1.0 - x[0] + 2.0 * s.s2 / s.c2;
    mop->feval++;
}

void cf2(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const Sums2 s = sums2(n, [&](int j) {
        const double a = 6.0 * KIV_PI * x[0] + j * KIV_PI / n;
        return KIV_sq(x[j - 1] - (j % 2 == 1 ? std::sin(a) : std::cos(a)));
    });
    f[0] = x[0] + 2.0 * s.s1 / s.c1;
    f[1] = 1.0 - std::sqrt(x[0]) + 2.0 * s.s2 / s.c2;
    mop->feval++;
}

void cf3(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    Sums2 s;
    for (int j = 2; j <= n; ++j) {
        const double y = y_sin(x, j, n);
        const double p = std::cos(20.0 * y * KIV_PI / std::sqrt(static_cast<double>(j)));
        if (j % 2 == 1) {
            s.s1 += y * y;
            s.p1 *= p;
            s.c1++;
        } else {
            s.s2 += y * y;
            s.p2 *= p;
            s.c2++;
        }
    }
    f[0] = x[0] + 2.0 * (4.0 * s.s1 - 2.0 * s.p1 + 2.0) / s.c1;
    f[1] = 1.0 - x[0] * x[0] + 2.0 * (4.0 * s.s2 - 2.0 * s.p2 + 2.0) / s.c2;
    mop->feval++;
}

void cf4(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const Sums2 s = sums2(n, [&](int j) {
        const double y = y_sin(x, j, n);
        return j == 2 ? h2_kink(y) : y * y;
    });
    f[0] = x[0] + s.s1;
    f[1] = 1.0 - x[0] + s.s2;
    mop->feval++;
}

void cf5(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const Sums2 s = sums2(n, [&](int j) {
        const double y = y_cs(x, j, n, 0.8 * x[0]);
        return j == 2 ? h2_kink(y) : h_cos(y);
    });
    f[0] = x[0] + s.s1;
    f[1] = 1.0 - x[0] + s.s2;
    mop->feval++;
}

void cf6(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const Sums2 s = sums2(n, [&](int j) { return KIV_sq(y_cs(x, j, n, 0.8 * x[0])); });
    f[0] = x[0] + s.s1;
    f[1] = KIV_sq(1.0 - x[0]) + s.s2;
    mop->feval++;
}

void cf7(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const Sums2 s = sums2(n, [&](int j) {
        const double y = y_cs(x, j, n, 1.0);
        return j == 2 || j == 4 ? y * y : h_cos(y);
    });
    f[0] = x[0] + s.s1;
    f[1] = KIV_sq(1.0 - x[0]) + s.s2;
    mop->feval++;
}

void cf8(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    sphere3(f, x, sums3(n, [&](int j) { return KIV_sq(y_3(x, j, n)); }));
    mop->feval++;
}

void cf9(KIV_MOP* mop, double* f, const double* x) { cf8(mop, f, x); }

void cf10(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    sphere3(f, x, sums3(n, [&](int j) {
                const double y = y_3(x, j, n);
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
