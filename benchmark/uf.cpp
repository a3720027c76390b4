// UF1-UF10 and their bounds.
#include <kiv/benchmark/uf.h>

#include <algorithm>
#include <cmath>

#include <kiv/benchmark/family.h>
#include <kiv/benchmark/refront.h>

// Bounds with x_1 in [0, 1] and the later variables in [-1, 1], the span of the sines that
// two_objective_set writes there.
void kiv::detail::ufaRange(KIV_MOP* mop) {
    mop->xmin[0] = 0.0;
    mop->xmax[0] = 1.0;
    KIV_Benchmark_fill_range(mop, 1, -1.0, 1.0);
}
void kiv::detail::uf3Range(KIV_MOP* mop) { KIV_Benchmark_fill_range(mop, 0, 0.0, 1.0); }
void kiv::detail::uf4Range(KIV_MOP* mop) {
    mop->xmin[0] = 0.0;
    mop->xmax[0] = 1.0;
    KIV_Benchmark_fill_range(mop, 1, -2.0, 2.0);
}
// The first two variables stay in [0, 1]. The others get [-2, 2], which just holds the optimal
// values 2 x_2 sin(...) written by three_objective_set. The second call must come last because it
// replaces part of what the first one set.
void kiv::detail::ufbRange(KIV_MOP* mop) {
    KIV_Benchmark_fill_range(mop, 0, 0.0, 1.0);
    KIV_Benchmark_fill_range(mop, 2, -2.0, 2.0);
}

// Each objective is a front term in x_1 plus twice the mean of the squared deviations over one of
// two groups of variables. With all deviations at 0 this leaves f_2 = 1 - sqrt(f_1).
void kiv::detail::uf1(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const CecSums2 s = cec_sums2(n, [&](int j) { return KIV_sq(cec_y2(x, j, n)); });
    f[0] = x[0] + 2.0 * s.s1 / s.c1;
    f[1] = 1.0 - std::sqrt(x[0]) + 2.0 * s.s2 / s.c2;
    mop->feval++;
}

void kiv::detail::uf2(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const double x1 = x[0];
    const CecSums2 s = cec_sums2(n, [&](int j) {
        // j counts variables from 1, hence x[j - 1] below. uf2_front repeats this amplitude and
        // phase to make y zero, so the two must change together.
        const double a = 0.3 * x1 * x1 * std::cos(24.0 * KIV_PI * x1 + 4.0 * j * KIV_PI / n) + 0.6 * x1;
        const double phase = 6.0 * KIV_PI * x1 + j * KIV_PI / n;
        const double y = x[j - 1] - a * (j % 2 == 1 ? std::cos(phase) : std::sin(phase));
        return y * y;
    });
    f[0] = x1 + 2.0 * s.s1 / s.c1;
    f[1] = 1.0 - std::sqrt(x1) + 2.0 * s.s2 / s.c2;
    mop->feval++;
}

void kiv::detail::uf3(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const double x1 = x[0];
    const CecSums2 s = cec_sums2_prod(n, [&](int j) {
        // The exponent runs from 0.5 at j = 2 to 2 at j = n. It divides by n - 2, so n must be
        // greater than 2.
        return x[j - 1] - std::pow(x1, 0.5 * (1.0 + 3.0 * (j - 2.0) / (n - 2.0)));
    });
    // On the Pareto set the sum is 0 and the product 1, so 4*0 - 2*1 + 2 = 0 and only the x_1 term
    // remains.
    f[0] = x1 + 2.0 * (4.0 * s.s1 - 2.0 * s.p1 + 2.0) / s.c1;
    f[1] = 1.0 - std::sqrt(x1) + 2.0 * (4.0 * s.s2 - 2.0 * s.p2 + 2.0) / s.c2;
    mop->feval++;
}

void kiv::detail::uf4(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const CecSums2 s = cec_sums2(n, [&](int j) {
        const double a = std::fabs(cec_y2(x, j, n));
        // Zero at a = 0, and it shrinks again for large a, so the penalty is bounded and does not
        // grow steadily with the deviation.
        return a / (1.0 + std::exp(2.0 * a));
    });
    f[0] = x[0] + 2.0 * s.s1 / s.c1;
    f[1] = 1.0 - x[0] * x[0] + 2.0 * s.s2 / s.c2;
    mop->feval++;
}

