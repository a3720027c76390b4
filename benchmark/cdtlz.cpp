// The C-DTLZ constraints and the convex DTLZ2 objectives.
#include <kiv/benchmark/cdtlz.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <kiv/benchmark/dtlz.h>
#include <kiv/benchmark/family.h>
#include <kiv/benchmark/refront.h>

namespace kiv::detail {

namespace {

// The cylinder around the line f_1 = ... = f_M of C2-convex-DTLZ2.
constexpr double kCylinderRadius = 0.225;

double sum_sq(const double* f, int M) {
    double s = 0.0;
    for (int i = 0; i < M; ++i) s += f[i] * f[i];
    return s;
}

}  // namespace

// The paper lists 3, 5, 8, 10 and 15 objectives; counts between take the
// radius of the next smaller listed count (2 objectives that of 3).
double c1dtlz3_radius(int M) { return M < 5 ? 9.0 : M < 10 ? 12.5 : 15.0; }
double c2dtlz2_radius(int M) { return M <= 3 ? 0.4 : 0.5; }

void convex_dtlz2(KIV_MOP* mop, double* f, const double* x) {
    dtlz2(mop, f, x);
    const int M = mop->nobj;
    for (int i = 0; i < M - 1; ++i) f[i] = std::pow(f[i], 4.0);
    f[M - 1] = f[M - 1] * f[M - 1];
}

// c = 1 − f_M/0.6 − Σ_{i<M} f_i/0.5
void c1dtlz1Con(KIV_MOP* mop, double* g, const double* f, const double*) {
    const int M = mop->nobj;
    double s = 0.0;
    for (int i = 0; i < M - 1; ++i) s += f[i] / 0.5;
    g[0] = -(1.0 - f[M - 1] / 0.6 - s);
}

// c = (Σ f_i² − 16)(Σ f_i² − r²): infeasible between the radii 4 and r.
void c1dtlz3Con(KIV_MOP* mop, double* g, const double* f, const double*) {
    const int M = mop->nobj;
    const double s = sum_sq(f, M);
    const double r = c1dtlz3_radius(M);
    g[0] = -((s - 16.0) * (s - r * r));
}

// c = −min(min_i [(f_i − 1)² + Σ_{j≠i} f_j² − r²], Σ (f_i − 1/√M)² − r²):
// feasible inside a sphere around a corner of the front or its centre.
void c2dtlz2Con(KIV_MOP* mop, double* g, const double* f, const double*) {
    const int M = mop->nobj;
    const double r2 = KIV_sq(c2dtlz2_radius(M));
    const double s = sum_sq(f, M);
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < M; ++i) best = std::min(best, s - f[i] * f[i] + KIV_sq(f[i] - 1.0) - r2);
    const double c = 1.0 / std::sqrt(static_cast<double>(M));
    double centre = 0.0;
    for (int i = 0; i < M; ++i) centre += KIV_sq(f[i] - c);
    g[0] = std::min(best, centre - r2);
}

// Infeasible inside the cylinder of radius r around the line f_1 = ... = f_M:
// c = Σ (f_i − λ)² − r², λ the mean of the f_i.
void c2convexDtlz2Con(KIV_MOP* mop, double* g, const double* f, const double*) {
    const int M = mop->nobj;
    double mean = 0.0;
    for (int i = 0; i < M; ++i) mean += f[i];
    mean /= M;
    double d = 0.0;
    for (int i = 0; i < M; ++i) d += KIV_sq(f[i] - mean);
    g[0] = kCylinderRadius * kCylinderRadius - d;
}

// c_j = Σ_{i≠j} f_i + f_j/0.5 − 1
void c3dtlz1Con(KIV_MOP* mop, double* g, const double* f, const double*) {
    const int M = mop->nobj;
    double s = 0.0;
    for (int i = 0; i < M; ++i) s += f[i];
    for (int j = 0; j < M; ++j) g[j] = -(s - f[j] + f[j] / 0.5 - 1.0);
}

// c_j = f_j²/4 + Σ_{i≠j} f_i² − 1
void c3dtlz4Con(KIV_MOP* mop, double* g, const double* f, const double*) {
    const int M = mop->nobj;
    const double s = sum_sq(f, M);
    for (int j = 0; j < M; ++j) g[j] = -(s - f[j] * f[j] + f[j] * f[j] / 4.0 - 1.0);
}

}  // namespace kiv::detail

// ---------------------------------------------------------------------------
// Pareto fronts. Type 1 and type 2 constraints leave the DTLZ front where it
// is (C1-DTLZ1 holds on the whole of it, C1-DTLZ3's infeasible band lies
// beyond it; C2 keeps the parts inside its spheres, or outside its cylinder,
// which refront's feasibility check cuts out). Type 3 constraints make the
// front on their boundary: along each direction of the DTLZ front, the
// least distance from it at which every constraint holds.

namespace {

// Type 3: for each direction (simplex point s or unit vector v, from u in
// [0, 1] for two objectives), the position variables of that direction and
// every distance variable at 0.5 + delta, delta the least feasible in [0, most].
KIV_FrontPlan boundary(const KIV_FrontContext& c, bool simplex, double power, double most) {
    const int M = c.M, n = c.n;
    const auto place = [c, M, n, simplex, power, most](const double* s, double* x) {
        if (simplex)
            kiv::detail::dtlz_simplex_position(s, M, x);
        else
            kiv::detail::dtlz_sphere_position(s, M, power, x);
        return KIV_Refront_least_feasible(c, 0.0, most, 64, [M, n](double delta, double* y) {
            for (int i = M - 1; i < n; ++i) y[i] = 0.5 + delta;
        }, x);
    };
    if (M == 2)
        return KIV_FrontPlan::make_curve(true, [place, simplex](double u, double* x) {
            const double a = u * KIV_PI / 2.0;
            const double s[2] = {simplex ? u : std::cos(a), simplex ? 1.0 - u : std::sin(a)};
            place(s, x);
        });
    return KIV_FrontPlan::make_surface(simplex ? KIV_FrontSampler::Simplex : KIV_FrontSampler::Sphere, M, true, place);
}

}  // namespace

KIV_FrontPlan kiv::detail::c1dtlz1_front(const KIV_FrontContext& c) { return dtlz1_front(c); }

KIV_FrontPlan kiv::detail::c1dtlz3_front(const KIV_FrontContext& c) { return dtlz2_front(c); }

KIV_FrontPlan kiv::detail::c2dtlz2_front(const KIV_FrontContext& c) {
    KIV_FrontPlan p = dtlz2_front(c);
    p.filter = true;
    return p;
}

// g of DTLZ1 grows on delta in [0, 0.05] (each term (delta^2 - cos(20 pi delta)) does).
KIV_FrontPlan kiv::detail::c3dtlz1_front(const KIV_FrontContext& c) { return boundary(c, true, 1.0, 0.05); }

// g = l delta^2 grows on [0, 0.5]; the boundary needs 1 + g of at most 2.
KIV_FrontPlan kiv::detail::c3dtlz4_front(const KIV_FrontContext& c) { return boundary(c, false, 0.01, 0.5); }
