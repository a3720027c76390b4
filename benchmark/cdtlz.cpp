// The C-DTLZ constraints and the convex DTLZ2 objectives.
#include <kiv/benchmark/cdtlz.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <kiv/benchmark/dtlz.h>
#include <kiv/benchmark/family.h>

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