void kiv::detail::uf5(KIV_MOP* mop, double* f, const double* x) {
    constexpr double kN = 10.0;
    constexpr double kE = 0.1;
    const int n = mop->nvar;
    const CecSums2 s = cec_sums2(n, [&](int j) {
        const double y = cec_y2(x, j, n);
        // Zero at y = 0 (0 - 1 + 1). The cosine adds local minima: near y = 0.5 it is back at 1,
        // leaving about 0.5.
        return 2.0 * y * y - std::cos(4.0 * KIV_PI * y) + 1.0;
    });
    // The amplitude is 0.05 + 0.1 = 0.15. b is added to both objectives, so f_1 + f_2 = 1 + 2b on
    // the Pareto set, and only the zeros of the sine reach the line f_1 + f_2 = 1.
    const double b = (0.5 / kN + kE) * std::fabs(std::sin(2.0 * kN * KIV_PI * x[0]));
    f[0] = x[0] + b + 2.0 * s.s1 / s.c1;
    f[1] = 1.0 - x[0] + b + 2.0 * s.s2 / s.c2;
    mop->feval++;
}

void kiv::detail::uf6(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const CecSums2 s = cec_sums2_prod(n, [&](int j) { return cec_y2(x, j, n); });
    // b vanishes for x_1 = 0 and on [1/4, 1/2] and [3/4, 1]. Elsewhere it lifts both objectives,
    // which breaks the front into an isolated point and two segments.
    const double b = std::max(0.0, 0.7 * std::sin(4.0 * KIV_PI * x[0]));
    f[0] = x[0] + b + 2.0 * (4.0 * s.s1 - 2.0 * s.p1 + 2.0) / s.c1;
    f[1] = 1.0 - x[0] + b + 2.0 * (4.0 * s.s2 - 2.0 * s.p2 + 2.0) / s.c2;
    mop->feval++;
}

void kiv::detail::uf7(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    const CecSums2 s = cec_sums2(n, [&](int j) { return KIV_sq(cec_y2(x, j, n)); });
    const double r = std::pow(x[0], 0.2);
    f[0] = r + 2.0 * s.s1 / s.c1;
    f[1] = 1.0 - r + 2.0 * s.s2 / s.c2;
    mop->feval++;
}

void kiv::detail::uf8(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    cec_sphere3(f, x, cec_sums3(n, [&](int j) { return KIV_sq(cec_y3(x, j, n)); }));
    mop->feval++;
}

void kiv::detail::uf9(KIV_MOP* mop, double* f, const double* x) {
    constexpr double kE = 0.1;
    const int n = mop->nvar;
    const CecSums3 s = cec_sums3(n, [&](int j) { return KIV_sq(cec_y3(x, j, n)); });
    // g is 0 once |2 x_1 - 1| reaches 0.5, and peaks at 1.1 for x_1 = 0.5. On the Pareto set the
    // objectives sum to 1 + g x_2.
    const double g = std::max(0.0, (1.0 + kE) * (1.0 - 4.0 * KIV_sq(2.0 * x[0] - 1.0)));
    f[0] = 0.5 * (g + 2.0 * x[0]) * x[1] + 2.0 * s.s[0] / s.c[0];
    f[1] = 0.5 * (g - 2.0 * x[0] + 2.0) * x[1] + 2.0 * s.s[1] / s.c[1];
    f[2] = 1.0 - x[1] + 2.0 * s.s[2] / s.c[2];
    mop->feval++;
}

void kiv::detail::uf10(KIV_MOP* mop, double* f, const double* x) {
    const int n = mop->nvar;
    cec_sphere3(f, x, cec_sums3(n, [&](int j) {
                  const double y = cec_y3(x, j, n);
                  return 4.0 * y * y - std::cos(8.0 * KIV_PI * y) + 1.0;
              }));
    mop->feval++;
}

// ---------------------------------------------------------------------------
// Pareto sets.

namespace {

// Two objectives: y_j = x_j - sin(6 pi x_1 + j pi/n) = 0 (UF3: x_j = x_1^(...)).
void two_objective_set(int n, double* x, double x1) {
    x[0] = x1;
    for (int j = 2; j <= n; ++j) x[j - 1] = std::sin(6.0 * KIV_PI * x1 + j * KIV_PI / n);
}

// Three objectives: y_j = x_j - 2 x_2 sin(2 pi x_1 + j pi/n) = 0.
void three_objective_set(int n, double* x, double x1, double x2) {
    x[0] = x1;
    x[1] = x2;
    for (int j = 3; j <= n; ++j) x[j - 1] = 2.0 * x2 * std::sin(2.0 * KIV_PI * x1 + j * KIV_PI / n);
}

KIV_FrontPlan two_objective_curve(int n, bool filter) {
    // n is captured by value because the plan keeps the function and calls it after this one has
    // returned.
    return KIV_FrontPlan::make_curve(filter, [n](double u, double* x) { two_objective_set(n, x, u); });
}

}  // namespace

KIV_FrontPlan kiv::detail::uf1_front(const KIV_FrontContext& c) { return two_objective_curve(c.n, false); }

// The curve also runs through x_1 values with b > 0, so dominated candidates must be filtered out.
// For example x_1 = 0.125 gives (0.825, 1.575), which (0, 1) dominates.
KIV_FrontPlan kiv::detail::uf6_front(const KIV_FrontContext& c) { return two_objective_curve(c.n, true); }

KIV_FrontPlan kiv::detail::uf7_front(const KIV_FrontContext& c) {
    // The fifth power undoes the root in uf7, so u = 0.5 gives x_1 = 0.03125 and the objectives
    // (0.5, 0.5).
    const int n = c.n;
    // f_1 = x_1^0.2 = u
    return KIV_FrontPlan::make_curve(false, [n](double u, double* x) { two_objective_set(n, x, u * u * u * u * u); });
}

KIV_FrontPlan kiv::detail::uf2_front(const KIV_FrontContext& c) {
    const int n = c.n;
    return KIV_FrontPlan::make_curve(false, [n](double u, double* x) {
        x[0] = u;
        for (int j = 2; j <= n; ++j) {
            const double a = 0.3 * u * u * std::cos(24.0 * KIV_PI * u + 4.0 * j * KIV_PI / n) + 0.6 * u;
            const double phase = 6.0 * KIV_PI * u + j * KIV_PI / n;
            x[j - 1] = a * (j % 2 == 1 ? std::cos(phase) : std::sin(phase));
        }
    });
}

KIV_FrontPlan kiv::detail::uf3_front(const KIV_FrontContext& c) {
    const int n = c.n;
    return KIV_FrontPlan::make_curve(false, [n](double u, double* x) {
        x[0] = u;
        for (int j = 2; j <= n; ++j) x[j - 1] = std::pow(u, 0.5 * (1.0 + 3.0 * (j - 2.0) / (n - 2.0)));
    });
}

KIV_FrontPlan kiv::detail::uf5_front(const KIV_FrontContext& c) {
    // b = 0 only where sin(20 pi x_1) = 0: 21 points on f_1 + f_2 = 1.
    KIV_FrontPlan p;
    // d keeps its default 0, which marks the plan as a finite set. Step i = 1 gives x_1 = 0.05,
    // where the sine's argument is pi.
    for (int i = 0; i <= 20; ++i) {
        std::vector<double> x(c.n);
        two_objective_set(c.n, x.data(), i / 20.0);
        p.finite.push_back(x);
    }
    return p;
}

KIV_FrontPlan kiv::detail::uf8_front(const KIV_FrontContext& c) {
    const int n = c.n;
    return KIV_FrontPlan::make_surface(KIV_FrontSampler::Sphere, 3, false, [n](const double* v, double* x) {
        // Inverts the sphere's angles: x_1 comes from the height v[2], x_2 from the direction in
        // the v[0], v[1] plane. The clamp keeps a v[2] rounded just above 1 from making asin
        // return NaN.
        three_objective_set(n, x, std::asin(std::clamp(v[2], 0.0, 1.0)) * 2.0 / KIV_PI,
                            std::atan2(v[1], v[0]) * 2.0 / KIV_PI);
        return true;
    });
}

KIV_FrontPlan kiv::detail::uf9_front(const KIV_FrontContext& c) {
    const int n = c.n;
    // f_1 + f_2 + f_3 = 1 where g = 0, i.e. x_1 in [0, 1/4] or [3/4, 1].
    return KIV_FrontPlan::make_surface(KIV_FrontSampler::Simplex, 3, true, [n](const double* s, double* x) {
        const double x2 = 1.0 - s[2];
        // Solves s[0] = x_1 x_2 and s[2] = 1 - x_2. For s = (0.1, 0.4, 0.5), x_2 = 0.5 and x_1 =
        // 0.2, which is kept; s = (0.2, 0.3, 0.5) gives x_1 = 0.4 and is rejected below. At x_2 =
        // 0 any x_1 gives the same point, so 0 is used to avoid dividing by zero.
        const double x1 = x2 > 0.0 ? std::clamp(s[0] / x2, 0.0, 1.0) : 0.0;
        three_objective_set(n, x, x1, std::clamp(x2, 0.0, 1.0));
        return x1 <= 0.25 || x1 >= 0.75;
    });
}
